"""Animated figures: a character's card bust cut into parts and put on a small
skeleton in our skeleton format (docs/skeleton.md), with the idle loop the
screens play ("animation": breathing, a gentle sway, hair that follows, and
blinks).

The figure lives in the card picture's frame (727 x 1274) and, at rest, covers
the bust of the card picture exactly, so a screen can lay it over the card.
Skeleton units are card pixels, y up, with the origin at the bottom centre of
the frame: the node that shows it puts its pivot at its bottom centre.

Each part is an SVG drawn by figure.py in the character's card look, outfit and
expression; its address is "figure_<Name>_<part>" and the skeleton's is
"figure_<Name>".
"""
import json
import math

import cast
from compose import CARD
from figure import accessories, body, brows, eye, eye_placement, face, hair_back_pieces, hair_front, hair_outline, LASH
from svg import Svg, group, path, fmt

# Where compose.card puts the bust: head centre and scale.
HEAD_X, HEAD_Y, K = 363, 610, 1.04
W, H = CARD
LOOP = 6.0    # seconds; every timeline returns to its first value here
STEP = 0.25   # seconds between sampled keys of the sway curves

# The frame in the bust's own coordinates (y down, head centre at 0, 0).
FRAME = (-HEAD_X / K, -HEAD_Y / K, (W - HEAD_X) / K, (H - HEAD_Y) / K)

# Part boxes in bust coordinates (x0, y0, x1, y1), cut to the frame.
BOXES = {
    "back": (-300, -80, 300, 700),
    "tail_l": (-310, -165, -110, 700), "tail_r": (110, -165, 310, 700),
    "bun_l": (-200, -285, -40, -120), "bun_r": (40, -285, 200, -120),
    "body": (-380, 130, 380, 830),
    "face": (-175, -160, 175, 212),
    "eyes": (-150, -62, 150, 100),
    "hair_front": (-200, -310, 200, 292),
    "accessories": (-262, -330, 262, 300),
}
# Back hair below this is hidden behind the body; cutting it there keeps the swaying
# pieces from reaching past the card's lower edge.
HAIR_BOTTOM = 560
TAIL_BOX = {"ponytail": (100, -225, 330, 480), "lowtail": (100, 140, 230, 340)}

BACK_PIECES = {"back", "tail", "tail_l", "tail_r", "bun_l", "bun_r"}

# Bone pivots in bust coordinates.
NECK = (0, 250)     # the head turns about the base of the neck, as figure(tilt) does
CROWN = (0, -200)   # the back hair hangs from here
FRINGE = (0, -230)  # the fringe is combed from here
TAIL_ROOTS = {"tail_l": (-150, -150), "tail_r": (150, -150), "bun_l": (-120, -200), "bun_r": (120, -200)}
TAIL_ROOT = {"ponytail": (140, -170), "lowtail": (120, 160)}


def skel(x, y):
    """Bust coordinates to skeleton coordinates."""
    return (HEAD_X + K * x - W / 2, H - (HEAD_Y + K * y))


def _box(name, look):
    box = TAIL_BOX[look.get("back")] if name == "tail" else BOXES[name]
    x0, y0, x1, y1 = box
    if name in BACK_PIECES:
        y1 = min(y1, HAIR_BOTTOM)
    fx0, fy0, fx1, fy1 = FRAME
    return max(x0, fx0), max(y0, fy0), min(x1, fx1), min(y1, fy1)


def _part_svg(title, box, draw):
    """An SVG of the box at card scale; draw(svg) gives elements in bust coordinates."""
    x0, y0, x1, y1 = box
    svg = Svg(round(K * (x1 - x0)), round(K * (y1 - y0)), title)
    svg.add(group(draw(svg), transform=f"scale({K}) translate({fmt(-x0)} {fmt(-y0)})"))
    return svg


def closed_eye(look, expr, side):
    """A closed eye: the lid's lash line curving down, placed as the open eye is."""
    out = [path("M-40 4 C-22 22 22 22 44 2", stroke=LASH, stroke_width=6, stroke_linecap="round")]
    if not look.get("male", False):
        out.append(path("M42 2 L54 8", stroke=LASH, stroke_width=4, stroke_linecap="round"))
    return group(out, transform=eye_placement(look, expr, side))


