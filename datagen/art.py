"""The map art, icons and condition icons: original simple drawings (discs, rings, bars,
polygons) made here, written under the names the program loads."""
import os
import struct
import subprocess
import zlib

import numpy as np

from images import write_bmp

ART = os.path.join("data", "map_art")


class Canvas:
    """An RGBA picture with anti-aliased shape filling by signed distance."""

    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.pixels = np.zeros((height, width, 4), dtype=np.float32)
        self.pixels[:] = background
        self.y, self.x = np.mgrid[0:height, 0:width].astype(np.float32) + 0.5

    def paint(self, coverage, colour):
        alpha = np.clip(coverage, 0, 1)[..., None] * (colour[3] / 255.0 if len(colour) > 3 else 1)
        rgba = np.array(list(colour[:3]) + [255], dtype=np.float32)
        self.pixels[:] = self.pixels * (1 - alpha) + rgba * alpha

    def disc(self, cx, cy, r, colour):
        self.paint(r + 0.5 - np.hypot(self.x - cx, self.y - cy), colour)

    def ring(self, cx, cy, r, width, colour):
        self.paint(width / 2 + 0.5 - np.abs(np.hypot(self.x - cx, self.y - cy) - r), colour)

    def ellipse(self, cx, cy, rx, ry, colour):
        d = np.hypot((self.x - cx) / rx, (self.y - cy) / ry)
        self.paint((1 - d) * min(rx, ry) + 0.5, colour)

    def line(self, x0, y0, x1, y1, width, colour):
        dx, dy = x1 - x0, y1 - y0
        t = np.clip(((self.x - x0) * dx + (self.y - y0) * dy) / max(dx * dx + dy * dy, 1e-9), 0, 1)
        d = np.hypot(self.x - (x0 + t * dx), self.y - (y0 + t * dy))
        self.paint(width / 2 + 0.5 - d, colour)

    def polygon(self, points, colour):
        """A convex polygon given clockwise on screen."""
        coverage = np.full(self.x.shape, np.inf, dtype=np.float32)
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            length = max(np.hypot(x1 - x0, y1 - y0), 1e-9)
            inside = ((x1 - x0) * (self.y - y0) - (y1 - y0) * (self.x - x0)) / length
            coverage = np.minimum(coverage, inside)
        self.paint(coverage + 0.5, colour)

    def rect(self, x0, y0, x1, y1, colour):
        self.polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], colour)

    def rgba(self):
        return np.rint(self.pixels).astype(np.uint8)


def write_png(path, canvas):
    rgba = canvas.rgba()
    height, width, _ = rgba.shape
    raw = b"".join(b"\0" + rgba[row].tobytes() for row in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def write_ppm(path, canvas):
    rgb = canvas.rgba()[..., :3]
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (rgb.shape[1], rgb.shape[0]))
        f.write(rgb.tobytes())


