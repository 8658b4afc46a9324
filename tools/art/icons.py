"""Interface pictures shipped with the app: tab icons, zodiac signs, emoji,
answer-option frames, send buttons, AI chat voice buttons, hearts, badges,
the gem, small line icons and the app logo.

Each entry of ICONS maps a sprite name to (folder, width, height, drawer);
a drawer takes the Svg and returns its elements.
"""
import math
from svg import path, circle, ellipse, rect, polygon, line, group, mix, darker, lighter, fmt, heart_path, sparkle_path, star_points

PINK, PURPLE, GREEN, GREY, INK = "#ff6fa8", "#9a6bff", "#3ccf91", "#a3a8ba", "#3a3050"


def brand(svg, angle=(0, 0, 100, 100)):
    return svg.linear([(0, PINK), (100, PURPLE)], *angle)


# ---- tab bar ---------------------------------------------------------------

def tab_card(svg, on):
    fill = brand(svg) if on else "none"
    st = dict(stroke="#ffffff" if on else GREY, stroke_width=0 if on else 7, stroke_linejoin="round")
    return [rect(34, 22, 54, 74, "#ffd1e4" if on else "none", rx=10, transform="rotate(-12 60 60)", **({} if on else st)),
            rect(34, 26, 54, 74, fill, rx=10, transform="rotate(8 60 60)", **st),
            path(heart_path(62, 64, 12), fill="#ffffff" if on else GREY)]


def tab_chat(svg, on):
    fill = brand(svg) if on else "none"
    st = {} if on else dict(stroke=GREY, stroke_width=7, stroke_linejoin="round")
    dots = "#ffffff" if on else GREY
    return [path("M20 30 Q20 18 32 18 L88 18 Q100 18 100 30 L100 72 Q100 84 88 84 L50 84 L30 102 L32 84 Q20 84 20 72 Z", fill=fill, **st),
            circle(42, 51, 6, dots), circle(60, 51, 6, dots), circle(78, 51, 6, dots)]


def tab_shop(svg, on):
    fill = brand(svg) if on else "none"
    st = {} if on else dict(stroke=GREY, stroke_width=7, stroke_linejoin="round")
    return [path("M42 40 C42 16 78 16 78 40", stroke="#ffd1e4" if on else GREY, stroke_width=7),
            path("M22 40 L98 40 L92 100 Q91 106 85 106 L35 106 Q29 106 28 100 Z", fill=fill, **st),
            *gem_shape(60, 72, 18, "#ffffff" if on else GREY, flat=not on)]


def gear(cx, cy, r_out, r_in, teeth=8):
    pts = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4)
        r = r_out if (i % 4) in (0, 1) else r_in
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def tab_setting(svg, on):
    if on:
        return [polygon(gear(60, 60, 46, 36), brand(svg)), circle(60, 60, 14, "#ffffff")]
    return [polygon(gear(60, 60, 44, 34), "none", stroke=GREY, stroke_width=7, stroke_linejoin="round"), circle(60, 60, 13, "none", stroke=GREY, stroke_width=7)]


# ---- zodiac ----------------------------------------------------------------

