#!/usr/bin/env python3
"""Generates pc/font_8x8.cpp, the game's 8x8 character generator.

The glyphs come from two console fonts of one design that Debian's
console-setup-linux package ships in /usr/share/consolefonts, Uni2-VGA8 and
FullGreek-VGA8. They are public domain: "All console fonts are public domain
by nature" (/usr/share/doc/console-setup-linux/copyright). Each of the 256
codes is looked up through the fonts' Unicode tables in code page 437 order,
except the codes of BY_INDEX, whose labels in those tables are wrong. The one
character that neither font has is drawn here (SUPPLEMENT), and one is derived
from a neighbour (DERIVED).

Usage: tools/make_font.py [--fonts DIR] [--chart CHART.pbm] [OUT.cpp]
  --fonts DIR   where the .psf.gz fonts are (default /usr/share/consolefonts)
  --chart FILE  also draws the 256 glyphs, 16 to a row, as a PBM to look at
"""

import gzip
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, "..", "pc", "font_8x8.cpp")

# Code page 437 as the PC shows it: 0..31 and 127 as their glyph symbols.
CP437_LOW = ("\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼")
CP437 = (CP437_LOW + "".join(chr(c) for c in range(32, 127)) + "⌂" +
         bytes(range(128, 256)).decode("cp437"))
assert len(CP437) == 256

# The codes that the screen log reads back; their glyphs should differ.
READ_CODES = list(range(32, 127)) + list(range(128, 176)) + list(range(224, 255))


# The fonts, in order of preference. Uni2-VGA8 has the widest repertoire but
# folds the double-line box drawing into single lines; FullGreek-VGA8 (same
# design, same package) has the double lines.
DEFAULT_FONT_DIR = "/usr/share/consolefonts"
FONTS = ["Uni2-VGA8", "FullGreek-VGA8"]
BOX_FONTS = ["FullGreek-VGA8", "Uni2-VGA8"]  # for codes 176..223

# In these fonts the Unicode table labels the glyphs of code page 437's Greek
# and maths range wrongly (the shapes are there, under other Greek letters or
# at the position of a neighbour). Those codes take their glyph by its index in
# the font, each checked by eye against the character it stands for.
BY_INDEX = {
    224: ("Uni2-VGA8", 461),       # α
    226: ("Uni2-VGA8", 462),       # Γ
    227: ("Uni2-VGA8", 463),       # π
    228: ("Uni2-VGA8", 235),       # Σ
    229: ("Uni2-VGA8", 238),       # σ
    231: ("Uni2-VGA8", 465),       # τ
    232: ("Uni2-VGA8", 466),       # Φ
    233: ("Uni2-VGA8", 467),       # Θ
    234: ("Uni2-VGA8", 468),       # Ω
    235: ("Uni2-VGA8", 469),       # δ
    236: ("FullGreek-VGA8", 127),  # ∞
    237: ("Uni2-VGA8", 28),        # φ
    238: ("Uni2-VGA8", 470),       # ε
    239: ("Uni2-VGA8", 471),       # ∩
    240: ("Uni2-VGA8", 227),       # ≡
    242: ("Uni2-VGA8", 473),       # ≥
    243: ("Uni2-VGA8", 229),       # ≤
    244: ("Uni2-VGA8", 231),       # ⌠
    245: ("Uni2-VGA8", 474),       # ⌡
    247: ("Uni2-VGA8", 475),       # ≈
    248: ("Uni2-VGA8", 476),       # °
    249: ("Uni2-VGA8", 477),       # ∙
    250: ("Uni2-VGA8", 478),       # ·
    251: ("Uni2-VGA8", 29),        # √
    252: ("Uni2-VGA8", 479),       # ⁿ
    253: ("Uni2-VGA8", 480),       # ²
    254: ("Uni2-VGA8", 481),       # ■
    16: ("FullGreek-VGA8", 268),   # ►
    17: ("FullGreek-VGA8", 267),   # ◄
}


def rows(picture):
    """Eight strings of '#' and '.' into eight bytes, leftmost pixel 0x80."""
    assert len(picture) == 8
    out = []
    for line in picture:
        assert len(line) == 8, line
        out.append(int(line.replace("#", "1").replace(".", "0"), 2))
    return bytes(out)


# The one character that none of the fonts has, drawn in their style
# (strokes two pixels wide, column 7 blank): the peseta sign.
SUPPLEMENT = {
    "₧": rows(["#####...",
               "##..##..",
               "##..##..",
               "#####.#.",
               "##...###",
               "##....#.",
               "##....##",
               "........"]),
}


def mirror7(glyph):
    """Mirrors a glyph that uses columns 0..6 (column 7 stays blank)."""
    out = []
    for r in glyph:
        bits = format(r, "08b")[:7][::-1] + "0"
        out.append(int(bits, 2))
    return bytes(out)


# Characters made from another one of the fonts: the reversed not sign.
DERIVED = {"⌐": ("¬", mirror7)}


