"""Things characters hold up in their photos, drawn around (0, 0) in a box
about 320 wide. Photos place them in front of the bust."""
from svg import path, circle, ellipse, rect, polygon, line, group, darker, lighter, heart_path, star_points, sparkle_path


def swan_pastry():
    return [ellipse(0, 40, 140, 60, "#e0a25a"), path("M60 20 C120 -60 40 -140 10 -80 C0 -60 30 -40 40 -20", stroke="#d48b48", stroke_width=26, stroke_linecap="round"),
            circle(16, -96, 10, "#3a2a20"), path("M-90 30 Q-40 0 0 30", stroke="#f7d9a8", stroke_width=10, stroke_linecap="round"),
            ellipse(0, 96, 170, 20, "#ffffff")]


def bun_heart():
    return [ellipse(0, 96, 170, 20, "#ffffff"), ellipse(0, 30, 120, 80, "#e8b060"), ellipse(0, 10, 90, 50, "#f0c27a"),
            path(heart_path(0, 24, 34), fill="#ffd23f"), circle(-50, -20, 5, "#ffffff"), circle(40, -30, 5, "#ffffff"), circle(10, -44, 5, "#ffffff")]


def keys():
    return [circle(-40, -20, 44, "none", stroke="#e7c24a", stroke_width=14), line(0, 10, 130, 90, "#e7c24a", 16),
            line(100, 70, 120, 40, "#e7c24a", 12), line(80, 56, 96, 30, "#e7c24a", 12),
            path(heart_path(-40, 80, 24), fill="#ff6f91"), line(-40, 24, -40, 60, "#b0b0b0", 4)]


def plant():
    leaves = [ellipse(0, -60, 22, 70, c, transform=f"rotate({a} 0 0)") for a, c in ((-50, "#5f9e5a"), (-20, "#4f8c60"), (10, "#76b06a"), (40, "#5f9e5a"))]
    return leaves + [path("M-70 0 L70 0 L54 110 L-54 110 Z", fill="#e0a080"), rect(-80, -10, 160, 24, "#c98a6a", rx=8), circle(-20, 50, 6, "#3a2a20"), circle(20, 50, 6, "#3a2a20"),
                     path("M-16 72 Q0 84 16 72", stroke="#3a2a20", stroke_width=4, stroke_linecap="round")]


def note_violet():
    return [rect(-130, -90, 260, 180, "#fff8e8", transform="rotate(-6)"), line(-100, -40, 80, -52, "#9a8aa8", 5), line(-100, 0, 90, -12, "#9a8aa8", 5), line(-100, 40, 40, 30, "#9a8aa8", 5),
            group([ellipse(0, -24, 14, 24, "#8a5ad0", transform=f"rotate({a})") for a in (0, 72, 144, 216, 288)] + [circle(0, 0, 8, "#ffd36e")], transform="translate(90 50)"),
            line(90, 60, 60, 120, "#5f9e5a", 5)]


def book_moon():
    return [rect(-110, -140, 220, 280, "#3b5a9a", rx=10), rect(-110, -140, 30, 280, "#2b4070"), circle(20, -20, 50, "#fff1b0"), circle(44, -36, 44, "#3b5a9a"),
            polygon(star_points(-20, 70, 16, 7), "#fff1b0"), polygon(star_points(50, 90, 10, 4), "#fff1b0")]


def mug():
    return [rect(-80, -90, 160, 180, "#f4f1ea", rx=20), path("M80 -50 C150 -50 150 50 80 50", stroke="#f4f1ea", stroke_width=22),
            rect(-50, -30, 100, 16, "#3a3a48", rx=6), rect(-40, 0, 80, 12, "#3a3a48", rx=6),
            path("M-30 -110 Q-10 -140 -30 -170 M20 -110 Q40 -140 20 -170", stroke="#ffffff", stroke_width=8, stroke_opacity=0.6, stroke_linecap="round")]


