#!/usr/bin/python3
"""Multi-page grey TIFF files with a page of another size among their pages,
as a thumbnail or preview page is, for tests/datafile/tiff_pages_test.cpp,
which runs this at test time into a folder of its own:

    /usr/bin/python3 tests/data/make/make_tiff_thumbnails.py OUT_DIR

Written by tifffile, one page a call: pages of 64 x 48 pixels hold
x + 64 y + 1000 k (k counting those pages), pages of 10 x 10 hold 7.

    thumbnail_last.tif     64 x 48, 64 x 48, 10 x 10 (16-bit)
    thumbnail_between.tif  64 x 48, 10 x 10, 64 x 48, 64 x 48 (16-bit)
    thumbnail_last8.tif    64 x 48, 64 x 48, 10 x 10 (8-bit, values modulo 256)

Beside each, NAME.truth holds the pages of the first page's size as uint16,
page by page, row by row.
"""
import os
import sys

import numpy as np
import tifffile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
W, H = 64, 48


def write(name, sizes, dtype):
    y, x = np.mgrid[0:H, 0:W]
    frames = []
    with tifffile.TiffWriter(os.path.join(out, name)) as tif:
        for size in sizes:
            if size == "full":
                page = ((x + 64 * y + 1000 * len(frames)) % (256 if dtype == np.uint8 else 65536)).astype(dtype)
                frames.append(page)
            else:
                page = np.full((10, 10), 7, dtype)
            tif.write(page, photometric="minisblack", contiguous=False)
    np.stack(frames).astype("<u2").tofile(os.path.join(out, name + ".truth"))


write("thumbnail_last.tif", ["full", "full", "thumb"], np.uint16)
write("thumbnail_between.tif", ["full", "thumb", "full", "full"], np.uint16)
write("thumbnail_last8.tif", ["full", "full", "thumb"], np.uint8)