SIGNS = {
    "Aries": ("fire", "M50 82 L50 46 M50 46 C50 18 18 14 18 36 C18 46 26 51 32 49 M50 46 C50 18 82 14 82 36 C82 46 74 51 68 49"),
    "Taurus": ("earth", "M20 26 C28 48 72 48 80 26 M50 44 A19 19 0 1 0 50.1 44"),
    "Gemini": ("air", "M26 22 Q50 32 74 22 M26 78 Q50 68 74 78 M40 28 L40 72 M60 28 L60 72"),
    "Cancer": ("water", "M78 40 C62 24 32 24 22 40 M30 53 m-9 0 a9 9 0 1 0 18 0 a9 9 0 1 0 -18 0 M22 60 C38 76 68 76 78 60 M70 47 m-9 0 a9 9 0 1 0 18 0 a9 9 0 1 0 -18 0"),
    "Leo": ("fire", "M32 60 m-13 0 a13 13 0 1 0 26 0 a13 13 0 1 0 -26 0 M45 60 C45 20 80 20 76 48 C72 70 62 70 70 82 C74 88 82 86 84 78"),
    "Virgo": ("earth", "M18 30 L18 76 M18 38 C18 24 36 24 36 38 L36 76 M36 38 C36 24 54 24 54 38 L54 70 C54 86 72 86 80 70 M54 56 C66 46 82 52 76 66"),
    "Libra": ("air", "M18 76 L82 76 M18 60 L35 60 C28 42 38 26 50 26 C62 26 72 42 65 60 L82 60"),
    "Scorpio": ("water", "M16 30 L16 72 M16 38 C16 24 33 24 33 38 L33 72 M33 38 C33 24 50 24 50 38 L50 68 C50 80 62 82 74 78 L84 74 M74 66 L84 74 L76 84"),
    "Sagittarius": ("fire", "M24 78 L76 24 M52 24 L76 24 L76 48 M34 46 L56 68"),
    "Capricorn": ("earth", "M18 28 L32 72 L42 32 C46 22 58 26 56 40 L52 70 C58 86 82 84 82 68 C82 56 68 54 60 62"),
    "Aquarius": ("air", "M16 44 L28 34 L40 44 L52 34 L64 44 L76 34 L84 40 M16 66 L28 56 L40 66 L52 56 L64 66 L76 56 L84 62"),
    "Pisces": ("water", "M26 20 C46 36 46 64 26 80 M74 20 C54 36 54 64 74 80 M30 50 L70 50"),
}
ELEMENTS = {"fire": ("#ff7a59", "#ffc04d"), "earth": ("#4fb37a", "#b8db6a"), "air": ("#6ec6ff", "#a08cff"), "water": ("#4f7fd8", "#6fd8d0")}


def sign(name):
    element, glyph = SIGNS[name]

    def draw(svg):
        c1, c2 = ELEMENTS[element]
        return [circle(80, 80, 76, svg.linear([(0, c1), (100, c2)], 0, 0, 100, 100)),
                circle(80, 80, 66, "none", stroke="#ffffff", stroke_width=3, stroke_opacity=0.5),
                ellipse(58, 44, 30, 14, "#ffffff", fill_opacity=0.25, transform="rotate(-30 58 44)"),
                group([path(glyph, stroke="#ffffff", stroke_width=8, stroke_linecap="round", stroke_linejoin="round")], transform="translate(30 30)")]
    return draw


# ---- emoji -----------------------------------------------------------------

FACE = ("#ffd65c", "#ffb23f")


def face_base(svg, tint=None):
    c1, c2 = (tint, darker(tint, 0.15)) if tint else FACE
    return [circle(64, 66, 56, svg.linear([(0, c1), (100, c2)])), ellipse(46, 34, 20, 10, "#ffffff", fill_opacity=0.35, transform="rotate(-25 46 34)")]


def arc_eyes(y=56, up=True):
    d = -10 if up else 10
    return [path(f"M32 {y} Q44 {y + d} 56 {y}", stroke=INK, stroke_width=6, stroke_linecap="round"),
            path(f"M72 {y} Q84 {y + d} 96 {y}", stroke=INK, stroke_width=6, stroke_linecap="round")]


def dot_eyes(y=56, r=7):
    return [ellipse(45, y, r, r * 1.3, INK), ellipse(83, y, r, r * 1.3, INK), circle(47, y - 4, 2.5, "#ffffff"), circle(85, y - 4, 2.5, "#ffffff")]


def cheeks(o=0.45):
    return [ellipse(32, 78, 11, 7, "#ff7f9b", fill_opacity=o), ellipse(96, 78, 11, 7, "#ff7f9b", fill_opacity=o)]


def e_heart(svg):
    return [path(heart_path(64, 68, 54), fill=svg.linear([(0, "#ff5f7e"), (100, "#e0304f")])), ellipse(42, 42, 14, 8, "#ffffff", fill_opacity=0.5, transform="rotate(-35 42 42)")]


def e_laugh(svg):
    return face_base(svg) + arc_eyes() + cheeks() + [path("M34 76 Q64 112 94 76 Z", fill=INK), path("M46 92 Q64 104 82 92 Q64 98 46 92 Z", fill="#ff7f9b"),
                                                    path("M22 50 Q12 62 18 74", stroke="#7fd0ff", stroke_width=7, stroke_linecap="round"), path("M106 50 Q116 62 110 74", stroke="#7fd0ff", stroke_width=7, stroke_linecap="round")]


