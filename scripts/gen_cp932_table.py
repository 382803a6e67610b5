#!/usr/bin/env python3
"""Generates the program's CP932 table and the tests' copy of it.

    python3 scripts/gen_cp932_table.py

writes src/text/cp932_table.cpp (the arrays the core looks up, on every
system alike) and tests/data/cp932_table.txt (the same mapping as a sorted
list, which the unit tests compare the whole Unicode range against). Run it
again only to change the mapping; both outputs are checked in.

The source is Python's own "cp932" codec (its tables, not the system's
converter), narrowed and widened on purpose:

- Single bytes: ASCII 00-7F and the halfwidth katakana A1-DF. The codec's
  80, A0 and FD-FF (to U+0080 and private-use U+F8F0-U+F8F3) are not
  characters of the code page's double-byte table and stay undecodable.
- Double bytes: everything the codec decodes, including the NEC row 13
  (87xx), the NEC-selected IBM extensions (ED40-EEFC), the IBM extensions
  (FA40-FC4B) and the user-defined area (F040-F9FC to U+E000-U+E757).
- A character with more than one byte form is encoded to one of them:
  JIS X 0208 first, then NEC row 13, then the IBM extensions; the
  NEC-selected IBM rows ED-EE are decoded but never produced.
- ADDED: characters outside the code page's own table that are the same
  JIS X 0208 character as one of its entries; they encode to that entry
  (one way: the bytes decode to the code page's own character).
- U+00A5 YEN SIGN and U+203E OVERLINE are not added: their JIS-Roman bytes
  are 5C and 7E, the backslash and tilde of the file and of the display.
"""

import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCE_OUT = ROOT / "src/text/cp932_table.cpp"
TEST_OUT = ROOT / "tests/data/cp932_table.txt"

# Character -> the code page's byte pair it also stands for.
ADDED = {
    0x00A2: b"\x81\x91",  # CENT SIGN             (code page: U+FFE0)
    0x00A3: b"\x81\x92",  # POUND SIGN            (code page: U+FFE1)
    0x00AC: b"\x81\xca",  # NOT SIGN              (code page: U+FFE2)
    0x2014: b"\x81\x5c",  # EM DASH               (code page: U+2015)
    0x2016: b"\x81\x61",  # DOUBLE VERTICAL LINE  (code page: U+2225)
    0x2212: b"\x81\x7c",  # MINUS SIGN            (code page: U+FF0D)
    0x301C: b"\x81\x60",  # WAVE DASH             (code page: U+FF5E)
}

LEADS = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
TRAIL_FIRST, TRAIL_LAST = 0x40, 0xFC


def decode_table():
    """bytes -> code point for every unit the table decodes."""
    table = {}
    for b in list(range(0x80)) + list(range(0xA1, 0xE0)):
        table[bytes([b])] = ord(bytes([b]).decode("cp932"))
    for lead in LEADS:
        for trail in range(TRAIL_FIRST, TRAIL_LAST + 1):
            unit = bytes([lead, trail])
            try:
                text = unit.decode("cp932")
            except UnicodeDecodeError:
                continue
            if len(text) == 1:
                table[unit] = ord(text)
    return table


def preference(unit):
    """Sort key of a character's byte forms: the one produced comes first."""
    lead = unit[0]
    if len(unit) == 1:
        rank = 0
    elif lead == 0x87:
        rank = 2  # NEC row 13
    elif 0xED <= lead <= 0xEE:
        rank = 4  # NEC-selected IBM extensions
    elif 0xFA <= lead <= 0xFC:
        rank = 3  # IBM extensions
    else:
        rank = 1  # JIS X 0208 and the user-defined area
    return (rank, unit)


def build():
    decoded = decode_table()
    forms = {}
    for unit, cp in decoded.items():
        forms.setdefault(cp, []).append(unit)
    encode = {cp: min(units, key=preference) for cp, units in forms.items()}
    duplicates = {unit: cp for cp, units in forms.items() for unit in units if unit != encode[cp]}
    for cp, unit in ADDED.items():
        if cp in encode:
            sys.exit(f"U+{cp:04X} is already in the code page's table")
        if unit not in decoded:
            sys.exit(f"U+{cp:04X}: {unit.hex()} does not decode")
        encode[cp] = unit
    # Every character's form is the codec's own, but for the duplicates'
    # choice above and the additions the codec lacks.
    for cp, unit in encode.items():
        try:
            theirs = chr(cp).encode("cp932")
        except UnicodeEncodeError:
            theirs = None
        if theirs != unit and not (theirs and theirs in duplicates) and cp not in ADDED:
            sys.exit(f"U+{cp:04X}: {unit.hex()} against the codec's {theirs}")
    if any(cp > 0xFFFF or cp == 0 and unit != b"\x00" for cp, unit in encode.items()):
        sys.exit("a character outside the Basic Multilingual Plane")
    return decoded, encode, duplicates


