"""Backgrounds: flat, gradient-lit places drawn in a 1080 x 1920 frame.

Every scene is a function (svg, rng) -> list of SVG elements. Callers scale
or crop the frame for cards, photos and full-screen pictures. The busy part
of each scene sits between y 500 and y 1500 so that square crops work.
"""
import math
from svg import path, circle, ellipse, rect, polygon, line, group, mix, darker, lighter, fmt, star_points, sparkle_path, heart_path

W, H = 1080, 1920


# ---- building blocks -------------------------------------------------------

def sky(svg, top, bottom, mid=None):
    stops = [(0, top), (100, bottom)] if mid is None else [(0, top), (55, mid), (100, bottom)]
    return rect(0, 0, W, H, svg.linear(stops))


def stars(rng, n, y0=0, y1=1100, colour="#ffffff"):
    out = []
    for _ in range(n):
        x, y, r = rng.uniform(0, W), rng.uniform(y0, y1), rng.uniform(1.5, 4.5)
        out.append(circle(x, y, r, colour, fill_opacity=rng.uniform(0.5, 1)))
    for _ in range(max(1, n // 12)):
        out.append(path(sparkle_path(rng.uniform(60, W - 60), rng.uniform(y0, y1), rng.uniform(10, 18)), fill=colour, fill_opacity=0.9))
    return out


def moon(svg, x, y, r, colour="#fff6d6"):
    return [circle(x, y, r * 2.4, svg.radial([(0, colour, 0.35), (100, colour, 0)])),
            circle(x, y, r, colour), circle(x + r * 0.35, y - r * 0.15, r * 0.2, darker(colour, 0.08), fill_opacity=0.4),
            circle(x - r * 0.3, y + r * 0.35, r * 0.13, darker(colour, 0.08), fill_opacity=0.4)]


def glow(svg, x, y, r, colour, strength=0.5):
    return circle(x, y, r, svg.radial([(0, colour, strength), (100, colour, 0)]))


def bokeh(svg, rng, n, colours, y0=0, y1=H, rmin=20, rmax=70):
    out = []
    for _ in range(n):
        c = rng.choice(colours)
        out.append(circle(rng.uniform(0, W), rng.uniform(y0, y1), rng.uniform(rmin, rmax), c, fill_opacity=rng.uniform(0.12, 0.35)))
    return out


def skyline(svg, rng, base, colour, window, lit=0.4, tall=(250, 650), step=(90, 170)):
    out, x = [], -20
    while x < W:
        w = rng.uniform(*step)
        h = rng.uniform(*tall)
        out.append(rect(x, base - h, w + 2, h + 2000, colour))
        if rng.random() < 0.3:
            out.append(rect(x + w * 0.4, base - h - 60, 8, 60, colour))
        for wy in range(int(base - h + 30), int(base) - 20, 46):
            for wx in range(int(x + 16), int(x + w - 24), 34):
                if rng.random() < lit:
                    out.append(rect(wx, wy, 16, 22, window, fill_opacity=rng.uniform(0.6, 1)))
        x += w
    return out


def hills(svg, y, colour, amp=60, phase=0.0):
    pts = [f"M0 {y}"]
    for i in range(0, 13):
        x = i * 90
        pts.append(f"L{x} {fmt(y - amp * math.sin(i * 0.7 + phase))}")
    pts.append(f"L{W} {H} L0 {H} Z")
    return path(" ".join(pts), fill=colour)


def sea(svg, y, top, bottom, foam="#ffffff", waves=6):
    out = [rect(0, y, W, H - y, svg.linear([(0, top), (100, bottom)]))]
    for i in range(waves):
        wy = y + 40 + i * (H - y) / (waves + 2)
        d = " ".join(f"Q{x + 45} {fmt(wy - 14)} {x + 90} {fmt(wy)}" for x in range(-90, W + 90, 90))
        out.append(path(f"M-90 {fmt(wy)} " + d, stroke=foam, stroke_width=4, stroke_opacity=0.25))
    return out


def clouds(svg, rng, n, y0, y1, colour="#ffffff", opacity=0.8):
    out = []
    for _ in range(n):
        x, y, s = rng.uniform(-50, W), rng.uniform(y0, y1), rng.uniform(0.7, 1.4)
        out.append(group([ellipse(0, 0, 120, 40, colour), ellipse(-60, 10, 70, 34, colour), ellipse(70, 6, 80, 36, colour), ellipse(10, -26, 70, 40, colour)],
                         transform=f"translate({fmt(x)} {fmt(y)}) scale({fmt(s)})", fill_opacity=opacity))
    return out


def lantern_string(svg, rng, y, sag, colours, n=9, x0=-40, x1=W + 40):
    out = [path(f"M{x0} {y} Q{(x0 + x1) / 2} {y + sag * 2} {x1} {y}", stroke="#3a2a30", stroke_width=3)]
    for i in range(n):
        t = (i + 0.5) / n
        x = x0 + (x1 - x0) * t
        yy = (1 - t) ** 2 * y + 2 * (1 - t) * t * (y + sag * 2) + t * t * y
        c = colours[i % len(colours)]
        out.append(glow(svg, x, yy + 40, 80, c, 0.45))
        out.append(rect(x - 6, yy, 12, 14, "#3a2a30"))
        out.append(ellipse(x, yy + 44, 30, 36, c))
        out.append(path(f"M{fmt(x - 30)} {fmt(yy + 44)} Q{fmt(x)} {fmt(yy + 54)} {fmt(x + 30)} {fmt(yy + 44)}", stroke=darker(c, 0.3), stroke_width=3, stroke_opacity=0.5))
        out.append(rect(x - 10, yy + 78, 20, 10, "#3a2a30"))
    return out


def fairy_lights(svg, y, sag, colour="#fff1b8", n=22):
    out = [path(f"M-20 {y} Q{W / 2} {y + sag * 2} {W + 20} {y}", stroke="#5a4a40", stroke_width=2)]
    for i in range(n):
        t = (i + 0.5) / n
        x = -20 + (W + 40) * t
        yy = (1 - t) ** 2 * y + 2 * (1 - t) * t * (y + sag * 2) + t * t * y
        out.append(glow(svg, x, yy + 8, 30, colour, 0.6))
        out.append(circle(x, yy + 8, 7, colour))
    return out


def firework(svg, x, y, r, colour, rays=18):
    out = [glow(svg, x, y, r * 1.3, colour, 0.25)]
    for i in range(rays):
        a = 2 * math.pi * i / rays
        x1, y1 = x + math.cos(a) * r * 0.35, y + math.sin(a) * r * 0.35
        x2, y2 = x + math.cos(a) * r, y + math.sin(a) * r
        out.append(line(x1, y1, x2, y2, colour, 5, stroke_opacity=0.9))
        out.append(circle(x2, y2, 6, lighter(colour, 0.4)))
    return out


def shelves(svg, rng, x, y, w, rows, row_h, wood, spines):
    out = [rect(x - 20, y - 30, w + 40, rows * row_h + 40, darker(wood, 0.2))]
    for r in range(rows):
        ry = y + r * row_h
        out.append(rect(x, ry, w, row_h - 18, darker(wood, 0.45)))
        bx = x + 8
        while bx < x + w - 30:
            bw = rng.uniform(18, 40)
            bh = rng.uniform(row_h * 0.55, row_h * 0.85)
            c = rng.choice(spines)
            lean = rng.random() < 0.08
            b = rect(bx, ry + row_h - 18 - bh, bw, bh, c, rx=3)
            out.append(group([b], transform=f"rotate(8 {fmt(bx)} {fmt(ry + row_h - 18)})") if lean else b)
            out.append(rect(bx + 3, ry + row_h - 18 - bh + 14, bw - 6, 5, lighter(c, 0.35), fill_opacity=0.6))
            bx += bw + rng.uniform(1, 4)
        out.append(rect(x - 20, ry + row_h - 18, w + 40, 18, wood))
    return out


def window(svg, x, y, w, h, frame, glass_top, glass_bottom, panes=(2, 2)):
    out = [rect(x - 18, y - 18, w + 36, h + 36, frame, rx=10), rect(x, y, w, h, svg.linear([(0, glass_top), (100, glass_bottom)]))]
    cols, rows = panes
    for i in range(1, cols):
        out.append(rect(x + w * i / cols - 6, y, 12, h, frame))
    for j in range(1, rows):
        out.append(rect(x, y + h * j / rows - 6, w, 12, frame))
    return out


def hanging_lamp(svg, x, y, colour, cord=200):
    return [line(x, y - cord, x, y, "#3a2f2a", 4), path(f"M{x - 60} {y + 60} Q{x} {y - 40} {x + 60} {y + 60} Z", fill=darker(colour, 0.3)),
            glow(svg, x, y + 110, 220, colour, 0.45), ellipse(x, y + 62, 26, 12, lighter(colour, 0.5))]


def leafy_plant(svg, x, y, s, leaf="#5f9e5a", pot="#c9764f"):
    out = []
    for i, a in enumerate(range(-70, 80, 20)):
        out.append(ellipse(0, -70, 22, 70, mix(leaf, "#2f5f34", (i % 3) * 0.15), transform=f"rotate({a} 0 0)"))
    out.append(path("M-50 0 L50 0 L38 90 L-38 90 Z", fill=pot))
    out.append(rect(-58, -8, 116, 20, darker(pot, 0.15), rx=6))
    return group(out, transform=f"translate({x} {y}) scale({s})")


def flower(x, y, r, petal, centre="#ffd36e", n=5):
    out = [ellipse(x, y - r, r * 0.55, r, petal, transform=f"rotate({k * 360 / n} {fmt(x)} {fmt(y)})") for k in range(n)]
    out.append(circle(x, y, r * 0.45, centre))
    return group(out)


def rain(rng, n, colour="#cfe3ff", y0=0, y1=H):
    return [line(x, y, x - 12, y + 60, colour, 3, stroke_opacity=0.35)
            for x, y in ((rng.uniform(0, W + 60), rng.uniform(y0, y1)) for _ in range(n))]


def bubbles(rng, n, y0=0, y1=H):
    out = []
    for _ in range(n):
        x, y, r = rng.uniform(0, W), rng.uniform(y0, y1), rng.uniform(6, 22)
        out.append(circle(x, y, r, "none", stroke="#e6fbff", stroke_width=3, stroke_opacity=0.5))
        out.append(circle(x - r * 0.3, y - r * 0.3, r * 0.25, "#ffffff", fill_opacity=0.5))
    return out


def fish(x, y, s, colour, flip=False):
    body = [ellipse(0, 0, 60, 26, colour), polygon([(50, 0), (92, -28), (86, 0), (92, 28)], darker(colour, 0.1)), circle(-34, -6, 5, "#1d2a3a")]
    return group(body, transform=f"translate({x} {y}) scale({-s if flip else s} {s})")


def shark(x, y, s, colour="#5d7f98"):
    body = [path("M-220 0 C-140 -70 80 -60 180 -10 L260 -70 L236 0 L262 60 L180 16 C80 50 -140 60 -220 0 Z", fill=colour),
            path("M-40 -40 L10 -120 L40 -44 Z", fill=darker(colour, 0.1)),
            path("M-20 30 L30 90 L50 34 Z", fill=darker(colour, 0.1)),
            path("M-210 6 C-120 40 60 40 170 14", stroke=lighter(colour, 0.5), stroke_width=10, stroke_opacity=0.6),
            circle(-150, -10, 7, "#13202c")]
    return group(body, transform=f"translate({x} {y}) scale({s})")


def jellyfish(svg, x, y, s, colour):
    out = [glow(svg, 0, 0, 200, colour, 0.35),
           path("M-80 0 C-80 -110 80 -110 80 0 Q60 14 40 0 Q20 14 0 0 Q-20 14 -40 0 Q-60 14 -80 0 Z", fill=colour, fill_opacity=0.85)]
    for i, tx in enumerate((-60, -30, 0, 30, 60)):
        out.append(path(f"M{tx} 4 C{tx + 20} 80 {tx - 20} 150 {tx + 10} {230 + i * 12}", stroke=lighter(colour, 0.3), stroke_width=5, stroke_opacity=0.7))
    out.append(ellipse(-24, -56, 22, 12, "#ffffff", fill_opacity=0.45))
    return group(out, transform=f"translate({x} {y}) scale({s})")


def ferris_wheel(svg, x, y, r, colour, cabins):
    out = [polygon([(x - 30, y), (x - r * 0.7, y + r * 1.35), (x - r * 0.55, y + r * 1.35), (x, y + 30)], darker(colour, 0.2)),
           polygon([(x + 30, y), (x + r * 0.7, y + r * 1.35), (x + r * 0.55, y + r * 1.35), (x, y + 30)], darker(colour, 0.2)),
           circle(x, y, r, "none", stroke=colour, stroke_width=12), circle(x, y, r * 0.8, "none", stroke=colour, stroke_width=4)]
    for i in range(12):
        a = 2 * math.pi * i / 12
        cx, cy = x + math.cos(a) * r, y + math.sin(a) * r
        out.append(line(x, y, cx, cy, colour, 4))
        out.append(circle(cx, cy, 9, "#fff3c4"))
        out.append(rect(cx - 26, cy + 8, 52, 44, cabins[i % len(cabins)], rx=12))
    out.append(circle(x, y, 26, lighter(colour, 0.3)))
    return out


def bonfire(svg, x, y):
    return [glow(svg, x, y - 60, 420, "#ffb347", 0.55),
            path(f"M{x - 120} {y + 20} L{x + 110} {y - 20}", stroke="#6b4426", stroke_width=26, stroke_linecap="round"),
            path(f"M{x - 110} {y - 20} L{x + 120} {y + 20}", stroke="#7b5030", stroke_width=26, stroke_linecap="round"),
            path(f"M{x - 70} {y} C{x - 90} {y - 120} {x - 20} {y - 140} {x} {y - 260} C{x + 30} {y - 150} {x + 100} {y - 110} {x + 70} {y} Z", fill="#ff7a2f"),
            path(f"M{x - 40} {y} C{x - 50} {y - 80} {x - 10} {y - 100} {x} {y - 170} C{x + 20} {y - 100} {x + 60} {y - 70} {x + 40} {y} Z", fill="#ffd45c")]


def petals(rng, n, colour="#ffb7cf", y0=0, y1=H):
    return [ellipse(x, y, 14, 8, colour, fill_opacity=0.8, transform=f"rotate({rng.randint(0, 180)} {fmt(x)} {fmt(y)})")
            for x, y in ((rng.uniform(0, W), rng.uniform(y0, y1)) for _ in range(n))]


def snow(rng, n):
    return [circle(rng.uniform(0, W), rng.uniform(0, H), rng.uniform(3, 9), "#ffffff", fill_opacity=rng.uniform(0.5, 0.95)) for _ in range(n)]


def floor(svg, y, top, bottom):
    return rect(0, y, W, H - y, svg.linear([(0, top), (100, bottom)]))


def counter(svg, y, top, front):
    return [rect(0, y, W, 40, top), rect(0, y + 40, W, H - y, svg.linear([(0, front), (100, darker(front, 0.3))]))]


def bread(x, y, s, colour="#e0a25a"):
    return group([ellipse(0, 0, 70, 40, colour), path("M-40 -20 Q-30 -36 -20 -22 M-6 -28 Q4 -42 14 -28 M28 -22 Q38 -34 46 -18", stroke=lighter(colour, 0.4), stroke_width=6, stroke_linecap="round")],
                 transform=f"translate({x} {y}) scale({s})")


# ---- scenes ----------------------------------------------------------------

def s_bakery(svg, rng):
    out = [sky(svg, "#ffe8cf", "#ffc9a8"), rect(0, 0, W, 860, "#fbd9bd")]
    out += window(svg, 620, 180, 360, 460, "#b9805a", "#bfe3ff", "#ffe1c6")
    out += shelves(svg, rng, 80, 300, 440, 3, 170, "#b9805a", ["#e0a25a"])[:1]
    for r in range(3):
        for k in range(4):
            out.append(bread(140 + k * 110, 420 + r * 170, 0.7, rng.choice(["#e0a25a", "#d48b48", "#f0bd76"])))
    out += hanging_lamp(svg, 300, 120, "#ffd08a", 120) + hanging_lamp(svg, 800, 90, "#ffd08a", 90)
    out += counter(svg, 1280, "#c98a5f", "#e9b48b")
    out += bokeh(svg, rng, 14, ["#fff3d6", "#ffd1a1"], 0, 1200)
    return out


def s_storefront(svg, rng):
    out = [sky(svg, "#9fd3ff", "#ffe6c8"), *clouds(svg, rng, 4, 100, 500)]
    out.append(rect(60, 420, 960, 1500, "#f7d9b8"))
    out.append(path("M40 420 L1040 420 L990 560 L90 560 Z", fill="#ff8fa3"))
    for i in range(10):
        out.append(path(f"M{90 + i * 90} 560 L{135 + i * 90} 420 L{180 + i * 90} 560 Z", fill="#ffffff", fill_opacity=0.6))
    out += window(svg, 150, 640, 320, 420, "#8a5a3c", "#fff1d9", "#ffd6a8")
    out += window(svg, 620, 640, 300, 700, "#8a5a3c", "#5b3d2c", "#3b271c", panes=(1, 2))
    out.append(circle(880, 1000, 12, "#ffd36e"))
    out.append(floor(svg, 1400, "#d9c7b3", "#b8a591"))
    return out


def s_library(svg, rng):
    out = [sky(svg, "#3d5a4a", "#24352c")]
    spines = ["#7a3b3b", "#3b5a7a", "#6a7a3b", "#a0763b", "#5a3b6a", "#2f5e5a", "#b05a4a"]
    out += shelves(svg, rng, 40, 160, 1000, 7, 210, "#6b4a32", spines)
    out += hanging_lamp(svg, 270, 300, "#b6f0b0", 260) + hanging_lamp(svg, 810, 340, "#b6f0b0", 300)
    out.append(rect(0, 1560, W, 400, svg.linear([(0, "#5a3f2c"), (100, "#3a2a1e")])))
    out += bokeh(svg, rng, 10, ["#d9ffd1"], 200, 1500, 10, 40)
    return out


def s_library_night(svg, rng):
    out = s_library(svg, rng)
    out.append(rect(0, 0, W, H, "#0d1630", fill_opacity=0.35))
    out.append(glow(svg, 540, 1300, 700, "#ffe6a8", 0.35))
    return out


def s_skylight(svg, rng):
    out = [sky(svg, "#0e1640", "#2a2f6a")]
    out += window(svg, 140, 120, 800, 640, "#3a3050", "#101a4a", "#3a3d86", panes=(4, 3))
    out += stars(rng, 40, 130, 740)
    out += moon(svg, 780, 300, 50)
    out.append(rect(0, 1100, W, 40, "#6b4a32"))
    for x in range(40, W, 80):
        out.append(rect(x, 1140, 14, 300, "#6b4a32"))
    out.append(rect(0, 1440, W, 30, "#6b4a32"))
    out += fairy_lights(svg, 960, 60, "#ffe7a8")
    out.append(floor(svg, 1470, "#4a3526", "#2a1d15"))
    return out


def s_studio(svg, rng):
    out = [sky(svg, "#20233f", "#121426")]
    out += window(svg, 560, 160, 440, 560, "#0f1020", "#1b2250", "#3a2f66", panes=(2, 1))
    out.append(group(skyline(svg, rng, 1376, "#0d1124", "#ffd37a", 0.35, (250, 800), (110, 200)), transform="translate(560 160) scale(0.407)"))
    out += [rect(540, 140, 480, 20, "#0f1020"), rect(540, 720, 480, 20, "#0f1020"), rect(540, 140, 20, 600, "#0f1020"), rect(1000, 140, 20, 600, "#0f1020")]
    out.append(rect(0, 740, 540, 500, "#20233f"))
    out.append(rect(80, 200, 300, 90, "#ff3b4e", rx=18))
    out.append(glow(svg, 230, 245, 260, "#ff3b4e", 0.35))
    out.append(rect(0, 1240, W, 700, svg.linear([(0, "#2b2d48"), (100, "#15162a")])))
    for i in range(14):
        out.append(rect(120 + i * 60, 1290, 36, 20, rng.choice(["#4fd1c5", "#ff8fab", "#ffd166", "#7d7fa8"]), rx=4))
    out.append(line(220, 1240, 300, 900, "#55566e", 14))
    out.append(rect(260, 760, 90, 170, "#3a3b52", rx=44))
    out += bokeh(svg, rng, 8, ["#4fd1c5", "#ff8fab"], 0, 1200)
    return out


def s_city_night(svg, rng):
    out = [sky(svg, "#0b1233", "#3b2a6a", "#1d2158")]
    out += stars(rng, 30, 0, 700)
    out += skyline(svg, rng, 1500, "#1a1a3a", "#ffd37a", 0.3, (300, 800))
    out += skyline(svg, rng, 1700, "#111128", "#ffe9a8", 0.35, (200, 500))
    return out


def s_rooftop_city(svg, rng):
    out = s_city_night(svg, rng)
    out.append(line(880, 1500, 880, 700, "#45465e", 16))
    out.append(line(880, 900, 940, 1500, "#45465e", 8))
    out.append(line(880, 900, 820, 1500, "#45465e", 8))
    out.append(glow(svg, 880, 690, 80, "#ff3b3b", 0.8))
    out.append(circle(880, 690, 12, "#ff5a5a"))
    out.append(rect(0, 1500, W, 420, svg.linear([(0, "#3a3b52"), (100, "#22233a")])))
    out.append(rect(0, 1490, W, 20, "#55566e"))
    return out


def s_radio_booth(svg, rng):
    out = s_studio(svg, rng)
    out.append(glow(svg, 540, 900, 700, "#ffc27a", 0.25))
    return out


def s_gaming(svg, rng):
    out = [sky(svg, "#3b2366", "#1d1238")]
    out += bokeh(svg, rng, 16, ["#ff6fb5", "#4fd1c5", "#9f7aea"], 0, 1300, 30, 90)
    out.append(rect(140, 420, 800, 480, "#0f0b1f", rx=24))
    out.append(rect(170, 450, 740, 420, svg.linear([(0, "#ff6fb5"), (100, "#6b46c1")], 0, 0, 100, 100), rx=10))
    out.append(polygon(star_points(540, 660, 90, 40), "#fff3a8"))
    out.append(rect(500, 900, 80, 120, "#1f1733"))
    out.append(rect(0, 1150, W, 800, svg.linear([(0, "#2a1b47"), (100, "#120b22")])))
    out.append(rect(200, 1190, 680, 90, "#ff8fc8", rx=20))
    for i in range(12):
        out.append(rect(230 + i * 52, 1212, 40, 40, "#ffe0f0", rx=6))
    out.append(path("M-20 200 L1100 120", stroke="#4fd1c5", stroke_width=10, stroke_opacity=0.6))
    out.append(path("M-20 260 L1100 180", stroke="#ff6fb5", stroke_width=10, stroke_opacity=0.6))
    return out


def s_flowershop(svg, rng):
    out = [sky(svg, "#e8f6e3", "#cfe8c6")]
    out += window(svg, 120, 160, 840, 520, "#f4f1ea", "#bfe6ff", "#fff6da", panes=(3, 2))
    out.append(rect(0, 900, W, 30, "#8a5a3c"))
    for i in range(6):
        out.append(leafy_plant(svg, 110 + i * 175, 880, 0.8, rng.choice(["#5f9e5a", "#4f8c60", "#76b06a"]), rng.choice(["#c9764f", "#e0a080", "#a0b0c0"])))
    for _ in range(26):
        out.append(flower(rng.uniform(40, 1040), rng.uniform(1150, 1500), rng.uniform(22, 38), rng.choice(["#ff8fab", "#ffd36e", "#b79cf0", "#ffffff", "#ff6f61"])))
    out.append(rect(0, 1500, W, 420, svg.linear([(0, "#a6c98f"), (100, "#6f9b5a")])))
    return out


def s_greenhouse(svg, rng):
    out = [sky(svg, "#ffcf8a", "#ff9a76", "#ffd9a0")]
    out.append(glow(svg, 540, 900, 900, "#fff0b0", 0.5))
    for x in range(0, W + 1, 180):
        out.append(line(x, 0, x, 1500, "#ffffff", 10, stroke_opacity=0.85))
    for y in range(150, 1500, 220):
        out.append(line(0, y, W, y, "#ffffff", 8, stroke_opacity=0.8))
    out.append(path("M0 150 Q540 -120 1080 150", stroke="#ffffff", stroke_width=14, stroke_opacity=0.8))
    for i in range(9):
        out.append(leafy_plant(svg, rng.uniform(60, 1020), rng.uniform(1300, 1600), rng.uniform(0.8, 1.4), rng.choice(["#4f8c60", "#5f9e5a", "#3f7a50"]), "#b86a48"))
    for _ in range(10):
        out.append(flower(rng.uniform(60, 1020), rng.uniform(1100, 1500), 24, rng.choice(["#ff8fcf", "#ffffff", "#d9a0ff"]), "#ffe08a"))
    out.append(floor(svg, 1620, "#8f6a4a", "#5e4330"))
    return out


def s_hill_town(svg, rng):
    out = [sky(svg, "#2a2f6a", "#ff9a76", "#8a5a9a")]
    out += stars(rng, 20, 0, 500)
    out.append(hills(svg, 1200, "#4a3a66", 40))
    out += [rect(rng.uniform(0, W), rng.uniform(1240, 1500), 10, 10, "#ffe29a") for _ in range(80)]
    out.append(hills(svg, 1540, "#2a2440", 30, 1.2))
    out.append(hills(svg, 1700, "#4f7a4f", 20, 2.0))
    return out


def s_beach_day(svg, rng):
    out = [sky(svg, "#63b8ff", "#d7f0ff"), *clouds(svg, rng, 5, 120, 700)]
    out.append(glow(svg, 860, 300, 260, "#fff6c0", 0.7))
    out.append(circle(860, 300, 80, "#fff6c0"))
    out += sea(svg, 1000, "#2f9fd8", "#63d0e8", waves=5)
    out.append(path("M0 1420 Q540 1330 1080 1440 L1080 1920 L0 1920 Z", fill="#f6dfae"))
    out.append(rect(120, 900, 200, 40, "#ff5a5f"))
    for x in (130, 290):
        out.append(line(x, 940, x + (20 if x < 200 else -20), 1440, "#f4f1ea", 12))
    out.append(rect(110, 780, 220, 130, "#ffffff", rx=12))
    out.append(path("M110 780 L220 700 L330 780 Z", fill="#ff5a5f"))
    return out


def s_beach_sunset(svg, rng):
    out = [sky(svg, "#6a5acd", "#ffb36b", "#ff7f8f")]
    out.append(glow(svg, 540, 1040, 400, "#ffe08a", 0.8))
    out.append(circle(540, 1040, 120, "#ffe08a"))
    out += sea(svg, 1060, "#ff9a76", "#6a4a8a", "#ffe0b0", 5)
    out.append(path("M0 1500 Q540 1420 1080 1520 L1080 1920 L0 1920 Z", fill="#e8b98a"))
    return out


def s_beach_bonfire(svg, rng):
    out = [sky(svg, "#070d26", "#1f2a5a")]
    out += stars(rng, 60, 0, 1000)
    out += moon(svg, 820, 260, 56)
    out += sea(svg, 1050, "#142a5a", "#0c1838", "#7fb0ff", 5)
    out.append(path("M0 1400 Q540 1320 1080 1420 L1080 1920 L0 1920 Z", fill="#3a3350"))
    out += bonfire(svg, 540, 1600)
    return out


def s_glowing_sea(svg, rng):
    out = [sky(svg, "#050a1f", "#10204a")]
    out += stars(rng, 70, 0, 1000)
    out += sea(svg, 1000, "#0b1a40", "#071028", "#5ff2ff", 8)
    for _ in range(60):
        x, y = rng.uniform(0, W), rng.uniform(1100, 1900)
        out.append(glow(svg, x, y, rng.uniform(30, 90), "#4ff8ff", 0.5))
    return out


def s_cafe(svg, rng):
    out = [sky(svg, "#f3e3d0", "#e3c7a8")]
    out += window(svg, 580, 180, 420, 560, "#6b4a32", "#bfe3ff", "#f7e6cf", panes=(2, 2))
    out += hanging_lamp(svg, 280, 160, "#ffd08a", 160)
    out.append(rect(60, 420, 420, 20, "#6b4a32"))
    for k in range(5):
        x = 90 + k * 80
        out.append(path(f"M{x} 420 L{x + 10} 360 L{x + 50} 360 L{x + 60} 420 Z", fill=rng.choice(["#ffffff", "#f0b8a0", "#a0c8e0"])))
    out += counter(svg, 1250, "#8a5a3c", "#b07a52")
    out.append(rect(700, 1000, 240, 260, "#bcc3cc", rx=20))
    out.append(rect(730, 1040, 180, 60, "#4b5563", rx=10))
    out.append(circle(760, 1160, 22, "#2b2f38"))
    out += bokeh(svg, rng, 10, ["#fff3d6"], 0, 1200)
    return out


def s_cafe_rain(svg, rng):
    out = [sky(svg, "#3a2f3a", "#1f1a24")]
    out += window(svg, 100, 160, 880, 900, "#4a3526", "#2a3a5a", "#46406a", panes=(3, 2))
    out += rain(rng, 90, "#cfe3ff", 160, 1060)
    out += [glow(svg, rng.uniform(150, 950), rng.uniform(300, 1000), rng.uniform(30, 70), rng.choice(["#ffd37a", "#ff8fab"]), 0.5) for _ in range(14)]
    out += hanging_lamp(svg, 540, 160, "#ffcf8a", 160)
    out += counter(svg, 1380, "#6b4a32", "#8a5a3c")
    out.append(glow(svg, 540, 1300, 600, "#ffcf8a", 0.25))
    return out


def s_cafe_window(svg, rng):
    out = s_cafe_rain(svg, rng)
    out.append(rect(0, 0, W, H, "#ffcf8a", fill_opacity=0.08))
    return out


def s_street(svg, rng):
    out = [sky(svg, "#8fd0ff", "#ffe3c2")]
    out += skyline(svg, rng, 1350, "#c9b8a8", "#fff3d6", 0.2, (300, 900))
    out.append(rect(0, 1350, W, 600, "#6b6f7a"))
    for x in range(0, W, 200):
        out.append(rect(x + 40, 1620, 120, 20, "#f4f1ea"))
    out.append(line(900, 1360, 900, 700, "#3a3f4a", 14))
    out.append(rect(870, 600, 60, 150, "#2a2f38", rx=10))
    for i, c in enumerate(("#ff4b4b", "#ffd24b", "#4bd17a")):
        out.append(circle(900, 630 + i * 44, 16, c, fill_opacity=1 if i == 0 else 0.3))
    return out


def s_aquarium(svg, rng):
    out = [sky(svg, "#0a4f7a", "#052338")]
    for i in range(6):
        out.append(path(f"M{i * 200 - 100} 0 L{i * 200 + 40} 0 L{i * 200 + 200} 1500 L{i * 200 - 40} 1500 Z", fill="#9ff0ff", fill_opacity=0.06))
    out.append(shark(560, 620, 1.3))
    for _ in range(9):
        out.append(fish(rng.uniform(80, 1000), rng.uniform(850, 1400), rng.uniform(0.5, 0.9), rng.choice(["#ffb347", "#ffd36e", "#ff7f9b", "#9fe870"]), rng.random() < 0.5))
    out += bubbles(rng, 30, 0, 1500)
    out.append(path("M0 1500 Q270 1440 540 1500 Q810 1560 1080 1490 L1080 1920 L0 1920 Z", fill="#d9c89a"))
    out.append(rect(0, 1600, W, 320, "#0b1a28"))
    return out


def s_jellyfish(svg, rng):
    out = [sky(svg, "#2a0f4a", "#0a0620")]
    for _ in range(7):
        out.append(jellyfish(svg, rng.uniform(100, 980), rng.uniform(200, 1300), rng.uniform(0.6, 1.2), rng.choice(["#ff8fd8", "#b98cff", "#8fc8ff"])))
    out += bubbles(rng, 20, 0, 1500)
    out.append(rect(0, 1600, W, 320, "#0b0716"))
    return out


def s_pier_park(svg, rng):
    out = [sky(svg, "#4a3a8a", "#ff9fa8", "#c06a9a")]
    out += stars(rng, 16, 0, 500)
    out += sea(svg, 1300, "#6a5aa0", "#3a2f66", "#ffd0e0", 4)
    out += ferris_wheel(svg, 760, 820, 330, "#f4f1ea", ["#ff8fab", "#ffd166", "#4fd1c5", "#b79cf0"])
    out += fairy_lights(svg, 380, 80, "#fff1b8")
    out.append(rect(0, 1500, W, 420, "#3a2f4a"))
    for x in range(0, W, 120):
        out.append(rect(x, 1500, 12, 420, "#2a2238"))
    return out


def s_ferris_top(svg, rng):
    out = [sky(svg, "#2a2466", "#ff9f9f", "#8a5aa0")]
    out += stars(rng, 30, 0, 700)
    out += sea(svg, 1150, "#7a6ab0", "#3a2f66", "#ffd0e0", 5)
    out += [glow(svg, rng.uniform(0, W), rng.uniform(1500, 1800), 30, rng.choice(["#ffe29a", "#ff8fab"]), 0.8) for _ in range(30)]
    out.append(rect(0, 0, 60, H, "#f4f1ea"))
    out.append(rect(W - 60, 0, 60, H, "#f4f1ea"))
    out.append(rect(0, 1700, W, 220, "#ff8fab"))
    return out


def s_night_market(svg, rng):
    out = [sky(svg, "#1a1340", "#4a2a5a")]
    out += stars(rng, 20, 0, 400)
    for i in range(4):
        x = i * 280 - 40
        out.append(rect(x, 900, 260, 700, rng.choice(["#6b3a4a", "#4a3a6b", "#3a5a6b", "#6b5a3a"])))
        out.append(path(f"M{x - 10} 900 L{x + 270} 900 L{x + 250} 820 L{x + 10} 820 Z", fill=rng.choice(["#ff6f61", "#ffd166", "#4fd1c5", "#ff8fab"])))
        out.append(glow(svg, x + 130, 1100, 200, "#ffd08a", 0.4))
    out += lantern_string(svg, rng, 300, 120, ["#ff6f61", "#ffd166", "#ff8fab"], 7)
    out += lantern_string(svg, rng, 560, 80, ["#ffb347", "#ff6f61"], 6)
    out.append(floor(svg, 1600, "#3a2a3a", "#1f1620"))
    return out


def s_fireworks(svg, rng):
    out = [sky(svg, "#0b0a2a", "#3a2050")]
    out += stars(rng, 40, 0, 1000)
    for x, y, r, c in ((300, 400, 220, "#ffd166"), (780, 300, 260, "#ff6fb5"), (560, 700, 180, "#4fd1c5"), (160, 820, 140, "#ff8f5a")):
        out += firework(svg, x, y, r, c)
    out += skyline(svg, rng, 1500, "#1a1530", "#ffd37a", 0.2, (120, 300))
    out += sea(svg, 1500, "#1f1a44", "#0b0a20", "#ffd166", 4)
    return out


def s_floating_city(svg, rng):
    out = [sky(svg, "#2a2466", "#ffb8a0", "#9a6ac0")]
    out += stars(rng, 40, 0, 800, "#fff3c4")
    for x, y, s in ((220, 1000, 1.0), (820, 760, 0.8), (600, 1300, 1.2)):
        out.append(group([path("M-160 0 L160 0 L80 140 L0 190 L-80 140 Z", fill="#5a4a7a"), rect(-140, -20, 280, 30, "#8fd48a", rx=14),
                          rect(-60, -200, 120, 180, "#f4ead2"), path("M-80 -200 L0 -290 L80 -200 Z", fill="#8a6ad0"),
                          glow(svg, 0, -120, 120, "#ffe08a", 0.6), rect(-14, -150, 28, 40, "#ffe08a")], transform=f"translate({x} {y}) scale({s})"))
    for _ in range(18):
        x, y = rng.uniform(0, W), rng.uniform(200, 1700)
        out.append(glow(svg, x, y, 60, "#ffd36e", 0.5))
        out.append(ellipse(x, y, 14, 18, "#ffd36e"))
    out += clouds(svg, rng, 5, 1400, 1900, "#f6d8f0", 0.7)
    return out


def s_bookshop(svg, rng):
    out = [sky(svg, "#2a2230", "#1a1520")]
    out += shelves(svg, rng, 40, 200, 420, 6, 200, "#5a3f2c", ["#8a4a3a", "#3a5a6a", "#6a6a3a", "#7a5a8a", "#a07a4a"])
    out += window(svg, 560, 200, 440, 700, "#3a2a20", "#1f2a4a", "#3a3a6a", panes=(2, 3))
    out += rain(rng, 50, "#cfe3ff", 200, 900)
    out += hanging_lamp(svg, 780, 980, "#ffc77a", 80)
    out += counter(svg, 1450, "#6b4a32", "#7a5a40")
    out.append(glow(svg, 540, 1200, 700, "#ffc77a", 0.2))
    return out


def s_workshop(svg, rng):
    out = [sky(svg, "#7fd0ff", "#fff0d0"), *clouds(svg, rng, 4, 80, 600)]
    out += skyline(svg, rng, 1250, "#b7c4d8", "#ffffff", 0.1, (200, 600))
    out.append(rect(0, 1250, W, 700, "#8a7a6a"))
    out.append(rect(60, 700, 420, 560, "#5a4a3a"))
    for i in range(3):
        x, y, r = 180 + i * 130, 820 + (i % 2) * 120, 50 + i * 8
        out.append(polygon(star_points(x, y, r, r * 0.75, 8), "#c9a86a"))
        out.append(circle(x, y, r * 0.35, "#5a4a3a"))
    out.append(path("M520 760 C640 700 760 820 880 740 S1040 700 1100 760", stroke="#4fd1c5", stroke_width=8))
    out += fairy_lights(svg, 640, 40, "#fff1b8", 14)
    out.append(leafy_plant(svg, 940, 1250, 1.1))
    return out


def s_observatory(svg, rng):
    out = [sky(svg, "#050a24", "#1f2a66")]
    out += stars(rng, 120, 0, 1500)
    out.append(path("M-100 700 Q300 500 700 650 T1200 600", stroke="#c8d4ff", stroke_width=120, stroke_opacity=0.08))
    out.append(hills(svg, 1450, "#0f1638", 50))
    out.append(path("M600 1420 L600 1250 C600 1080 940 1080 940 1250 L940 1420 Z", fill="#cfd6e8"))
    out.append(path("M760 1100 L820 1090 L830 1260 L770 1260 Z", fill="#2a3560"))
    out.append(rect(560, 1410, 420, 40, "#9aa4c0"))
    out.append(path("M0 1600 Q540 1540 1080 1620 L1080 1920 L0 1920 Z", fill="#0a0f28"))
    return out


def s_room(svg, rng, wall="#ffe6ef", floor_c="#d9b8a0"):
    out = [sky(svg, wall, darker(wall, 0.08))]
    out += window(svg, 600, 240, 380, 520, "#ffffff", "#bfe6ff", "#fff6da", panes=(2, 2))
    out.append(rect(80, 300, 340, 220, "#ffffff", rx=14))
    out.append(rect(100, 320, 300, 180, svg.linear([(0, "#ffd1dc"), (100, "#c9b6e8")])))
    out.append(leafy_plant(svg, 900, 1260, 1.0))
    out.append(floor(svg, 1300, floor_c, darker(floor_c, 0.2)))
    out += bokeh(svg, rng, 12, ["#ffffff"], 0, 1200)
    return out


def s_park_day(svg, rng):
    out = [sky(svg, "#79c6ff", "#e9f7ff"), *clouds(svg, rng, 5, 100, 700)]
    out.append(hills(svg, 1200, "#9fd88a", 50))
    for x in (160, 900):
        out.append(rect(x - 20, 900, 40, 400, "#8a5a3c"))
        out.append(circle(x, 860, 170, "#6fbf5f"))
        out.append(circle(x - 80, 920, 110, "#5fae52"))
    out.append(hills(svg, 1500, "#7fc86f", 30, 1.5))
    out += petals(rng, 30, "#ffc1d8", 300, 1700)
    return out


def s_snow(svg, rng):
    out = [sky(svg, "#9fb4e0", "#eef3ff")]
    out += skyline(svg, rng, 1400, "#8a9ac0", "#fff3c4", 0.3, (300, 700))
    out.append(rect(0, 1400, W, 520, "#f4f7ff"))
    out += snow(rng, 140)
    return out


def s_festival(svg, rng):
    out = s_night_market(svg, rng)
    out += firework(svg, 820, 260, 200, "#ffd166")
    return out


def s_starry(svg, rng):
    out = [sky(svg, "#0a0a30", "#3a2a7a", "#1a1a55")]
    out += stars(rng, 160, 0, 1900, "#fff8dc")
    out.append(path("M-100 1200 Q400 700 1200 500", stroke="#e6d8ff", stroke_width=220, stroke_opacity=0.08))
    return out


def s_dream(svg, rng):
    out = [sky(svg, "#ffd9ec", "#fff2c4", "#ffe6f2")]
    out += [glow(svg, rng.uniform(0, W), rng.uniform(0, H), rng.uniform(80, 200), rng.choice(["#ffffff", "#ffd36e", "#ffb7cf"]), 0.5) for _ in range(18)]
    for _ in range(16):
        out.append(path(heart_path(rng.uniform(0, W), rng.uniform(0, H), rng.uniform(14, 32)), fill=rng.choice(["#ff8fab", "#ffb7cf", "#ffffff"]), fill_opacity=0.7))
    return out


def s_warehouse(svg, rng):
    out = [sky(svg, "#2a2a36", "#15151c")]
    out += window(svg, 700, 200, 260, 200, "#1a1a22", "#5a6a8a", "#3a4a6a", panes=(3, 2))
    out.append(path("M700 300 L780 260 L760 330 Z", fill="#15151c"))
    out += rain(rng, 30, "#cfe3ff", 200, 400)
    out.append(glow(svg, 830, 700, 500, "#9fb8e0", 0.25))
    for x, y, w, h in ((60, 1100, 300, 260), (120, 880, 220, 220), (760, 1180, 280, 220), (380, 1240, 200, 140)):
        out.append(rect(x, y, w, h, "#8a6a48"))
        out.append(rect(x, y + h / 2 - 10, w, 20, "#6f5438"))
    out.append(floor(svg, 1360, "#3a3a44", "#202028"))
    return out


def s_dojo(svg, rng):
    out = [sky(svg, "#f4e6cc", "#e6cfa6")]
    for x in range(0, W, 180):
        out.append(rect(x, 0, 14, 1300, "#8a5a3c"))
    out.append(rect(0, 300, W, 16, "#8a5a3c"))
    for i, c in enumerate(("#d8323f", "#2f3f7a")):
        x = 260 + i * 420
        out.append(rect(x, 360, 140, 460, c))
        out.append(circle(x + 70, 520, 40, "#f4e6cc"))
    out.append(floor(svg, 1300, "#c99a66", "#9a6f45"))
    for y in range(1360, H, 120):
        out.append(line(0, y, W, y, "#8a6240", 4, stroke_opacity=0.5))
    return out


SCENES = {
    "warehouse": s_warehouse, "dojo": s_dojo,
    "bakery": s_bakery, "storefront": s_storefront, "library": s_library, "library_night": s_library_night, "skylight": s_skylight,
    "studio": s_studio, "radio_booth": s_radio_booth, "city_night": s_city_night, "rooftop_city": s_rooftop_city,
    "gaming": s_gaming, "flowershop": s_flowershop, "greenhouse": s_greenhouse, "hill_town": s_hill_town,
    "beach_day": s_beach_day, "beach_sunset": s_beach_sunset, "beach_bonfire": s_beach_bonfire, "glowing_sea": s_glowing_sea,
    "cafe": s_cafe, "cafe_rain": s_cafe_rain, "cafe_window": s_cafe_window, "street": s_street,
    "aquarium": s_aquarium, "jellyfish": s_jellyfish, "pier_park": s_pier_park, "ferris_top": s_ferris_top,
    "night_market": s_night_market, "fireworks": s_fireworks, "floating_city": s_floating_city, "bookshop": s_bookshop,
    "workshop": s_workshop, "observatory": s_observatory, "room": s_room, "park_day": s_park_day, "snow": s_snow,
    "festival": s_festival, "starry": s_starry, "dream": s_dream,
}
