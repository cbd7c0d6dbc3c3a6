#!/usr/bin/env python3
"""Generates the built-in width tables and code-page maps of pdf/metrics.

Sources (Debian packages):
  fonts-urw-base35   AFM files, metric-compatible with the standard-14 fonts
                     (Helvetica, Times, Symbol, ZapfDingbats)
  fonts-liberation   Liberation Sans / Serif, metric-compatible with Arial / Times New Roman;
                     their advance widths give the letters that the Western code page lacks
  Python codecs      the Windows code pages 1250, 1251, 1252, 1253, 1254 and 1257

Usage:
  tools/gen_metrics.py           rewrite the generated sources
  tools/gen_metrics.py --check   regenerate in memory and compare with the committed sources
                                 (exit 0 equal, 1 different, 77 fonts missing)

Fixed values that the fonts do not give (undefined codes, control codes, the euro sign and a few
signs whose built-in width differs from the font's) are applied here, after the font values.
"""

import argparse
import os
import struct
import sys
import unicodedata

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OUT_DIR = os.path.join(ROOT, "pdf", "metrics")

URW_DIRS = ["/usr/share/fonts/type1/urw-base35", "/usr/share/fonts/urw-base35"]
LIBERATION_DIRS = ["/usr/share/fonts/truetype/liberation", "/usr/share/fonts/truetype/liberation2"]

# Slot order of the C++ tables.
CODEPAGES = ["cp1252", "cp1250", "cp1251", "cp1253", "cp1254", "cp1257"]
SLOT_NAMES = ["Western", "Central European", "Cyrillic", "Greek", "Turkish", "Baltic"]

# WinAnsiEncoding glyph names of codes 32-126 and 128-255 (None: no character).
ASCII_NAMES = (
    "space exclam quotedbl numbersign dollar percent ampersand quotesingle parenleft parenright "
    "asterisk plus comma hyphen period slash zero one two three four five six seven eight nine "
    "colon semicolon less equal greater question at A B C D E F G H I J K L M N O P Q R S T U V W "
    "X Y Z bracketleft backslash bracketright asciicircum underscore grave a b c d e f g h i j k l "
    "m n o p q r s t u v w x y z braceleft bar braceright asciitilde").split()
UPPER_NAMES = (
    "Euro - quotesinglbase florin quotedblbase ellipsis dagger daggerdbl circumflex perthousand "
    "Scaron guilsinglleft OE - Zcaron - - quoteleft quoteright quotedblleft quotedblright bullet "
    "endash emdash tilde trademark scaron guilsinglright oe - zcaron Ydieresis space exclamdown "
    "cent sterling currency yen brokenbar section dieresis copyright ordfeminine guillemotleft "
    "logicalnot hyphen registered macron degree plusminus twosuperior threesuperior acute mu "
    "paragraph periodcentered cedilla onesuperior ordmasculine guillemotright onequarter onehalf "
    "threequarters questiondown Agrave Aacute Acircumflex Atilde Adieresis Aring AE Ccedilla "
    "Egrave Eacute Ecircumflex Edieresis Igrave Iacute Icircumflex Idieresis Eth Ntilde Ograve "
    "Oacute Ocircumflex Otilde Odieresis multiply Oslash Ugrave Uacute Ucircumflex Udieresis "
    "Yacute Thorn germandbls agrave aacute acircumflex atilde adieresis aring ae ccedilla egrave "
    "eacute ecircumflex edieresis igrave iacute icircumflex idieresis eth ntilde ograve oacute "
    "ocircumflex otilde odieresis divide oslash ugrave uacute ucircumflex udieresis yacute thorn "
    "ydieresis").split()
assert len(ASCII_NAMES) == 95 and len(UPPER_NAMES) == 128


def winansi_name(code):
    if 32 <= code <= 126:
        return ASCII_NAMES[code - 32]
    if 128 <= code <= 255:
        n = UPPER_NAMES[code - 128]
        return None if n == "-" else n
    return None


def ranges(text):
    """'1, 3 to 5' -> {1, 3, 4, 5}"""
    out = set()
    for part in text.split(","):
        part = part.strip()
        if " to " in part:
            a, b = part.split(" to ")
            out.update(range(int(a), int(b) + 1))
        elif part:
            out.add(int(part))
    return out


