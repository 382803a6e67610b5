#!/usr/bin/env python3
"""Renders one manual page source into its English and Japanese pages.

    render_man.py SOURCE VERSION OUT_DIR

SOURCE is roff text for both languages at once:
  - a line starting with "en|" or "ja|" belongs to that language alone (the
    prefix is dropped);
  - "{{English|日本語}}" inside a line picks one side;
  - every other line belongs to both;
  - @VERSION@ becomes VERSION.
In the Japanese page a line may break between any two Japanese characters
(groff breaks lines only at blanks, and Japanese has none between words),
and a source line that ends and the next that starts with a Japanese
character join without a blank.
The pages are written as OUT_DIR/NAME.1.gz (English) and
OUT_DIR/ja/NAME.1.gz, gzip'd with no name or time stamp, so the same source
gives the same bytes (as Debian asks of compressed manual pages).
"""
import gzip
import os
import re
import sys

LANGUAGES = {"en": 0, "ja": 1}
PICK = re.compile(r"\{\{([^|{}]*)\|([^|{}]*)\}\}")
# Kana, kanji, the ideographic punctuation and the full-width forms.
CJK = "\u3000-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uff00-\uffef"
# Not before closing punctuation nor after an opening bracket.
BETWEEN_CJK = re.compile(f"(?<=[{CJK}])(?<![「『（])(?=[{CJK}])(?![、。」』）・ー])")
ENDS_CJK = re.compile(f"[{CJK}]$")
STARTS_CJK = re.compile(f"^[{CJK}]")


def japanese_breaks(lines):
    out = []
    for i, line in enumerate(lines):
        if line.startswith('.\\"'):
            out.append(line)
            continue
        line = BETWEEN_CJK.sub(r"\\:", line)
        following = lines[i + 1] if i + 1 < len(lines) else ""
        if ENDS_CJK.search(line) and not line.startswith(".") and STARTS_CJK.search(following):
            line += "\\c"
        out.append(line)
    return out


def render(text, language, version):
    side = LANGUAGES[language]
    out = []
    for number, line in enumerate(text.splitlines(), 1):
        tag, bar, rest = line.partition("|")
        if bar and tag in LANGUAGES and not line.startswith("{{"):
            if tag != language:
                continue
            line = rest
        line = PICK.sub(lambda m: m.group(1 + side), line)
        if "{{" in line or "}}" in line:
            raise SystemExit(f"line {number}: an unfinished {{{{English|日本語}}}} choice")
        out.append(line.replace("@VERSION@", version))
    if language == "ja":
        out = japanese_breaks(out)
    return "\n".join(out) + "\n"


def write_gzip(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=raw, mtime=0) as f:
            f.write(text.encode("utf-8"))


def main():
    source, version, out_dir = sys.argv[1:4]
    with open(source, encoding="utf-8") as f:
        text = f.read()
    name = os.path.basename(source)
    if name.endswith(".in"):
        name = name[:-3]
    write_gzip(os.path.join(out_dir, name + ".gz"), render(text, "en", version))
    write_gzip(os.path.join(out_dir, "ja", name + ".gz"), render(text, "ja", version))


if __name__ == "__main__":
    main()