def e_blush(svg):
    return face_base(svg) + arc_eyes(58, up=False) + cheeks(0.75) + [path("M52 84 Q64 92 76 84", stroke=INK, stroke_width=5, stroke_linecap="round")]


def e_wink(svg):
    return face_base(svg) + [ellipse(45, 56, 7, 9, INK), circle(47, 52, 2.5, "#ffffff"), path("M72 58 Q84 48 96 58", stroke=INK, stroke_width=6, stroke_linecap="round")] + cheeks() + \
        [path("M44 80 Q64 98 86 80", stroke=INK, stroke_width=5, stroke_linecap="round"), ellipse(74, 90, 8, 7, "#ff7f9b")]


def e_cry(svg):
    return face_base(svg) + arc_eyes(58, up=False) + [path("M48 92 Q64 80 80 92", stroke=INK, stroke_width=5, stroke_linecap="round"),
                                                      path("M40 64 L36 110", stroke="#7fd0ff", stroke_width=9, stroke_linecap="round"), path("M88 64 L92 110", stroke="#7fd0ff", stroke_width=9, stroke_linecap="round")]


def e_angry(svg):
    return face_base(svg, "#ff8a5c") + [path("M30 40 L56 50 M98 40 L72 50", stroke=INK, stroke_width=6, stroke_linecap="round")] + dot_eyes(60, 6) + \
        [path("M46 92 Q64 80 82 92", stroke=INK, stroke_width=6, stroke_linecap="round")]


def e_wow(svg):
    return face_base(svg) + [path("M32 38 Q44 30 56 38 M72 38 Q84 30 96 38", stroke=INK, stroke_width=5, stroke_linecap="round")] + dot_eyes(58, 8) + [ellipse(64, 92, 11, 14, INK)]


def e_love(svg):
    return face_base(svg) + [path(heart_path(45, 56, 14), fill="#ff4f6e"), path(heart_path(83, 56, 14), fill="#ff4f6e")] + cheeks() + \
        [path("M40 80 Q64 104 88 80", stroke=INK, stroke_width=6, stroke_linecap="round")]


def e_star(svg):
    return [polygon(star_points(64, 68, 58, 26), svg.linear([(0, "#ffe46b"), (100, "#ffb23f")]), stroke="#f29a2e", stroke_width=3, stroke_linejoin="round"),
            ellipse(50, 48, 10, 6, "#ffffff", fill_opacity=0.55, transform="rotate(-30 50 48)")]


def e_fire(svg):
    return [path("M64 10 C78 40 106 52 104 84 C102 108 84 122 64 122 C44 122 26 108 24 84 C22 62 40 52 44 30 C54 44 56 54 60 58 C66 44 68 28 64 10 Z", fill=svg.linear([(0, "#ffb347"), (100, "#ff4f3a")])),
            path("M64 58 C72 76 88 84 86 100 C84 112 76 118 64 118 C52 118 44 112 42 100 C40 86 54 80 64 58 Z", fill="#ffe46b")]


def e_flower(svg):
    return [ellipse(64, 36, 20, 28, "#ff8fb8", transform=f"rotate({a} 64 66)") for a in range(0, 360, 72)] + [circle(64, 66, 18, "#ffd65c"), circle(58, 60, 5, "#ffffff", fill_opacity=0.6)]


def e_sparkle(svg):
    return [path(sparkle_path(56, 66, 46), fill=svg.linear([(0, "#fff7b0"), (100, "#ffc93f")])), path(sparkle_path(100, 30, 20), fill="#ffe46b"), path(sparkle_path(98, 100, 14), fill="#ffe46b")]


def e_music(svg):
    return [path("M44 30 L100 18 L100 88", stroke="#9a6bff", stroke_width=10, stroke_linejoin="round"), line(44, 30, 44, 100, "#9a6bff", 10),
            ellipse(34, 100, 16, 12, "#9a6bff", transform="rotate(-20 34 100)"), ellipse(90, 88, 16, 12, "#9a6bff", transform="rotate(-20 90 88)"),
            path("M44 44 L100 32", stroke="#9a6bff", stroke_width=10)]


