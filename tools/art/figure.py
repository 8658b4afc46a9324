"""The character bust: one parametric anime-style figure used by every
character picture (cards, photos, date portraits, standing pictures, player
avatars), so a character looks the same everywhere.

Local coordinates: the head centre is (0, 0), the face is about 300 wide, the
chin sits at y 190, shoulders start near y 290 and the body runs down to
y 820. Callers place the returned group with a transform.
"""
from svg import path, circle, ellipse, group, polygon, mix, darker, lighter, fmt, heart_path, sparkle_path, star_points

LASH = "#2a1d2e"
MOUTH = "#9a4a55"


def fringe_path(points, bend=10):
    """Quadratic strands through alternating valley/tip points (right to left)."""
    d = []
    for i in range(1, len(points)):
        (x0, y0), (x1, y1) = points[i - 1], points[i]
        cx = (x0 + x1) / 2 + (bend if x1 > 0 else -bend) * (1 if y1 > y0 else -1)
        cy = (y0 + y1) / 2
        d.append(f"Q{fmt(cx)} {fmt(cy)} {fmt(x1)} {fmt(y1)}")
    return " ".join(d)


# Fringe shapes: strands from the right temple to the left one, as
# (x, y) points alternating valley (up) and tip (down).
FRINGES = {
    "full": [(136, 30), (122, -60), (104, 6), (84, -72), (52, 12), (30, -80), (2, 4), (-24, -80), (-54, 10), (-80, -72), (-104, 4), (-124, -60), (-136, 30)],
    "parted": [(136, 40), (126, -40), (112, 30), (92, -70), (62, -18), (30, -110), (0, -128), (-30, -110), (-62, -18), (-92, -70), (-112, 30), (-126, -40), (-136, 40)],
    "swept": [(136, 40), (124, -30), (110, 20), (90, -60), (60, -6), (36, -76), (6, -14), (-20, -84), (-52, -30), (-78, -92), (-110, -20), (-124, -80), (-136, 10)],
    "spiky": [(136, 20), (126, -56), (112, -4), (92, -76), (70, -2), (46, -84), (24, -12), (0, -88), (-24, -8), (-48, -86), (-72, -6), (-96, -76), (-114, -8), (-126, -56), (-136, 20)],
    "hime": [(136, 40), (126, -40), (114, -8), (98, -44), (70, -6), (40, -46), (10, -6), (-20, -46), (-50, -6), (-80, -44), (-108, -8), (-124, -40), (-136, 40)],
}

# Side-lock length (y of the lock tips) per fringe.
SIDE_LOCK = {"full": 215, "parted": 230, "swept": 200, "spiky": 150, "hime": 270}


def hair_front(look, svg):
    h = look["hair"]
    style = look.get("fringe", "full")
    pts = FRINGES[style]
    lock = look.get("lock", min(SIDE_LOCK[style], 125) if look.get("male") else SIDE_LOCK[style])
    fill = svg.linear([(0, lighter(h, 0.12)), (55, h), (100, darker(h, 0.18))])
    d = ("M-172 70 C-192 -70 -150 -234 0 -240 C150 -234 192 -70 172 70 "
         f"Q178 {lock - 70} 160 {lock} Q146 {lock - 80} {pts[0][0]} {pts[0][1]} "
         + fringe_path(pts) +
         f" Q-146 {lock - 80} -160 {lock} Q-178 {lock - 70} -172 70 Z")
    shade = darker(h, 0.35)
    out = [path(d, fill=fill, stroke=darker(h, 0.45), stroke_width=3, stroke_linejoin="round")]
    # strand lines and the glossy ring
    for (x0, y0), (x1, y1) in ((( -30, -200), (-60, -30)), ((40, -205), (70, -40)), ((0, -215), (4, -60)), ((-100, -160), (-126, 40)), ((100, -160), (128, 50))):
        out.append(path(f"M{x0} {y0} Q{(x0 + x1) / 2 + 12} {(y0 + y1) / 2} {x1} {y1}", stroke=shade, stroke_width=3, stroke_opacity=0.35, stroke_linecap="round"))
    gloss = lighter(h, 0.55)
    out.append(path("M-118 -150 Q-60 -196 0 -200 Q60 -196 118 -150", stroke=gloss, stroke_width=16, stroke_opacity=0.45, stroke_linecap="round"))
    out.append(path("M-92 -164 Q-70 -180 -44 -186", stroke="#ffffff", stroke_width=6, stroke_opacity=0.5, stroke_linecap="round"))
    if look.get("ahoge"):
        out.append(path("M6 -236 C20 -300 70 -300 64 -262 C56 -284 30 -282 18 -236 Z", fill=h))
    return out