class ArtWriter:
    """Writes pictures under the program folder; JPEG and GIF go through ImageMagick in one
    batch at the end."""

    def __init__(self, out_dir):
        self.out_dir = out_dir
        self.conversions = []

    def save(self, relative, canvas):
        path = os.path.join(self.out_dir, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        extension = os.path.splitext(path)[1]
        if extension == ".png":
            write_png(path, canvas)
        elif extension == ".bmp":
            write_bmp(path, canvas.rgba()[..., :3])
        else:
            write_ppm(path + ".ppm", canvas)
            self.conversions.append(path)

    def finish(self):
        for path in self.conversions:
            subprocess.run(["convert", path + ".ppm", "-quality", "90", path], check=True)
            os.remove(path + ".ppm")


WHITE, BLACK = (255, 255, 255), (0, 0, 0)
RED, GREEN, BLUE = (220, 30, 30), (40, 200, 60), (40, 90, 230)
YELLOW, ORANGE, GREY, CYAN = (250, 210, 40), (245, 140, 20), (170, 170, 175), (80, 200, 240)


def point_sprites(art):
    # The river gauge disc is white: each gauge tints it with its flood-stage colour.
    for name, colour in (("rpoint.png", WHITE), ("home.png", ORANGE), ("riverpt.png", WHITE)):
        c = Canvas(32, 32)
        c.disc(16, 16, 14, BLACK)
        c.disc(16, 16, 11, colour)
        art.save(os.path.join(ART, name), c)
    c = Canvas(16, 16, (0, 0, 0, 255))
    c.disc(8, 8, 6, WHITE)
    art.save(os.path.join(ART, "point.bmp"), c)
    c = Canvas(32, 32)
    c.polygon([(16, 3), (27, 27), (5, 27)], ORANGE)
    c.polygon([(16, 12), (22, 27), (10, 27)], YELLOW)
    art.save(os.path.join(ART, "FireIcon.png"), c)
    c = Canvas(32, 32)
    for r in (5, 10, 14):
        c.ring(16, 16, r, 2, RED)
    art.save(os.path.join(ART, "earthquake.png"), c)
    c = Canvas(32, 32)
    c.polygon([(4, 4), (28, 4), (16, 29)], GREY)
    c.ring(16, 12, 6, 2, (90, 90, 95))
    art.save(os.path.join(ART, "sa", "tornado", "tornado.png"), c)
    for name, colour in (("highpressure.png", BLUE), ("lowpressure.png", RED)):
        c = Canvas(32, 32)
        c.ring(16, 16, 12, 4, colour)
        if name.startswith("high"):
            c.rect(10, 8, 13, 24, colour)
            c.rect(19, 8, 22, 24, colour)
            c.rect(10, 15, 22, 18, colour)
        else:
            c.rect(11, 8, 14, 24, colour)
            c.rect(11, 21, 22, 24, colour)
        art.save(os.path.join(ART, "csa", name), c)


def tropical_symbol(colour, arms, background=BLACK):
    c = Canvas(32, 32, background + (255,))
    c.disc(16, 16, 7, colour)
    if arms:
        c.ring(16, 6, 9, 3, colour)
        c.ring(16, 26, 9, 3, colour)
        c.rect(0, 0, 32, 6, background)
        c.rect(0, 26, 32, 32, background)
    c.disc(16, 16, 3, background)
    return c


def path_symbol(colour, arms):
    """A forecast-path symbol: transparent where the tropical symbol is black, with a black rim
    around its disc (the program loads these without a colour key)."""
    c = tropical_symbol(colour, arms)
    c.pixels[np.all(c.pixels[..., :3] == 0, axis=-1)] = 0
    c.ring(16, 16, 8, 2, BLACK)
    return c


def tropical(art):
    art.save(os.path.join(ART, "tropical", "td.png"), tropical_symbol((60, 160, 255), False))
    art.save(os.path.join(ART, "tropical", "ts.png"), tropical_symbol(YELLOW, True))
    art.save(os.path.join(ART, "tropical", "h.png"), tropical_symbol(RED, True))
    path = os.path.join(ART, "tropical", "path")
    art.save(os.path.join(path, "td.png"), path_symbol((60, 160, 255), False))
    art.save(os.path.join(path, "ts.png"), path_symbol(YELLOW, True))
    shades = [(255, 200, 60), (255, 150, 40), (240, 90, 30), (220, 40, 40), (200, 40, 160)]
    for category, colour in enumerate(shades, start=1):
        art.save(os.path.join(path, f"{category}.png"), path_symbol(colour, True))


def wind_barb(speed):
    """A station-model wind barb pointing north: flags for 50 knots, long barbs for 10, a
    short barb for 5; a ring for calm. White on black (black is keyed out)."""
    c = Canvas(64, 64, BLACK + (255,))
    if speed == 0:
        c.ring(32, 32, 6, 2, WHITE)
        return c
    c.line(32, 32, 32, 4, 2, WHITE)
    y = 4
    remaining = speed
    while remaining >= 50:
        c.polygon([(32, y), (46, y + 3), (32, y + 7)], WHITE)
        y += 8
        remaining -= 50
    while remaining >= 10:
        c.line(32, y, 46, y - 5, 2, WHITE)
        y += 5
        remaining -= 10
    if remaining >= 5:
        c.line(32, y + (3 if y == 4 else 0), 39, y - 2, 2, WHITE)
    return c


def storm_reports(art):
    drawings = {
        "Blizzard": [("line", (6, 16, 26, 16, 3, WHITE)), ("line", (16, 6, 16, 26, 3, WHITE)),
                     ("line", (9, 9, 23, 23, 3, CYAN)), ("line", (23, 9, 9, 23, 3, CYAN))],
        "Flood": [("rect", (4, 14, 28, 18, BLUE)), ("rect", (4, 21, 28, 25, BLUE))],
        "FreezingRain": [("disc", (12, 14, 5, (255, 80, 160))), ("disc", (21, 19, 5, CYAN))],
        "FunnelCloud": [("polygon", ([(6, 6), (26, 6), (16, 26)], (150, 120, 200)))],
        "Hail": [("disc", (16, 16, 10, (120, 230, 120))), ("disc", (16, 16, 5, WHITE))],
        "HeavyRain": [("line", (10, 6, 6, 26, 3, GREEN)), ("line", (18, 6, 14, 26, 3, GREEN)),
                      ("line", (26, 6, 22, 26, 3, GREEN))],
        "HeavySnow": [("disc", (10, 10, 4, WHITE)), ("disc", (22, 10, 4, WHITE)),
                      ("disc", (16, 21, 4, WHITE))],
        "Lightning": [("polygon", ([(18, 3), (20, 3), (14, 17), (8, 17)], YELLOW)),
                      ("polygon", ([(14, 15), (24, 15), (12, 29), (11, 29)], YELLOW))],
        "Sleet": [("polygon", ([(16, 6), (24, 22), (8, 22)], CYAN))],
        "Snow": [("line", (8, 16, 24, 16, 2, WHITE)), ("line", (16, 8, 16, 24, 2, WHITE)),
                 ("line", (10, 10, 22, 22, 2, WHITE)), ("line", (22, 10, 10, 22, 2, WHITE))],
        "Tornado": [("polygon", ([(4, 5), (28, 5), (16, 28)], RED))],
        "TstormWind": [("line", (6, 12, 26, 12, 3, ORANGE)), ("line", (6, 20, 26, 20, 3, ORANGE))],
        "Wind": [("line", (6, 12, 26, 12, 3, (230, 230, 120))),
                 ("line", (6, 20, 20, 20, 3, (230, 230, 120)))],
        "WindDamage": [("rect", (7, 7, 25, 25, (200, 120, 60))), ("line", (7, 7, 25, 25, 3, BLACK))],
        "WindS": [("ring", (16, 16, 10, 3, (230, 230, 120)))],
    }
    for name, shapes in drawings.items():
        c = Canvas(32, 32)
        c.disc(16, 16, 15, (30, 30, 30, 200))
        for kind, args in shapes:
            getattr(c, kind)(*args)
        art.save(os.path.join(ART, "lsr", name + ".png"), c)


def engine_art(art):
    c = Canvas(128, 48)
    c.rect(2, 2, 126, 46, (20, 60, 140, 200))
    c.ellipse(40, 26, 20, 12, WHITE)
    c.ellipse(60, 20, 18, 14, WHITE)
    c.line(70, 30, 80, 44, 3, YELLOW)
    c.ring(100, 24, 14, 4, CYAN)
    art.save(os.path.join(ART, "logo.png"), c)
    c = Canvas(16, 16)
    for y in (4, 8, 12):
        c.rect(3, y - 1, 13, y + 1, WHITE)
    art.save(os.path.join(ART, "MapLabelMenu_Up.png"), c)
    c = Canvas(256, 16)
    c.pixels[..., 3] = np.linspace(0, 255, 256, dtype=np.float32)[None, :]
    art.save(os.path.join(ART, "gradient.png"), c)
    for name in ("pan", "zoom_in", "zoom_out"):
        c = Canvas(48, 48, BLACK + (255,))
        c.disc(24, 24, 22, (60, 60, 70))
        c.ring(24, 24, 22, 2, WHITE)
        if name == "pan":
            for tip in ((24, 6), (42, 24), (24, 42), (6, 24)):
                c.line(24, 24, *tip, 3, WHITE)
        else:
            c.rect(14, 22, 34, 26, WHITE)
            if name == "zoom_in":
                c.rect(22, 14, 26, 34, WHITE)
        art.save(os.path.join(ART, "navigator", name + ".bmp"), c)
    c = Canvas(64, 64)
    c.disc(32, 32, 30, (0, 90, 200))
    c.ellipse(28, 36, 18, 10, WHITE)
    c.ellipse(38, 28, 14, 11, WHITE)
    art.save("icon.png", c)
    c = Canvas(256, 256, (235, 240, 250, 255))
    rng = np.random.default_rng(7)
    for x, y in rng.uniform(0, 256, size=(300, 2)):
        c.disc(x, y, 1.5, (180, 195, 220))
    art.save(os.path.join("data", "winter.bmp"), c)
    c = Canvas(32, 32, (240, 240, 240, 255))
    c.ring(16, 16, 11, 4, (0, 90, 200))
    c.rect(14, 2, 18, 12, (240, 240, 240))
    art.save(os.path.join("data", "load.gif"), c)


def legends(art):
    c = Canvas(180, 60, (30, 30, 30, 255))
    for k, colour in enumerate((BLUE, RED, (200, 60, 200), (120, 60, 20))):
        c.line(10, 10 + 13 * k, 60, 10 + 13 * k, 3, colour)
    art.save(os.path.join(ART, "custom_legends", "sa.bmp"), c)
    c = Canvas(180, 60, (30, 30, 30, 255))
    for k, colour in enumerate(((60, 160, 255), YELLOW, (255, 150, 40), RED)):
        c.rect(10, 6 + 13 * k, 60, 14 + 13 * k, colour)
    art.save(os.path.join(ART, "custom_legends", "tropicaladvisories.bmp"), c)


def buttons(art):
    """Panel and player buttons: a plate per state (normal, over, down, off) and a glyph."""
    plates = {"": (70, 70, 80), "over": (90, 110, 150), "down": (40, 60, 110),
              "off": (50, 50, 50), "grayed": (50, 50, 50), "up": (70, 70, 80)}

    def button(glyph, state, size=20):
        c = Canvas(size, size, plates[state] + (255,))
        c.rect(0, 0, size, 1, (150, 150, 160))
        colour = GREY if state in ("off", "grayed") else WHITE
        glyph(c, colour, size)
        return c

    glyphs = {
        "refresh": lambda c, k, s: c.ring(s / 2, s / 2, s / 3, 2, k),
        "visible": lambda c, k, s: c.ellipse(s / 2, s / 2, s / 2.6, s / 5, k),
        "invisible": lambda c, k, s: c.line(4, s / 2, s - 4, s / 2, 2, k),
        "settings": lambda c, k, s: (c.ring(s / 2, s / 2, s / 4, 3, k), c.disc(s / 2, s / 2, 2, k)),
        "list": lambda c, k, s: [c.rect(4, y, s - 4, y + 2, k) for y in (5, 9, 13)],
        "tlist": lambda c, k, s: [c.rect(4, y, s - 7, y + 1, k) for y in (5, 8, 11, 14)],
        "smoothing_on": lambda c, k, s: c.ellipse(s / 2, s / 2, s / 3, s / 3, k),
        "smoothing_off": lambda c, k, s: c.rect(s / 4, s / 4, 3 * s / 4, 3 * s / 4, k),
        "probe": lambda c, k, s: (c.ring(s / 2 - 2, s / 2 - 2, s / 4, 2, k),
                                  c.line(s / 2 + 2, s / 2 + 2, s - 3, s - 3, 2, k)),
        "start": lambda c, k, s: (c.rect(4, 4, 6, s - 4, k), c.polygon([(s - 4, 4), (s - 4, s - 4), (7, s / 2)], k)),
        "prev": lambda c, k, s: c.polygon([(s - 5, 4), (s - 5, s - 4), (5, s / 2)], k),
        "play": lambda c, k, s: c.polygon([(5, 4), (s - 5, s / 2), (5, s - 4)], k),
        "pause": lambda c, k, s: (c.rect(5, 4, 8, s - 4, k), c.rect(s - 8, 4, s - 5, s - 4, k)),
        "next": lambda c, k, s: c.polygon([(5, 4), (s - 5, s / 2), (5, s - 4)], k),
        "end": lambda c, k, s: (c.rect(s - 6, 4, s - 4, s - 4, k), c.polygon([(4, 4), (s - 7, s / 2), (4, s - 4)], k)),
    }
    selector = os.path.join(ART, "product_selector")
    files = {
        "refresh": [("refresh", s) for s in ("", "over", "down", "grayed")],
        "visible": [(g, s) for g in ("visible", "invisible") for s in ("", "over", "down")],
        "layer_settings": [("settings", s) for s in ("up", "over", "down")],
        "radar_list": [("list", s) for s in ("", "over", "down")],
        "smoothing": [("smoothing_on", s) for s in ("up", "over", "down")] + [("smoothing_off", "up")],
        "probe": [("probe", s) for s in ("up", "over", "down", "off")],
        "text_list": [("tlist", s) for s in ("", "over", "down", "grayed")],
    }
    for folder, entries in files.items():
        for glyph, state in entries:
            name = glyph + (f"_{state}" if state else "") + ".bmp"
            art.save(os.path.join(selector, folder, name), button(glyphs[glyph], state))
    for glyph in ("start", "prev", "play", "pause", "next", "end"):
        for state in ("", "over", "down"):
            name = glyph + (f"_{state}" if state else "") + ".bmp"
            art.save(os.path.join(ART, "player", name), button(glyphs[glyph], state, 24))


def cloud(c, colour, dx=0.0, dy=0.0):
    c.ellipse(24 + dx, 34 + dy, 16, 9, colour)
    c.ellipse(31 + dx, 27 + dy, 11, 10, colour)


def sky(night):
    return Canvas(55, 58, ((20, 30, 70) if night else (90, 160, 230)) + (255,))


def condition_icon(parts, night):
    """A weather symbol: sun or moon, cloud cover, then precipitation marks."""
    c = sky(night)
    if "sun" in parts:
        if night:
            c.disc(20, 18, 10, (235, 235, 200))
            c.disc(25, 14, 9, (20, 30, 70))
        else:
            c.disc(20, 18, 10, YELLOW)
    cover = {"few": 0.35, "sct": 0.6, "bkn": 0.85, "ovc": 1.0}
    for key, shade in cover.items():
        if key in parts:
            grey = int(255 - 90 * shade)
            cloud(c, (grey, grey, grey + 5))
    if "fog" in parts:
        for y in (38, 44, 50):
            c.rect(6, y, 49, y + 3, (210, 210, 215, 220))
    marks = {"rain": ((40, 90, 230), "line"), "snow": (WHITE, "disc"), "ice": (CYAN, "disc"),
             "frz": ((255, 80, 160), "line")}
    for key, (colour, kind) in marks.items():
        if key in parts:
            for k, x in enumerate((16, 27, 38)):
                x += 3 * (key in ("snow", "ice"))
                if kind == "line":
                    c.line(x, 44, x - 3, 53, 2, colour)
                else:
                    c.disc(x, 48 + 3 * (k % 2), 2.5, colour)
    if "tstm" in parts:
        c.polygon([(30, 38), (33, 38), (28, 48), (24, 48)], YELLOW)
        c.polygon([(27, 46), (34, 46), (26, 56), (25, 56)], YELLOW)
    if "wind" in parts:
        for y in (24, 32, 40):
            c.line(8, y, 46, y, 2, WHITE)
    if "haze" in parts:
        c.rect(0, 0, 55, 58, (150, 120, 90, 120))
    if "severe" in parts:
        c.ring(27, 29, 24, 3, RED)
    return c


def condition_icons(art):
    icons = {
        "skc": ("sun",), "few": ("sun", "few"), "sct": ("sun", "sct"), "bkn": ("sun", "bkn"),
        "ovc": ("ovc",), "fg": ("fog",), "smoke": ("haze", "ovc"), "fzra": ("ovc", "frz"),
        "ip": ("ovc", "ice"), "mix": ("ovc", "rain", "snow"), "raip": ("ovc", "rain", "ice"),
        "rasn": ("ovc", "rain", "snow"), "shra": ("sun", "bkn", "rain"),
        "tsra": ("ovc", "tstm", "rain"), "sn": ("ovc", "snow"), "wind": ("wind",),
        "hi_shwrs": ("sun", "sct", "rain"), "fzrara": ("ovc", "frz", "rain"),
        "hi_tsra": ("sun", "sct", "tstm"), "ra1": ("bkn", "rain"), "ra": ("ovc", "rain"),
        "svrtsra": ("ovc", "tstm", "rain", "severe"), "dust": ("haze",), "mist": ("fog", "sct"),
        "na": (),
    }
    night_icons = {"bkn", "skc", "few", "sct", "ovc", "fg", "mix", "rasn", "tsra", "sn", "wind",
                   "ra", "svrtsra"}
    folder = os.path.join("data", "icons")
    for name, parts in icons.items():
        if name != "svrtsra":
            art.save(os.path.join(folder, name + ".jpg"), condition_icon(parts, False))
        if name in night_icons:
            art.save(os.path.join(folder, "n" + name + ".jpg"), condition_icon(parts, True))
    art.save(os.path.join(folder, "hi_nshwrs.jpg"), condition_icon(icons["hi_shwrs"], True))
    art.save(os.path.join(folder, "hi_ntsra.jpg"), condition_icon(icons["hi_tsra"], True))


def build(out_dir):
    art = ArtWriter(out_dir)
    point_sprites(art)
    tropical(art)
    for k in range(37):
        art.save(os.path.join(ART, "wind_barbs", f"{5 * k}.png"), wind_barb(5 * k))
    storm_reports(art)
    engine_art(art)
    legends(art)
    buttons(art)
    condition_icons(art)
    art.finish()
