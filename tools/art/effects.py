"""Overlays that dress a picture up: sparkles, hearts, auras, light rays and
the golden frame of the highest standing pictures. All in the 1080 x 1920 frame."""
from svg import path, circle, rect, polygon, group, sparkle_path, heart_path, lighter, fmt
from scenes import W, H, glow, petals


def sparkles(svg, rng, n, colours=("#ffffff", "#fff1a8")):
    return [path(sparkle_path(rng.uniform(40, W - 40), rng.uniform(80, H - 200), rng.uniform(12, 34)), fill=rng.choice(colours), fill_opacity=rng.uniform(0.6, 1)) for _ in range(n)]


def hearts(svg, rng, n, colours=("#ff8fab", "#ffb7cf", "#ffffff")):
    return [path(heart_path(rng.uniform(40, W - 40), rng.uniform(80, H - 200), rng.uniform(16, 40)), fill=rng.choice(colours), fill_opacity=rng.uniform(0.5, 0.9)) for _ in range(n)]


def aura(svg, colour, y=900):
    return [glow(svg, W / 2, y, 760, colour, 0.55), glow(svg, W / 2, y - 100, 420, "#ffffff", 0.35)]


def rays(svg, colour="#ffffff"):
    out = []
    for i in range(9):
        x = -200 + i * 180
        out.append(polygon([(W / 2, -100), (x, H), (x + 90, H)], colour, fill_opacity=0.07))
    return out


def golden_frame(svg):
    gold = svg.linear([(0, "#fff1b0"), (50, "#e7b84a"), (100, "#fff1b0")], 0, 0, 100, 100)
    out = [rect(28, 28, W - 56, H - 56, "none", rx=36, stroke=gold, stroke_width=18),
           rect(60, 60, W - 120, H - 120, "none", rx=24, stroke="#fff6d6", stroke_width=4, stroke_opacity=0.8)]
    for x, y in ((70, 70), (W - 70, 70), (70, H - 70), (W - 70, H - 70)):
        out.append(path(sparkle_path(x, y, 44), fill="#fff6d6"))
    return out


def vignette(svg, colour="#1a1030", start=62, opacity=0.55):
    return rect(0, 0, W, H, svg.linear([(0, colour, 0), (start, colour, 0), (100, colour, opacity)]))


EFFECTS = {
    "sparkles": lambda svg, rng: sparkles(svg, rng, 26),
    "hearts": lambda svg, rng: hearts(svg, rng, 22),
    "petals": lambda svg, rng: petals(rng, 40, "#ffc1d8"),
    "rays": lambda svg, rng: rays(svg),
    "frame": lambda svg, rng: golden_frame(svg),
}
