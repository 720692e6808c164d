#!/usr/bin/env python3
"""Draws the app's pictures and makes its two scan sounds.

Run once after changing a drawing; the outputs are committed:
  resources/images/*.png  (icons at twice their size in points, "@2x")
  resources/sounds/*.wav  (16-bit mono PCM)
  tools/erp-sandbox/data/gifts/*.png  (the sandbox's demo gift pictures)
Only the Python standard library is used.
"""
import math
import os
import struct
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


# ---- a tiny anti-aliased rasteriser: shapes are signed distance functions ----

class Canvas:
    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.w, self.h = width, height
        self.px = [list(fill) for _ in range(width * height)]

    def paint(self, sdf, color, bbox=None):
        """Blends `color` (r, g, b, a 0..255) where sdf(x, y) < 0, with a
        one-pixel soft edge."""
        x0, y0, x1, y1 = bbox or (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0) - 1), max(0, int(y0) - 1)
        x1, y1 = min(self.w, int(x1) + 2), min(self.h, int(y1) + 2)
        for y in range(y0, y1):
            for x in range(x0, x1):
                d = sdf(x + 0.5, y + 0.5)
                cover = min(1.0, max(0.0, 0.5 - d))
                if cover > 0:
                    self.blend(x, y, color, cover)

    def blend(self, x, y, color, cover):
        p = self.px[y * self.w + x]
        a = color[3] / 255.0 * cover
        out_a = a + p[3] / 255.0 * (1 - a)
        if out_a <= 0:
            return
        for i in range(3):
            p[i] = (color[i] * a + p[i] * (p[3] / 255.0) * (1 - a)) / out_a
        p[3] = out_a * 255

    def save_png(self, path):
        # An opaque picture is written without alpha: it then loads in a
        # format the painter draws as it is, with no conversion at first paint.
        opaque = all(p[3] >= 255 for p in self.px)
        channels = 3 if opaque else 4
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                pixel = self.px[y * self.w + x][:channels]
                raw.extend(int(round(min(255, max(0, c)))) for c in pixel)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2 if opaque else 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        png += chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


def segment(ax, ay, bx, by, width):
    def sdf(x, y):
        px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
        return math.hypot(px - t * dx, py - t * dy) - width / 2
    return sdf


def polyline(points, width):
    parts = [segment(*points[i], *points[i + 1], width) for i in range(len(points) - 1)]
    return lambda x, y: min(p(x, y) for p in parts)


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - width / 2


def rounded_rect(x0, y0, x1, y1, r):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def sdf(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return sdf


def minus(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def union(*parts):
    return lambda x, y: min(p(x, y) for p in parts)


def outline(sdf, width):
    """The edge of a filled shape as a line `width` wide."""
    return lambda x, y: abs(sdf(x, y)) - width / 2


def rotated(sdf, cx, cy, degrees):
    """`sdf` turned clockwise by `degrees` about (cx, cy)."""
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))

    def turned(x, y):
        dx, dy = x - cx, y - cy
        return sdf(cx + dx * c + dy * s, cy - dx * s + dy * c)
    return turned


def arc(cx, cy, r, start, sweep, width):
    """A round-capped line along a circle, from `start` degrees clockwise
    (0 = to the right, y grows down) through `sweep` degrees."""
    ends = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)))
            for a in (start, start + sweep)]

    def sdf(x, y):
        radial = abs(math.hypot(x - cx, y - cy) - r) - width / 2
        if radial > 1:
            return radial  # far from the circle: no nearer than this, and no cover
        a = (math.degrees(math.atan2(y - cy, x - cx)) - start) % 360
        if a <= sweep:
            return radial
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2
    return sdf


BRAND = (0xBF, 0x15, 0x3D, 255)
WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)


def back_button():
    # A left chevron, 12 x 22 points.
    c = Canvas(24, 44)
    c.paint(polyline([(19, 5), (6, 22), (19, 39)], 4), BLACK)
    return c


def hud_success():
    # White on clear: the HUD tints nothing, its bezel is dark. 37 x 37 points.
    c = Canvas(74, 74)
    c.paint(ring(37, 37, 33, 4), WHITE)
    c.paint(polyline([(21, 38), (32, 49), (53, 27)], 5), WHITE)
    return c


def hud_failed():
    c = Canvas(74, 74)
    c.paint(ring(37, 37, 33, 4), WHITE)
    c.paint(segment(25, 25, 49, 49, 5), WHITE)
    c.paint(segment(49, 25, 25, 49, 5), WHITE)
    return c


def head_icon():
    # The app's head picture, 50 x 50 points: a white ticket on the brand red.
    c = Canvas(100, 100)
    c.paint(rounded_rect(0, 0, 100, 100, 22), BRAND)
    ticket = rounded_rect(16, 30, 84, 70, 6)
    ticket = minus(ticket, circle(16, 50, 8))
    ticket = minus(ticket, circle(84, 50, 8))
    c.paint(ticket, WHITE)
    for y in range(34, 68, 6):
        c.paint(segment(62, y, 62, y + 3, 2.5), BRAND)
    c.paint(segment(28, 43, 52, 43, 3.5), BRAND)
    c.paint(segment(28, 53, 46, 53, 3.5), BRAND)
    return c


def login_background():
    # A deep red gradient with a few soft light discs, drawn at a quarter of
    # the 375 x 667-point screen: the image view stretches it, and a picture
    # this smooth looks the same while it decodes 16 times faster at start-up.
    scale = 0.25
    w, h = round(375 * scale), round(667 * scale)
    top, bottom = (0xD8, 0x30, 0x4F), (0x6E, 0x0A, 0x22)
    c = Canvas(w, h)
    for y in range(h):
        t = y / (h - 1)
        row = [top[i] + (bottom[i] - top[i]) * t for i in range(3)] + [255]
        for x in range(w):
            c.px[y * w + x] = list(row)
    for cx, cy, r, a in [(40, 90, 120, 26), (330, 250, 160, 18), (90, 560, 190, 14),
                         (300, 640, 90, 20)]:
        cx, cy, r, edge = cx * scale, cy * scale, r * scale, 12 * scale
        soft = lambda x, y, cx=cx, cy=cy, r=r, edge=edge: (math.hypot(x - cx, y - cy) - r) / edge
        c.paint(soft, (255, 255, 255, a), (cx - r - 4, cy - r - 4, cx + r + 4, cy + r + 4))
    return c


