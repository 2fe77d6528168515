#!/usr/bin/python3
"""Reads an object table with Python's csv module and prints, one per line,
the number of fields of every row, then the first field of every row.
Usage: check_table.py TABLE"""
import csv
import sys

with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f))
print(' '.join(str(len(r)) for r in rows))
for r in rows:
    print(r[0])
