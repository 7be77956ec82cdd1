#!/usr/bin/env python3
"""Writes the hand-made seeds of the fuzz targets into corpus/<target>/.

The targets read their input as FuzzedDataProvider does: texts and plain
bytes from the front, whole numbers from the back (the first number taken is
the last bytes, most significant byte first). Input builds both ends.

Usage: make_seeds.py [PICTURE_FILE]   (the built data/kavotia.cg2)
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))


class Input:
    def __init__(self):
        self.front = b""
        self.back = []  # bytes in the order they are taken

    def number(self, value, lo, hi):
        span = hi - lo
        n = 0
        while n < 8 and (span >> (8 * n)) > 0:
            n += 1
        v = value - lo
        for i in reversed(range(n)):
            self.back.append((v >> (8 * i)) & 0xFF)
        return self

    def u8(self, v):
        return self.number(v, 0, 255)

    def u16(self, v):
        return self.number(v, 0, 65535)

    def u32(self, v):
        return self.number(v, 0, 2**32 - 1)

    def text(self, data):
        """A text ended the way ConsumeRandomLengthString ends one."""
        self.front += data.replace(b"\\", b"\\\\") + b"\\x"
        return self

    def rest(self, data):
        self.front += data
        return self

    def bytes(self):
        return self.front + bytes(reversed(self.back))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def words(*ws):
    return b"".join(struct.pack("<H", w) for w in ws)


# --- rosters ---------------------------------------------------------------
with open(os.path.join(SOURCE, "data", "kavotia.dat"), "rb") as f:
    DEFAULT_ROSTER = f.read()

ROSTERS = {
    "default": DEFAULT_ROSTER,
    "one": b"Ambrose, 82, 35, 40, 20, 9\n",
    "no_last_newline": b"Ambrose,82,35,40,20,9\nCorvina,38,88,35,30,6",
    "crlf_ctrl_z": b"Ambrose,82,35,40,20,9\r\nCor\rvina,38,88,35,30,6\r\n\x1aKestrel,49,57,50,35,1\n",
    "comments": b"; top\nAmb;cut\nrose,82,35,40,20,9\n;between\nCorvina,38,88,35,30,6;last\n",
    "comment_joins": b"Ambrose,82,35,40,20,9 ; joins\nCorvina,38,88,35,30,6\n",
    "empty_line_end": b"Ambrose,82,35,40,20,9\n\n",
    "nine": b"".join(b"C%d,%d,%d,%d,%d,%d\n" % (i, 10 * i, 5 + i, 30, 20, i) for i in range(1, 10)),
    "extremes": b"  long name of many letters and more than fifty characters in all,-32768,+32767,"
                b"99999999,-99999999,-5\n,0,0,0,0,11\n\x80\xff\xfe,  7x, +,-,,3\n",
    "seven_fields": b"A,1,2,3,4,5,6\n",
    "short": b"A,1,2\n",
    "only_comment": b"; nothing here",
    "empty": b"",
    "text_after": b"A,1,2,3,4,5\ntrailing words",
    "nul_in_name": b"Ab\x00cd,1,2,3,4,5\n",
}
for name, data in ROSTERS.items():
    write("roster", name, data)

# --- pictures --------------------------------------------------------------
def picture(file_bytes, index, x, y, mode=0, fill=0x5A):
    i = Input().u8(mode)
    i.number(index, -2**31, 2**31 - 1) if mode & 1 else i.number(index, 0, 3)
    i.number(x, -2**31, 2**31 - 1) if mode & 2 else i.number(x, -40, 680)
    i.number(y, -2**31, 2**31 - 1) if mode & 4 else i.number(y, -20, 220)
    i.u8(fill)
    return i.rest(file_bytes).bytes()


TEN_LIT = words(10, 0xFF, 0xC0, 0)
TWO = words(8, 0x81, 9, 0xFFAA, 0x0180, 0) + words(0)
if len(sys.argv) > 1:
    with open(sys.argv[1], "rb") as f:
        CG2 = f.read()
    write("picture", "title", picture(CG2, 0, 150, 30))
    write("picture", "winner", picture(CG2, 1, 10, 50))
    write("picture", "past_the_last", picture(CG2, 2, 0, 0))
write("picture", "ten_lit", picture(TEN_LIT, 0, 10, 5))
write("picture", "two_second", picture(TWO, 1, 150, 30))
write("picture", "two_asked_third", picture(TWO, 2, 3, 3))
write("picture", "no_rows", picture(words(0), 0, 0, 0))
write("picture", "cut_in_row", picture(words(16, 0xFF), 0, 7, 7))
write("picture", "cut_at_width", picture(words(8, 0xF0), 0, 1, 1))
write("picture", "odd_byte", picture(words(8, 0xF0) + b"\x00", 0, 1, 1))
write("picture", "wide_row", picture(words(640) + words(*([0xA5] * 80)) + words(0), 0, 0, 199))
write("picture", "off_the_edges", picture(words(100) + words(*([0x3C] * 13)) * 30 + words(0), 0, 600, 190))
write("picture", "far_away", picture(TEN_LIT, 0, -1000000, 2**31 - 1, mode=6))
write("picture", "negative_index", picture(TEN_LIT, -1, -3, -2, mode=1))
write("picture", "widest_width", picture(words(65535) + words(*([0xFF] * 8192)) + words(0), 0, 5, 5))

# --- key scripts -------------------------------------------------------------
SCRIPTS = {
    "named": b"<Enter><C-Enter><Esc><BS><Tab><Space><Up><Down><Left><Right>",
    "more_named": b"<Home><End><PgUp><PgDn><Ins><Del><F1><F2><F5><F10><lt>",
    "values": b"<x1C0D><x0000><xFFFF><x4800><X1><xabcd>",
    "typed": b"abc XYZ 0123456789 !@#$%^&*()_+-=[]{};':\",./?\\|`~",
    "file_lines": b"<Enter>\n<Space>y\r\nY<Esc>\n",
    "unclosed": b"<Enter",
    "unknown": b"<Nope>",
    "control": b"a\x01b",
    "high": b"\xe9",
    "empty_name": b"<>",
}
for name, data in SCRIPTS.items():
    write("key_script", name, bytes([0]) + data)
    if b"\n" in data:
        write("key_script", name + "_in_file", bytes([1]) + data)

# --- whole games -------------------------------------------------------------
K = {"Enter": 0, "C-Enter": 2, "Esc": 3, "BS": 4, "Space": 5, "Up": 7, "Down": 8, "Left": 9,
     "Right": 10, "0": 11, "1": 12, "2": 13, "3": 14, "5": 15, "9": 16, "y": 17, "Y": 18,
     "n": 19, "Tab": 20, "F1": 21, "Home": 22, "a": 23}


def game(seed, days_index, roster, keys, wait=1, show=False, log=False):
    i = Input().u32(seed).u8(days_index | wait << 4 | (0x40 if show else 0) | (0x80 if log else 0))
    i.text(roster)
    for k in keys:
        if isinstance(k, str):
            i.u8(K[k])
        elif isinstance(k, tuple) and k[0] == "char":
            i.u8(0xC1).u8(ord(k[1]) - 32)
        else:
            i.u8(0xC0).u16(k)
    return i.bytes()


def typed(text):
    return [("char", c) for c in text]


E = "Enter"
# days_index: 0 -> 1 day, 2 -> 3, 7 -> 11, 13 -> 30, 15 -> 60.
write("game", "computers_to_the_vote", game(5, 2, DEFAULT_ROSTER, [E, E, E, E, E]))
write("game", "esc_at_start", game(1, 13, DEFAULT_ROSTER, ["Esc"]))
write("game", "broken_roster", game(2, 13, b"A,1,2\n", [E]))
write("game", "missing_roster_path", game(3, 2, DEFAULT_ROSTER,
                                          ["Down", "Down", "Space"] + typed("nothere") + [E, E]))
write("game", "settings", game(4, 0, ROSTERS["one"],
                               ["Space", "Down", "Space", "Space", "Up", "Space", E, E, E, E], log=True))
write("game", "human_turns", game(6, 7, ROSTERS["no_last_newline"],
                                  [E, "Space", E,
                                   "Right", "Down", E, "Esc",             # bribe, then back
                                   "Down", "Down", E, "5", E,             # employ 5
                                   E, "Down", E, E,                       # information on the next
                                   "a", "Down", E, "Esc",                 # speech, then back
                                   "Esc", "n", "Right", E,                # quit? no; poster
                                   "9", "9", "BS", E,
                                   "Right", "Down", E, E,                 # rest
                                   "Esc", "Y"], wait=0, show=True))
write("game", "human_scandal_alone", game(7, 4, ROSTERS["one"],
                                          [E, "Space", E, "Right", "Down", "Down", E, E, "Esc", "y"]))
write("game", "sixty_days", game(8, 15, ROSTERS["nine"], [E, E] + ["Space"] * 6, show=True))
write("game", "odd_keys", game(9, 1, ROSTERS["extremes"],
                               [E, "Space", "Down", "Space", "Up", "C-Enter", "Tab", "F1", "Home", 0x0000,
                                0x4800, 0x5000, 0x1C0A, "Left", "Right", E, "1", "0", "0", E, "Esc", "Y"]))