def controller():
    return [path("M-150 -40 Q-150 -80 -100 -80 L100 -80 Q150 -80 150 -40 L170 60 Q176 100 130 100 Q100 100 80 60 L-80 60 Q-100 100 -130 100 Q-176 100 -170 60 Z", fill="#ff8fc8"),
            rect(-110, -36, 16, 56, "#ffffff", rx=4), rect(-130, -16, 56, 16, "#ffffff", rx=4),
            circle(90, -30, 14, "#4fd1c5"), circle(120, 0, 14, "#ffd166"), circle(60, 0, 14, "#9f7aea"), circle(90, 30, 14, "#ff6f61")]


def cat():
    c = "#f2a65a"
    return [ellipse(0, 40, 150, 100, c), polygon([(-120, -20), (-100, -140), (-40, -60)], c), polygon([(120, -20), (100, -140), (40, -60)], c),
            polygon([(-104, -40), (-96, -110), (-60, -60)], "#ffc3a0"), polygon([(104, -40), (96, -110), (60, -60)], "#ffc3a0"),
            ellipse(-50, 20, 16, 22, "#2a2a2a"), ellipse(50, 20, 16, 22, "#2a2a2a"), circle(-44, 12, 5, "#ffffff"), circle(56, 12, 5, "#ffffff"),
            polygon([(-12, 54), (12, 54), (0, 66)], "#ff8fa3"), path("M-60 70 L-140 60 M-60 80 L-140 90 M60 70 L140 60 M60 80 L140 90", stroke="#5a3a20", stroke_width=4),
            path("M-40 -40 L-30 -10 M0 -50 L0 -16 M40 -40 L30 -10", stroke=darker(c, 0.25), stroke_width=8, stroke_linecap="round")]


def kittens():
    out = []
    for x, y, s, c in ((-110, 30, 0.55, "#f2a65a"), (0, 50, 0.6, "#4a4a4a"), (110, 30, 0.55, "#f4f1ea"), (50, -60, 0.5, "#f2a65a")):
        out.append(group(cat_face(c), transform=f"translate({x} {y}) scale({s})"))
    return [ellipse(0, 110, 220, 40, "#6b8fb0")] + out


def cat_face(c):
    return [ellipse(0, 20, 120, 90, c), polygon([(-100, -10), (-80, -110), (-30, -50)], c), polygon([(100, -10), (80, -110), (30, -50)], c),
            ellipse(-40, 10, 14, 18, "#2a2a2a"), ellipse(40, 10, 14, 18, "#2a2a2a"), circle(-35, 4, 4, "#ffffff"), circle(45, 4, 4, "#ffffff"),
            polygon([(-10, 40), (10, 40), (0, 50)], "#ff8fa3")]


def tea():
    return [ellipse(0, 80, 140, 24, "#ffffff"), path("M-90 -40 L90 -40 L70 70 L-70 70 Z", fill="#ffb7cf"), ellipse(0, -40, 90, 18, "#c98a4a"),
            path("M90 -20 C150 -20 150 40 80 40", stroke="#ffb7cf", stroke_width=18), path(heart_path(0, 14, 18), fill="#ffffff"),
            path("M-20 -70 Q0 -100 -20 -130 M30 -70 Q50 -100 30 -130", stroke="#ffffff", stroke_width=7, stroke_opacity=0.6, stroke_linecap="round")]


def succulent():
    out = [path("M-80 20 L80 20 L64 130 L-64 130 Z", fill="#c9764f"), rect(-90, 6, 180, 26, "#b8653f", rx=8)]
    for a in range(-80, 90, 32):
        out.append(ellipse(0, -30, 24, 56, "#7fb69a", transform=f"rotate({a} 0 20)"))
    for a in range(-60, 70, 40):
        out.append(ellipse(0, -10, 18, 40, "#9fd0b0", transform=f"rotate({a} 0 20)"))
    return out


def soup():
    return [ellipse(0, 20, 160, 50, "#f4f1ea"), path("M-160 20 Q-150 130 0 130 Q150 130 160 20 Z", fill="#e9e4da"), ellipse(0, 20, 140, 38, "#d9a066"),
            circle(-40, 14, 14, "#7fc86f"), circle(30, 24, 12, "#7fc86f"), circle(70, 8, 10, "#f4f1ea"),
            path("M-40 -30 Q-20 -60 -40 -90 M20 -30 Q40 -60 20 -90", stroke="#ffffff", stroke_width=8, stroke_opacity=0.6, stroke_linecap="round")]


