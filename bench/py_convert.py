#!/usr/bin/env python3
"""Yardstick for the whole conversion: a straightforward converter written
with Python's csv module, producing the same project file as rowquill-cli for
well-formed sources (default columns 1, 2, 3).

    python3 bench/py_convert.py SOURCE PROJECT TITLE COPYRIGHT [LINE_BREAK]

Prints "seconds=<wall time> cpu=<CPU time>".
"""
import csv
import os
import sys
import time

HEADER = [
    "Tomewright Project Ver1.45", "", "//Project//", "00010001main",
    None, None,  # title, copyright
    "2", "0", "3", "0",
    "windows{", 'main="",,27648,(r14876671),(r12632256)', "}end",
    "config{", "BrowseButtons() ", 'CreateButton("Execute","終了(&X)","Exit()") ', "}end", "",
]


def convert(source, project, title, copyright_text, line_break):
    with open(source, encoding="cp932", newline="") as f:
        rows = list(csv.reader(f))
    header = rows[0]
    fields = len(header)
    t, e, k = 1, min(2, fields), min(3, fields)
    col_count = 1 + max(len(r) for r in rows)
    others = [c for c in range(1, col_count) if c not in (t, e, k)]

    def cell(row, c):
        return row[c - 1] if c - 1 < len(row) else ""

    lines = list(HEADER)
    lines[4], lines[5] = title, copyright_text
    with open(project, "w", encoding="cp932", newline="") as out:
        out.write("\r\n".join(lines) + "\r\n")
        for r in range(1, len(rows)):
            row = rows[r]
            explanation = cell(row, e)
            if line_break.strip(" \t\r\n\x00"):
                explanation = explanation.replace(line_break, "\r\n")
            page = ["//Page//", "HLP%06d" % r, cell(row, t), cell(row, k), "False", "0", "", "",
                    str(r), "begin{", "\\keepn", "{\\f3\\b\\i\\fs32\\cf2 " + cell(row, t) + "}",
                    "\\par\\pard", explanation, ""]
            if col_count > 3:
                page.append("\\pard\\brdrt\\brdrdb\\par\\pard")
            for c in others:
                page.append("{\\b\\i\\cf5" + cell(header, c) + "}")
                page.append("    " + cell(row, c))
            page += ["}end", ""]
            out.write("\r\n".join(page) + "\r\n")
        out.write("//End//\r\n")
        out.flush()
        os.fsync(out.fileno())


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    start, cpu_start = time.perf_counter(), time.process_time()
    convert(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4],
            sys.argv[5] if len(sys.argv) > 5 else "")
    print(f"seconds={time.perf_counter() - start:.3f} cpu={time.process_time() - cpu_start:.3f}")


if __name__ == "__main__":
    main()
