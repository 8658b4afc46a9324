"""Who looks like what: per-character look, outfits and picture sets.

A look fixes what never changes (skin, hair colour and style, eyes,
signature accessories); outfits and scenes vary per picture. Every picture
of a character is drawn from the same look, so the character stays
recognisable across cards, photos, dates and standing pictures.
"""

LOOKS = {
    "Rin": dict(skin="#fde3d3", hair="#f2a347", eyes="#c9772a", fringe="full", back="twintails", eye_style="round", ahoge=True,
                accessories=[{"kind": "ribbons", "color": "#ff6f91"}]),
    "Yuzuki": dict(skin="#fbe6dc", hair="#b9a3e3", eyes="#7a5cc4", fringe="hime", back="long", eye_style="soft",
                   accessories=[{"kind": "glasses", "color": "#6b5a80"}]),
    "Kaito": dict(skin="#f3d7c4", hair="#2c3550", eyes="#6d8fb0", fringe="spiky", back="wolf", eye_style="sharp", male=True,
                  accessories=[{"kind": "earring", "color": "#c0c8d8"}]),
    "Mei": dict(skin="#fde6da", hair="#ff8fb8", eyes="#36b7b0", fringe="swept", back="bob", eye_style="round",
                accessories=[{"kind": "hairclip", "color": "#4fd1c5", "count": 2}]),
    "Haruto": dict(skin="#f6dcc8", hair="#8a5a3c", eyes="#6b8f4e", fringe="parted", back="short", eye_style="soft", male=True,
                   accessories=[]),
    "Noa": dict(skin="#e9b993", hair="#f6dc8c", eyes="#3f9fd8", fringe="swept", back="ponytail", eye_style="sharp",
                accessories=[{"kind": "headband", "color": "#ff5a5f"}]),
    "Ren": dict(skin="#f8e0cf", hair="#23212b", eyes="#8a6248", fringe="parted", back="lowtail", eye_style="sleepy", male=True,
                accessories=[]),
    "Akane": dict(skin="#fbdccb", hair="#d8323f", eyes="#e0892b", fringe="spiky", back="ponytail", eye_style="sharp", lock=190,
                  accessories=[]),
    "Celeste": dict(skin="#fdebe2", hair="#f3d27a", eyes="#9b6fd6", fringe="parted", back="wavy", eye_style="soft",
                    accessories=[{"kind": "starpin", "color": "#ffe08a"}]),
    "Jun": dict(skin="#f4dac8", hair="#8c8478", eyes="#7c8794", fringe="swept", back="wolf", eye_style="soft", male=True,
                accessories=[{"kind": "earring", "color": "#d8dde6"}]),
    "Kira": dict(skin="#fde2d0", hair="#3fc1b0", eyes="#e0a23a", fringe="full", back="buns", eye_style="round",
                 accessories=[{"kind": "goggles"}]),
    "Luna": dict(skin="#fdeee8", hair="#dfe4f2", eyes="#5a8fe0", fringe="hime", back="long", eye_style="soft",
                 accessories=[{"kind": "starpin", "color": "#ffd86b"}]),
}

# The everyday outfit each character wears on the card.
OUTFITS = {
    "Rin": dict(kind="apron", main="#fff2df", accent="#ff9fb2", trim="#ffffff", heart=True, badge="#ffffff"),
    "Yuzuki": dict(kind="sweater", main="#c9b6e8"),
    "Kaito": dict(kind="leather", main="#2b2b33", inner="#e9e4da", trim="#8c8c99"),
    "Mei": dict(kind="hoodie", main="#ff9ac4", accent="#ffffff"),
    "Haruto": dict(kind="apron", main="#f1ead8", accent="#6f9b5a", trim="#ffffff"),
    "Noa": dict(kind="lifeguard", main="#ff5a5f", accent="#ffffff"),
    "Ren": dict(kind="apron", main="#ffffff", accent="#3b3440", trim="#e8e2d8"),
    "Akane": dict(kind="jacket", main="#d8323f", inner="#20202a", trim="#ffd166"),
    "Celeste": dict(kind="robe", main="#5b4aa6", accent="#f4ead2", trim="#f3c969", gem="#ffe59a"),
    "Jun": dict(kind="cardigan", main="#6b7a65", inner="#f1ece2", trim="#d9c9a3"),
    "Kira": dict(kind="mechanic", main="#e07b39", inner="#2f3440", accent="#4fd1c5", trim="#f6d365"),
    "Luna": dict(kind="labcoat", main="#f3f5fa", inner="#2e3a66", trim="#c9d2e6"),
}