# ---- main screen, settings, gate chooser and list placeholders ----

BRAND_DARK = (0x8E, 0x0E, 0x2C, 255)
BRAND_PALE = (0xBF, 0x15, 0x3D, 28)
CHEVRON_GREY = (0xB4, 0xB4, 0xBA, 255)


def scan_disc(disc, arcs):
    # The big round scan button, 188 x 188 points: its frame is half the
    # screen wide and the picture is stretched to it. The white two-line
    # title sits on the middle, so the disc stays plain there; three arcs
    # round the rim show the slow turn the button makes.
    c = Canvas(376, 376)
    c.paint(circle(188, 188, 150), disc, (38, 38, 338, 338))
    c.paint(ring(188, 188, 134, 2), (255, 255, 255, 90), (52, 52, 324, 324))
    rim = union(*(arc(188, 188, 170, start, 80, 7) for start in (-80, 40, 160)))
    c.paint(rim, arcs)
    for angle in (0, 120, 240):
        a = math.radians(angle)
        x, y = 188 + 170 * math.cos(a), 188 + 170 * math.sin(a)
        c.paint(circle(x, y, 8), arcs, (x - 9, y - 9, x + 9, y + 9))
    return c


def scan_normal():
    return scan_disc(BRAND, BRAND)


def scan_high():
    return scan_disc(BRAND_DARK, BRAND_DARK)


def settings_gear():
    # The settings item of the main screen's bar, 22 x 22 points, black
    # like the back chevron.
    c = Canvas(44, 44)
    tooth = rounded_rect(18.5, 2, 25.5, 12, 2)
    gear = union(circle(22, 22, 14), *(rotated(tooth, 22, 22, 45 * i) for i in range(8)))
    c.paint(minus(gear, circle(22, 22, 6)), BLACK)
    return c


def cell_indicator():
    # The settings rows' "opens a screen" chevron, 8 x 15 points.
    c = Canvas(16, 30)
    c.paint(polyline([(4, 5), (12, 15), (4, 25)], 3), CHEVRON_GREY)
    return c


# The six items of the main screen's menu: a line picture on a pale disc,
# and the pressed one white on a full brand disc, 44 x 44 points (the 85-pt
# button puts its title under it). Each glyph draws into an 88-px canvas.

def glyph_owner(c, ink):
    c.paint(ring(44, 33, 9, 4), ink)
    c.paint(union(arc(44, 66, 17, 180, 180, 4), segment(27, 66, 61, 66, 4)), ink)


def glyph_visits(c, ink):
    c.paint(outline(rounded_rect(28, 25, 60, 66, 4), 4), ink)
    c.paint(rounded_rect(36, 20, 52, 29, 3), ink)
    c.paint(polyline([(35, 41), (39, 45), (46, 37)], 3.5), ink)
    c.paint(segment(50, 42, 53, 42, 3.5), ink)
    c.paint(segment(36, 52, 53, 52, 3.5), ink)
    c.paint(segment(36, 59, 47, 59, 3.5), ink)


def glyph_bus(c, ink):
    c.paint(outline(rounded_rect(26, 22, 62, 62, 6), 4), ink)
    c.paint(rounded_rect(31, 28, 57, 44, 2), ink)
    c.paint(circle(33, 53, 3), ink)
    c.paint(circle(55, 53, 3), ink)
    c.paint(segment(33, 63, 33, 68, 6), ink)
    c.paint(segment(55, 63, 55, 68, 6), ink)


def glyph_sweep(c, ink):
    for sx, sy in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
        x, y = 44 + 20 * sx, 44 + 20 * sy
        c.paint(polyline([(x, y - 9 * sy), (x, y), (x - 9 * sx, y)], 4), ink)
    c.paint(segment(20, 44, 68, 44, 4), ink)


def glyph_gift(c, ink):
    c.paint(outline(rounded_rect(26, 41, 62, 66, 2), 4), ink)
    c.paint(outline(rounded_rect(22, 32, 66, 41, 2), 4), ink)
    c.paint(segment(44, 32, 44, 66, 4), ink)
    c.paint(ring(38.5, 26.5, 5, 3.5), ink)
    c.paint(ring(49.5, 26.5, 5, 3.5), ink)


def glyph_cash(c, ink):
    c.paint(outline(rounded_rect(20, 28, 68, 60, 4), 4), ink)
    c.paint(polyline([(37, 34), (44, 44), (51, 34)], 3.5), ink)
    c.paint(segment(44, 44, 44, 55, 3.5), ink)
    c.paint(segment(38, 45, 50, 45, 3), ink)
    c.paint(segment(38, 50, 50, 50, 3), ink)


def menu_icon(glyph, pressed):
    c = Canvas(88, 88)
    c.paint(circle(44, 44, 43), BRAND if pressed else BRAND_PALE)
    glyph(c, WHITE if pressed else BRAND)
    return c


# The quick buttons under the scan disc: 16-point line pictures beside the
# title on the light blue button. The "pressed" ones are the darker red.

def quick_plus():
    c = Canvas(32, 32)
    c.paint(segment(16, 4, 16, 28, 4), BRAND_DARK)
    c.paint(segment(4, 16, 28, 16, 4), BRAND_DARK)
    return c


def quick_call():
    # A handset: a curved grip between the ear and the mouth piece, both
    # turned towards the grip's centre.
    c = Canvas(32, 32)
    cx, cy, r = 26, 6, 18
    parts = [arc(cx, cy, r, 100, 70, 5)]
    for angle in (100, 170):
        a = math.radians(angle)
        ex, ey = cx + r * math.cos(a), cy + r * math.sin(a)
        parts.append(segment(ex, ey, ex - 6 * math.cos(a), ey - 6 * math.sin(a), 9))
    c.paint(union(*parts), BRAND)
    return c


def quick_scan():
    c = Canvas(32, 32)
    for sx, sy in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
        x, y = 16 + 13 * sx, 16 + 13 * sy
        c.paint(polyline([(x, y - 6 * sy), (x, y), (x - 6 * sx, y)], 3), BRAND_DARK)
    c.paint(segment(6, 16, 26, 16, 3), BRAND_DARK)
    return c