def hair_back_pieces(look, svg, only=None):
    """The back hair as named pieces in drawing order: "back" and, for tied styles, the
    tails or buns ("tail_l", "tail_r", "tail", "bun_l", "bun_r"), so an animated figure can
    sway them on bones of their own. `only` draws just the pieces named in it."""
    h = look["hair"]
    style = look.get("back", "long")
    fill = svg.linear([(0, darker(h, 0.1)), (100, darker(h, 0.3))])
    pieces = []

    def piece(name, make):
        if only is None or name in only:
            pieces.append((name, make()))
    if style == "long":
        piece("back", lambda: [path("M-176 -70 C-236 120 -250 380 -222 600 L-190 560 L-168 610 L-130 560 L-100 600 L100 600 L130 560 L168 610 L190 560 L222 600 C250 380 236 120 176 -70 Z", fill=fill)])
    elif style == "wavy":
        piece("back", lambda: [path("M-176 -70 C-250 100 -200 240 -256 380 C-300 480 -220 560 -250 640 Q-200 610 -170 650 Q-150 600 -110 630 L110 630 Q150 600 170 650 Q200 610 250 640 C220 560 300 480 256 380 C200 240 250 100 176 -70 Z", fill=fill)])
    elif style == "bob":
        piece("back", lambda: [path("M-178 -60 C-206 60 -200 160 -186 226 Q-150 250 -120 220 L120 220 Q150 250 186 226 C200 160 206 60 178 -60 Z", fill=fill)])
    elif style == "short":
        piece("back", lambda: [path("M-172 -40 C-180 50 -166 104 -140 128 L140 128 C166 104 180 50 172 -40 Z", fill=fill)])
    elif style == "wolf":
        piece("back", lambda: [path("M-176 -40 C-190 70 -176 150 -160 196 L-134 168 L-112 210 L-80 178 L80 178 L112 210 L134 168 L160 196 C176 150 190 70 176 -40 Z", fill=fill)])
    elif style == "twintails":
        for s, name in ((-1, "tail_l"), (1, "tail_r")):
            piece(name, lambda s=s: [path(f"M{s * 150} -150 C{s * 270} -120 {s * 300} 120 {s * 270} 360 C{s * 250} 520 {s * 300} 600 {s * 250} 680 "
                                          f"Q{s * 220} 620 {s * 206} 660 C{s * 210} 520 {s * 190} 380 {s * 200} 220 C{s * 206} 80 {s * 180} -40 {s * 120} -100 Z", fill=fill)])
        piece("back", lambda: [path("M-176 -60 C-196 60 -186 150 -160 200 L160 200 C186 150 196 60 176 -60 Z", fill=fill)])
    elif style == "ponytail":
        piece("tail", lambda: [path("M110 -200 C260 -220 330 -40 300 160 C286 280 320 380 290 470 Q262 420 240 460 C250 360 226 240 236 120 C244 20 200 -80 120 -120 Z", fill=fill)])
        piece("back", lambda: [path("M-176 -50 C-190 70 -170 150 -130 190 L130 190 C170 150 190 70 176 -50 Z", fill=fill)])
    elif style == "lowtail":
        piece("back", lambda: [path("M-172 -40 C-180 50 -166 104 -140 128 L140 128 C166 104 180 50 172 -40 Z", fill=fill)])
        piece("tail", lambda: [path("M120 150 C190 170 220 240 200 330 Q184 300 170 320 C176 260 160 210 110 190 Z", fill=fill)])
    elif style == "buns":
        piece("back", lambda: [path("M-176 -50 C-190 70 -176 150 -140 196 L140 196 C176 150 190 70 176 -50 Z", fill=fill)])
        for s, name in ((-1, "bun_l"), (1, "bun_r")):
            piece(name, lambda s=s: [circle(s * 120, -200, 70, svg.radial([(0, lighter(h, 0.1)), (100, darker(h, 0.2))], cx=40, cy=35, r=70)),
                                     path(f"M{s * 80} -250 Q{s * 120} -280 {s * 160} -240", stroke=lighter(h, 0.5), stroke_width=8, stroke_opacity=0.5, stroke_linecap="round")])
    return pieces