# Where each character's card picture is set.
CARD_SCENES = {
    "Rin": "bakery", "Yuzuki": "library", "Kaito": "studio", "Mei": "gaming", "Haruto": "flowershop", "Noa": "beach_day",
    "Ren": "cafe", "Akane": "street", "Celeste": "floating_city", "Jun": "bookshop", "Kira": "workshop", "Luna": "observatory",
}
CARD_EXPR = {"Rin": "grin", "Yuzuki": "soft", "Kaito": "smirk", "Mei": "wink", "Haruto": "smile", "Noa": "grin",
             "Ren": "calm", "Akane": "smirk", "Celeste": "soft", "Jun": "smile", "Kira": "grin", "Luna": "calm"}

HEADPHONES = {"kind": "headphones", "color": "#3b3b48", "accent": "#ff5a6e"}

# Photos the scripted characters send, by photo id (the story's photoId).
PHOTOS = {
    "photo_Rin_1": dict(scene="bakery", expr="smile", tilt=-6, prop="swan_pastry", prop_at=(330, 760, 0.95)),
    "photo_Rin_2": dict(scene="bakery", expr="soft", prop="bun_heart", prop_at=(640, 780, 0.9), x=420),
    "photo_Rin_3": dict(scene="storefront", expr="happy", prop="keys", prop_at=(650, 740, 1.0), x=420, tilt=5),
    "photo_Yuzuki_1": dict(scene="library", expr="smile", prop="plant", prop_at=(680, 780, 0.95), x=400),
    "photo_Yuzuki_2": dict(scene="library_night", expr="surprised", prop="note_violet", prop_at=(480, 790, 1.0)),
    "photo_Yuzuki_3": dict(scene="library", expr="wink", prop="book_moon", prop_at=(300, 780, 0.85), x=540, tilt=-5),
    "photo_Kaito_1": dict(scene="studio", expr="smirk", prop="mug", prop_at=(680, 800, 0.9), x=400, extra=[HEADPHONES]),
    "photo_Kaito_2": dict(scene="city_night", crop=900, expr="calm", zoom=1.0, x=260, y=520, tilt=-4),
    "photo_Kaito_3": dict(scene="street", expr="surprised", tilt=6),
    "photo_Mei_1": dict(scene="gaming", expr="grin", prop="controller", prop_at=(480, 800, 0.9), crop=420),
    "photo_Mei_2": dict(scene="room", expr="soft", prop="cat", prop_at=(560, 760, 1.1), x=360, tilt=-4),
    "photo_Mei_3": dict(scene="room", expr="soft", prop="tea", prop_at=(640, 800, 0.85), x=420, outfit="sweater"),
    "photo_Haruto_1": dict(scene="flowershop", expr="smile", prop="succulent", prop_at=(660, 780, 0.9), x=420),
    "photo_Haruto_2": dict(scene="room", expr="grin", prop="soup", prop_at=(480, 800, 0.9), outfit="tee", fx="petals"),
    "photo_Haruto_3": dict(scene="greenhouse", expr="happy", prop="forget_me_not", prop_at=(660, 770, 1.0), x=400),
    "photo_Noa_1": dict(scene="beach_day", expr="wink", x=620, tilt=4),
    "photo_Noa_2": dict(scene="beach_day", expr="soft", outfit="hoodie", tilt=-5),
    "photo_Noa_3": dict(scene="beach_sunset", expr="grin", prop="surfboard", prop_at=(250, 700, 1.0), x=580),
    "photo_Ren_1": dict(scene="cafe", expr="calm", prop="latte_potato", prop_at=(480, 800, 0.9)),
    "photo_Ren_2": dict(scene="cafe", expr="happy", prop="latte_cat", prop_at=(480, 800, 0.9), tilt=4),
    "photo_Ren_3": dict(scene="festival", expr="grin", prop="medal_bean", prop_at=(650, 780, 1.0), x=420),
    "photo_Akane_1": dict(scene="street", expr="smirk", prop="helmet", prop_at=(660, 790, 0.9), x=400),
    "photo_Akane_2": dict(scene="warehouse", expr="happy", prop="kittens", prop_at=(480, 790, 1.1)),
    "photo_Akane_3": dict(scene="dojo", expr="grin", prop="medal_silver", prop_at=(650, 800, 0.95), x=420),
}