def e_coffee(svg):
    return [path("M22 50 L94 50 L88 104 Q86 114 76 114 L40 114 Q30 114 28 104 Z", fill="#ffffff", stroke="#c9a27e", stroke_width=4),
            path("M94 62 C116 62 116 92 90 92", stroke="#ffffff", stroke_width=10), path("M94 62 C116 62 116 92 90 92", stroke="#c9a27e", stroke_width=3),
            ellipse(58, 52, 34, 7, "#8a5a3c"), path(heart_path(58, 82, 12), fill="#ff8fab"),
            path("M46 38 Q54 26 46 14 M66 38 Q74 26 66 14", stroke="#c9c4d8", stroke_width=6, stroke_linecap="round")]


def e_cat(svg):
    c = "#ffb36b"
    return [polygon([(18, 54), (26, 10), (56, 36)], c), polygon([(110, 54), (102, 10), (72, 36)], c), polygon([(26, 44), (30, 22), (46, 38)], "#ffd0b0"), polygon([(102, 44), (98, 22), (82, 38)], "#ffd0b0"),
            ellipse(64, 72, 52, 44, c), ellipse(46, 66, 6, 9, INK), ellipse(82, 66, 6, 9, INK), polygon([(58, 80), (70, 80), (64, 87)], "#ff7f9b"),
            path("M64 87 Q56 96 50 90 M64 87 Q72 96 78 90", stroke=INK, stroke_width=3, stroke_linecap="round"),
            path("M30 80 L8 76 M30 88 L10 92 M98 80 L120 76 M98 88 L118 92", stroke=INK, stroke_width=3, stroke_linecap="round")]


def e_moon(svg):
    return [path("M84 16 C44 16 22 50 26 80 C30 108 60 124 88 114 C60 106 44 84 48 58 C52 34 68 20 84 16 Z", fill=svg.linear([(0, "#fff1a8"), (100, "#ffc93f")])),
            polygon(star_points(92, 56, 16, 7), "#ffe46b"), circle(104, 88, 5, "#ffe46b")]


EMOJI = [e_heart, e_laugh, e_blush, e_wink, e_cry, e_angry, e_wow, e_love, e_star, e_fire, e_flower, e_sparkle, e_music, e_coffee, e_cat, e_moon]


# ---- chat options, send buttons, voice buttons ------------------------------

def option_frame(stroke, fill_top, fill_bottom, dashed=False):
    def draw(svg):
        return [rect(6, 6, 888, 138, svg.linear([(0, fill_top), (100, fill_bottom)]), rx=48, stroke=stroke, stroke_width=6),
                rect(30, 18, 840, 30, "#ffffff", rx=15, fill_opacity=0.25)]
    return draw


def send_button(c1, c2):
    def draw(svg):
        return [circle(60, 60, 54, svg.linear([(0, c1), (100, c2)], 0, 0, 100, 100)),
                path("M32 58 L88 34 L70 90 L58 66 Z", fill="#ffffff"), path("M58 66 L88 34", stroke=darker(c2, 0.2), stroke_width=4, stroke_linecap="round")]
    return draw


def voice_button(kind):
    def draw(svg):
        out = [circle(48, 48, 44, brand(svg))]
        if kind == "play":
            out.append(polygon([(38, 28), (70, 48), (38, 68)], "#ffffff"))
        elif kind == "pause":
            out += [rect(32, 28, 12, 40, "#ffffff", rx=3), rect(52, 28, 12, 40, "#ffffff", rx=3)]
        else:
            out.append(circle(48, 48, 24, "none", stroke="#ffffff", stroke_width=8, stroke_opacity=0.3))
            out.append(path("M48 24 A24 24 0 0 1 72 48", stroke="#ffffff", stroke_width=8, stroke_linecap="round"))
        return out
    return draw


# ---- hearts, badges, gem ---------------------------------------------------

def hearts_layer(svg):
    import random
    rng = random.Random("hearts")
    out = []
    for _ in range(34):
        x, y, s = rng.uniform(40, 1040), rng.uniform(40, 1240), rng.uniform(18, 56)
        out.append(path(heart_path(x, y, s), fill=rng.choice(["#ff6fa8", "#ff8fb8", "#ffb7cf", "#ffffff", "#c9a0ff"]), fill_opacity=rng.uniform(0.5, 0.95)))
    return out


