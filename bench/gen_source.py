#!/usr/bin/env python3
"""Writes the benchmark source file: a Shift-JIS (CP932) CSV of about 200 MB
and 2 million data rows, CR LF line ends, the same bytes on every run.
With --encoding utf-8 the same rows are written as UTF-8 (no byte-order
mark): the Shift-JIS file's twin. With --lf-cell-breaks the lines end with
LF alone and each explanation's breaks are real line breaks inside its
quoted cell instead of "／", as a spreadsheet or a script writes them on
Linux (the same rows otherwise).

Columns: 名称 (title), 説明 (explanation, with "／" forced line breaks),
キーワード, 分類, 価格, 備考. Some fields are quoted because they hold commas,
some hold doubled quotes.

    python3 bench/gen_source.py [OUTPUT] [--rows N] [--encoding cp932|utf-8] [--lf-cell-breaks]

OUTPUT defaults to bench/data/source.csv.
"""
import argparse
import os
import random

NOUNS = ["りんご", "みかん", "ぶどう", "もも", "なし", "かき", "いちご", "メロン", "バナナ", "レモン",
         "茶葉", "珈琲豆", "小麦粉", "砂糖", "塩", "味噌", "醤油", "酢", "油", "米",
         "鉛筆", "消しゴム", "定規", "ノート", "封筒", "便箋", "切手", "葉書", "絵具", "筆",
         "Widget", "Gadget", "Module", "Sensor", "Cable", "Adapter", "Switch", "Panel"]
ADJECTIVES = ["赤い", "青い", "大きな", "小さな", "新しい", "古い", "甘い", "辛い", "丈夫な", "軽い",
              "heavy", "light", "smart", "basic"]
PHRASES = ["産地から直送します", "一つずつ手作業で検品しました", "冷暗所で保管してください",
           "開封後はお早めにお使いください", "贈り物にも喜ばれます", "数量限定の品です",
           "Made in Japan", "see the manual for details", "保証期間は一年です",
           "在庫は毎日更新されます", "色は写真と少し異なることがあります"]
CATEGORIES = ["食品", "飲料", "文具", "雑貨", "電子部品", "工具", "Books", "Misc"]
NOTES = ["", "", "", "送料無料", "要冷蔵", "サイズ \"\"L\"\"", "色: 赤, 青, 緑", "予約品",
         "\"\"限定\"\", 再入荷なし"]


def csv_field(text):
    """Quotes a field that holds a comma, a quote (doubled) or a line break."""
    if "," in text or '"' in text or "\n" in text:
        return '"' + text.replace('"', '""') + '"'
    return text


def rows(count, seed, cell_break="／"):
    rnd = random.Random(seed)
    choice = rnd.choice
    randint = rnd.randint
    yield "名称,説明,キーワード,分類,価格,備考"
    for i in range(1, count + 1):
        noun = choice(NOUNS)
        title = f"{choice(ADJECTIVES)}{noun} {i}"
        parts = [choice(PHRASES) for _ in range(randint(1, 3))]
        if randint(0, 9) == 0:
            parts.append(f"{noun}, {choice(NOUNS)} と一緒に")
        explanation = cell_break.join(parts)
        keywords = f"{noun};{choice(NOUNS)}"
        note = choice(NOTES).replace('""', '"')
        yield ",".join((csv_field(title), csv_field(explanation), keywords, choice(CATEGORIES),
                        str(randint(100, 99999)), csv_field(note)))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("output", nargs="?", default=os.path.join(here, "data", "source.csv"))
    ap.add_argument("--rows", type=int, default=2_000_000)
    ap.add_argument("--seed", type=int, default=20240601)
    ap.add_argument("--encoding", choices=["cp932", "utf-8"], default="cp932")
    ap.add_argument("--lf-cell-breaks", action="store_true")
    args = ap.parse_args()
    line_end = "\n" if args.lf_cell_breaks else "\r\n"
    cell_break = "\n" if args.lf_cell_breaks else "／"

    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    tmp = args.output + ".part"
    with open(tmp, "wb") as f:
        batch = []
        for line in rows(args.rows, args.seed, cell_break):
            batch.append(line)
            if len(batch) == 10000:
                f.write((line_end.join(batch) + line_end).encode(args.encoding))
                batch.clear()
        if batch:
            f.write((line_end.join(batch) + line_end).encode(args.encoding))
    os.replace(tmp, args.output)
    print(f"{args.output}: {os.path.getsize(args.output)} bytes, {args.rows} data rows")


if __name__ == "__main__":
    main()