def hair_outline(look, elements):
    """Back-hair elements with the shared outline."""
    return group(elements, stroke=darker(look["hair"], 0.5), stroke_width=3, stroke_linejoin="round")


def hair_back(look, svg):
    return [hair_outline(look, [e for _, els in hair_back_pieces(look, svg) for e in els])]


def eye_placement(look, expr, side):
    """The transform that puts an eye drawn in eye-local coordinates on the face."""
    style = look.get("eye_style", "round")
    male = look.get("male", False)
    sy = {"round": 1.0, "sharp": 0.8, "soft": 0.92, "sleepy": 0.9}[style] * (0.86 if male else 1.0)
    tilt = {"round": 0, "sharp": -7, "soft": 6, "sleepy": 3}[style]
    if expr == "surprised":
        sy *= 1.08
    k = 1.08 if male else 1.22
    return f"translate({side * 62} 40) scale({fmt(side * k)} {fmt(sy * k)}) rotate({tilt})"


def eye(look, svg, expr, side):
    """One eye in eye-local coordinates; side +1 is the viewer's right."""
    col = look["eyes"]
    style = look.get("eye_style", "round")
    male = look.get("male", False)
    closed = expr == "happy" or (expr == "wink" and side > 0)
    out = []
    if closed:
        out.append(path("M-38 8 C-22 -18 22 -18 42 6", stroke=LASH, stroke_width=6, stroke_linecap="round"))
        out.append(path("M38 4 L50 -2", stroke=LASH, stroke_width=4, stroke_linecap="round"))
    else:
        iris = svg.linear([(0, darker(col, 0.55)), (45, col), (100, lighter(col, 0.45))])
        out += [
            path("M-38 0 C-36 -26 -16 -36 4 -36 C26 -36 40 -24 42 -6 C42 14 34 30 18 34 C2 38 -20 36 -32 24 C-38 16 -39 8 -38 0 Z", fill="#ffffff"),
            ellipse(3, 4, 25, 31, iris),
            ellipse(3, 6, 11, 15, darker(col, 0.7)),
            ellipse(3, 23, 15, 7, lighter(col, 0.6), fill_opacity=0.6),
            path("M-34 -8 C-30 -26 -10 -32 8 -32 C24 -32 36 -24 40 -14 L40 -8 C30 -18 18 -22 4 -22 C-14 -22 -28 -16 -34 -4 Z", fill=darker(col, 0.75), fill_opacity=0.35),
            circle(-8, -9, 8.5, "#ffffff"),
            circle(14, 16, 3.8, "#ffffff"),
            circle(-13, 12, 2.4, "#ffffff", fill_opacity=0.8),
        ]
        if style == "sleepy":
            out.append(path("M-46 -48 L52 -48 L52 -12 C30 -20 -8 -22 -46 -6 Z", fill=look["skin"]))
            out.append(path("M-42 -2 C-10 -20 28 -20 50 -12 L56 -16", stroke=LASH, stroke_width=7, stroke_linecap="round"))
        else:
            out.append(path("M-42 4 C-40 -28 -18 -42 6 -42 C30 -42 44 -30 50 -14 L58 -22 L51 -5 C44 -26 28 -35 6 -35 C-16 -35 -34 -24 -38 6 Z", fill=LASH))
            if not male:
                out.append(path("M40 -30 L52 -40 M46 -22 L58 -28", stroke=LASH, stroke_width=3, stroke_linecap="round"))
        out.append(path("M8 36 C22 34 32 28 38 20", stroke=LASH, stroke_width=2.5, stroke_opacity=0.75, stroke_linecap="round"))
    out.append(path("M-30 -50 C-10 -58 20 -58 40 -46", stroke=darker(look["skin"], 0.3), stroke_width=2, stroke_opacity=0.4, stroke_linecap="round"))
    return group(out, transform=eye_placement(look, expr, side))


