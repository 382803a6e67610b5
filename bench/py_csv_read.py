#!/usr/bin/env python3
"""Yardstick for loading: Python's csv.reader iterating the whole source file.

    python3 bench/py_csv_read.py SOURCE

Prints "seconds=<wall time> cpu=<CPU time> rows=<lines read>".
"""
import csv
import sys
import time


def main():
    path = sys.argv[1]
    start, cpu_start = time.perf_counter(), time.process_time()
    rows = 0
    with open(path, encoding="cp932", newline="") as f:
        for _ in csv.reader(f):
            rows += 1
    print(f"seconds={time.perf_counter() - start:.3f} cpu={time.process_time() - cpu_start:.3f} rows={rows}")


if __name__ == "__main__":
    main()
