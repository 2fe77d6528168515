#!/usr/bin/python3
"""JPEG and PNG images whole and cut short, for
tests/datafile/cut_images_test.cpp, which runs this at test time into a
folder of its own:

    /usr/bin/python3 tests/data/make/make_cut_images.py OUT_DIR

Written by PIL: a 640 x 480 colour picture (gradients and discs) as a
baseline JPEG, a progressive JPEG and a PNG, each whole (whole_*.jpg,
whole.png) and cut to the first third of its bytes (cut_*.jpg, cut.png).
"""
import os
import sys

import numpy as np
from PIL import Image

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
W, H = 640, 480

y, x = np.mgrid[0:H, 0:W]
rgb = np.stack([x * 255 // W, y * 255 // H, ((x - 320) ** 2 + (y - 240) ** 2 < 150 ** 2) * 200 + 30], axis=2)
picture = Image.fromarray(rgb.astype(np.uint8), "RGB")


def whole_and_cut(whole, cut, **options):
    path = os.path.join(out, whole)
    picture.save(path, **options)
    with open(path, "rb") as f:
        data = f.read()
    with open(os.path.join(out, cut), "wb") as f:
        f.write(data[:len(data) // 3])


whole_and_cut("whole_baseline.jpg", "cut_baseline.jpg", quality=90)
whole_and_cut("whole_progressive.jpg", "cut_progressive.jpg", quality=90, progressive=True)
whole_and_cut("whole.png", "cut.png")