def face(look, svg, expr, eyes=True):
    """The face; `eyes` False leaves the eyes out (an animated figure draws them apart to blink)."""
    skin = look["skin"]
    shade = darker(skin, 0.16)
    male = look.get("male", False)
    if male:
        d = "M-150 -60 C-150 50 -132 128 -62 180 Q0 208 62 180 C132 128 150 50 150 -60 C150 -175 -150 -175 -150 -60 Z"
    else:
        d = "M-150 -60 C-152 40 -128 118 -46 178 Q0 204 46 178 C128 118 152 40 150 -60 C150 -175 -150 -175 -150 -60 Z"
    out = [
        ellipse(-150, 46, 17, 30, shade), ellipse(150, 46, 17, 30, shade),
        path(d, fill=svg.linear([(0, lighter(skin, 0.15)), (70, skin), (100, mix(skin, "#f2a89a", 0.3))]), stroke=darker(skin, 0.42), stroke_width=3),
        path("M-150 -40 C-110 0 110 0 150 -40 L150 -60 C150 -175 -150 -175 -150 -60 Z", fill=mix(skin, "#c97a78", 0.35), fill_opacity=0.35),
    ]
    blush = 0.45 if expr in ("soft", "happy", "wink") else 0.28
    for s in (-1, 1):
        out.append(ellipse(s * 92, 94, 27, 12, "#ff7f9b", fill_opacity=blush))
        if expr in ("soft", "happy"):
            for k in range(3):
                x = s * (80 + k * 10)
                out.append(path(f"M{x} 98 L{x + s * 6} 86", stroke="#f0607f", stroke_width=2.5, stroke_opacity=0.5, stroke_linecap="round"))
    if eyes:
        out.append(eye(look, svg, expr, -1))
        out.append(eye(look, svg, expr, 1))
    out.append(path("M-2 88 Q3 94 7 89", stroke=darker(skin, 0.3), stroke_width=3, stroke_linecap="round"))
    out.append(mouth(expr, male))
    return out


def mouth(expr, male):
    if expr in ("grin", "happy"):
        return group([path("M-26 120 Q0 154 26 120 Q0 128 -26 120 Z", fill="#8e3b46"),
                      ellipse(0, 139, 11, 6, "#e8788a"),
                      path("M-22 121 Q0 127 22 121 L20 125 Q0 131 -20 125 Z", fill="#ffffff")])
    if expr == "surprised":
        return ellipse(0, 132, 9, 12, "#8e3b46")
    if expr == "smirk":
        return path("M-16 128 Q4 135 24 120", stroke=MOUTH, stroke_width=4, stroke_linecap="round")
    if expr == "soft":
        return path("M-14 126 Q0 135 14 126", stroke=MOUTH, stroke_width=3.5, stroke_linecap="round")
    if expr == "calm":
        return path("M-13 128 Q0 132 13 128", stroke=MOUTH, stroke_width=3.5, stroke_linecap="round")
    # smile, wink
    return path("M-21 123 Q0 140 21 123", stroke=MOUTH, stroke_width=4, stroke_linecap="round")