def circle_close(pressed):
    # Under the gate chooser, on the dimmed screen: 30 x 30 points.
    c = Canvas(60, 60)
    if pressed:
        c.paint(circle(30, 30, 28.5), WHITE)
    else:
        c.paint(ring(30, 30, 27, 3), WHITE)
    ink = BRAND if pressed else WHITE
    c.paint(segment(21, 21, 39, 39, 3.5), ink)
    c.paint(segment(39, 21, 21, 39, 3.5), ink)
    return c


# The pictures over an empty, failed or loading list: 60 x 60 points, all
# the same size (the placeholder sizes itself by the still picture).

def indicator_empty():
    # An empty tray: the request went through and brought nothing.
    c = Canvas(120, 120)
    tray = [(22, 66), (36, 40), (84, 40), (98, 66), (98, 90), (22, 90), (22, 66)]
    c.paint(polyline(tray, 5), BRAND)
    c.paint(polyline([(22, 66), (46, 66), (51, 76), (69, 76), (74, 66), (98, 66)], 5), BRAND)
    c.paint(segment(60, 18, 60, 28, 4), BRAND)
    c.paint(segment(38, 24, 43, 31, 4), BRAND)
    c.paint(segment(82, 24, 77, 31, 4), BRAND)
    return c


def indicator_fail():
    c = Canvas(120, 120)
    c.paint(ring(60, 60, 48, 5), BRAND)
    c.paint(segment(60, 34, 60, 68, 8), BRAND)
    c.paint(circle(60, 84, 5), BRAND)
    return c


def indicator_loading(frame):
    # Six dots round a circle; the darkest one moves a sixth of a turn
    # clockwise each frame and the lighter ones trail it.
    c = Canvas(120, 120)
    fades = [255, 190, 140, 100, 70, 50]
    for behind, alpha in enumerate(fades):
        a = math.radians(-90 + 60 * (frame - 1 - behind))
        c.paint(circle(60 + 40 * math.cos(a), 60 + 40 * math.sin(a), 9),
                BRAND[:3] + (alpha,))
    return c


def app_pictures():
    """Every picture the screens name, as (file name, drawing)."""
    pictures = [("KM_Navbar_back_normal@2x", back_button),
                ("icon_hud_success@2x", hud_success),
                ("icon_hud_failed@2x", hud_failed),
                ("KeMo_Icon_head@2x", head_icon),
                ("KM_Login_bg", login_background),
                ("KM_Main_Scan_Normal@2x", scan_normal),
                ("KM_Main_Scan_High@2x", scan_high),
                ("KM_Navbar_set_normal@2x", settings_gear),
                ("KM_Cell_Indicator@2x", cell_indicator),
                ("icon_homepage_increase_pressed@2x", quick_plus),
                ("icon_homepage_call_normal@2x", quick_call),
                ("icon_homepage_scanning_pressed@2x", quick_scan),
                ("btn_circle_close@2x", lambda: circle_close(False)),
                ("btn_circle_close_pre@2x", lambda: circle_close(True)),
                ("zr_Indicator_Success@2x", indicator_empty),
                ("zr_Indicator_Fail@2x", indicator_fail)]
    pictures += [("zr_Indicator_Loading_%d@2x" % n, lambda n=n: indicator_loading(n))
                 for n in range(1, 7)]
    # The menu's pressed names are the ones the menu table spells.
    for glyph, normal, pressed in [
            (glyph_owner, "KM_Main_MyCustomer_Normal", "KM_Main_MyCustomer_High"),
            (glyph_visits, "KM_Main_VisitRecord_Normal", "KM_Main_VisitRecord_Hign"),
            (glyph_bus, "KM_main_bus_normal", "KM_main_bus_highlight"),
            (glyph_sweep, "icon_homepage_sweep_normal", "icon_homepage_sweep_press"),
            (glyph_gift, "icon_homepage_gift_normal", "icon_homepage_gift_pressed"),
            (glyph_cash, "icon_scan_turntocash_normal", "icon_scan_turntocash_selected")]:
        pictures.append((normal + "@2x", lambda g=glyph: menu_icon(g, False)))
        pictures.append((pressed + "@2x", lambda g=glyph: menu_icon(g, True)))
    return pictures


# ---- the scanner screen's top bar and torch ----

SCAN_WHITE_DIM = (255, 255, 255, 128)
TORCH_ON = (0xFF, 0xD2, 0x3C, 255)


def scan_back_arrow(color):
    # A white left chevron for the dark top bar, 12 x 22 points.
    c = Canvas(24, 44)
    c.paint(polyline([(19, 5), (6, 22), (19, 39)], 4), color)
    return c


def scan_flashlight(on):
    # A torch seen from the side, head up, 30 x 30 points; lit, it is filled
    # and sends out three rays.
    c = Canvas(60, 60)
    head = rounded_rect(19, 14, 41, 24, 2)
    neck = polyline([(21, 24), (25, 31), (35, 31), (39, 24)], 3)
    body = rounded_rect(25, 31, 35, 55, 2)
    ink = TORCH_ON if on else WHITE
    if on:
        c.paint(union(head, body), ink)
        c.paint(neck, ink)
        for a, b in [((30, 3), (30, 9)), ((16, 6), (20, 11)), ((44, 6), (40, 11))]:
            c.paint(segment(*a, *b, 3), ink)
        c.paint(circle(30, 40, 2.5), BLACK)
    else:
        c.paint(outline(head, 3), ink)
        c.paint(neck, ink)
        c.paint(outline(body, 3), ink)
        c.paint(circle(30, 40, 2.5), ink)
    return c


def scan_base_pictures():
    return [("zr_navigationBar_backArrow_normal@2x", lambda: scan_back_arrow(WHITE)),
            ("zr_navigationBar_backArrow_highlighted@2x", lambda: scan_back_arrow(SCAN_WHITE_DIM)),
            ("zr_flashlight_normal@2x", lambda: scan_flashlight(False)),
            ("zr_flashlight_highlighted@2x", lambda: scan_flashlight(True))]


# ---- check result screen, its head and the check alert ----
# Pictures in points x 2 (the @2x files). The tip pictures on the state
# banner are simple signs, not captions.