def body_shade(look, svg):
    """The card's darkening of its lower part (compose.card), laid on the torso, so the
    figure matches the card picture it is drawn over."""
    wide = 40 if look.get("male") else 0
    # Over the torso's height (y 250 .. 820) the card's overlay runs from transparent at
    # card y 0.72 H to 0.55 at the bottom of the frame.
    top, bottom = 250, 820
    start = (0.72 * H - HEAD_Y) / K
    end = (H - HEAD_Y) / K
    pct = lambda y: round(100 * (y - top) / (bottom - top), 1)
    shade = svg.linear([(pct(start), "#1a1030", 0), (pct(end), "#1a1030", 0.55), (100, "#1a1030", 0.55)])
    torso = (f"M{-330 - wide} 820 L{-330 - wide} 470 C{-330 - wide} 370 {-250 - wide} 318 -150 298 "
             f"C-100 288 -64 272 -52 250 L52 250 C64 272 100 288 150 298 C{250 + wide} 318 {330 + wide} 370 {330 + wide} 470 L{330 + wide} 820 Z")
    return path(torso, fill=shade)


def parts(name):
    """(part name, bone, box, draw) for every part of the character, back to front."""
    look = cast.LOOKS[name]
    outfit = cast.OUTFITS[name]
    expr = cast.CARD_EXPR[name]
    acc = list(look.get("accessories", []))
    behind = [a for a in acc if a.get("behind")]
    front = [a for a in acc if not a.get("behind")]
    pieces = [p for p, _ in hair_back_pieces(look, Svg(1, 1))]
    out = []
    for piece in pieces:
        bone = part = "hair_back" if piece == "back" else piece

        def draw(svg, piece=piece):
            hair = [hair_outline(look, [e for _, es in hair_back_pieces(look, svg, only={piece}) for e in es])]
            # As in figure(): accessories worn behind the head go behind the back hair.
            return accessories(look, svg, behind) + hair if piece == "back" else hair
        out.append((part, bone, _box(piece, look), draw))
    out.append(("body", "chest", _box("body", look), lambda svg: body(look, svg, outfit) + [body_shade(look, svg)]))
    out.append(("face", "head", _box("face", look), lambda svg: face(look, svg, expr, eyes=False)))
    out.append(("eyes", "head", _box("eyes", look),
                lambda svg: [eye(look, svg, expr, -1), eye(look, svg, expr, 1)] + brows(look, expr)))
    out.append(("eyes_closed", "head", _box("eyes", look),
                lambda svg: [closed_eye(look, expr, -1), closed_eye(look, expr, 1)] + brows(look, expr)))
    out.append(("hair_front", "hair_front", _box("hair_front", look), lambda svg: hair_front(look, svg)))
    if front:
        out.append(("accessories", "head", _box("accessories", look), lambda svg: accessories(look, svg, front)))
    return out


def _bones(look, pieces):
    sx, sy = skel(*NECK)
    cx, cy = skel(*CROWN)
    fx, fy = skel(*FRINGE)
    bones = [
        {"name": "root"},
        # The body's lower edge is the card's: it breathes (scaled up from that edge) but
        # does not turn. The head sways on the neck.
        {"name": "chest", "parent": "root"},
        {"name": "head", "parent": "root", "x": round(sx, 1), "y": round(sy, 1)},
        {"name": "hair_back", "parent": "head", "x": round(cx - sx, 1), "y": round(cy - sy, 1)},
        {"name": "hair_front", "parent": "head", "x": round(fx - sx, 1), "y": round(fy - sy, 1)},
    ]
    for piece in pieces:
        if piece == "back":
            continue
        root = TAIL_ROOT[look["back"]] if piece == "tail" else TAIL_ROOTS[piece]
        rx, ry = skel(*root)
        bones.append({"name": piece, "parent": "head", "x": round(rx - sx, 1), "y": round(ry - sy, 1)})
    return bones


def _world(bones, name):
    """Setup-pose position of a bone (no bone is turned or scaled at rest)."""
    by = {b["name"]: b for b in bones}
    x = y = 0.0
    while name:
        b = by[name]
        x += b.get("x", 0)
        y += b.get("y", 0)
        name = b.get("parent")
    return x, y