def heart_icon(svg):
    return [path(heart_path(64, 68, 54), fill=brand(svg)), ellipse(42, 42, 14, 8, "#ffffff", fill_opacity=0.5, transform="rotate(-35 42 42)")]


def hearts_cluster(svg):
    return [path(heart_path(80, 100, 54), fill="#ff6fa8"), path(heart_path(170, 70, 38), fill="#ff9fc4"), path(heart_path(196, 132, 24), fill="#c9a0ff")]


def reddot(svg):
    return [circle(32, 32, 30, "#ffffff"), circle(32, 32, 25, "#ff4f5e")]


def shade(top, bottom):
    """A white band fading from `top` to `bottom` opacity, eased so the fade has no edge; the
    layout tints and stretches it (the AI chat's shades over the standing picture)."""
    def draw(svg):
        mid = top + (bottom - top) * 0.7
        fill = svg.linear([(0, "#ffffff", top), (45, "#ffffff", mid), (100, "#ffffff", bottom)])
        return [rect(0, 0, 16, 256, fill)]
    return draw


def state_dot(colour):
    def draw(svg):
        return [circle(24, 24, 22, "#ffffff"), circle(24, 24, 16, colour)]
    return draw


def ai_badge(svg):
    return [rect(4, 4, 152, 64, brand(svg, (0, 0, 100, 0)), rx=32), path(sparkle_path(40, 36, 20), fill="#ffffff"),
            rect(70, 20, 64, 32, "none", rx=8, stroke="#ffffff", stroke_width=5), circle(86, 36, 5, "#ffffff"), circle(102, 36, 5, "#ffffff"), circle(118, 36, 5, "#ffffff")]


def gem_shape(cx, cy, r, colour=None, flat=False, svg=None):
    top = [(cx - r, cy - r * 0.3), (cx - r * 0.55, cy - r * 0.9), (cx + r * 0.55, cy - r * 0.9), (cx + r, cy - r * 0.3), (cx, cy + r)]
    if flat:
        return [polygon(top, "none", stroke=colour, stroke_width=6, stroke_linejoin="round")]
    out = [polygon(top, colour)]
    if svg is not None:
        out = [polygon(top, svg.linear([(0, "#8ff4ff"), (55, "#4fa8ff"), (100, "#7a5cff")], 0, 0, 100, 100)),
               polygon([(cx - r, cy - r * 0.3), (cx + r, cy - r * 0.3), (cx, cy + r)], "#3f7fff", fill_opacity=0.35),
               polygon([(cx - r * 0.55, cy - r * 0.9), (cx - r * 0.2, cy - r * 0.3), (cx - r, cy - r * 0.3)], "#ffffff", fill_opacity=0.45),
               polygon([(cx - r * 0.2, cy - r * 0.3), (cx, cy + r), (cx - r, cy - r * 0.3)], "#ffffff", fill_opacity=0.18)]
    return out


def gem(svg):
    return gem_shape(64, 68, 54, svg=svg) + [path(sparkle_path(98, 26, 14), fill="#ffffff")]


def lock(svg):
    return [path("M34 50 L34 36 C34 10 74 10 74 36 L74 50", stroke="#8a5cff", stroke_width=10), rect(20, 48, 68, 54, brand(svg), rx=12), circle(54, 70, 8, "#ffffff"), rect(50, 72, 8, 16, "#ffffff", rx=3)]


def unlock(svg):
    return [path("M34 50 L34 36 C34 10 74 10 74 30", stroke="#8a5cff", stroke_width=10), rect(20, 48, 68, 54, brand(svg), rx=12), circle(54, 70, 8, "#ffffff"), rect(50, 72, 8, 16, "#ffffff", rx=3)]


# ---- seeds screen ----------------------------------------------------------

def round_button(c1, c2, glyph):
    def draw(svg):
        return [circle(80, 84, 72, "#000000", fill_opacity=0.12), circle(80, 80, 72, "#ffffff"), circle(80, 80, 64, svg.linear([(0, c1), (100, c2)], 0, 0, 100, 100))] + glyph(svg)
    return draw


def g_cross(svg):
    return [path("M54 54 L106 106 M106 54 L54 106", stroke="#ffffff", stroke_width=14, stroke_linecap="round")]