CT_GREEN = (0x51, 0xC5, 0x79, 255)
CT_GREEN_DARK = (0x2E, 0x9E, 0x58, 255)
CT_ORANGE = (0xF5, 0xA6, 0x23, 255)
CT_ORANGE_DARK = (0xE0, 0x7B, 0x14, 255)
CT_RED = (0xF3, 0x67, 0x65, 255)
CT_RED_DARK = (0xD9, 0x3A, 0x3A, 255)
CT_GREY = (0x80, 0x80, 0x80, 255)
CT_GREY_DARK = (0x4A, 0x4A, 0x4A, 255)
CT_BLUE = (0x3A, 0x8E, 0xE6, 255)
CT_PINK = (0xF0, 0x6E, 0x9A, 255)


def ct_gradient(w, h, top, bottom, horizontal=False):
    c = Canvas(w, h)
    n = (w if horizontal else h) - 1
    for y in range(h):
        for x in range(w):
            t = (x if horizontal else y) / n
            c.px[y * w + x] = [top[i] + (bottom[i] - top[i]) * t for i in range(3)] + [255]
    return c


def ct_state_banner(light, dark):
    # Stretched over the screen's width: 375 x 62 points.
    c = ct_gradient(750, 124, light, dark, horizontal=True)
    for cx, cy, r in [(80, 10, 90), (690, 130, 110)]:
        c.paint(circle(cx, cy, r), (255, 255, 255, 30), (cx - r, cy - r, cx + r, cy + r))
    return c


def ct_tip(sign):
    # 216 x 56 points, the sign in a white disc in the middle.
    c = Canvas(432, 112)
    c.paint(circle(216, 56, 46), WHITE, (168, 8, 264, 104))
    sign(c, 216, 56)
    return c


def ct_sign_check(c, x, y):
    c.paint(polyline([(x - 22, y + 2), (x - 6, y + 18), (x + 24, y - 16)], 9), CT_GREEN)


def ct_sign_student(c, x, y):
    # A mortarboard: a flat diamond over a cap, with a tassel.
    cap = lambda px, py: abs(px - x) / 34 + abs(py - (y - 8)) / 13 - 1
    c.paint(cap, CT_ORANGE)
    c.paint(rounded_rect(x - 18, y - 2, x + 18, y + 20, 5), CT_ORANGE)
    c.paint(polyline([(x + 26, y - 6), (x + 26, y + 18)], 4), CT_ORANGE_DARK)


def ct_sign_warning(c, x, y):
    tri = [(x, y - 30), (x + 32, y + 26), (x - 32, y + 26), (x, y - 30)]
    c.paint(lambda px, py: min(polyline(tri, 8)(px, py),
                               triangle_inside(tri)(px, py)), CT_ORANGE)
    c.paint(segment(x, y - 12, x, y + 8, 8), WHITE)
    c.paint(circle(x, y + 18, 4.5), WHITE)


def triangle_inside(points):
    (ax, ay), (bx, by), (cx, cy) = points[:3]

    def sdf(px, py):
        def side(x0, y0, x1, y1):
            return (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0)
        d1, d2, d3 = side(ax, ay, bx, by), side(bx, by, cx, cy), side(cx, cy, ax, ay)
        inside = (d1 >= 0 and d2 >= 0 and d3 >= 0) or (d1 <= 0 and d2 <= 0 and d3 <= 0)
        return -1 if inside else 1
    return sdf


def ct_sign_business(c, x, y):
    # A briefcase.
    c.paint(rounded_rect(x - 30, y - 14, x + 30, y + 24, 6), CT_ORANGE)
    c.paint(outline(rounded_rect(x - 12, y - 26, x + 12, y - 10, 4), 6), CT_ORANGE)
    c.paint(segment(x - 30, y + 4, x + 30, y + 4, 3), WHITE)


def ct_sign_black(c, x, y):
    # No entry: a ring crossed out.
    c.paint(ring(x, y, 28, 9), CT_GREY_DARK)
    c.paint(segment(x - 19, y - 19, x + 19, y + 19, 9), CT_GREY_DARK)


def ct_sign_error(c, x, y):
    c.paint(segment(x - 20, y - 20, x + 20, y + 20, 10), CT_RED_DARK)
    c.paint(segment(x + 20, y - 20, x - 20, y + 20, 10), CT_RED_DARK)


def ct_ticket_bg():
    # The gift banner behind its texts, aspect-filled into 345 x 66 points:
    # a ticket with round notches on both sides and a gift box at the left.
    c = ct_gradient(690, 132, (0xF8, 0x6B, 0x5C), (0xF7, 0xA3, 0x4B), horizontal=True)
    for cx in (0, 690):
        c.paint(circle(cx, 66, 16), (0xF8, 0xF8, 0xF8, 255), (cx - 17, 49, cx + 17, 83))
    g = lambda x0, y0, x1, y1: rounded_rect(x0, y0, x1, y1, 4)
    c.paint(g(60, 58, 140, 112), (255, 255, 255, 220))
    c.paint(g(52, 40, 148, 60), (255, 255, 255, 240))
    c.paint(segment(100, 40, 100, 112, 10), (0xF8, 0x6B, 0x5C, 255))
    c.paint(ring(86, 30, 12, 6), WHITE)
    c.paint(ring(114, 30, 12, 6), WHITE)
    return c


def ct_badge(color, glyph):
    # After the owner's name: 36 x 18 points.
    c = Canvas(72, 36)
    c.paint(rounded_rect(1, 1, 71, 35, 8), color)
    glyph(c)
    return c


def ct_glyph_bag(c):
    c.paint(rounded_rect(24, 12, 48, 30, 3), WHITE)
    c.paint(arc(36, 12, 6, 180, 180, 3), WHITE)


def ct_glyph_rings(c):
    c.paint(ring(30, 19, 8, 3), WHITE)
    c.paint(ring(42, 19, 8, 3), WHITE)


def ct_refund_tip(color, glyph):
    # At the right of the name row: 56 x 20 points.
    c = Canvas(112, 40)
    c.paint(outline(rounded_rect(2, 2, 110, 38, 18), 3), color)
    glyph(c, color)
    return c


def ct_refund_pending(c, ink):
    c.paint(ring(56, 20, 11, 3), ink)
    c.paint(polyline([(56, 13), (56, 20), (61, 24)], 3), ink)


def ct_refund_done(c, ink):
    c.paint(polyline([(45, 20), (53, 28), (68, 12)], 4), ink)


