#!/usr/bin/env python3
"""Prints the y of one entry of a popup menu from a grey picture of it.

Usage: menu_rows.py PICTURE.pgm INDEX LAYOUT
LAYOUT has one letter per entry, "i" for an item and "s" for a separator;
INDEX counts entries from 0. Separators are found as the rows that are mostly
line; items share the room between them evenly.
"""
import sys
from collections import Counter


def read_pgm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P5" or int(fields[3]) > 255:
        raise SystemExit("not an 8-bit PGM")
    w, h = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + w * h]
    return w, h, [pixels[y * w:(y + 1) * w] for y in range(h)]


def main():
    path, index, layout = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    w, h, rows = read_pgm(path)
    bg = Counter(b for row in rows for b in row).most_common(1)[0][0]
    inner = range(4, w - 4)
    bands = []  # [top, bottom] of each run of line rows
    for y in range(3, h - 3):
        off = sum(1 for x in inner if abs(rows[y][x] - bg) > 16)
        if off > 0.6 * len(inner):
            if bands and bands[-1][1] == y - 1:
                bands[-1][1] = y
            else:
                bands.append([y, y])
    seps = [i for i, kind in enumerate(layout) if kind == "s"]
    if len(bands) != len(seps) or layout[index] != "i":
        raise SystemExit(f"found {len(bands)} separators, expected {len(seps)}")
    edges = [(-1, None)] + list(zip(seps, bands)) + [(len(layout), None)]
    # Item height from the fullest room between two separators.
    height = max((b[0] - a[1]) / (j - i - 1) for (i, a), (j, b) in zip(edges[1:-2], edges[2:-1])
                 if j - i > 1)
    for (i, a), (j, b) in zip(edges, edges[1:]):
        if i < index < j:
            k, n = index - i - 1, j - i - 1
            if a is not None and b is not None:
                y = a[1] + (k + 0.5) * (b[0] - a[1]) / n
            elif a is not None:
                y = a[1] + (k + 0.5) * height
            else:
                y = b[0] - (n - k - 0.5) * height
            print(int(round(y)))
            return
    raise SystemExit("no such entry")


main()