def load_psf(path):
    """Returns (glyphs, unicode -> glyph index) of a PSF1 or PSF2 font."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    table = {}
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        width = 8
        glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
        pos = 4 + count * height
        if mode & 6:
            index, in_sequence = 0, False
            while pos + 1 < len(data) and index < count:
                value = data[pos] | data[pos + 1] << 8
                pos += 2
                if value == 0xFFFF:
                    index, in_sequence = index + 1, False
                elif value == 0xFFFE:
                    in_sequence = True
                elif not in_sequence:
                    table.setdefault(value, index)
    elif data[:4] == b"\x72\xb5\x4a\x86":
        _, _, header, flags, count, size, height, width = struct.unpack("<8I", data[:32])
        glyphs = [data[header + i * size:header + (i + 1) * size] for i in range(count)]
        if flags & 1:
            entries = data[header + count * size:].split(b"\xff")
            for index, entry in enumerate(entries[:count]):
                for ch in entry.split(b"\xfe")[0].decode("utf-8"):
                    table.setdefault(ord(ch), index)
    else:
        sys.exit(f"make_font: {path}: not a PSF font")
    if width != 8 or height != 8:
        sys.exit(f"make_font: {path}: the font is {width}x{height}, not 8x8")
    if not table:
        # No Unicode table: take the font as being in code page 437 order.
        table = {ord(ch): code for code, ch in enumerate(CP437) if code < len(glyphs)}
    return glyphs, table


def build(font_dir):
    fonts = {name: load_psf(os.path.join(font_dir, name + ".psf.gz"))
             for name in FONTS}

    def lookup(ch, order):
        for name in order:
            glyphs, table = fonts[name]
            if ord(ch) in table:
                return bytes(glyphs[table[ord(ch)]])
        return None

    font, origin = [], []
    for code, ch in enumerate(CP437):
        order = BOX_FONTS if 176 <= code <= 223 else FONTS
        if code in (0, 32, 255):
            glyph, how = bytes(8), "blank"  # NUL, space and no-break space
        elif code in BY_INDEX:
            name, index = BY_INDEX[code]
            glyph, how = bytes(fonts[name][0][index]), "font"
        elif ch in SUPPLEMENT:
            glyph, how = SUPPLEMENT[ch], "drawn"
        elif ch in DERIVED:
            base, make = DERIVED[ch]
            glyph, how = make(lookup(base, order)), "derived"
        else:
            glyph, how = lookup(ch, order), "font"
            if glyph is None:
                sys.exit(f"make_font: no font has a glyph for code {code} ({ch}) "
                         "and none is drawn here")
        font.append(glyph)
        origin.append(how)
    check(font)
    return font, origin


def check(font):
    if any(font[32]):
        sys.exit("make_font: code 32 is not blank")
    if font[219] != b"\xff" * 8:
        sys.exit("make_font: code 219 is not a full block")
    seen = {}
    for code in READ_CODES:
        if font[code] in seen:
            sys.exit(f"make_font: codes {seen[font[code]]} and {code} share a glyph")
        seen[font[code]] = code


def describe(code):
    ch = CP437[code]
    if code == 0:
        return "NUL"
    if code == 255:
        return "U+00A0 no-break space"
    if ch == "\\":
        return "U+005C backslash"
    return f"U+{ord(ch):04X} {ch}"


def write(font, origin, out_path):
    lines = [
        "// The game's character generator: 8x8 glyphs of all 256 codes in code",
        "// page 437 order, row 0 first, the leftmost pixel in bit 0x80, lit = 1.",
        "//",
        "// Generated by tools/make_font.py from the console fonts Uni2-VGA8 and",
        "// FullGreek-VGA8 of Debian's console-setup-linux package",
        "// (/usr/share/consolefonts), which are public domain (\"All console fonts",
        "// are public domain by nature\", /usr/share/doc/console-setup-linux/",
        "// copyright). Code 158 is drawn in the generator, 169 is 170 mirrored.",
        "// Do not edit: change and re-run the generator.",
        '#include "pc/font.h"',
        "",
        "const uint8_t FONT_8X8[256][8] = {",
    ]
    for code, glyph in enumerate(font):
        body = ", ".join(f"0x{b:02X}" for b in glyph)
        note = describe(code)
        if origin[code] in ("drawn", "derived"):
            note += f" ({origin[code]})"
        lines.append(f"    {{{body}}},  // {code:3d} {note}")
    lines += ["};", ""]
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def write_chart(font, path):
    """16 glyphs a row with a pixel of space between, lit pixels black."""
    width, height = 16 * 9 + 1, 16 * 9 + 1
    with open(path, "w") as f:
        f.write(f"P1\n{width} {height}\n")
        for y in range(height):
            row = []
            for x in range(width):
                cx, px, cy, py = x // 9, x % 9 - 1, y // 9, y % 9 - 1
                lit = 0
                if px >= 0 and py >= 0:
                    lit = font_bit(font[cy * 16 + cx][py], px)
                row.append("1" if lit else "0")
            f.write(" ".join(row) + "\n")


def font_bit(byte, x):
    return (byte >> (7 - x)) & 1


def main(argv):
    font_dir, chart, out_path = DEFAULT_FONT_DIR, None, DEFAULT_OUT
    args = argv[1:]
    while args:
        arg = args.pop(0)
        if arg == "--fonts" and args:
            font_dir = args.pop(0)
        elif arg == "--chart" and args:
            chart = args.pop(0)
        elif arg.startswith("-"):
            sys.exit(__doc__)
        else:
            out_path = arg
    font, origin = build(font_dir)
    write(font, origin, out_path)
    if chart:
        write_chart(font, chart)
    print(f"make_font: wrote {os.path.normpath(out_path)}")


if __name__ == "__main__":
    main(sys.argv)