def ct_refund_refused(c, ink):
    c.paint(segment(49, 13, 63, 27, 4), ink)
    c.paint(segment(63, 13, 49, 27, 4), ink)


def ct_price_bg():
    # The ticket price's tag in the phone row: 90 x 26 points; the price is
    # written on its left part, a ticket sign fills the 25 points at its right.
    c = Canvas(180, 52)
    c.paint(rounded_rect(0, 0, 180, 52, 10), CT_RED)
    c.paint(outline(rounded_rect(136, 14, 168, 38, 4), 3.5), WHITE)
    c.paint(segment(150, 14, 150, 38, 2.5), WHITE)
    return c


def ct_record_top():
    # 16 x 16 points: a clock.
    c = Canvas(32, 32)
    c.paint(ring(16, 16, 13, 3), CT_GREEN)
    c.paint(polyline([(16, 8), (16, 16), (22, 20)], 3), CT_GREEN)
    return c


def ct_alert_cancel():
    # Under the alert's card, on the dimmed screen: 40 x 40 points.
    c = Canvas(80, 80)
    c.paint(ring(40, 40, 36, 4), WHITE)
    c.paint(segment(27, 27, 53, 53, 4.5), WHITE)
    c.paint(segment(53, 27, 27, 53, 4.5), WHITE)
    return c


def ct_alert_head(sign):
    # Top of the alert's card: 256 x 103 points.
    c = ct_gradient(512, 206, (0xF8, 0x8A, 0x7E), CT_RED)
    c.paint(circle(256, 103, 64), (255, 255, 255, 60), (190, 37, 322, 169))
    sign(c)
    return c


def ct_head_warning(c):
    tri = [(256, 58), (302, 140), (210, 140), (256, 58)]
    c.paint(lambda px, py: min(polyline(tri, 10)(px, py),
                               triangle_inside(tri)(px, py)), WHITE)
    c.paint(segment(256, 84, 256, 112, 10), CT_RED)
    c.paint(circle(256, 126, 6), CT_RED)


def ct_head_gift(c):
    c.paint(rounded_rect(214, 96, 298, 150, 5), WHITE)
    c.paint(rounded_rect(206, 74, 306, 98, 5), WHITE)
    c.paint(segment(256, 74, 256, 150, 12), CT_RED)
    c.paint(ring(240, 62, 12, 7), WHITE)
    c.paint(ring(272, 62, 12, 7), WHITE)


def ct_row_arrow(pressed):
    # The picker arrow of a form row: 16 x 16 points, pointing down.
    c = Canvas(32, 32)
    c.paint(polyline([(8, 12), (16, 21), (24, 12)], 3.5), CT_GREY_DARK if pressed else CT_GREY)
    return c


def check_ticket_pictures():
    return [("KM_CT_TopState_Success@2x", lambda: ct_state_banner(CT_GREEN, CT_GREEN_DARK)),
            ("KM_CT_TopState_Warning@2x", lambda: ct_state_banner(CT_ORANGE, CT_ORANGE_DARK)),
            ("KM_CT_TopState_Error@2x", lambda: ct_state_banner(CT_RED, CT_RED_DARK)),
            ("KM_CT_TopTip_Success@2x", lambda: ct_tip(ct_sign_check)),
            ("KM_CT_TopTip_Student@2x", lambda: ct_tip(ct_sign_student)),
            ("KM_CT_TopTip_Warning@2x", lambda: ct_tip(ct_sign_warning)),
            ("KM_CT_TopTip_Businesse@2x", lambda: ct_tip(ct_sign_business)),
            ("KM_CT_TopTip_Black@2x", lambda: ct_tip(ct_sign_black)),
            ("KM_CT_TopTip_Error@2x", lambda: ct_tip(ct_sign_error)),
            ("KM_CT_TicketBg@2x", ct_ticket_bg),
            ("KM_CT_Ticket_Shopping@2x", lambda: ct_badge(CT_BLUE, ct_glyph_bag)),
            ("KM_CT_Ticket_Widding@2x", lambda: ct_badge(CT_PINK, ct_glyph_rings)),
            ("icon_refund_tips1@2x", lambda: ct_refund_tip(CT_ORANGE, ct_refund_pending)),
            ("icon_refund_tips2@2x", lambda: ct_refund_tip(CT_GREEN, ct_refund_done)),
            ("icon_refund_tips3@2x", lambda: ct_refund_tip(CT_RED, ct_refund_refused)),
            ("KM_CT_TicketPriceBg@2x", ct_price_bg),
            ("KM_CT_RecordTopImage@2x", ct_record_top),
            ("KM_CT_AlertView_Cancel@2x", ct_alert_cancel),
            ("KM_CT_AlertView_ErrorHelp@2x", lambda: ct_alert_head(ct_head_warning)),
            ("KM_CT_AlertView_TicketHead@2x", lambda: ct_alert_head(ct_head_gift)),
            ("KM_MyCustomer_Arrow_Normal@2x", lambda: ct_row_arrow(False)),
            ("KM_MyCustomer_Arrow_High@2x", lambda: ct_row_arrow(True))]


# ---- turn-to-cash records: the activity bar's arrow and the menu's check mark ----

CASH_BLUE = (0x18, 0xB4, 0xED, 255)


def cash_arrow(down):
    # 7 x 5 points beside the activity's name: a filled triangle.
    c = Canvas(14, 10)
    tip, base = (9.5, 0.5) if down else (0.5, 9.5)
    c.paint(triangle_inside([(0.5, base), (13.5, base), (7, tip)]), CASH_BLUE)
    return c


def cash_check():
    # 15 x 10 points at the end of the current activity's row.
    c = Canvas(30, 20)
    c.paint(polyline([(3, 10), (11, 17), (27, 3)], 3), CASH_BLUE)
    return c


def turn_cash_pictures():
    return [("icon_drop_down@2x", lambda: cash_arrow(True)),
            ("icon_pull_up@2x", lambda: cash_arrow(False)),
            ("icon_turntocash_check_normal@2x", cash_check)]


# ---- the virtual call screen: the handset on its green call button ----

