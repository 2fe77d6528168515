#!/usr/bin/python3
"""Reads a table file with Python's csv module, blanks after each separator
skipped, and prints every row as its field count and its fields, joined by
'|' (for tests that check how another program reads our tables)."""
import csv
import sys

with open(sys.argv[1], newline="", encoding="utf-8") as f:
    for row in csv.reader(f, skipinitialspace=True):
        print("|".join([str(len(row))] + row))