def _wave(amplitude, period, phase=0.0, offset=0.0):
    """Keys of offset + amplitude * sin(2 pi (t / period) + phase), sampled over the loop."""
    n = round(LOOP / STEP)
    return [(round(i * STEP, 3), offset + amplitude * math.sin(2 * math.pi * i * STEP / period + phase)) for i in range(n + 1)]


def _rotate(amplitude, period, phase=0.0):
    return [{"time": t, "angle": round(v, 3)} for t, v in _wave(amplitude, period, phase)]


def _breath(key, amount):
    """Rises and falls twice per loop: 0 at rest, `amount` at the top of a breath."""
    keys = []
    for t, v in _wave(0.5, LOOP / 2, -math.pi / 2, 0.5):
        value = round(v * amount, 4)
        keys.append({"time": t, "x": 1, "y": round(1 + value, 4)} if key == "scale" else {"time": t, "x": 0, "y": value})
    return keys


def _blinks():
    """Eyes open, a blink at 2.3 s and a double blink near the end of the loop."""
    keys = [{"time": 0, "name": "eyes"}]
    for start in (2.3, 5.0, 5.32):
        keys += [{"time": start, "name": "eyes_closed"}, {"time": round(start + 0.12, 2), "name": "eyes"}]
    return keys


def skeleton(name):
    """The skeleton JSON text and the part SVGs {part: Svg} of a character's figure."""
    look = cast.LOOKS[name]
    rig = parts(name)
    pieces = [p for p, _ in hair_back_pieces(look, Svg(1, 1))]
    bones = _bones(look, pieces)
    address = f"figure_{name}"
    attachments, slots, svgs = {}, [], {}
    for part, bone, box, draw in rig:
        x0, y0, x1, y1 = box
        cx, cy = skel((x0 + x1) / 2, (y0 + y1) / 2)
        bx, by = _world(bones, bone)
        svg = _part_svg(f"{address}: {part}", box, draw)
        svgs[part] = svg
        attachments[part] = {"image": f"{address}_{part}", "width": svg.w, "height": svg.h,
                             "x": round(cx - bx, 1), "y": round(cy - by, 1)}
        if part == "eyes_closed":
            continue  # shown by the blink, in the eyes slot
        slots.append({"name": part, "bone": bone, "attachment": part})
    timelines = {
        "chest": {"scale": _breath("scale", 0.01)},
        "head": {"rotate": _rotate(0.6, LOOP, 0.6), "translate": _breath("translate", 4.5)},
        "hair_back": {"rotate": _rotate(0.5, LOOP, -0.4)},
        "hair_front": {"rotate": _rotate(0.4, LOOP, -0.1)},
    }
    for piece in pieces:
        if piece == "back":
            continue
        side = -1 if piece.endswith("_l") else 1
        swing = 1.0 if piece.startswith("bun") else 1.5
        timelines[piece] = {"rotate": _rotate(swing * side, LOOP / 2, -0.9)}
    data = {
        "name": address,
        "bones": bones,
        "attachments": attachments,
        "slots": slots,
        "animations": {"animation": {"duration": LOOP, "bones": timelines, "slots": {"eyes": {"attachment": _blinks()}}}},
    }
    return data, svgs


def dump(value, indent=0):
    """JSON with one line per bone, attachment, slot and key."""
    pad = "  " * indent
    flat = lambda v: not isinstance(v, (dict, list)) or (isinstance(v, list) and all(not isinstance(x, (dict, list)) for x in v))
    if isinstance(value, dict) and value and not all(flat(v) for v in value.values()):
        items = [f'{pad}  {json.dumps(k)}: {dump(v, indent + 1)}' for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list) and value and not all(flat(v) for v in value):
        return "[\n" + ",\n".join(f"{pad}  {dump(v, indent + 1)}" for v in value) + "\n" + pad + "]"
    return json.dumps(value, separators=(", ", ": "))


class Text:
    """A generated non-SVG file with the same text() interface as Svg."""

    def __init__(self, text):
        self._text = text

    def text(self):
        return self._text


def files(name):
    """(file name, Text or Svg) for every file of the figure."""
    data, svgs = skeleton(name)
    yield f"figure_{name}.json", Text(dump(data) + "\n")
    for part, svg in svgs.items():
        yield f"figure_{name}_{part}.svg", svg