def dialing_call():
    # White on "#2ccf83", 24 x 24 points: the quick button's handset, larger.
    c = Canvas(48, 48)
    cx, cy, r = 39, 9, 27
    parts = [arc(cx, cy, r, 100, 70, 7)]
    for angle in (100, 170):
        a = math.radians(angle)
        ex, ey = cx + r * math.cos(a), cy + r * math.sin(a)
        parts.append(segment(ex, ey, ex - 9 * math.cos(a), ey - 9 * math.sin(a), 13))
    c.paint(union(*parts), WHITE)
    return c


def virtual_call_pictures():
    return [("icon_dialing_call_normal@2x", dialing_call)]


# ---- the new-owner form: the ticket row's scan button, the address row's pin ----

def new_owner_scan(ink):
    # Four viewfinder corners around a bar-code line, 22 x 22 points.
    c = Canvas(44, 44)
    for x0, y0, dx, dy in ((6, 6, 1, 1), (38, 6, -1, 1), (6, 38, 1, -1), (38, 38, -1, -1)):
        c.paint(polyline([(x0, y0 + 9 * dy), (x0, y0), (x0 + 9 * dx, y0)], 3.5), ink)
    c.paint(segment(11, 22, 33, 22, 3), ink)
    return c


def new_owner_location(ink):
    # A map pin with a hole, 22 x 22 points.
    c = Canvas(44, 44)
    head = circle(22, 17, 11)
    tip = lambda x, y: max(abs(x - 22) * 1.6 + (y - 40) * 0.9, 17 - y)
    c.paint(minus(union(head, tip), circle(22, 17, 4.5)), ink)
    return c


def new_owner_pictures():
    return [("KM_MyCustomer_scan@2x", lambda: new_owner_scan(CT_GREY)),
            ("KM_MyCustomer_scan_hign@2x", lambda: new_owner_scan(CT_BLUE)),
            ("KM_MyCustomer_location@2x", lambda: new_owner_location(CT_GREY)),
            ("KM_MyCustomer_location_hign@2x", lambda: new_owner_location(CT_BLUE))]


# ---- follow-ups: the colleague row's delete button, the owner row's call ----

DELETE_GREY = (0x99, 0x99, 0x99, 255)


def common_delete():
    # 20 x 20 points, grey like the colleague's name beside it: a bin with
    # its lid and two grooves.
    c = Canvas(40, 40)
    c.paint(segment(8, 10, 32, 10, 3), DELETE_GREY)
    c.paint(segment(16, 6, 24, 6, 3), DELETE_GREY)
    c.paint(outline(rounded_rect(11, 13, 29, 35, 3), 3), DELETE_GREY)
    c.paint(segment(17, 18, 17, 30, 2.5), DELETE_GREY)
    c.paint(segment(23, 18, 23, 30, 2.5), DELETE_GREY)
    return c


# ---- the follow-up call screens: the handset on the round blue call button ----

def common_phone_call():
    # White, 20 x 20 points, centred on the 40-point "#18B4ED" button.
    c = Canvas(40, 40)
    cx, cy, r = 32, 8, 22
    parts = [arc(cx, cy, r, 100, 70, 6)]
    for angle in (100, 170):
        a = math.radians(angle)
        ex, ey = cx + r * math.cos(a), cy + r * math.sin(a)
        parts.append(segment(ex, ey, ex - 7 * math.cos(a), ey - 7 * math.sin(a), 11))
    c.paint(union(*parts), WHITE)
    return c


def visit_call_pictures():
    return [("icon_common_phoneCall@2x", common_phone_call)]


def follow_up_pictures():
    return [("icon_common_delete@2x", common_delete)]


# ---- the deposit screen: the two pay parties' marks over the QR code ----

def pay_party_mark(color, glyph):
    # 40 x 40 points: a white-edged rounded square in the party's colour, so
    # the mark stands out on the black and white modules under it.
    c = Canvas(80, 80)
    c.paint(rounded_rect(0, 0, 80, 80, 16), WHITE)
    c.paint(rounded_rect(5, 5, 75, 75, 13), color)
    glyph(c)
    return c


def pay_glyph_card(c):
    # A card with its stripe: the payment app's party.
    c.paint(rounded_rect(18, 25, 62, 55, 5), WHITE)
    c.paint(rounded_rect(18, 32, 62, 39, 0), (0x16, 0x77, 0xff, 255))
    c.paint(rounded_rect(24, 45, 38, 49, 2), (0x16, 0x77, 0xff, 255))


def pay_glyph_chat(c):
    # Two speech bubbles: the messaging app's party.
    c.paint(union(circle(33, 36, 15), segment(24, 46, 20, 53, 5)), WHITE)
    c.paint(union(circle(51, 47, 12), segment(58, 55, 61, 60, 4)), WHITE)
    c.paint(ring(51, 47, 12, 3), (0x09, 0xbb, 0x07, 255))


def pay_party_pictures():
    return [("KM_PayCoe_ZFB@2x", lambda: pay_party_mark((0x16, 0x77, 0xff, 255), pay_glyph_card)),
            ("KM_PayCoe_WX@2x", lambda: pay_party_mark((0x09, 0xbb, 0x07, 255), pay_glyph_chat))]


# ---- my owners list: add button, search button, owner-app started or not ----

OWNER_GREEN = (0x1F, 0xB2, 0x00, 255)
OWNER_RED = (0xC6, 0x08, 0x42, 255)
OWNER_GREY = (0x80, 0x80, 0x80, 255)
OWNER_GREY_DARK = (0x4A, 0x4A, 0x4A, 255)


def navbar_add():
    # The bar's add item, 22 x 22 points, black like the settings gear.
    c = Canvas(44, 44)
    c.paint(ring(22, 22, 19, 3.5), BLACK)
    c.paint(union(segment(22, 12, 22, 32, 3.5), segment(12, 22, 32, 22, 3.5)), BLACK)
    return c


def owner_search(pressed):
    # The activity row's search button, 28 x 28 points inside its 3-pt insets.
    c = Canvas(56, 56)
    ink = OWNER_GREY_DARK if pressed else OWNER_GREY
    c.paint(union(ring(24, 24, 14, 4.5), segment(34, 34, 47, 47, 6)), ink)
    return c


def owner_app_state(started):
    # Beside "惠装通最近启动:", 16 x 16 points: a check on green, a cross on red.
    c = Canvas(32, 32)
    c.paint(circle(16, 16, 15), OWNER_GREEN if started else OWNER_RED)
    if started:
        c.paint(polyline([(9, 16.5), (14, 21.5), (23, 11)], 3.5), WHITE)
    else:
        c.paint(union(segment(11, 11, 21, 21, 3.5), segment(21, 11, 11, 21, 3.5)), WHITE)
    return c