def brows(look, expr):
    col = darker(look["hair"], 0.4)
    w = 8 if look.get("male") else 5
    lift = -10 if expr == "surprised" else 0
    tilt = 4 if look.get("eye_style") == "sharp" else -3 if look.get("eye_style") == "soft" else 0
    return [path(f"M{s * 34} {-22 + lift} Q{s * 64} {-36 + lift - tilt} {s * 98} {-26 + lift - 2 * tilt}",
                 stroke=col, stroke_width=w, stroke_linecap="round", stroke_opacity=0.9) for s in (-1, 1)]


def body(look, svg, outfit):
    """Neck, shoulders and the outfit drawn over them."""
    skin = look["skin"]
    male = look.get("male", False)
    wide = 40 if male else 0
    kind = outfit["kind"]
    main, accent = outfit["main"], outfit.get("accent", "#ffffff")
    trim = outfit.get("trim", lighter(main, 0.5))
    torso = (f"M{-330 - wide} 820 L{-330 - wide} 470 C{-330 - wide} 370 {-250 - wide} 318 -150 298 "
             f"C-100 288 -64 272 -52 250 L52 250 C64 272 100 288 150 298 C{250 + wide} 318 {330 + wide} 370 {330 + wide} 470 L{330 + wide} 820 Z")
    nw = 50 if male else 42
    out = [path(f"M{-nw} 140 L{-nw - 4} 300 L{nw + 4} 300 L{nw} 140 Z", fill=skin),
           path("M-44 168 Q0 232 44 168 L45 214 Q0 256 -45 214 Z", fill=darker(skin, 0.22), fill_opacity=0.7)]
    cloth = svg.linear([(0, lighter(main, 0.1)), (100, darker(main, 0.22))])
    fold = darker(main, 0.3)
    if kind == "sailor":
        out.append(path(torso, fill=svg.linear([(0, "#ffffff"), (100, "#dde2f0")])))
        out.append(path("M-160 296 L0 470 L160 296 L300 340 C260 420 200 440 120 440 L0 560 L-120 440 C-200 440 -260 420 -300 340 Z", fill=main))
        out.append(path("M-140 312 L0 470 L140 312", stroke=trim, stroke_width=8))
        out.append(path("M-36 470 L0 440 L36 470 L56 560 L0 510 L-56 560 Z", fill=accent))
    elif kind == "apron":
        out.append(path(torso, fill=cloth))
        out.append(path("M-60 250 Q0 330 60 250", stroke=trim, stroke_width=10))
        out.append(path("M-120 420 L120 420 L136 820 L-136 820 Z", fill=accent))
        out.append(path("M-120 420 L-170 300 M120 420 L170 300", stroke=accent, stroke_width=22, stroke_linecap="round"))
        out.append(path("M-60 560 L60 560 L56 640 L-56 640 Z", fill=darker(accent, 0.1)))
        if outfit.get("heart"):
            out.append(path(heart_path(0, 480, 22), fill=outfit.get("badge", "#ff8fab")))
    elif kind == "hoodie":
        out.append(path(torso, fill=cloth))
        out.append(path("M-170 300 C-150 230 150 230 170 300 C120 350 -120 350 -170 300 Z", fill=darker(main, 0.15)))
        out.append(path("M-40 330 L-48 470 M40 330 L48 470", stroke=accent, stroke_width=7, stroke_linecap="round"))
        out.append(circle(-48, 476, 9, accent))
        out.append(circle(48, 476, 9, accent))
        out.append(path("M-150 640 L150 640 L170 820 L-170 820 Z", fill=darker(main, 0.12)))
    elif kind == "sweater":
        out.append(path(torso, fill=cloth))
        out.append(path("M-70 150 C-80 220 -80 280 -60 300 C-20 320 20 320 60 300 C80 280 80 220 70 150 C30 170 -30 170 -70 150 Z", fill=lighter(main, 0.12)))
        for x in range(-50, 60, 20):
            out.append(path(f"M{x} 170 L{x} 300", stroke=fold, stroke_width=3, stroke_opacity=0.4))
        for x in (-230, -150, 150, 230):
            out.append(path(f"M{x} 420 L{x * 1.05} 820", stroke=fold, stroke_width=4, stroke_opacity=0.25))
    elif kind in ("jacket", "leather", "cardigan", "labcoat", "mechanic"):
        inner = outfit.get("inner", "#f4f1ea")
        out.append(path(torso, fill=svg.linear([(0, inner), (100, darker(inner, 0.15))])))
        if kind == "leather" or kind == "jacket":
            out.append(path("M-60 250 Q0 300 60 250", stroke=darker(inner, 0.2), stroke_width=8))
        side = (f"M{-330 - wide} 820 L{-330 - wide} 470 C{-330 - wide} 370 {-250 - wide} 318 -150 298 C-110 292 -78 280 -60 262 "
                f"C-40 330 -60 420 -40 820 Z")
        out.append(path(side, fill=cloth))
        out.append(path(side, fill=cloth, transform="scale(-1 1)"))
        lapel = lighter(main, 0.1) if kind != "labcoat" else "#eef2f7"
        out.append(path("M-60 262 L-120 330 L-70 380 L-40 560 L-50 380 Z", fill=darker(lapel, 0.1)))
        out.append(path("M60 262 L120 330 L70 380 L40 560 L50 380 Z", fill=darker(lapel, 0.1)))
        if kind == "cardigan":
            for y in (480, 580, 680):
                out.append(circle(-46, y, 8, trim))
        if kind in ("jacket", "leather"):
            out.append(path("M-46 600 L-40 820", stroke=trim, stroke_width=4))
        if kind == "mechanic":
            out.append(path("M-250 560 L-170 560 L-170 630 L-250 630 Z", fill=accent, transform="rotate(-6 -210 595)"))
            out.append(circle(220, 600, 34, trim))
            out.append(path(sparkle_path(220, 600, 22), fill=accent))
        if outfit.get("tie"):
            out.append(path("M-14 262 L14 262 L20 290 L30 470 L0 510 L-30 470 L-20 290 Z", fill=outfit["tie"]))
    elif kind == "robe":
        out.append(path(torso, fill=cloth))
        out.append(path("M-90 160 C-100 230 -100 280 -80 310 L0 360 L80 310 C100 280 100 230 90 160 C50 180 -50 180 -90 160 Z", fill=accent))
        out.append(path("M-150 300 L0 420 L150 300", stroke=trim, stroke_width=14))
        out.append(path("M0 420 L0 820", stroke=trim, stroke_width=10))
        out.append(circle(0, 440, 30, trim))
        out.append(circle(0, 440, 18, outfit.get("gem", "#ffd36e")))
        for s in (-1, 1):
            out.append(path(f"M{s * 230} 360 Q{s * 260} 560 {s * 300} 820", stroke=trim, stroke_width=6, stroke_opacity=0.6))
    elif kind == "lifeguard":
        out.append(path(torso, fill=cloth))
        out.append(path("M-70 250 L0 330 L70 250", stroke=accent, stroke_width=14))
        out.append(path("M0 330 L0 820", stroke=darker(main, 0.25), stroke_width=6))
        out.append(circle(-170, 470, 44, accent))
        out.append(path("M-190 470 L-150 470 M-170 450 L-170 490", stroke=main, stroke_width=14, stroke_linecap="butt"))
    elif kind == "yukata":
        out.append(path(torso, fill=cloth))
        for x, y in ((-220, 440), (-130, 640), (200, 480), (120, 700), (-260, 740), (260, 660)):
            out.append(circle(x, y, 22, trim, fill_opacity=0.8))
            out.append(circle(x, y, 8, accent))
        out.append(path("M-100 280 L60 560 L100 560", stroke=accent, stroke_width=26, stroke_linecap="butt"))
        out.append(path("M100 280 L-20 470", stroke=accent, stroke_width=26, stroke_linecap="butt"))
        out.append(path("M-300 640 L300 640 L300 740 L-300 740 Z", fill=outfit.get("obi", darker(accent, 0.1))))
    elif kind == "dress":
        out.append(path(torso, fill=skin))
        out.append(path("M-120 300 C-90 370 90 370 120 300", stroke=darker(skin, 0.15), stroke_width=4, stroke_opacity=0.5))
        out.append(path(f"M{-330 - wide} 820 L{-320 - wide} 520 C-250 430 -180 420 -130 440 C-60 480 60 480 130 440 C180 420 250 430 {320 + wide} 520 L{330 + wide} 820 Z", fill=cloth))
        for s in (-1, 1):
            out.append(path(f"M{s * 130} 440 L{s * 150} 306", stroke=main, stroke_width=14, stroke_linecap="round"))
        out.append(path("M-80 340 Q0 400 80 340", stroke=trim, stroke_width=4))
        out.append(circle(0, 396, 13, accent))
    elif kind == "coat":
        out.append(path(torso, fill=cloth))
        out.append(path("M-130 250 C-150 330 150 330 130 250 C110 370 60 400 0 400 C-60 400 -110 370 -130 250 Z", fill=accent))
        out.append(path("M40 380 L80 620 L130 610 L90 360 Z", fill=accent))
        for s in (-1, 1):
            for y in (520, 640, 760):
                out.append(circle(s * 70, y, 11, trim))
    else:  # tee
        out.append(path(torso, fill=cloth))
        out.append(path("M-62 250 Q0 318 62 250", stroke=darker(main, 0.25), stroke_width=9))
    # arm shading at the sides
    for s in (-1, 1):
        out.append(path(f"M{s * (300 + wide)} 450 C{s * (280 + wide)} 560 {s * (280 + wide)} 700 {s * (300 + wide)} 820",
                        stroke=darker(main if kind != "dress" else skin, 0.35), stroke_width=5, stroke_opacity=0.25))
    return out


