#!/usr/bin/python3
"""Images whose stored rows are not the rows they are shown in: TIFF files
with an Orientation tag other than 1 and JPEG files with an EXIF
orientation, for tests/datafile/image_orientation_test.cpp, which runs this
at test time into a folder of its own:

    /usr/bin/python3 tests/data/make/make_image_orientation.py OUT_DIR

Pages are stored 40 pixels wide and 30 high, of random values. TIFF files are
written by tifffile with the tag (274) given as an extra tag, at 10 pixels a
cm along the stored rows and 20 down them; JPEG files by PIL with the
orientation in their EXIF block. Beside each file NAME:

    NAME.truth   its data values as shown: the stored pages (tifffile reads
                 the TIFF files) turned as PIL's ImageOps.exif_transpose turns
                 an image of that orientation (float64, page by page, row by row; colour pages as the mean
                 of their three samples, rounded down)
    NAME.shown   the width and height shown, and for the TIFF files the pixel
                 width and height shown, in mm (text)

    byte_N.tif       an 8-bit grey page, orientation N (one to eight)
    word_N.tif       a 16-bit grey page, orientation three and six
    stack_eight.tif  three 16-bit grey pages, orientation 8
    rgb_N.tif        an 8-bit RGB page, orientation two, three, six and seven
    jpeg_N.jpg       a grey JPEG, orientation one to eight
    jpeg_rgb_six.jpg a colour JPEG, orientation 6

(No name holds a digit: names numbered alike would open as one run.)
"""
import io
import os
import sys

import numpy as np
import tifffile
from PIL import Image, ImageOps

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
W, H = 40, 30
rng = np.random.default_rng(274)


def at(name):
    return os.path.join(out, name)


def shown(im, orientation=None):
    """The values PIL shows: turned and flipped as the orientation (the
    image's EXIF one, unless given) says."""
    if orientation is not None:
        im.getexif()[274] = orientation
    turned = ImageOps.exif_transpose(im)
    a = np.asarray(turned)
    if a.ndim == 3:
        a = a[..., :3].astype(np.int64).sum(axis=2) // 3
    return turned.size, a.astype("<f8")


def truth(name, pages, sizes_mm=None):
    """NAME.truth and NAME.shown from the pages PIL shows."""
    (w, h), _ = pages[0]
    np.concatenate([a.ravel() for _, a in pages]).tofile(at(name + ".truth"))
    with open(at(name + ".shown"), "w") as f:
        f.write("%d %d" % (w, h) + ("" if sizes_mm is None else " %.17g %.17g" % sizes_mm))


def tiff(name, pages, orientation):
    """pages stored with the Orientation tag; their truth as PIL shows them."""
    with tifffile.TiffWriter(at(name)) as tif:
        for p in pages:
            tif.write(p, photometric="rgb" if p.ndim == 3 else "minisblack", resolution=(10, 20),
                      resolutionunit="CENTIMETER", extratags=[(274, "H", 1, orientation, True)])
    # The pages as stored, read by tifffile, then turned by PIL as its
    # exif_transpose turns an image of that orientation.
    seen = []
    with tifffile.TiffFile(at(name)) as tif:
        for k, p in enumerate(tif.pages):
            assert p.tags["Orientation"].value == orientation, name
            stored = p.asarray()
            assert np.array_equal(stored, pages[k]), name
            seen.append(shown(Image.fromarray(stored), orientation))
    # Rows shown along the stored columns take the stored columns' spacing.
    across = orientation >= 5
    truth(name, seen, (0.5, 1.0) if across else (1.0, 0.5))
    assert seen[0][0] == ((H, W) if across else (W, H)), name


def page(dtype, hi, colour=False):
    return rng.integers(0, hi, size=(H, W, 3) if colour else (H, W)).astype(dtype)


NUMBER = {1: "one", 2: "two", 3: "three", 4: "four", 5: "five", 6: "six", 7: "seven", 8: "eight"}
for n in range(1, 9):
    tiff("byte_%s.tif" % NUMBER[n], [page(np.uint8, 256)], n)
for n in (3, 6):
    tiff("word_%s.tif" % NUMBER[n], [page(np.uint16, 60000)], n)
tiff("stack_eight.tif", [page(np.uint16, 60000) for _ in range(3)], 8)
for n in (2, 3, 6, 7):
    tiff("rgb_%s.tif" % NUMBER[n], [page(np.uint8, 256, colour=True)], n)


def jpeg(name, values, orientation):
    im = Image.fromarray(values)
    exif = Image.Exif()
    exif[274] = orientation
    im.save(at(name), quality=95, exif=exif.tobytes())
    with Image.open(at(name)) as read:
        assert read.getexif().get(274) == orientation, name
        truth(name, [shown(read)])


# Smooth values, so that what the coding loses is small, and every decoder
# of the one library gives the same.
y, x = np.mgrid[0:H, 0:W]
smooth = (128 + 60 * np.sin(x / 6.0) * np.cos(y / 5.0) + 2 * x).astype(np.uint8)
for n in range(1, 9):
    jpeg("jpeg_%s.jpg" % NUMBER[n], smooth, n)
jpeg("jpeg_rgb_six.jpg", np.stack([smooth, smooth[::-1], 255 - smooth], axis=-1), 6)