def owner_list_pictures():
    return [("KM_Navbar_add_normal@2x", navbar_add),
            ("KM_MyCustomer_Search_Normal@2x", lambda: owner_search(False)),
            ("KM_MyCustomer_Search_High@2x", lambda: owner_search(True)),
            ("icon_owner_start@2x", lambda: owner_app_state(True)),
            ("icon_owner_unstart@2x", lambda: owner_app_state(False))]


# ---- renovation progress: the stage's tick mark ----

RADIO_GREY = (0xB4, 0xB4, 0xBA, 255)
RADIO_ORANGE = (0xFE, 0x64, 0x33, 255)


def progress_radio(selected):
    # 10 x 10 points before the stage's name: an empty ring, or a ring in the
    # progress bar's orange around a dot.
    c = Canvas(20, 20)
    if selected:
        c.paint(union(ring(10, 10, 8.5, 2), circle(10, 10, 4.5)), RADIO_ORANGE)
    else:
        c.paint(ring(10, 10, 8.5, 2), RADIO_GREY)
    return c


def progress_pictures():
    return [("KM_radio@2x", lambda: progress_radio(False)),
            ("KM_radio_selected@2x", lambda: progress_radio(True))]


# ---- the map chooser: its pin and the relocate button ----

PIN_RED = (0xE8, 0x4C, 0x3D, 255)


def loc_choose_mark():
    # A drop 20 x 28 points whose tip marks the place (the bottom middle).
    c = Canvas(40, 56)
    head = circle(20, 19, 16)

    def tip(x, y):
        # The cone from the head's sides down to the tip at (20, 54).
        return max(abs(x - 20) - (54 - y) * 0.42, y - 54, 19 - y)
    c.paint(union(head, tip), PIN_RED)
    c.paint(circle(20, 19, 6.5), WHITE)
    return c


def loc_choose_reloc(pressed):
    # A white disc with a target sight, 50 x 50 points.
    c = Canvas(100, 100)
    c.paint(circle(50, 50, 40), (0xDD, 0xDD, 0xDD, 255) if pressed else WHITE)
    c.paint(ring(50, 50, 40, 2), (0xC8, 0xC8, 0xC8, 255))
    ink = (0x18, 0xB4, 0xED, 255)
    c.paint(ring(50, 50, 15, 5), ink)
    c.paint(circle(50, 50, 5), ink)
    c.paint(union(segment(50, 24, 50, 33, 5), segment(50, 67, 50, 76, 5),
                  segment(24, 50, 33, 50, 5), segment(67, 50, 76, 50, 5)), ink)
    return c


def loc_choose_pictures():
    return [("KM_LocChoose_mark@2x", loc_choose_mark),
            ("KM_locChoose_reloc@2x", lambda: loc_choose_reloc(False)),
            ("KM_locChoose_reloc_high@2x", lambda: loc_choose_reloc(True))]


# ---- the bus pick-up list: the handset on an owner's card ----

def bus_call():
    # The virtual call's handset in the list's blue, 22 x 22 points, inside
    # its 38-point button.
    c = Canvas(44, 44)
    cx, cy, r = 36, 8, 25
    parts = [arc(cx, cy, r, 100, 70, 6)]
    for angle in (100, 170):
        a = math.radians(angle)
        ex, ey = cx + r * math.cos(a), cy + r * math.sin(a)
        parts.append(segment(ex, ey, ex - 8 * math.cos(a), ey - 8 * math.sin(a), 12))
    c.paint(union(*parts), CASH_BLUE)
    return c


def bus_pictures():
    return [("icon_call@2x", bus_call)]


# ---- the sandbox's demo gift pictures: one object on a pale square, 96 px ----

def gift_picture(number):
    ink = [(0x55, 0x5B, 0x66, 255), (0x3D, 0x8B, 0xD9, 255), (0x2E, 0x9E, 0x6B, 255),
           (0xD9, 0x7A, 0x1E, 255), (0xBF, 0x15, 0x3D, 255), (0x7A, 0x4F, 0xC9, 255)][number - 1]
    c = Canvas(96, 96, (0xF4, 0xF5, 0xF7, 255))
    if number == 1:    # a wok
        c.paint(minus(circle(42, 40, 30), rounded_rect(0, 0, 96, 46, 0)), ink)
        c.paint(segment(70, 52, 90, 40, 6), ink)
    elif number == 2:  # a pack of tissues
        c.paint(rounded_rect(16, 40, 80, 76, 6), ink)
        c.paint(polyline([(40, 40), (44, 26), (52, 26), (56, 40)], 4), ink)
    elif number == 3:  # a vacuum flask
        c.paint(rounded_rect(34, 26, 62, 82, 8), ink)
        c.paint(rounded_rect(37, 14, 59, 24, 3), ink)
    elif number == 4:  # a rice cooker
        c.paint(rounded_rect(18, 38, 78, 78, 12), ink)
        c.paint(minus(circle(48, 40, 26), rounded_rect(0, 36, 96, 96, 0)), ink)
        c.paint(circle(48, 58, 6), WHITE)
    elif number == 5:  # an umbrella
        c.paint(minus(circle(48, 48, 34), rounded_rect(0, 48, 96, 96, 0)), ink)
        c.paint(polyline([(48, 48), (48, 78), (40, 78)], 5), ink)
    else:              # a storage box
        c.paint(rounded_rect(18, 36, 78, 80, 4), ink)
        c.paint(rounded_rect(14, 24, 82, 34, 3), ink)
        c.paint(segment(40, 50, 56, 50, 4), WHITE)
    return c


# ---- the gift list and the gift phone card ----

GIFT_GREY = (0xEE, 0xEE, 0xEE, 255)
GIFT_GREY_INK = (0xC8, 0xC8, 0xC8, 255)
CLOSE_GREY = (0xB4, 0xB4, 0xB4, 255)


