#!/usr/bin/env python3
"""Draws the app's pictures and makes its two scan sounds.

Run once after changing a drawing; the outputs are committed:
  resources/images/*.png  (icons at twice their size in points, "@2x")
  resources/sounds/*.wav  (16-bit mono PCM)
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
    for name, draw in [("KM_Navbar_back_normal@2x", back_button),
                       ("icon_hud_success@2x", hud_success),
                       ("icon_hud_failed@2x", hud_failed),
                       ("KeMo_Icon_head@2x", head_icon),
                       ("KM_Login_bg", login_background)]:
        draw().save_png(os.path.join(images, name + ".png"))
    write_wav(os.path.join(sounds, "scannedCodeBeep.wav"), beep())
    write_wav(os.path.join(sounds, "scannedCodeMismatch.wav"), mismatch())


if __name__ == "__main__":
    main()