def g_like(svg):
    return [path(heart_path(80, 84, 36), fill="#ffffff")]


def g_bolt(svg):
    return [polygon([(88, 34), (52, 88), (76, 88), (68, 128), (108, 70), (82, 70)], "#ffffff")]


def g_back(svg):
    return [path("M58 62 A34 34 0 1 1 60 104", stroke="#ffffff", stroke_width=12, stroke_linecap="round"), polygon([(40, 44), (76, 52), (52, 80)], "#ffffff")]


def stamp(colour, glyph):
    def draw(svg):
        return [circle(180, 180, 170, colour, fill_opacity=0.85), circle(180, 180, 150, "none", stroke="#ffffff", stroke_width=10)] + glyph
    return draw


# ---- line icons (white, for tinting on coloured buttons) ---------------------

def line_icon(d, width=8):
    def draw(svg):
        return [path(d, stroke="#ffffff", stroke_width=width, stroke_linecap="round", stroke_linejoin="round")]
    return draw


LINE_ICONS = {
    "icon_back": "M60 20 L32 48 L60 76",
    "icon_close": "M26 26 L70 70 M70 26 L26 70",
    "icon_add": "M48 20 L48 76 M20 48 L76 48",
    "icon_arrow_left": "M58 18 L28 48 L58 78",
    "icon_arrow_right": "M38 18 L68 48 L38 78",
    "icon_expand": "M22 38 L48 62 L74 38",
    "icon_collapse": "M22 58 L48 34 L74 58",
    "icon_photo": "M14 30 L82 30 L82 76 L14 76 Z M14 64 L36 46 L54 62 L64 54 L82 68 M62 42 m-6 0 a6 6 0 1 0 12 0 a6 6 0 1 0 -12 0",
    "icon_history": "M48 14 A34 34 0 1 1 14 48 M48 30 L48 50 L62 58 M14 30 L14 48 L30 48",
    "icon_restart": "M78 48 A30 30 0 1 1 66 24 M66 10 L66 26 L50 26",
    "icon_regenerate": "M76 36 A30 30 0 0 0 20 42 M20 60 A30 30 0 0 0 76 54 M76 20 L76 36 L60 36 M20 76 L20 60 L36 60",
    "icon_model": "M28 28 L68 28 L68 68 L28 68 Z M38 38 L58 38 L58 58 L38 58 Z M38 16 L38 28 M58 16 L58 28 M38 68 L38 80 M58 68 L58 80 M16 38 L28 38 M16 58 L28 58 M68 38 L80 38 M68 58 L80 58",
    "icon_profile": "M48 44 m-16 0 a16 16 0 1 0 32 0 a16 16 0 1 0 -32 0 M18 84 C18 62 78 62 78 84",
    "icon_edit": "M20 76 L24 58 L62 20 L76 34 L38 72 Z M54 28 L68 42",
    "icon_share": "M30 48 m-10 0 a10 10 0 1 0 20 0 a10 10 0 1 0 -20 0 M70 24 m-10 0 a10 10 0 1 0 20 0 a10 10 0 1 0 -20 0 M70 72 m-10 0 a10 10 0 1 0 20 0 a10 10 0 1 0 -20 0 M39 43 L61 29 M39 53 L61 67",
    "icon_rate": "M48 14 L58 36 L82 38 L64 54 L70 78 L48 65 L26 78 L32 54 L14 38 L38 36 Z",
    "icon_mail": "M14 26 L82 26 L82 72 L14 72 Z M14 26 L48 52 L82 26",
    "icon_privacy": "M48 12 L78 24 L78 46 C78 66 64 78 48 86 C32 78 18 66 18 46 L18 24 Z M34 48 L44 58 L62 38",
    "icon_terms": "M24 12 L60 12 L74 26 L74 84 L24 84 Z M36 38 L62 38 M36 52 L62 52 M36 66 L52 66",
    "icon_community": "M12 24 L58 24 L58 56 L30 56 L18 66 L20 56 L12 56 Z M66 38 L84 38 L84 68 L78 68 L78 78 L66 68 L44 68 L44 62",
    "icon_social": "M14 26 Q14 16 24 16 L72 16 Q82 16 82 26 L82 70 Q82 80 72 80 L24 80 Q14 80 14 70 Z M40 34 L62 48 L40 62 Z",
    "icon_thought": "M26 58 C10 58 10 34 26 34 C26 18 50 14 56 26 C72 16 90 32 80 46 C92 56 80 72 66 66 C60 78 36 78 32 66 Z M22 80 m-5 0 a5 5 0 1 0 10 0 a5 5 0 1 0 -10 0",
    "icon_send": "M16 46 L82 18 L60 82 L46 54 Z M46 54 L82 18",
    "icon_date": "M16 24 L80 24 L80 82 L16 82 Z M16 40 L80 40 M32 14 L32 30 M64 14 L64 30 M48 74 C34 64 34 52 42 50 C46 49 48 53 48 53 C48 53 50 49 54 50 C62 52 62 64 48 74 Z",
}


