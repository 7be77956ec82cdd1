#!/usr/bin/env python3
"""Draws the game's two pictures, data/title.pbm and data/winner.pbm.

The screen is 640x200 pixels on a 4:3 monitor, so a pixel is 2.4 times as
tall as it is wide. Each picture is designed in square pixels at its width
and 2.4 times its height, drawn four times larger still with ImageMagick's
`convert`, then squeezed to its size on screen and cut to one bit. Ink is
black, as in any PBM; the picture tool lights the black pixels.

  picture 0, data/title.pbm:  490x128, the game's name with a shaded
                              shadow, under bunting, over stars and a
                              ballot box
  picture 1, data/winner.pbm: 318x108, "VICTORY" on a ribbon, the winner
                              on the podium, arms raised, in confetti

Needs ImageMagick and the fonts of Debian's fonts-urw-base35 (the pictures
are committed; the build does not run this).

Usage: tools/make_pictures.py [OUT_DIR]   (default: data/ beside tools/)
"""

import math
import os
import random
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ASPECT = 2.4      # a screen pixel's height over its width
SCALE = 4         # drawing resolution over the design's
FONT_DIR = "/usr/share/fonts/opentype/urw-base35"


class Drawing:
    """An MVG drawing in design coordinates (square pixels)."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.ops = []

    def op(self, text):
        self.ops.append(text)

    def pt(self, x, y):
        return f"{x * SCALE:.1f},{y * SCALE:.1f}"

    def ink(self, fill=True, stroke=0):
        self.op(f"fill {'black' if fill else 'none'}")
        if stroke:
            self.op(f"stroke black stroke-width {stroke * SCALE:.1f}")
        else:
            self.op("stroke none")

    def paper(self, stroke=0):
        self.op("fill white")
        if stroke:
            self.op(f"stroke white stroke-width {stroke * SCALE:.1f}")
        else:
            self.op("stroke none")

    def polygon(self, points):
        self.op("polygon " + " ".join(self.pt(x, y) for x, y in points))

    def polyline(self, points):
        self.op("polyline " + " ".join(self.pt(x, y) for x, y in points))

    def rect(self, x0, y0, x1, y1):
        self.op(f"rectangle {self.pt(x0, y0)} {self.pt(x1, y1)}")

    def line(self, x0, y0, x1, y1):
        self.op(f"line {self.pt(x0, y0)} {self.pt(x1, y1)}")

    def circle(self, cx, cy, r):
        self.op(f"circle {self.pt(cx, cy)} {self.pt(cx + r, cy)}")

    def text(self, cx, cy, size, font, s, stroke=0, fill="black", stroke_colour="black", kerning=0):
        """Text whose box (ascent to descent) has its middle at (cx, cy)."""
        self.op("gravity Center")
        self.op(f"font '{os.path.join(FONT_DIR, font)}'")
        self.op(f"font-size {size * SCALE:.1f}")
        self.op(f"fill {fill}")
        if stroke:
            self.op(f"stroke {stroke_colour} stroke-width {stroke * SCALE:.1f}")
        else:
            self.op("stroke none")
        self.op(f"kerning {kerning * SCALE:.1f}")
        self.op(f"text {self.pt(cx - self.width / 2, cy - self.height / 2)} '{s}'")
        self.op("gravity NorthWest")

    def bits(self, screen_width, screen_height, threshold=50):
        """The drawing at its size on screen: rows of 0/1, 1 ink."""
        plain = subprocess.run(
            ["convert", "-size", f"{self.width * SCALE}x{self.height * SCALE}", "xc:white",
             "-draw", "\n".join(self.ops),
             "-colorspace", "Gray", "-filter", "Box",
             "-resize", f"{screen_width}x{screen_height}!",
             "-threshold", f"{threshold}%", "-compress", "none", "pbm:-"],
            check=True, capture_output=True).stdout.decode("ascii")
        digits = [c for c in "".join(line for line in plain.split("\n")[2:]) if c in "01"]
        return [[int(c) for c in digits[y * screen_width:(y + 1) * screen_width]]
                for y in range(screen_height)]

    def render(self, screen_width, screen_height, out_path):
        write_pbm(out_path, self.bits(screen_width, screen_height))


def write_pbm(path, rows):
    """A plain PBM, one image row per line."""
    with open(path, "w") as f:
        f.write(f"P1\n{len(rows[0])} {len(rows)}\n")
        for row in rows:
            f.write("".join(str(b) for b in row) + "\n")


def star_points(cx, cy, r_out, r_in=None, points=5, turn=-90):
    r_in = r_in if r_in is not None else r_out * 0.42
    out = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(turn + i * 180 / points)
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def sag(x0, x1, y_top, depth, x):
    """The height of a hanging string between x0 and x1 at x (a parabola)."""
    t = (x - x0) / (x1 - x0)
    return y_top + depth * 4 * t * (1 - t)


def bunting(d, x0, x1, y_top, depth, count, flag_w, flag_h):
    d.ink(fill=False, stroke=2.2)
    d.polyline([(x, sag(x0, x1, y_top, depth, x)) for x in
                [x0 + (x1 - x0) * i / 60 for i in range(61)]])
    step = (x1 - x0) / count
    for i in range(count):
        cx = x0 + step * (i + 0.5)
        a, b = cx - flag_w / 2, cx + flag_w / 2
        ya, yb = sag(x0, x1, y_top, depth, a), sag(x0, x1, y_top, depth, b)
        tip = (cx, (ya + yb) / 2 + flag_h)
        if i % 2 == 0:
            d.ink(fill=True, stroke=1.5)
            d.polygon([(a, ya), (b, yb), tip])
        else:
            d.ink(fill=False, stroke=3.0)
            d.polygon([(a + 1.5, ya + 1), (b - 1.5, yb + 1), (tip[0], tip[1] - 3)])
            d.ink(fill=True)
            d.circle(cx, (ya + yb) / 2 + flag_h * 0.36, 2.6)


def ballot_box(d, cx, bottom, w, h):
    top = bottom - h
    # The paper going in, with a cross on it.
    pw, ph = w * 0.46, h * 0.62
    px0, py0 = cx - pw / 2, top - ph * 0.62
    d.ink(fill=False, stroke=2.6)
    d.polygon([(px0, py0), (px0 + pw, py0), (px0 + pw, top), (px0, top)])
    d.ink(fill=False, stroke=3.2)
    d.line(px0 + pw * 0.28, py0 + ph * 0.14, px0 + pw * 0.72, py0 + ph * 0.46)
    d.line(px0 + pw * 0.72, py0 + ph * 0.14, px0 + pw * 0.28, py0 + ph * 0.46)
    # The box: a lid, the front with a star.
    d.ink(fill=True)
    d.rect(cx - w / 2 - 4, top, cx + w / 2 + 4, top + 8)
    d.rect(cx - w / 2, top + 8, cx + w / 2, bottom)
    d.paper()
    d.rect(cx - pw / 2 - 2, top + 1.5, cx + pw / 2 + 2, top + 4.5)   # the slot
    d.polygon(star_points(cx, top + 8 + (h - 8) * 0.52, (h - 8) * 0.36))


def title(out_path):
    W, H_SCREEN = 490, 128
    H = round(H_SCREEN * ASPECT)          # 307 in square pixels
    d = Drawing(W, H)
    # Bunting across the top: two swags.
    bunting(d, 4, 245, 5, 16, 8, 21, 28)
    bunting(d, 245, 486, 5, 16, 8, 21, 28)
    # Underneath: stars either side of a ballot box.
    base = 302
    ballot_box(d, W / 2, base, 72, 58)
    for i, cx in enumerate([34, 84, 134, 184]):
        r = 17 if i % 2 == 0 else 12
        d.ink(fill=True)
        d.polygon(star_points(cx, base - 26, r))
        d.polygon(star_points(W - cx, base - 26, r))
    d.ink(fill=True)
    d.rect(4, base - 5, W / 2 - 46, base)
    d.rect(W / 2 + 46, base - 5, W - 4, base)

    # The name in three layers: the letters, a dark rim about them, and a
    # shadow down and to the right, shaded in every other scanline.
    font, size, k = "NimbusSansNarrow-Bold.otf", 128, 2
    cx, cy = W / 2 - 4, H / 2 - 10
    letters, rim, shadow = Drawing(W, H), Drawing(W, H), Drawing(W, H)
    letters.text(cx, cy, size, font, "KAVOTIA", kerning=k)
    rim.text(cx, cy, size, font, "KAVOTIA", stroke=6, kerning=k)
    shadow.text(cx + 8, cy + 12, size, font, "KAVOTIA", kerning=k)
    shadow.text(cx + 4, cy + 6, size, font, "KAVOTIA", kerning=k)

    picture = d.bits(W, H_SCREEN)
    layers = [layer.bits(W, H_SCREEN) for layer in (letters, rim, shadow)]
    for y in range(H_SCREEN):
        for x in range(W):
            lit, edge, shade = (layer[y][x] for layer in layers)
            if lit:
                picture[y][x] = 1
            elif edge:
                picture[y][x] = 0
            elif shade:
                picture[y][x] = 1 if y % 2 == 0 else 0
    write_pbm(out_path, picture)


def confetti(d, rng, step, box, clear):
    """Strips and little stars over `box`, one in each cell of a grid of
    `step` (so that they spread evenly), none inside the `clear` boxes."""
    x0, y0, x1, y1 = box
    placed = 0
    for gy in range(int((y1 - y0) // step)):
        for gx in range(int((x1 - x0) // step)):
            x = x0 + (gx + rng.uniform(0.15, 0.85)) * step
            y = y0 + (gy + rng.uniform(0.15, 0.85)) * step
            if any(cx0 - 5 < x < cx1 + 5 and cy0 - 5 < y < cy1 + 5 for cx0, cy0, cx1, cy1 in clear):
                continue
            placed += 1
            confetto(d, rng, x, y, placed % 6 == 0)


def confetto(d, rng, x, y, star):
    """A little star, or a strip of paper at a random slant."""
    if star:
        d.ink(fill=True)
        d.polygon(star_points(x, y, 7.5, turn=rng.uniform(-100, -80)))
    else:
        a = rng.uniform(0, math.pi)
        dx, dy = 4.5 * math.cos(a), 4.5 * math.sin(a)
        d.ink(fill=False, stroke=3.2)
        d.line(x - dx, y - dy, x + dx, y + dy)


def winner(out_path):
    W, H_SCREEN = 318, 108
    H = round(H_SCREEN * ASPECT)          # 259 in square pixels
    d = Drawing(W, H)
    font = "NimbusSans-Bold.otf"

    # "VICTORY" on a ribbon across the top, its ends folded back.
    top, bottom = 6, 50
    mid = (top + bottom) / 2
    d.ink(fill=True)
    d.polygon([(4, top + 10), (44, top + 10), (44, bottom + 10), (4, bottom + 10), (18, mid + 10)])
    d.polygon([(W - 4, top + 10), (W - 44, top + 10), (W - 44, bottom + 10), (W - 4, bottom + 10),
               (W - 18, mid + 10)])
    d.paper()
    d.polygon([(36, bottom), (50, bottom + 10), (50, bottom - 2)])
    d.polygon([(W - 36, bottom), (W - 50, bottom + 10), (W - 50, bottom - 2)])
    d.ink(fill=True)
    d.polygon([(36, bottom + 1), (50, bottom + 10), (50, bottom)])
    d.polygon([(W - 36, bottom + 1), (W - 50, bottom + 10), (W - 50, bottom)])
    d.paper(stroke=4)
    d.rect(36, top, W - 36, bottom)
    d.ink(fill=True)
    d.rect(36, top, W - 36, bottom)
    d.text(W / 2, mid + 1, 38, font, "VICTORY", fill="white", kerning=4)

    # The podium, 2 1 3, numbers cut out of the blocks; it stands on the
    # picture's bottom row (the inner frame runs just below it).
    floor = H
    steps = [(70, 130, 50, "2"), (130, 188, 72, "1"), (188, 248, 38, "3")]
    for x0, x1, h, label in steps:
        d.ink(fill=True)
        d.rect(x0, floor - h, x1, floor)
    d.paper()
    d.rect(129, floor - 50, 131, floor)
    d.rect(187, floor - 38, 189, floor)
    for x0, x1, h, label in steps:
        size = {"1": 46, "2": 36, "3": 30}[label]
        d.text((x0 + x1) / 2, floor - h / 2 - 1, size, font, label, fill="white")

    # The winner on the top step, both arms raised, a rosette on the chest.
    cx, feet = 159, floor - 72
    d.ink(fill=True)
    d.circle(cx, feet - 98, 12)                                     # head
    d.polygon([(cx - 16, feet - 80), (cx + 16, feet - 80),          # body
               (cx + 13, feet - 42), (cx - 13, feet - 42)])
    d.ink(fill=False, stroke=8)
    d.polyline([(cx - 8, feet - 44), (cx - 16, feet - 4)])          # legs
    d.polyline([(cx + 8, feet - 44), (cx + 16, feet - 4)])
    d.paper()
    d.polygon([(cx, feet - 40), (cx + 7, feet), (cx - 7, feet)])
    d.ink(fill=True)
    d.ink(fill=True)
    d.rect(cx - 27, feet - 6, cx - 11, feet)                        # shoes
    d.rect(cx + 11, feet - 6, cx + 27, feet)
    d.ink(fill=False, stroke=8)
    d.polyline([(cx - 13, feet - 77), (cx - 31, feet - 96), (cx - 38, feet - 116)])
    d.polyline([(cx + 13, feet - 77), (cx + 31, feet - 96), (cx + 38, feet - 116)])
    d.ink(fill=True)
    d.circle(cx - 39, feet - 119, 6.5)                              # fists
    d.circle(cx + 39, feet - 119, 6.5)
    d.paper()
    d.polygon(star_points(cx, feet - 64, 8.5))                      # rosette
    d.polygon([(cx - 6, feet - 58), (cx - 2, feet - 58), (cx - 8, feet - 46)])
    d.polygon([(cx + 6, feet - 58), (cx + 2, feet - 58), (cx + 8, feet - 46)])
    # Lines of joy about the head.
    d.ink(fill=False, stroke=3)
    for a in (-150, -120, -60, -30):
        r0, r1 = 20, 30
        ca, sa = math.cos(math.radians(a)), math.sin(math.radians(a))
        d.line(cx + r0 * ca, feet - 98 + r0 * sa, cx + r1 * ca, feet - 98 + r1 * sa)

    # Confetti either side, under the ribbon.
    rng = random.Random(437)
    figure = (cx - 50, feet - 132, cx + 50, H)
    podium = (70, floor - 78, 248, H)
    ribbon = (0, 0, W, bottom + 12)
    confetti(d, rng, 21, (6, 56, W - 6, H - 6), [figure, podium, ribbon])
    d.render(W, H_SCREEN, out_path)


def main(argv):
    out_dir = argv[1] if len(argv) > 1 else os.path.join(HERE, "..", "data")
    title(os.path.join(out_dir, "title.pbm"))
    winner(os.path.join(out_dir, "winner.pbm"))
    print(f"make_pictures: wrote title.pbm and winner.pbm in {os.path.normpath(out_dir)}")


if __name__ == "__main__":
    main(sys.argv)