# Alternative outfits by kind, coloured per character.
ALT_OUTFITS = {
    ("Mei", "sweater"): dict(kind="sweater", main="#ffc2dc"),
    ("Haruto", "tee"): dict(kind="tee", main="#9ab8d8"),
    ("Noa", "hoodie"): dict(kind="hoodie", main="#4f8fd8", accent="#ffffff"),
}

# The outfit and mood of each character in the date window.
DATING = {
    "Rin": (dict(kind="apron", main="#fff6ec", accent="#ff7f9b", trim="#ffffff", heart=True, badge="#ffffff"), "happy", []),
    "Yuzuki": (dict(kind="coat", main="#8a7ab8", accent="#f4ead2", trim="#f3c969"), "soft", []),
    "Kaito": (dict(kind="leather", main="#23232b", inner="#3a4a6a", trim="#8c8c99"), "smirk", [HEADPHONES]),
    "Mei": (dict(kind="hoodie", main="#b79cf0", accent="#ffffff"), "grin", [{"kind": "beret", "color": "#ffd166"}]),
    "Haruto": (dict(kind="cardigan", main="#6f9b5a", inner="#f4f1ea", trim="#f3d27a"), "smile", [{"kind": "flower", "color": "#6fa8ff", "at": (-150, -40)}]),
    "Noa": (dict(kind="hoodie", main="#f4f1ea", accent="#ff5a5f"), "wink", []),
    "Ren": (dict(kind="apron", main="#2b2a33", accent="#8a5a3c", trim="#3b3440"), "soft", []),
    "Akane": (dict(kind="jacket", main="#20202a", inner="#d8323f", trim="#ffd166"), "smile", []),
}


def _levels(base, home, colours, male=False, special=None, crown=None):
    """Standing pictures for levels 2..10: each level a new outfit, place and effect."""
    c1, c2, c3 = colours
    suit = dict(kind="jacket", main=c1, inner="#f4f1ea", trim=c3, tie=c2)
    summer = dict(kind="tee", main="#f4f1ea") if male else dict(kind="dress", main=lighter_of(c2), accent=c3, trim="#ffffff")
    evening = dict(kind="jacket", main="#23233a", inner="#f4f1ea", trim=c3, tie=c1) if male else dict(kind="dress", main=c1, accent=c3, trim=c3)
    top = special or dict(base, trim="#f3c969")
    return {
        2: dict(scene=home, outfit=base, expr="smile"),
        3: dict(scene=home, outfit=base, expr="wink", fx=["sparkles"]),
        4: dict(scene="room", outfit=dict(kind="sweater", main=lighter_of(c1)), expr="soft", fx=["petals"]),
        5: dict(scene="city_night", outfit=suit, expr="smirk", fx=["sparkles"]),
        6: dict(scene="festival", outfit=dict(kind="yukata", main=c1, accent=c2, trim="#ffffff", obi=c3), expr="happy"),
        7: dict(scene="snow", outfit=dict(kind="coat", main="#f4ead2", accent=c2, trim=c3), expr="smile", extra=[{"kind": "scarf", "color": c2}]),
        8: dict(scene="beach_sunset", outfit=summer, expr="grin", fx=["petals", "sparkles"]),
        9: dict(scene="starry", outfit=evening, expr="soft", aura=c3, fx=["sparkles"], extra=[{"kind": "necklace", "color": "#f3c969", "gem": c2}]),
        10: dict(scene="dream", outfit=top, expr="happy", aura="#ffd36e", fx=["rays", "hearts", "sparkles", "frame"], extra=crown or []),
    }


def lighter_of(c):
    from svg import lighter
    return lighter(c, 0.45)