def gift_placeholder():
    # A gift row's picture until the real one has come, and for good when its
    # address cannot be loaded: a wrapped box on the row's light grey, 60 x 60
    # points.
    c = Canvas(120, 120, GIFT_GREY)
    c.paint(outline(rounded_rect(34, 52, 86, 92, 3), 2.5), GIFT_GREY_INK)
    c.paint(outline(rounded_rect(30, 40, 90, 52, 3), 2.5), GIFT_GREY_INK)
    c.paint(segment(60, 40, 60, 92, 5), GIFT_GREY_INK)
    c.paint(outline(circle(52, 32, 7), 2.5), GIFT_GREY_INK)
    c.paint(outline(circle(68, 32, 7), 2.5), GIFT_GREY_INK)
    return c


def circle_close_grey():
    # The phone card's close button, on the white card: the list's close
    # picture in light grey, 30 x 30 points.
    c = Canvas(60, 60)
    c.paint(ring(30, 30, 27, 3), CLOSE_GREY)
    c.paint(segment(21, 21, 39, 39, 3.5), CLOSE_GREY)
    c.paint(segment(39, 21, 21, 39, 3.5), CLOSE_GREY)
    return c


def gift_pictures():
    return [("KM_Gift_Placeholder@2x", gift_placeholder),
            ("btn_circle_close_gray@2x", circle_close_grey)]


# ---- the scan screen's own pictures ----

SCAN_BLUE = (24, 180, 237)


def scanner_line():
    # The viewfinder's moving line: 245 x 4 points (the crop's width on a
    # 375-point screen), brightest in the middle and fading out at both ends.
    w, h = 490, 8
    c = Canvas(w, h)
    for x in range(w):
        along = 1 - abs(x + 0.5 - w / 2) / (w / 2)
        for y in range(h):
            across = 1 - abs(y + 0.5 - h / 2) / (h / 2)
            c.blend(x, y, SCAN_BLUE + (255,), min(1.0, along * 1.6) * across)
    return c


def scanner_torch():
    # The bottom bar's torch: a white torch body with its head up and three
    # rays above, 40 x 40 points.
    c = Canvas(80, 80)
    head = [(24, 30), (56, 30), (48, 44), (32, 44)]
    c.paint(polyline(head + [head[0]], 4), WHITE)
    c.paint(rounded_rect(33, 44, 47, 72, 3), WHITE)
    c.paint(circle(40, 54, 3), (40, 40, 40, 255))
    for angle in (-130, -90, -50):
        a = math.radians(angle)
        c.paint(segment(40 + 12 * math.cos(a), 24 + 12 * math.sin(a),
                        40 + 20 * math.cos(a), 24 + 20 * math.sin(a), 4), WHITE)
    return c


def scan_screen_pictures():
    return [("Scanner_line@2x", scanner_line),
            ("Sanner_Open@2x", scanner_torch)]


# ---- the gift mode's phone button (scan screen bottom bar) ----

def scan_modes_phone():
    # A white mobile phone, upright, with its earpiece and home button:
    # the way to look an owner up by phone number, 40 x 40 points.
    c = Canvas(80, 80)
    c.paint(outline(rounded_rect(25, 11, 55, 69, 6), 4), WHITE)
    c.paint(segment(35, 19, 45, 19, 3), WHITE)
    c.paint(ring(40, 60, 3.5, 3), WHITE)
    return c


def scan_modes_pictures():
    return [("icon_homepage_phone_pressed@2x", scan_modes_phone)]


# ---- sounds ----

RATE = 22050


def write_wav(path, samples):
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32000))
                               for s in samples))


def envelope(i, n, fade):
    return min(1.0, i / fade, (n - 1 - i) / fade)


def beep():
    # One short, bright sine: the code matched.
    n, fade = int(RATE * 0.12), RATE * 0.006
    return [0.6 * envelope(i, n, fade) * math.sin(2 * math.pi * 1760 * i / RATE)
            for i in range(n)]


def mismatch():
    # Two low buzzes: odd harmonics of 180 Hz make it rough.
    burst, gap, fade = int(RATE * 0.13), int(RATE * 0.07), RATE * 0.008
    one = []
    for i in range(burst):
        t = i / RATE
        s = sum(math.sin(2 * math.pi * 180 * k * t) / k for k in (1, 3, 5, 7))
        one.append(0.45 * envelope(i, burst, fade) * s)
    return one + [0.0] * gap + one


def main():
    images = os.path.join(HERE, "images")
    sounds = os.path.join(HERE, "sounds")
    os.makedirs(images, exist_ok=True)
    os.makedirs(sounds, exist_ok=True)
    for name, draw in app_pictures() + scan_screen_pictures() + check_ticket_pictures():
        draw().save_png(os.path.join(images, name + ".png"))
    for name, draw in scan_base_pictures():
        draw().save_png(os.path.join(images, name + ".png"))
    for name, draw in scan_modes_pictures():
        draw().save_png(os.path.join(images, name + ".png"))
    for name, draw in gift_pictures():
        draw().save_png(os.path.join(images, name + ".png"))
    for name, draw in turn_cash_pictures():
        draw().save_png(os.path.join(images, name + ".png"))
    for name, draw in virtual_call_pictures():
        draw().save_png(os.path.join(images, name + ".png"))
    for name, draw in new_owner_pictures():
        draw().save_png(os.path.join(images, name + ".png"))
    for name, draw in visit_call_pictures():
        draw().save_png(os.path.join(images, name + ".png"))
    for name, draw in follow_up_pictures():
        draw().save_png(os.path.join(images, name + ".png"))
    for name, draw in pay_party_pictures():
        draw().save_png(os.path.join(images, name + ".png"))
    for name, draw in owner_list_pictures():
        draw().save_png(os.path.join(images, name + ".png"))
    for name, draw in progress_pictures():
        draw().save_png(os.path.join(images, name + ".png"))
    for name, draw in loc_choose_pictures():
        draw().save_png(os.path.join(images, name + ".png"))
    for name, draw in bus_pictures():
        draw().save_png(os.path.join(images, name + ".png"))
    gifts = os.path.join(HERE, os.pardir, "tools", "erp-sandbox", "data", "gifts")
    os.makedirs(gifts, exist_ok=True)
    for number in range(1, 7):
        gift_picture(number).save_png(os.path.join(gifts, "%d.png" % number))
    write_wav(os.path.join(sounds, "scannedCodeBeep.wav"), beep())
    write_wav(os.path.join(sounds, "scannedCodeMismatch.wav"), mismatch())


if __name__ == "__main__":
    main()
