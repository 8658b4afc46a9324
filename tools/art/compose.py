"""Picture families: how a scene, a figure, a prop and effects are put
together at each size the app shows."""
import random
from svg import Svg, group, rect, fmt
from figure import figure
from scenes import SCENES, W, H
from effects import EFFECTS, aura, vignette
from props import PROPS

CARD = (727, 1274)       # matching card and level-1 picture
PHOTO = (960, 920)       # photos sent in the story chat (cell 744 x 714)
FULL = (1080, 1920)      # standing pictures, date backgrounds and portraits


def _rng(*key):
    return random.Random("/".join(str(k) for k in key))


def scene_group(svg, name, key, transform=None):
    return group(SCENES[name](svg, _rng(name, key)), transform=transform)


def card(name, look, outfit, scene, expr="smile"):
    w, h = CARD
    svg = Svg(w, h, f"card picture of {name}")
    svg.add(scene_group(svg, scene, name, f"scale({fmt(w / W)} {fmt(h / H)})"))
    svg.add(group([vignette(svg, start=55, opacity=0.6)], transform=f"scale({fmt(w / W)} {fmt(h / H)})"))
    svg.add(group([figure(svg, look, outfit, expr)], transform="translate(363 610) scale(1.04)"))
    svg.add(rect(0, h * 0.72, w, h * 0.28, svg.linear([(0, "#1a1030", 0), (100, "#1a1030", 0.55)])))
    return svg


def photo(name, index, look, outfit, plan):
    w, h = PHOTO
    svg = Svg(w, h, f"photo {index} of {name}")
    k = w / W
    y0 = plan.get("crop", 560)
    svg.add(scene_group(svg, plan["scene"], f"{name}{index}", f"scale({fmt(k)}) translate(0 {-y0})"))
    fx = plan.get("fx")
    if fx:
        svg.add(group(EFFECTS[fx](svg, _rng(name, index, fx)), transform=f"scale({fmt(k)}) translate(0 {-y0})"))
    x = plan.get("x", 480)
    svg.add(group([figure(svg, look, outfit, plan.get("expr", "smile"), plan.get("tilt", 0), plan.get("extra", ()))],
                  transform=f"translate({x} {plan.get('y', 420)}) scale({plan.get('zoom', 1.2)})"))
    if plan.get("prop"):
        px, py, ps = plan.get("prop_at", (480, 770, 0.9))
        svg.add(group(PROPS[plan["prop"]](), transform=f"translate({px} {py}) scale({ps}) rotate({plan.get('prop_tilt', 0)})"))
    return svg


def dating(name, look, outfit, expr="smile", extra=()):
    w, h = FULL
    svg = Svg(w, h, f"date portrait of {name}")
    svg.add(group([figure(svg, look, outfit, expr, 0, extra)], transform="translate(540 820) scale(1.6)"))
    return svg


def backdrop(scene, fx=None):
    svg = Svg(*FULL, f"background: {scene}")
    svg.add(scene_group(svg, scene, "backdrop"))
    if fx:
        svg.add(group(EFFECTS[fx](svg, _rng(scene, fx))))
    return svg


def standing(name, level, look, outfit, plan):
    svg = Svg(*FULL, f"standing picture of {name}, level {level}")
    svg.add(scene_group(svg, plan["scene"], f"{name}{level}"))
    if plan.get("aura"):
        svg.add(*aura(svg, plan["aura"]))
    for fx in plan.get("fx", ()):
        if fx != "frame":
            svg.add(group(EFFECTS[fx](svg, _rng(name, level, fx))))
    svg.add(group([figure(svg, look, outfit, plan.get("expr", "smile"), plan.get("tilt", 0), plan.get("extra", ()))],
                  transform="translate(540 900) scale(1.55)"))
    if "frame" in plan.get("fx", ()):
        svg.add(group(EFFECTS["frame"](svg, None)))
    return svg
