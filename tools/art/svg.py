"""Minimal SVG writing helpers shared by every picture family.

Pictures are written for SDL2_image, which rasterises SVG with nanosvg. That
renderer has limits we design around: no <text>, no clip paths, masks, filters
or <use>; gradients must be given in percentages (object bounding box) or in
user space. Everything here only emits shapes, groups, transforms and
percentage gradients.
"""


def fmt(v):
    """Compact number formatting: integers without a dot, others to 1 decimal."""
    if isinstance(v, float):
        r = round(v, 1)
        return str(int(r)) if r == int(r) else str(r)
    return str(v)


def attrs(**kw):
    """Keyword arguments to SVG attributes (underscores become dashes)."""
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        out.append(f'{k.rstrip("_").replace("_", "-")}="{fmt(v)}"')
    return " ".join(out)


class Svg:
    """An SVG document under construction: a defs section and a body."""

    def __init__(self, width, height, title=""):
        self.w, self.h = width, height
        self.title = title
        self.defs = []
        self.body = []
        self._ids = 0

    def uid(self, prefix="g"):
        self._ids += 1
        return f"{prefix}{self._ids}"

    def linear(self, stops, x1=0, y1=0, x2=0, y2=100):
        """Linear gradient in percentages; stops are (offset %, colour[, opacity])."""
        gid = self.uid("lg")
        s = "".join(_stop(st) for st in stops)
        self.defs.append(f'<linearGradient id="{gid}" x1="{x1}%" y1="{y1}%" x2="{x2}%" y2="{y2}%">{s}</linearGradient>')
        return f"url(#{gid})"

    def radial(self, stops, cx=50, cy=50, r=50):
        gid = self.uid("rg")
        s = "".join(_stop(st) for st in stops)
        self.defs.append(f'<radialGradient id="{gid}" cx="{cx}%" cy="{cy}%" r="{r}%">{s}</radialGradient>')
        return f"url(#{gid})"

    def add(self, *elements):
        self.body.extend(e for e in elements if e)
        return self

    def text(self):
        head = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.w}" height="{self.h}" '
                f'viewBox="0 0 {self.w} {self.h}">')
        parts = [head]
        if self.title:
            parts.append(f"<!-- {self.title} -->")
        if self.defs:
            parts.append("<defs>" + "".join(self.defs) + "</defs>")
        parts.extend(self.body)
        parts.append("</svg>\n")
        return "\n".join(parts)


def _stop(st):
    off, col = st[0], st[1]
    op = st[2] if len(st) > 2 else None
    o = f' stop-opacity="{fmt(op)}"' if op is not None else ""
    return f'<stop offset="{off}%" stop-color="{col}"{o}/>'


def path(d, fill="none", **kw):
    return f'<path d="{d}" {attrs(fill=fill, **kw)}/>'


def circle(cx, cy, r, fill, **kw):
    return f'<circle {attrs(cx=cx, cy=cy, r=r, fill=fill, **kw)}/>'


def ellipse(cx, cy, rx, ry, fill, **kw):
    return f'<ellipse {attrs(cx=cx, cy=cy, rx=rx, ry=ry, fill=fill, **kw)}/>'


def rect(x, y, w, h, fill, rx=None, **kw):
    return f'<rect {attrs(x=x, y=y, width=w, height=h, rx=rx, fill=fill, **kw)}/>'


def polygon(points, fill, **kw):
    pts = " ".join(f"{fmt(x)},{fmt(y)}" for x, y in points)
    return f'<polygon points="{pts}" {attrs(fill=fill, **kw)}/>'


def line(x1, y1, x2, y2, stroke, width, **kw):
    return f'<line {attrs(x1=x1, y1=y1, x2=x2, y2=y2, stroke=stroke, stroke_width=width, stroke_linecap="round", **kw)}/>'


def group(children, transform=None, **kw):
    inner = "".join(c for c in children if c)
    a = attrs(transform=transform, **kw)
    return f"<g {a}>{inner}</g>" if a else f"<g>{inner}</g>"


def mix(c1, c2, t):
    """Blend two #rrggbb colours; t=0 gives c1, t=1 gives c2."""
    a = [int(c1[i:i + 2], 16) for i in (1, 3, 5)]
    b = [int(c2[i:i + 2], 16) for i in (1, 3, 5)]
    return "#" + "".join(f"{round(x + (y - x) * t):02x}" for x, y in zip(a, b))


def darker(c, t=0.25):
    return mix(c, "#1a1030", t)


def lighter(c, t=0.35):
    return mix(c, "#ffffff", t)


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    """Points of an n-pointed star."""
    import math
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def sparkle_path(cx, cy, r):
    """Four-pointed sparkle with concave sides."""
    k = r * 0.18
    return (f"M{fmt(cx)} {fmt(cy - r)} Q{fmt(cx + k)} {fmt(cy - k)} {fmt(cx + r)} {fmt(cy)} "
            f"Q{fmt(cx + k)} {fmt(cy + k)} {fmt(cx)} {fmt(cy + r)} Q{fmt(cx - k)} {fmt(cy + k)} {fmt(cx - r)} {fmt(cy)} "
            f"Q{fmt(cx - k)} {fmt(cy - k)} {fmt(cx)} {fmt(cy - r)} Z")


def heart_path(cx, cy, s):
    """Heart centred near (cx, cy), about 2*s wide."""
    def p(x, y):
        return f"{fmt(cx + x * s)} {fmt(cy + y * s)}"
    return (f"M{p(0, 0.75)} C{p(-0.2, 0.55)} {p(-1, 0.1)} {p(-1, -0.35)} "
            f"C{p(-1, -0.85)} {p(-0.35, -1.0)} {p(0, -0.55)} "
            f"C{p(0.35, -1.0)} {p(1, -0.85)} {p(1, -0.35)} "
            f"C{p(1, 0.1)} {p(0.2, 0.55)} {p(0, 0.75)} Z")
