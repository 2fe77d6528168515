#!/usr/bin/python3
"""TIFF files whose pages are not all frames of one kind, or whose samples are
signed, or that are cut short, and a 16-bit grey PNG, for
tests/datafile/tiff_kinds_test.cpp, which runs this at test time into a folder
of its own:

    /usr/bin/python3 tests/data/make/make_tiff_kinds.py OUT_DIR

Written by tifffile (the PNG by PIL), one page a call unless said otherwise.
Slices are 32 x 24 pixels of random values. Beside each file NAME,
NAME.truth holds the data values of the pages that are its frames as
tifffile reads them (float64, page by page, row by row).

    signed16.tif         5 int16 pages (SampleFormat 2)
    signed8.tif          5 int8 pages
    half.tif             5 float16 pages (SampleFormat 3): refused
    mask8.tif            5 uint16 pages, a uint8 page of their size third
    mask_rgb.tif         5 uint16 pages, an RGB page of their size last
    thumb_first.tif      an 8 x 6 uint16 page, then 5 uint16 pages
    rgb_thumb_first.tif  an 8 x 6 RGB page, then 3 RGB pages (read by the toolkit, as grey)
    marked_first.tif     3 16 x 12 pages marked reduced-resolution, then 2 uint16 pages
    tie.tif              16 x 12, 32 x 24, 16 x 12, 32 x 24 pages (uint16)
    cut_stack.tif        5 uint16 pages written as one stack, cut at 70 %:
                         its directories after the first are gone
    cut_pages.tif        5 uint16 pages, cut at 70 %: three whole pages
    cut_deflate.tif      the same, deflate-compressed
    grey16.png           a 16-bit grey PNG: refused
"""
import os
import sys

import numpy as np
import tifffile
from PIL import Image

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
W, H = 32, 24
rng = np.random.default_rng(110)


def at(name):
    return os.path.join(out, name)


def page(dtype, w=W, h=H, lo=0, hi=60000):
    info = np.iinfo(dtype) if np.dtype(dtype).kind in "iu" else None
    lo, hi = (max(lo, info.min), min(hi, info.max + 1)) if info else (lo, hi)
    return rng.integers(lo, hi, size=(h, w)).astype(dtype)


def write(name, pages, frames, **options):
    """pages: (array, write options) in order; frames: indices of the pages that are frames."""
    with tifffile.TiffWriter(at(name)) as tif:
        for data, extra in pages:
            kw = dict(photometric="rgb" if data.ndim == 3 else "minisblack", contiguous=False)
            kw.update(options)
            kw.update(extra)
            tif.write(data, **kw)
    with tifffile.TiffFile(at(name)) as tif:
        read = [tif.pages[i].asarray() for i in frames]
    for i, k in enumerate(frames):
        assert np.array_equal(read[i], pages[k][0]), name
    # Colour frames become grey: the mean of the three samples, rounded down.
    read = [p.astype(np.int64).sum(axis=2) // 3 if p.ndim == 3 else p for p in read]
    np.stack(read).astype("<f8").tofile(at(name + ".truth"))


def stack(dtype, n=5, lo=0, hi=60000):
    return [(page(dtype, lo=lo, hi=hi), {}) for _ in range(n)]


write("signed16.tif", stack(np.int16, lo=-3000, hi=3000), range(5))
write("signed8.tif", stack(np.int8, lo=-128, hi=128), range(5))
halves = [(page(np.int16, lo=-100, hi=100).astype(np.float16), {}) for _ in range(5)]
with tifffile.TiffWriter(at("half.tif")) as tif:
    for data, _ in halves:
        tif.write(data, photometric="minisblack", contiguous=False)

pages = stack(np.uint16)
write("mask8.tif", pages[:2] + [(page(np.uint8, hi=2), {})] + pages[2:], [0, 1, 3, 4, 5])
write("mask_rgb.tif", pages + [(rng.integers(0, 256, (H, W, 3)).astype(np.uint8), {})], range(5))
write("thumb_first.tif", [(page(np.uint16, 8, 6), {})] + pages, range(1, 6))
colour = [(rng.integers(0, 256, (h, w, 3)).astype(np.uint8), {}) for w, h in ((8, 6), (W, H), (W, H), (W, H))]
write("rgb_thumb_first.tif", colour, [1, 2, 3])
marked = [(page(np.uint16, 16, 12), {"subfiletype": 1}) for _ in range(3)]
write("marked_first.tif", marked + pages[:2], [3, 4])
small = [(page(np.uint16, 16, 12), {}) for _ in range(2)]
write("tie.tif", [small[0], pages[0], small[1], pages[1]], [1, 3])


def cut(name, keep):
    data = open(at(name), "rb").read()
    with open(at(name), "wb") as f:
        f.write(data[: int(len(data) * 0.7)])
    np.stack([p for p, _ in pages[:keep]]).astype("<f8").tofile(at(name + ".truth"))
    # tifffile finds the same whole pages before the cut.
    with tifffile.TiffFile(at(name)) as tif:
        for k in range(keep):
            assert np.array_equal(tif.pages[k].asarray(), pages[k][0]), name


tifffile.imwrite(at("cut_stack.tif"), np.stack([p for p, _ in pages]), photometric="minisblack")
cut("cut_stack.tif", 1)
write("cut_pages.tif", pages, range(5))
cut("cut_pages.tif", 3)
write("cut_deflate.tif", pages, range(5), compression="zlib")
cut("cut_deflate.tif", 3)

Image.fromarray(page(np.uint16, hi=65536).astype(np.uint16), mode="I;16").save(at("grey16.png"))
with open(at("grey16.png"), "rb") as f:
    assert f.read(26)[24:26] == bytes([16, 0])  # IHDR: 16 bits, grey