def accessories(look, svg, items):
    out = []
    h = look["hair"]
    for item in items:
        kind = item["kind"]
        c = item.get("color", "#ff6f91")
        if kind == "ribbons":
            for s in (-1, 1):
                out.append(group([path("M0 0 L-50 -34 L-46 30 Z", fill=c), path("M0 0 L50 -34 L46 30 Z", fill=c),
                                  path("M0 0 L-18 60 L-4 58 Z", fill=darker(c, 0.1)), path("M0 0 L18 60 L4 58 Z", fill=darker(c, 0.1)),
                                  circle(0, 0, 13, darker(c, 0.15))], transform=f"translate({s * 168} -150) rotate({s * 20})"))
        elif kind == "bow":
            out.append(group([path("M0 0 L-60 -40 L-56 36 Z", fill=c), path("M0 0 L60 -40 L56 36 Z", fill=c), circle(0, 0, 15, darker(c, 0.15))],
                             transform="translate(110 -190) rotate(18)"))
        elif kind == "glasses":
            fc = item.get("color", "#5b4a6e")
            out.append(group([path("M-104 14 Q-104 -6 -84 -6 L-42 -6 Q-22 -6 -22 14 L-22 56 Q-22 76 -42 76 L-84 76 Q-104 76 -104 56 Z", stroke=fc, stroke_width=5),
                              path("M104 14 Q104 -6 84 -6 L42 -6 Q22 -6 22 14 L22 56 Q22 76 42 76 L84 76 Q104 76 104 56 Z", stroke=fc, stroke_width=5),
                              path("M-22 22 Q0 12 22 22", stroke=fc, stroke_width=5),
                              path("M-104 20 L-150 10 M104 20 L150 10", stroke=fc, stroke_width=5),
                              path("M-90 8 L-70 8", stroke="#ffffff", stroke_width=4, stroke_opacity=0.6, stroke_linecap="round"),
                              path("M36 8 L56 8", stroke="#ffffff", stroke_width=4, stroke_opacity=0.6, stroke_linecap="round")],
                             transform="translate(0 4)"))
        elif kind == "headphones":
            out.append(path("M-178 40 C-200 -230 200 -230 178 40", stroke=c, stroke_width=22))
            for s in (-1, 1):
                out.append(path(f"M{s * 160} -10 L{s * 198} -10 Q{s * 212} -10 {s * 212} 8 L{s * 212} 90 Q{s * 212} 108 {s * 198} 108 L{s * 160} 108 Z", fill=darker(c, 0.2)))
                out.append(path(f"M{s * 196} 10 L{s * 196} 88", stroke=item.get("accent", "#ff5a6e"), stroke_width=6, stroke_linecap="round"))
        elif kind == "hairclip":
            for k in range(item.get("count", 2)):
                out.append(path(f"M{-120 + k * 22} {-116 + k * 14} L{-60 + k * 22} {-150 + k * 14}", stroke=c, stroke_width=9, stroke_linecap="round"))
        elif kind == "starpin":
            out.append(polygon(star_points(-118, -130, 30, 13), c, stroke=darker(c, 0.2), stroke_width=3))
            out.append(polygon(star_points(-84, -152, 16, 7), lighter(c, 0.2)))
        elif kind == "flower":
            x, y = item.get("at", (-140, -120))
            petal = c
            for k in range(5):
                out.append(ellipse(x, y - 22, 13, 22, petal, transform=f"rotate({k * 72} {x} {y})"))
            out.append(circle(x, y, 11, item.get("center", "#ffd36e")))
        elif kind == "earring":
            out.append(circle(-152, 86, 6, c))
            out.append(circle(-152, 104, 8, c, fill_opacity=0.9))
        elif kind == "goggles":
            out.append(path("M-180 -110 C-120 -190 120 -190 180 -110", stroke="#5a4632", stroke_width=18))
            for s in (-1, 1):
                out.append(circle(s * 70, -170, 44, "#b08a4e"))
                out.append(circle(s * 70, -170, 32, item.get("lens", "#8fe3e8")))
                out.append(circle(s * 60, -182, 9, "#ffffff", fill_opacity=0.7))
        elif kind == "headband":
            out.append(path("M-176 -40 C-150 -200 150 -200 176 -40", stroke=c, stroke_width=20))
        elif kind == "crown":
            out.append(polygon([(-70, -236), (-80, -300), (-40, -262), (0, -316), (40, -262), (80, -300), (70, -236)], c, stroke=darker(c, 0.25), stroke_width=3))
            out.append(circle(0, -262, 9, item.get("gem", "#ff6f91")))
        elif kind == "beret":
            out.append(path("M-180 -120 C-200 -250 60 -300 200 -180 C210 -160 190 -140 160 -150 C80 -190 -80 -190 -170 -100 Z", fill=c))
            out.append(circle(40, -272, 12, darker(c, 0.2)))
        elif kind == "scarf":
            out.append(path("M-120 250 C-100 330 100 330 120 250 C140 290 140 330 110 360 C40 400 -40 400 -110 360 C-140 330 -140 290 -120 250 Z", fill=c))
            out.append(path("M50 360 L90 560 L140 550 L104 350 Z", fill=darker(c, 0.1)))
        elif kind == "necklace":
            out.append(path("M-90 300 Q0 380 90 300", stroke=c, stroke_width=4))
            out.append(circle(0, 352, 10, item.get("gem", "#8fd8ff")))
        elif kind == "halo":
            out.append(ellipse(0, -268, 110, 26, "none", stroke=c, stroke_width=10, stroke_opacity=0.8))
        elif kind == "cat_hood":
            pass
    return out


def figure(svg, look, outfit, expr="smile", tilt=0, extra=()):
    """The whole bust as one group in local coordinates."""
    acc = list(look.get("accessories", [])) + list(extra)
    behind = [a for a in acc if a.get("behind")]
    front = [a for a in acc if not a.get("behind")]
    turn = f"rotate({tilt} 0 250)" if tilt else None
    head_front = face(look, svg, expr) + brows(look, expr) + hair_front(look, svg) + accessories(look, svg, front)
    parts = [group(accessories(look, svg, behind) + hair_back(look, svg), transform=turn)] + body(look, svg, outfit)
    parts.append(group(head_front, transform=turn))
    return group(parts)