def form_value(unit):
    # The encode table's entry: 0 none, 0xFF00 | b one byte, else lead << 8 | trail.
    return 0xFF00 | unit[0] if len(unit) == 1 else unit[0] << 8 | unit[1]


def rows(values, per_line, width, indent="    "):
    out = []
    for i in range(0, len(values), per_line):
        out.append(indent + ", ".join(f"0x{v:0{width}X}" if v else "0" for v in values[i : i + per_line]) + ",")
    return "\n".join(out)


def write_source(decoded, encode):
    blocks = [[0] * 256]  # block 0: no character has a form
    index = [0] * 256
    for high in range(256):
        block = [form_value(encode[cp]) if cp in encode else 0 for cp in range(high << 8, (high + 1) << 8)]
        if any(block):
            index[high] = len(blocks)
            blocks.append(block)
    if len(blocks) > 256:
        sys.exit("too many blocks for a byte index")
    doubles = []
    for lead in LEADS:
        doubles.extend(decoded.get(bytes([lead, trail]), 0) for trail in range(TRAIL_FIRST, TRAIL_LAST + 1))

    text = [
        "// Generated by scripts/gen_cp932_table.py from Python's cp932 codec; do not edit.",
        "// The mapping and its choices are described there and in docs/windows.md.",
        '#include "text/cp932.h"',
        "",
        "namespace rq::cp932::detail {",
        "",
        "// Block of each code point's high byte in kEncodeBlocks (0: none).",
        "alignas(64) const std::uint8_t kEncodeIndex[256] = {",
        rows(index, 16, 2),
        "};",
        "",
        f"// {len(blocks)} blocks of 256 forms: 0 none, 0xFF00 | b the byte b, else",
        "// lead << 8 | trail.",
        f"alignas(64) const std::uint16_t kEncodeBlocks[{len(blocks)}][256] = {{",
    ]
    for n, block in enumerate(blocks):
        text.append(f"    {{  // {n}" + (f": U+{index.index(n):02X}00" if n else ""))
        text.append(rows(block, 12, 4, "        "))
        text.append("    },")
    text += [
        "};",
        "",
        f"// The character of each double-byte unit, {len(LEADS)} lead bytes (81-9F, E0-FC)",
        f"// by {TRAIL_LAST - TRAIL_FIRST + 1} trail bytes (40-FC): 0 none.",
        f"alignas(64) const std::uint16_t kDecodeDouble[{len(LEADS) * (TRAIL_LAST - TRAIL_FIRST + 1)}] = {{",
        rows(doubles, 12, 4),
        "};",
        "",
        "}  // namespace rq::cp932::detail",
        "",
    ]
    SOURCE_OUT.write_text("\n".join(text))
    return len(blocks)


def write_test_table(encode, duplicates):
    lines = [
        "# The CP932 table, generated by scripts/gen_cp932_table.py; do not edit.",
        "# E <code point> <bytes>: the character encodes to the bytes and they decode to it",
        "# A <code point> <bytes>: the character encodes to the bytes (added; they decode to another)",
        "# D <bytes> <code point>: the bytes decode to the character, which encodes to other bytes",
        "# Every other character has no form; every other unit of one or two bytes does not decode.",
    ]
    for cp in sorted(encode):
        lines.append(f"{'A' if cp in ADDED else 'E'} {cp:04X} {encode[cp].hex().upper()}")
    for unit in sorted(duplicates):
        lines.append(f"D {unit.hex().upper()} {duplicates[unit]:04X}")
    TEST_OUT.write_text("\n".join(lines) + "\n")


def main():
    decoded, encode, duplicates = build()
    blocks = write_source(decoded, encode)
    write_test_table(encode, duplicates)
    print(
        f"{len(decoded)} units decode, {len(encode)} characters encode "
        f"({len(ADDED)} added), {len(duplicates)} duplicate units, {blocks} encode blocks"
    )


if __name__ == "__main__":
    main()