def forget_me_not():
    out = [path("M-70 40 L70 40 L56 140 L-56 140 Z", fill="#d9a080"), line(0, 40, 0, -60, "#5f9e5a", 8), line(0, 0, -60, -60, "#5f9e5a", 6), line(0, 10, 60, -40, "#5f9e5a", 6)]
    for x, y in ((0, -80), (-66, -76), (64, -56), (-30, -110), (34, -104)):
        out.append(group([ellipse(x, y - 14, 10, 14, "#6fa8ff", transform=f"rotate({a} {x} {y})") for a in (0, 72, 144, 216, 288)] + [circle(x, y, 6, "#ffe066")]))
    return out


def surfboard():
    return [path("M0 -300 C90 -200 90 200 0 300 C-90 200 -90 -200 0 -300 Z", fill="#4fd1c5"), path("M0 -290 L0 290", stroke="#ffffff", stroke_width=10),
            group([path("M-40 0 C-20 -30 30 -30 50 -6 L70 -24 L64 0 L72 22 L50 8 C30 30 -20 30 -40 0 Z", fill="#7a9ab8"), circle(-20, -4, 4, "#1a2a3a")], transform="translate(0 120) scale(0.8)"),
            path(heart_path(20, 100, 10), fill="#ff6f91")]


def latte(art):
    out = [ellipse(0, 90, 170, 26, "#f4f1ea"), path("M-130 -30 Q-120 100 0 100 Q120 100 130 -30 Z", fill="#ffffff"), ellipse(0, -30, 130, 40, "#a86a3c"), ellipse(0, -30, 110, 32, "#c48a5a")]
    if art == "cat":
        out += [ellipse(0, -26, 50, 22, "#fff3e0"), polygon([(-40, -36), (-30, -62), (-16, -42)], "#fff3e0"), polygon([(40, -36), (30, -62), (16, -42)], "#fff3e0"),
                circle(-16, -28, 4, "#a86a3c"), circle(16, -28, 4, "#a86a3c")]
    else:
        out += [ellipse(0, -28, 56, 20, "#fff3e0"), ellipse(-20, -34, 20, 10, "#f4e2c8")]
    out.append(path("M130 -10 C190 -10 190 60 120 60", stroke="#ffffff", stroke_width=18))
    return out


def medal(colour, shape="round"):
    out = [polygon([(-60, -200), (-20, -200), (10, -60), (-30, -60)], "#4f6fd8"), polygon([(60, -200), (20, -200), (-10, -60), (30, -60)], "#d84f6f"),
           circle(0, 0, 80, colour), circle(0, 0, 60, lighter(colour, 0.25))]
    if shape == "bean":
        out += [ellipse(0, 0, 34, 48, darker(colour, 0.3), transform="rotate(20)"), path("M-10 -40 Q14 0 -6 40", stroke=lighter(colour, 0.4), stroke_width=6, transform="rotate(20)")]
    else:
        out.append(polygon(star_points(0, 0, 40, 18), darker(colour, 0.15)))
    return out


def helmet():
    return [path("M-150 60 C-160 -120 160 -120 150 60 Z", fill="#d8323f"), rect(-160, 50, 320, 30, "#20202a", rx=12),
            path("M-40 -70 C-20 -110 10 -60 0 -30 C-10 -50 -30 -40 -40 -70 Z", fill="#ffd166"),
            polygon(star_points(70, -20, 26, 11), "#ffffff"), rect(-110, 0, 80, 30, "#4fd1c5", rx=8)]


PROPS = {
    "swan_pastry": swan_pastry, "bun_heart": bun_heart, "keys": keys, "plant": plant, "note_violet": note_violet, "book_moon": book_moon,
    "mug": mug, "controller": controller, "cat": cat, "kittens": kittens, "tea": tea, "succulent": succulent, "soup": soup,
    "forget_me_not": forget_me_not, "surfboard": surfboard, "latte_potato": lambda: latte("potato"), "latte_cat": lambda: latte("cat"),
    "medal_bean": lambda: medal("#c88a3a", "bean"), "medal_silver": lambda: medal("#c8ccd8"), "helmet": helmet,
}