# ---- shop, gift, logo, notification icons ------------------------------------

def gift(svg):
    return [rect(20, 50, 88, 64, brand(svg), rx=8), rect(14, 36, 100, 22, lighter(PINK, 0.2), rx=6), rect(56, 36, 16, 78, "#ffe46b"),
            path("M64 36 C40 6 20 30 60 36 M64 36 C88 6 108 30 68 36", stroke="#ffe46b", stroke_width=8, stroke_linecap="round")]


def shop_ad(svg):
    return [rect(12, 22, 104, 76, brand(svg), rx=16), polygon([(52, 42), (80, 60), (52, 78)], "#ffffff")] + gem_shape(102, 98, 22, svg=svg)


def shop_promo(svg):
    return [rect(14, 14, 100, 100, svg.linear([(0, "#6ec6ff"), (100, "#9a6bff")], 0, 0, 100, 100), rx=26), polygon(star_points(64, 66, 34, 15), "#ffffff")]


def logo(svg):
    return [rect(0, 0, 512, 512, brand(svg), rx=112),
            path("M96 200 Q96 120 176 120 L336 120 Q416 120 416 200 L416 290 Q416 370 336 370 L230 370 L150 432 L160 370 Q96 362 96 290 Z", fill="#ffffff"),
            path(heart_path(256, 254, 74), fill=PINK), path(sparkle_path(372, 150, 40), fill="#ffe46b")]


def small_logo(svg):
    """White silhouette with the heart cut out (even-odd fill), as notification bars expect."""
    bubble_d = "M14 32 Q14 16 30 16 L66 16 Q82 16 82 32 L82 54 Q82 70 66 70 L42 70 L24 84 L26 70 Q14 68 14 54 Z"
    return [path(bubble_d + " " + heart_path(48, 44, 14), fill="#ffffff", fill_rule="evenodd")]


def date_panel(svg):
    return [rect(6, 6, 988, 348, "#1a1030", rx=40, fill_opacity=0.72, stroke="#ffffff", stroke_width=4, stroke_opacity=0.5)]


def date_bubble(svg):
    return [ellipse(450, 130, 430, 120, "#ffffff", fill_opacity=0.92), circle(150, 262, 22, "#ffffff", fill_opacity=0.9), circle(110, 290, 12, "#ffffff", fill_opacity=0.85)]


def bubble(colour_top, colour_bottom, tail_left):
    def draw(svg):
        tail = "M40 120 L14 150 L70 128 Z" if tail_left else "M360 120 L386 150 L330 128 Z"
        return [rect(6, 6, 388, 130, svg.linear([(0, colour_top), (100, colour_bottom)]), rx=44), path(tail, fill=colour_bottom)]
    return draw


