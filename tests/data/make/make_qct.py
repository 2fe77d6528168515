#!/usr/bin/python3
"""Writes QCT scan files from the published layout: a 32-byte lead-in, the
format marker 1, the slice count, the table of record offsets, the packed
dates, then for each slice a 128-byte record followed by its 16-bit pixels
(HU + 1000). Run: /usr/bin/python3 make_qct.py"""
import os
import struct

import numpy as np

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'qct')
W, H = 8, 6


def packed(day, month, year):
    return (year << 9) | (month << 5) | day


def qct(path, markers, scan=(7, 3, 2019), birth=(21, 11, 1950)):
    n = len(markers)
    head = bytearray(344 + 4 * n)
    struct.pack_into('<ii', head, 32, 1, n)
    struct.pack_into('<I', head, 180 + 4 * n, packed(*birth))
    struct.pack_into('<I', head, 340 + 4 * n, packed(*scan))
    body = bytearray()
    offsets = []
    for k, mark in enumerate(markers):
        offsets.append(len(head) + len(body))
        rec = bytearray(128)
        struct.pack_into('<iiiii', rec, 0, 1, 0, W, H, mark)
        struct.pack_into('<ff', rec, 24, 0.5, 0.625)
        struct.pack_into('<ff', rec, 36, 1.5, -20.0 + 1.5 * k)
        y, x = np.meshgrid(np.arange(H), np.arange(W), indexing='ij')
        pixels = (1000 + x + 10 * y + 100 * k).astype('<u2')  # HU + 1000; record k
        body += rec + pixels.tobytes()
    struct.pack_into('<%di' % n, head, 40, *offsets)
    with open(path, 'wb') as f:
        f.write(head + body)


if __name__ == '__main__':
    os.makedirs(OUT, exist_ok=True)
    # Two lead-in records, then the volume from the third record on.
    qct(os.path.join(OUT, 'scan.qct'), [0, 0, 1, 0, 0, 0])
    # No record marked.
    qct(os.path.join(OUT, 'unmarked.qct'), [0, 0, 0])