# ---------------------------------------------------------------- code pages

def codepage_map(cp):
    """256 Unicode values of a code page, -1 where the code is undefined."""
    m = []
    for b in range(256):
        try:
            s = bytes([b]).decode(cp)
            m.append(ord(s) if len(s) == 1 else -1)
        except UnicodeDecodeError:
            m.append(-1)
    return m


MAPS = [codepage_map(cp) for cp in CODEPAGES]
WESTERN_CODE = {u: c for c, u in enumerate(MAPS[0]) if u >= 0}


# ---------------------------------------------------------------- font readers

def find_file(dirs, name):
    for d in dirs:
        p = os.path.join(d, name)
        if os.path.exists(p):
            return p
    return None


def read_afm(path):
    """-> (widths by glyph name, widths by built-in code)"""
    by_name, by_code = {}, {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            if not line.startswith("C "):
                continue
            fields = {}
            for item in line.split(";"):
                item = item.strip().split()
                if len(item) >= 2:
                    fields[item[0]] = item[1]
            code, wx, name = int(fields["C"]), int(fields["WX"]), fields.get("N")
            if name is not None:
                by_name[name] = wx
            if code >= 0:
                by_code[code] = wx
    return by_name, by_code


class TrueType:
    """Just enough of a TrueType file for advance widths by code point."""

    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        num_tables = struct.unpack_from(">H", self.data, 4)[0]
        self.tables = {}
        for i in range(num_tables):
            tag, _, offset, length = struct.unpack_from(">4sIII", self.data, 12 + 16 * i)
            self.tables[tag.decode("latin-1")] = (offset, length)
        self.units_per_em = struct.unpack_from(">H", self.data, self.tables["head"][0] + 18)[0]
        hhea = self.tables["hhea"][0]
        self.num_hmetrics = struct.unpack_from(">H", self.data, hhea + 34)[0]
        self.cmap = self._read_cmap()

    def _read_cmap(self):
        base = self.tables["cmap"][0]
        count = struct.unpack_from(">H", self.data, base + 2)[0]
        for i in range(count):
            pid, eid, off = struct.unpack_from(">HHI", self.data, base + 4 + 8 * i)
            if pid == 3 and eid == 1:
                return self._format4(base + off)
        raise ValueError("no Unicode BMP cmap")

    def _format4(self, p):
        fmt = struct.unpack_from(">H", self.data, p)[0]
        if fmt != 4:
            raise ValueError("cmap subtable format %d" % fmt)
        seg_x2 = struct.unpack_from(">H", self.data, p + 6)[0]
        n = seg_x2 // 2
        ends = struct.unpack_from(">%dH" % n, self.data, p + 14)
        starts = struct.unpack_from(">%dH" % n, self.data, p + 16 + seg_x2)
        deltas = struct.unpack_from(">%dh" % n, self.data, p + 16 + 2 * seg_x2)
        ro_pos = p + 16 + 3 * seg_x2
        offsets = struct.unpack_from(">%dH" % n, self.data, ro_pos)
        cmap = {}
        for i in range(n):
            for c in range(starts[i], ends[i] + 1):
                if c == 0xFFFF:
                    continue
                if offsets[i] == 0:
                    g = (c + deltas[i]) & 0xFFFF
                else:
                    addr = ro_pos + 2 * i + offsets[i] + 2 * (c - starts[i])
                    g = struct.unpack_from(">H", self.data, addr)[0]
                    if g:
                        g = (g + deltas[i]) & 0xFFFF
                if g:
                    cmap[c] = g
        return cmap

    def advance(self, glyph):
        hmtx = self.tables["hmtx"][0]
        i = min(glyph, self.num_hmetrics - 1)
        return struct.unpack_from(">H", self.data, hmtx + 4 * i)[0]

    def width(self, codepoint):
        """Advance width of the code point's glyph in thousandths of an em, truncated."""
        glyph = self.cmap.get(codepoint)
        if glyph is None:
            raise KeyError("U+%04X not in font" % codepoint)
        return self.advance(glyph) * 1000 // self.units_per_em


def western_table(control, undefined, fixed, afm_widths):
    """Western table: AFM widths of the WinAnsi glyphs, with the held fixed values."""
    t = []
    for c in range(256):
        if c < 32:
            t.append(control)
        elif c == 127 or MAPS[0][c] < 0:
            t.append(undefined)
        elif c in fixed:
            t.append(fixed[c])
        else:
            t.append(afm_widths[winansi_name(c)])
    return t


# ---------------------------------------------------------------- Arial

ARIAL_CONTROL = [272, 311, 259, 311]
ARIAL_UNDEFINED = 750
ARIAL_WESTERN_FIXED = {128: 556, 175: 552, 177: 549, 181: 576, 247: 549}
# Western codes whose characters are one unit narrower in the other code pages, by style:
# regular and italic share a list, bold and bold italic another.
ARIAL_NARROWER_LOW = [
    ranges("32, 33, 34, 38, 39, 43, 44, 46, 47, 58, 59, 60, 61, 62, 65, 66, 69, 70, 71, 73, 75, "
           "79, 80, 81, 83, 84, 86, 87, 88, 89, 90, 91, 92, 93, 102, 116, 123, 124, 125, 126"),
    ranges("32, 39, 43, 44, 46, 47, 60, 61, 62, 63, 69, 70, 71, 73, 76, 79, 80, 81, 83, 84, 86, "
           "87, 88, 89, 90, 92, 94, 98, 100, 103, 104, 105, 106, 108, 110, 111, 112, 113, 117, "
           "119, 124, 126"),
]
ARIAL_NARROWER_HIGH = [
    ranges("138, 142, 156, 159, 160, 166, 169, 172, 174, 176, 177, 183, 188 to 197, 200 to 207, "
           "210 to 216, 221, 223, 236 to 239, 247, 248"),
    ranges("130, 138, 142, 145, 146, 156, 159, 160, 166, 169, 172, 174, 176, 177, 183, "
           "188 to 191, 200 to 207, 210 to 216, 221, 223, 236 to 239, 241 to 252"),
]
# Values that hold whatever the fonts say: (slot, code) -> (regular, bold, italic, bold italic).
ARIAL_STATED = {
    (1, 157): (375, 479, 354, 479), (1, 163): (556, 610, 556, 610),
    (1, 190): (291, 385, 281, 395), (1, 239): (614, 718, 625, 739),
    (1, 245): (556, 610, 556, 610),
    (2, 128): (864, 885, 842, 885), (2, 198): (923, 903, 916, 903),
    (2, 216): (916, 1004, 920, 1004), (2, 239): (541, 604, 550, 604),
    (2, 242): (458, 489, 833, 850), (2, 254): (750, 854, 751, 854),
    (3, 161): (333, 464, 333, 333), (3, 193): (666, 722, 666, 722),
    (3, 217): (747, 801, 760, 780), (3, 225): (578, 614, 570, 620),
    (3, 240): (689, 765, 669, 711),
    (4, 208): (777, 777, 777, 777), (4, 221): (277, 277, 277, 277),
    (4, 240): (556, 610, 556, 610), (4, 253): (277, 277, 277, 277),
    (4, 254): (500, 556, 500, 556),
    (5, 192): (666, 722, 666, 722), (5, 208): (666, 666, 666, 666),
    (5, 240): (500, 556, 500, 556), (5, 248): (556, 610, 556, 610),
}


def build_arial(notes):
    afm = [read_afm(find_file(URW_DIRS, "NimbusSans-%s.afm" % s))[0] for s in ("Regular", "Bold")]
    ttf = [TrueType(find_file(LIBERATION_DIRS, "LiberationSans-%s.ttf" % s))
           for s in ("Regular", "Bold", "Italic", "BoldItalic")]
    tables = [[[0] * 256 for _ in range(4)] for _ in range(6)]
    # The oblique styles take the widths of their upright fonts.
    for s in range(4):
        tables[0][s] = western_table(ARIAL_CONTROL[s], ARIAL_UNDEFINED, ARIAL_WESTERN_FIXED,
                                     afm[s & 1])
    for slot in range(1, 6):
        for s in range(4):
            t = tables[slot][s]
            west = tables[0][s]
            for c in range(256):
                u = MAPS[slot][c]
                if c < 32:
                    t[c] = ARIAL_CONTROL[s]
                elif c == 127 or u < 0:
                    t[c] = ARIAL_UNDEFINED
                elif c < 127:
                    t[c] = west[c] - (1 if c in ARIAL_NARROWER_LOW[s & 1] else 0)
                elif u in WESTERN_CODE:
                    w = WESTERN_CODE[u]
                    t[c] = west[w] - (1 if w in ARIAL_NARROWER_HIGH[s & 1] else 0)
                else:
                    t[c] = ttf[s].width(u)
    # The Cyrillic bold-italic table repeats the bold one, except at small te.
    tables[2][3] = list(tables[2][1])
    apply_stated(tables, ARIAL_STATED, "Arial", notes)
    return tables


def apply_stated(tables, stated, family, notes):
    for (slot, code), values in sorted(stated.items()):
        for s, v in enumerate(values):
            if tables[slot][s][code] != v:
                notes.append("%s %s style %d code %d: font gives %d, table holds %d" % (
                    family, SLOT_NAMES[slot], s, code, tables[slot][s][code], v))
                tables[slot][s][code] = v


# ---------------------------------------------------------------- Times New Roman

TIMES_CONTROL = 333
TIMES_UNDEFINED = [778, 777, 777, 777, 777, 777]
TIMES_WESTERN_FIXED = {128: 500, 175: 500, 177: 549, 181: 576, 247: 549}
TIMES_NARROWER = [
    ranges("38, 43, 47, 58 to 64, 66, 67, 69, 76, 82, 84, 87, 90, 92, 97, 99, 101, 105, 106, "
           "108, 109, 116, 122, 123, 125, 132, 142, 147, 148, 153, 158, 169, 170, 172, 174, "
           "176 to 179, 185, 191, 199 to 203, 215, 224 to 239, 247"),
    ranges("39, 43, 47, 60 to 62, 66, 69 to 72, 75 to 77, 79 to 81, 84, 90, 92, 99, 101, 105, "
           "108, 114, 122, 142, 158, 170, 172, 176 to 179, 185, 200 to 203, 210 to 216, "
           "231 to 239, 247"),
    ranges("34, 38, 39, 43, 47, 60 to 62, 64 to 67, 69, 70, 74, 75, 78, 80, 82, 86, 88, 92, 94, "
           "99, 101, 102, 105 to 108, 116, 118 to 121, 123 to 125, 140, 153, 156, 166, 169, 170, "
           "172, 174, 176 to 179, 182, 185, 192 to 197, 199 to 203, 209, 215, 230 to 239, 247, "
           "253, 255"),
    ranges("38, 39, 43, 47, 60 to 62, 65 to 67, 69, 70, 72, 75, 76, 80, 82, 84, 86, 88 to 90, "
           "92, 94, 99, 101, 105, 106, 108, 109, 116, 118, 119, 121, 126, 140, 142, 159, 172, "
           "176 to 179, 185, 186, 192 to 203, 215, 221, 231 to 239, 247, 253, 255"),
]
# Greek and Cyrillic letters drawn like Latin ones take the Latin letter's width.
TIMES_LOOKALIKE = dict(zip(
    "ΑΒΕΖΗΙΚΜΝΟΡΤΥΧο" "АВЕМНОРСТХЅІЈаеорсухѕіј",
    "ABEZHIKMNOPTYXo" "ABEMHOPCTXSIJaeopcyxsij"))
TIMES_FIXED = {
    0x0165: (427, 520, 363, 531), 0x013E: (406, 468, 363, 520), 0x010F: (646, 733, 608, 748),
    0x012F: (277, 277, 278, 277), 0x0110: (722, 722, 722, 722), 0x0111: (500, 556, 500, 500),
    0x0131: (277, 277, 277, 277), 0x0141: (610, 666, 556, 610), 0x0142: (277, 277, 277, 277),
    0x02C7: (333,) * 4, 0x02D8: (333,) * 4, 0x02D9: (333,) * 4, 0x02DB: (333,) * 4,
    0x02DD: (333,) * 4, 0x0384: (333,) * 4, 0x2015: (1000,) * 4,
    0x2116: (954, 1004, 942, 915), 0x041A: (666, 725, 664, 678), 0x0453: (410, 454, 376, 393),
    0x0388: (693, 798, 679, 776), 0x0389: (808, 909, 791, 895), 0x038A: (411, 521, 401, 505),
    0x038C: (722, 777, 722, 730), 0x038E: (815, 864, 660, 750), 0x038F: (743, 800, 726, 785),
    0x03CE: (658, 730, 697, 723),
}
TIMES_STATED_CHARS = {
    0x0411: (574, 661, 589, 635), 0x0416: (895, 988, 916, 917), 0x0428: (1008, 1098, 1042, 1125),
    0x042E: (1027, 1125, 1032, 1056), 0x042F: (666, 722, 657, 688), 0x0431: (508, 500, 502, 499),
    0x0436: (690, 725, 930, 952), 0x0442: (437, 491, 722, 777), 0x0448: (770, 844, 754, 833),
    0x044F: (459, 541, 464, 515), 0x0393: (578, 636, 568, 604), 0x0394: (643, 626, 586, 626),
    0x03A3: (582, 653, 594, 619), 0x03A9: (743, 800, 723, 746), 0x03B1: (523, 558, 524, 553),
    0x03B2: (508, 526, 498, 512), 0x03C0: (504, 547, 500, 545), 0x03C9: (658, 730, 706, 723),
}


def build_times(notes):
    afm = [read_afm(find_file(URW_DIRS, "NimbusRoman-%s.afm" % s))[0]
           for s in ("Regular", "Bold", "Italic", "BoldItalic")]
    ttf = [TrueType(find_file(LIBERATION_DIRS, "LiberationSerif-%s.ttf" % s))
           for s in ("Regular", "Bold", "Italic", "BoldItalic")]
    tables = [[[0] * 256 for _ in range(4)] for _ in range(6)]
    for s in range(4):
        tables[0][s] = western_table(TIMES_CONTROL, TIMES_UNDEFINED[0], TIMES_WESTERN_FIXED,
                                     afm[s])
    own_width_chars = set()
    for slot in range(1, 6):
        codes = {u: c for c, u in enumerate(MAPS[slot]) if u >= 0}
        for s in range(4):
            t = tables[slot][s]
            west = tables[0][s]

            def width_of(u):
                if u in WESTERN_CODE:
                    w = WESTERN_CODE[u]
                    return west[w] - (1 if w in TIMES_NARROWER[s] else 0)
                if u in TIMES_FIXED:
                    return TIMES_FIXED[u][s]
                ch = chr(u)
                if ch in TIMES_LOOKALIKE:
                    return width_of(ord(TIMES_LOOKALIKE[ch]))
                base = unicodedata.normalize("NFD", ch)[0]
                if base != ch and ord(base) in codes:
                    return width_of(ord(base))
                own_width_chars.add(u)
                if u in TIMES_STATED_CHARS:
                    return TIMES_STATED_CHARS[u][s]
                return ttf[s].width(u)

            for c in range(256):
                u = MAPS[slot][c]
                if c < 32:
                    t[c] = TIMES_CONTROL
                elif c == 127 or u < 0:
                    t[c] = TIMES_UNDEFINED[slot]
                else:
                    t[c] = width_of(u)
    for u, values in TIMES_STATED_CHARS.items():
        for s in range(4):
            if ttf[s].width(u) != values[s]:
                notes.append("Times U+%04X style %d: font gives %d, table holds %d" % (
                    u, s, ttf[s].width(u), values[s]))
    notes.append("Times: %d characters take widths of their own: %s" % (
        len(own_width_chars), "".join(chr(u) for u in sorted(own_width_chars))))
    return tables


# ---------------------------------------------------------------- Symbol, ZapfDingbats

def build_symbol():
    by_code = read_afm(find_file(URW_DIRS, "StandardSymbolsPS.afm"))[1]
    t = []
    for c in range(256):
        if 32 <= c <= 126 or 161 <= c <= 239 or 241 <= c <= 254:
            t.append(by_code[c])
        elif c < 30:
            t.append(332)
        else:
            t.append(600)
    return t


def build_zapf():
    by_code = read_afm(find_file(URW_DIRS, "D050000L.afm"))[1]
    t = []
    for c in range(256):
        if 32 <= c <= 126 or 128 <= c <= 141 or 161 <= c <= 239 or 241 <= c <= 254:
            t.append(by_code[c])
        elif c < 32:
            t.append(600)
        else:
            t.append(0)
    return t


# ---------------------------------------------------------------- output

HEADER = ("// Generated by tools/gen_metrics.py from %s; do not edit.\n"
          "// Widths in thousandths of an em, indexed by byte code.\n\n"
          "#include \"pdf/metrics/metric_tables.h\"\n\n"
          "namespace dw::tables {\n\n")
FOOTER = "}  // namespace dw::tables\n"
STYLE_NAMES = ["regular", "bold", "italic", "bold italic"]


def rows(values, indent="    ", per_line=16):
    out = []
    for i in range(0, len(values), per_line):
        chunk = values[i:i + per_line]
        out.append(indent + ", ".join(str(v) for v in chunk) + ",  // %d" % i)
    return "\n".join(out) + "\n"


def family_source(name, tables, source):
    s = HEADER % source
    s += "const std::int16_t k%sWidths[6][4][256] = {\n" % name
    for slot in range(6):
        s += "    {\n        // %s (%s)\n" % (SLOT_NAMES[slot], CODEPAGES[slot])
        for st in range(4):
            s += "        {\n            // %s\n" % STYLE_NAMES[st]
            s += rows(tables[slot][st], " " * 12)
            s += "        },\n"
        s += "    },\n"
    s += "};\n\n" + FOOTER
    return s


def single_source(pairs, source):
    s = HEADER % source
    for name, table in pairs:
        s += "const std::int16_t k%sWidths[256] = {\n" % name
        s += rows(table)
        s += "};\n\n"
    return s + FOOTER


def codepage_source():
    s = ("// Generated by tools/gen_metrics.py from the Windows code pages; do not edit.\n"
         "// Unicode value of codes 128 to 255, -1 where the code page has no character.\n\n"
         "#include \"pdf/metrics/metric_tables.h\"\n\n"
         "namespace dw::tables {\n\n"
         "const std::int32_t kCodePageUpper[6][128] = {\n")
    for slot in range(6):
        s += "    {\n        // %s (%s)\n" % (SLOT_NAMES[slot], CODEPAGES[slot])
        upper = MAPS[slot][128:]
        out = []
        for i in range(0, 128, 16):
            out.append(" " * 8 + ", ".join(str(v) for v in upper[i:i + 16]) +
                       ",  // %d" % (128 + i))
        s += "\n".join(out) + "\n    },\n"
    return s + "};\n\n" + FOOTER


def fonts_present():
    need_urw = ["NimbusSans-Regular.afm", "NimbusSans-Bold.afm", "StandardSymbolsPS.afm",
                "D050000L.afm"] + ["NimbusRoman-%s.afm" % s
                                   for s in ("Regular", "Bold", "Italic", "BoldItalic")]
    need_lib = ["Liberation%s-%s.ttf" % (f, s) for f in ("Sans", "Serif")
                for s in ("Regular", "Bold", "Italic", "BoldItalic")]
    return (all(find_file(URW_DIRS, n) for n in need_urw) and
            all(find_file(LIBERATION_DIRS, n) for n in need_lib))


def generate(notes):
    return {
        "arial_tables.cpp": family_source(
            "Arial", build_arial(notes),
            "the NimbusSans AFM files and Liberation Sans"),
        "times_tables.cpp": family_source(
            "Times", build_times(notes),
            "the NimbusRoman AFM files and Liberation Serif"),
        "symbol_tables.cpp": single_source(
            [("Symbol", build_symbol()), ("ZapfDingbats", build_zapf())],
            "the StandardSymbolsPS and D050000L AFM files"),
        "codepage_tables.cpp": codepage_source(),
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true",
                    help="compare the committed sources with fresh output")
    ap.add_argument("--notes", action="store_true", help="list where stated values win")
    args = ap.parse_args()
    if not fonts_present():
        print("gen_metrics: fonts-urw-base35 or fonts-liberation not installed", file=sys.stderr)
        return 77
    notes = []
    files = generate(notes)
    if args.notes:
        print("\n".join(notes))
    if args.check:
        stale = []
        for name, text in files.items():
            path = os.path.join(OUT_DIR, name)
            try:
                with open(path, encoding="utf-8") as f:
                    if f.read() == text:
                        continue
            except OSError:
                pass
            stale.append(name)
        if stale:
            print("gen_metrics: out of date: " + ", ".join(stale), file=sys.stderr)
            return 1
        return 0
    for name, text in files.items():
        with open(os.path.join(OUT_DIR, name), "w", encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