def icons():
    """name -> (folder, width, height, drawer) for every interface picture."""
    reg = {}
    for base, draw in (("card", tab_card), ("chat", tab_chat), ("shop", tab_shop), ("setting", tab_setting)):
        for on in (True, False):
            reg[f"icon_tabbar_{base}_{'selected' if on else 'unselected'}"] = ("TabBar", 120, 120, (lambda d, o: lambda svg: d(svg, o))(draw, on))
    for name in SIGNS:
        reg[f"img_constellation_{name}"] = ("Constellation", 160, 160, sign(name))
    for i, draw in enumerate(EMOJI):
        reg[f"emoji_{i}"] = ("Emoji", 128, 128, draw)
    reg["rect_msgoption_inactive"] = ("Chatting", 900, 150, option_frame("#c9ccd8", "#f1f2f6", "#e4e6ee"))
    reg["rect_msgoption_1"] = ("Chatting", 900, 150, option_frame("#2fbf85", "#effdf6", "#d6f7e8"))
    reg["rect_msgoption_2"] = ("Chatting", 900, 150, option_frame("#9a6bff", "#f6f0ff", "#e9ddff"))
    reg["btn_send_inactive"] = ("Chatting", 120, 120, send_button("#c9ccd8", "#a3a8ba"))
    reg["img_btn_send_purple"] = ("Chatting", 120, 120, send_button("#c59bff", "#8a5cff"))
    reg["img_btn_send_green"] = ("Chatting", 120, 120, send_button("#6ee7b0", "#21b47a"))
    reg["img_bubble_left"] = ("Chatting", 400, 160, bubble("#ffffff", "#f3eefc", True))
    reg["img_bubble_right"] = ("Chatting", 400, 160, bubble("#ff8fc0", "#b68cff", False))
    for kind in ("play", "pause", "loading"):
        reg[f"aichat_{kind}"] = ("AIChat", 96, 96, voice_button(kind))
    reg["img_hearts_layer"] = ("Common", 1080, 1280, hearts_layer)
    reg["img_heart"] = ("Common", 128, 128, heart_icon)
    reg["img_hearts_cluster"] = ("Common", 240, 180, hearts_cluster)
    reg["img_reddot"] = ("Common", 64, 64, reddot)
    reg["img_state_online"] = ("Common", 48, 48, state_dot("#35d07f"))
    reg["img_state_offline"] = ("Common", 48, 48, state_dot("#a3a8ba"))
    reg["img_state_dot"] = ("Common", 48, 48, state_dot("#ffffff"))
    reg["img_shade_down"] = ("Common", 16, 256, shade(1, 0))
    reg["img_shade_up"] = ("Common", 16, 256, shade(0, 1))
    reg["img_ai_badge"] = ("Common", 160, 72, ai_badge)
    reg["img_gem"] = ("Common", 128, 128, gem)
    reg["img_lock"] = ("Common", 108, 108, lock)
    reg["img_unlock"] = ("Common", 108, 108, unlock)
    reg["img_gift"] = ("Common", 128, 128, gift)
    reg["btn_seed_cross"] = ("Seeds", 160, 168, round_button("#ff9a8a", "#ff5f6d", g_cross))
    reg["btn_seed_like"] = ("Seeds", 160, 168, round_button("#ff8fc0", "#ff4f8f", g_like))
    reg["btn_seed_match"] = ("Seeds", 160, 168, round_button("#ffd36e", "#ffa53f", g_bolt))
    reg["btn_seed_back"] = ("Seeds", 160, 168, round_button("#8fd8ff", "#6b8fff", g_back))
    reg["img_seed_like_stamp"] = ("Seeds", 360, 360, stamp("#ff4f8f", [path(heart_path(180, 190, 80), fill="#ffffff")]))
    reg["img_seed_cross_stamp"] = ("Seeds", 360, 360, stamp("#6b7280", [path("M120 120 L240 240 M240 120 L120 240", stroke="#ffffff", stroke_width=30, stroke_linecap="round")]))
    for name, d in LINE_ICONS.items():
        reg[name] = ("Icons", 96, 96, line_icon(d))
    reg["img_shop_daily"] = ("Shop", 128, 128, gift)
    reg["img_shop_ad"] = ("Shop", 128, 128, shop_ad)
    reg["img_shop_promo"] = ("Shop", 128, 128, shop_promo)
    reg["img_logo"] = ("Common", 512, 512, logo)
    reg["img_date_panel"] = ("Date", 1000, 360, date_panel)
    reg["img_date_bubble"] = ("Date", 900, 320, date_bubble)
    reg["rect_date_option"] = ("Date", 900, 150, option_frame("#ffffff", "#2a1d48", "#1a1030"))
    reg["smalllogo"] = ("Notification", 96, 96, small_logo)
    reg["newandroidlogo"] = ("Notification", 192, 192, lambda svg: [group(logo(svg), transform="scale(0.375)")])
    return reg