LEVELS = {
    "Celeste": _levels(OUTFITS["Celeste"], "floating_city", ("#5b4aa6", "#f3c969", "#ffe59a"),
                       special=dict(kind="robe", main="#f4ead2", accent="#fff8e6", trim="#e7b84a", gem="#b79cf0"),
                       crown=[{"kind": "halo", "color": "#ffe59a"}]),
    "Jun": _levels(OUTFITS["Jun"], "bookshop", ("#4a5a6a", "#c9a86a", "#e6d3a8"), male=True,
                   special=dict(kind="cardigan", main="#8a6a4a", inner="#f4f1ea", trim="#f3c969")),
    "Kira": _levels(OUTFITS["Kira"], "workshop", ("#2f8f86", "#e07b39", "#f6d365"),
                    crown=[{"kind": "crown", "color": "#f6d365", "gem": "#4fd1c5"}]),
    "Luna": _levels(OUTFITS["Luna"], "observatory", ("#2e3a66", "#8fb8ff", "#dfe4f2"),
                    special=dict(kind="robe", main="#1f2a55", accent="#dfe4f2", trim="#c9d8ff", gem="#8fb8ff"),
                    crown=[{"kind": "halo", "color": "#c9d8ff"}]),
}

# The twelve player avatars of onboarding ("avatar_1" .. "avatar_12").
PLAYER_AVATARS = [
    (dict(skin="#fde3d3", hair="#6b4a3a", eyes="#6b8f4e", fringe="full", back="long", eye_style="round"), dict(kind="tee", main="#ffb7cf"), "smile", "#ffe1ec"),
    (dict(skin="#f3d7c4", hair="#2a2a36", eyes="#4a6a9a", fringe="spiky", back="short", eye_style="sharp", male=True), dict(kind="tee", main="#6b8fd8"), "smile", "#dbe6ff"),
    (dict(skin="#fbe6dc", hair="#e06a8a", eyes="#b04a6a", fringe="swept", back="bob", eye_style="round"), dict(kind="hoodie", main="#ffd166", accent="#ffffff"), "grin", "#fff3c4"),
    (dict(skin="#e9b993", hair="#3a2a20", eyes="#7a5230", fringe="parted", back="short", eye_style="soft", male=True), dict(kind="cardigan", main="#7a9a6a", inner="#f4f1ea"), "soft", "#e3f3da"),
    (dict(skin="#fdeee8", hair="#9fd0ff", eyes="#5a8fe0", fringe="hime", back="long", eye_style="soft"), dict(kind="sweater", main="#c9d8ff"), "soft", "#e6efff"),
    (dict(skin="#f6dcc8", hair="#d8a040", eyes="#8a6248", fringe="swept", back="wolf", eye_style="round", male=True), dict(kind="jacket", main="#3a3a48", inner="#f4f1ea"), "grin", "#ffe9c8"),
    (dict(skin="#c98f6a", hair="#1f1a24", eyes="#6a4a30", fringe="full", back="twintails", eye_style="round"), dict(kind="sailor", main="#2f3f7a", accent="#ff6f61", trim="#ffffff"), "happy", "#ffe0d8"),
    (dict(skin="#fde2d0", hair="#b0b8c8", eyes="#7a8a9a", fringe="spiky", back="wolf", eye_style="sleepy", male=True), dict(kind="hoodie", main="#4a4a5a", accent="#ffffff"), "calm", "#e6e8ee"),
    (dict(skin="#fbdccb", hair="#7a4ad0", eyes="#9b6fd6", fringe="parted", back="wavy", eye_style="sharp"), dict(kind="dress", main="#2a2a4a", accent="#ffd36e", trim="#ffd36e"), "smirk", "#ece0ff"),
    (dict(skin="#8a5a40", hair="#2a2020", eyes="#5a3a2a", fringe="parted", back="short", eye_style="round", male=True), dict(kind="tee", main="#e07b39"), "smile", "#ffe3cf"),
    (dict(skin="#fde6da", hair="#ff9a5a", eyes="#3f9fd8", fringe="full", back="ponytail", eye_style="round", ahoge=True), dict(kind="jacket", main="#4fd1c5", inner="#ffffff"), "wink", "#d9fbf6"),
    (dict(skin="#f4dac8", hair="#5a7a5a", eyes="#8ab86a", fringe="swept", back="short", eye_style="soft", male=True), dict(kind="sweater", main="#d9c9a3"), "soft", "#f3f0dc"),
]
