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
    grey_alpha16.tif     5 uint16 grey pages with an alpha sample, pixel by pixel
    grey_alpha16_planar.tif  the same, plane by plane
    tiled16.tif          5 tiled uint16 pages (16 x 16 tiles, the last ones cut)
    tiled_alpha16.tif    5 tiled uint16 pages with an alpha sample, plane by plane
    tiled_signed8.tif    5 tiled int8 pages
    int32.tif, uint32.tif, float32.tif   5 grey pages of 32-bit samples: refused
    grey_extra16.tif     uint16 grey with two unspecified samples beside it: refused
    signed_rgb8.tif      an RGB page of int8 samples: refused

Files whose samples are wider than 8 bits in the formats that otherwise go to
the image toolkit, each refused naming the field that declares them (their
NAME.refused holds the warning): 16-bit PNM as text and binary, grey and
colour (ImageMagick), 16-bit colour and grey-with-alpha PNG (ImageMagick), a
12-bit JPEG (dcmtk's extended sequential process, taken out of its DICOM
file), a 16-bit RGB TIFF (tifffile) and a BMP whose bit masks are 10 bits
wide (its header written here from the format's layout).
"""
import os
import struct
import subprocess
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


def grey_truth(name, count):
    """The grey sample of each of the first `count` pages, as tifffile reads them."""
    with tifffile.TiffFile(at(name)) as tif:
        grey = []
        for k in range(count):
            p = tif.pages[k].asarray()
            planar = tif.pages[k].planarconfig == tifffile.PLANARCONFIG.SEPARATE
            grey.append(p if p.ndim == 2 else p[0] if planar else p[..., 0])
    np.stack(grey).astype("<f8").tofile(at(name + ".truth"))


def grey_pages(name, pages, **options):
    with tifffile.TiffWriter(at(name)) as tif:
        for data in pages:
            tif.write(data, photometric="minisblack", contiguous=False, **options)


alpha = [page(np.uint16, hi=65536) for _ in range(5)]
grey = [page(np.uint16, hi=65536) for _ in range(5)]
grey_pages("grey_alpha16.tif", [np.stack([g, a], axis=-1) for g, a in zip(grey, alpha)], extrasamples=["unassalpha"])
grey_truth("grey_alpha16.tif", 5)
grey_pages("grey_alpha16_planar.tif", [np.stack([g, a]) for g, a in zip(grey, alpha)], planarconfig="separate",
           extrasamples=["assocalpha"])
grey_truth("grey_alpha16_planar.tif", 5)
grey_pages("tiled16.tif", grey, tile=(16, 16))
grey_truth("tiled16.tif", 5)
grey_pages("tiled_alpha16.tif", [np.stack([g, a]) for g, a in zip(grey, alpha)], tile=(16, 16),
           planarconfig="separate", extrasamples=["unassalpha"])
grey_truth("tiled_alpha16.tif", 5)
grey_pages("tiled_signed8.tif", [page(np.int8, lo=-128, hi=128) for _ in range(5)], tile=(16, 16))
grey_truth("tiled_signed8.tif", 5)


def refused(name, message):
    with open(at(name + ".refused"), "w") as f:
        f.write(message % name)


WIDE_TIFF = ("The TIFF file '%%s' gives BitsPerSample %d%s: Kelmorant reads grey TIFF samples of 8 or 16 bits, and "
             "other TIFF samples of 8 bits or fewer.")
grey_pages("int32.tif", [page(np.int32, lo=-100000, hi=100000) for _ in range(5)])
refused("int32.tif", WIDE_TIFF % (32, ""))
grey_pages("uint32.tif", [page(np.uint32, hi=100000) for _ in range(5)])
refused("uint32.tif", WIDE_TIFF % (32, ""))
grey_pages("float32.tif", [page(np.int16, lo=-100, hi=100).astype(np.float32) / 4 for _ in range(5)])
refused("float32.tif", "The TIFF file '%s' gives SampleFormat 3: Kelmorant reads TIFF samples that are whole numbers "
        "only.")
grey_pages("grey_extra16.tif", [np.stack([g, a, a], axis=-1) for g, a in zip(grey, alpha)],
           extrasamples=["unspecified", "unspecified"])
refused("grey_extra16.tif", "The TIFF file '%s' gives SamplesPerPixel 3 for its 16-bit grey pixels: Kelmorant reads "
        "such grey samples alone, or with one alpha sample beside them.")
with tifffile.TiffWriter(at("signed_rgb8.tif")) as tif:
    tif.write(rng.integers(-128, 128, (H, W, 3)).astype(np.int8), photometric="rgb")
refused("signed_rgb8.tif", "The TIFF file '%s' gives SampleFormat 2 for its 8-bit signed RGB pixels: Kelmorant reads "
        "signed TIFF samples of grey pages only.")

# Samples of more than 8 bits in the toolkit's formats.
tifffile.imwrite(at("rgb16.tif"), rng.integers(0, 65536, (H, W, 3)).astype(np.uint16), photometric="rgb")
refused("rgb16.tif", WIDE_TIFF % (16, " for colour samples"))


def magick(*args):
    subprocess.run(["convert"] + list(args), check=True)


def ihdr(name):
    with open(at(name), "rb") as f:
        return f.read(26)[24:26]


PNM = ("The PNM image '%s' has 16-bit samples (maximum value 65535).\nKelmorant reads PNM images of 8-bit samples "
       "only.")
for name, options in [("grey16_text.pgm", ["-colorspace", "gray", "-compress", "none"]),
                      ("grey16.pgm", ["-colorspace", "gray"]), ("rgb16_text.ppm", ["-compress", "none"]),
                      ("rgb16.ppm", [])]:
    magick(at("rgb16.tif"), "-strip", *options, "-depth", "16", at(name))
    with open(at(name), "rb") as f:
        head = f.read(2).decode()
    assert head == {"pgm": "P2", "ppm": "P3"}[name[-3:]] if "text" in name else {"pgm": "P5", "ppm": "P6"}[name[-3:]]
    refused(name, PNM)
magick(at("rgb16.tif"), "-strip", "-depth", "16", at("rgb16.png"))
assert ihdr("rgb16.png") == bytes([16, 2])
refused("rgb16.png", "The PNG image '%s' has 16-bit colour samples.\nKelmorant reads colour PNG images of 8-bit samples "
        "only.")
magick(at("rgb16.tif"), "-strip", "-colorspace", "gray", "-alpha", "on", "-depth", "16", at("grey_alpha16.png"))
assert ihdr("grey_alpha16.png") == bytes([16, 4])
refused("grey_alpha16.png", "The PNG image '%s' has 16-bit grey samples.\nKelmorant reads grey PNG images of 8-bit "
        "samples only.")

# A 12-bit JPEG: dcmtk compresses 12 bits stored by the extended sequential
# process; the image is its one fragment.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dicom_base import ROOT, base, set_pixels  # noqa: E402
from pydicom import dcmread  # noqa: E402
from pydicom.encaps import generate_pixel_data_frame  # noqa: E402

ds = base("1.2.840.10008.5.1.4.1.1.7", "OT", ROOT + ".119.1", 1, H, W)
set_pixels(ds, page(np.uint16, hi=4096), False)
ds.BitsStored, ds.HighBit = 12, 11
ds.save_as(at("twelve.dcm"), write_like_original=False)
subprocess.run(["dcmcjpeg", "+ee", at("twelve.dcm"), at("twelve_jpeg.dcm")], check=True)
with open(at("jpeg12.jpg"), "wb") as f:
    f.write(next(generate_pixel_data_frame(dcmread(at("twelve_jpeg.dcm")).PixelData)))
os.remove(at("twelve.dcm"))
os.remove(at("twelve_jpeg.dcm"))
refused("jpeg12.jpg", "The JPEG image '%s' has 12-bit samples (precision 12).\nKelmorant reads JPEG images of 8-bit "
        "samples only.")

# A BMP of 32-bit pixels whose red, green and blue bit masks are 10 bits each
# (a BITMAPV4HEADER with BI_BITFIELDS), bottom row first.
words = (page(np.uint32, hi=1 << 30) & 0x3FFFFFFF).astype("<u4")
raster = words[::-1].tobytes()
info = struct.pack("<IiiHHIIiiII", 108, W, H, 1, 32, 3, len(raster), 2835, 2835, 0, 0)
info += struct.pack("<IIII", 0x3FF00000, 0x000FFC00, 0x000003FF, 0) + b"BGRs" + bytes(48)
with open(at("rgb10.bmp"), "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", 14 + len(info) + len(raster), 0, 0, 14 + len(info)) + info + raster)
refused("rgb10.bmp", "The BMP image '%s' has 10-bit samples (a bit mask of 10 bits).\nKelmorant reads BMP images of "
        "8-bit samples only.")


# BMPs of bit fields whose three masks follow the usual 40-byte header (as
# Windows writes 16-bit 5-6-5 pixels), 16 and 32 bits a pixel: read as the
# toolkit reads bit-field samples, each widened to 8 bits by shifting it up.
# PIL reads the same pixels from them.
def bitfields_bmp(name, bits, masks, words):
    raster = b"".join(words[r].tobytes().ljust((W * bits + 31) // 32 * 4, b"\0") for r in range(H - 1, -1, -1))
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, bits, 3, len(raster), 2835, 2835, 0, 0)
    info += struct.pack("<III", *masks)
    with open(at(name), "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(info) + len(raster), 0, 0, 14 + len(info)) + info + raster)
    samples = []
    for mask in masks:
        shift = (mask & -mask).bit_length() - 1
        width = bin(mask).count("1")
        field = (words.astype(np.int64) & mask) >> shift
        samples.append((field, width))
    seen = np.asarray(Image.open(at(name)).convert("RGB")).astype(np.int64)
    for c, (field, width) in enumerate(samples):
        assert np.array_equal(np.round(seen[..., c] * ((1 << width) - 1) / 255), field), name
    grey = sum(field << (8 - width) for field, width in samples) // 3
    grey.astype("<f8").tofile(at(name + ".truth"))


bitfields_bmp("rgb565.bmp", 16, (0xF800, 0x07E0, 0x001F), page(np.uint16, hi=65536).astype("<u2"))
bitfields_bmp("rgb32_masks.bmp", 32, (0x00FF0000, 0x0000FF00, 0x000000FF),
              (page(np.uint32, hi=1 << 24) & 0xFFFFFF).astype("<u4"))


# Kinds of image no reading here takes, and stacks whose pages interleave
# two axes (channels with slices, time with slices), so that the pages are
# no one axis a frame could follow: each refused naming the field and its
# value (NAME.refused, %s the file's name).
magick(at("rgb16.tif"), "-strip", "-depth", "8", "pam:" + at("colour.pam"))
with open(at("colour.pam"), "rb") as f:
    assert f.read(3) == b"P7\n"
refused("colour.pam", "The PNM image '%s' gives magic number P7: Kelmorant reads PNM images of the kinds P2, P3, P5 "
        "and P6 only.")
magick(at("rgb16.tif"), "-strip", "-monochrome", "pbm:" + at("bitmap.pbm"))
with open(at("bitmap.pbm"), "rb") as f:
    assert f.read(3) == b"P4\n"
refused("bitmap.pbm", "The PNM image '%s' gives magic number P4: Kelmorant reads PNM images of the kinds P2, P3, P5 "
        "and P6 only.")
tifffile.imwrite(at("channels.tif"), rng.integers(0, 60000, (5, 2, H, W)).astype(np.uint16), imagej=True,
                 metadata={"axes": "ZCYX"})
with tifffile.TiffFile(at("channels.tif")) as tif:
    assert tif.imagej_metadata["channels"] == 2 and tif.imagej_metadata["slices"] == 5
refused("channels.tif", "The TIFF file '%s' gives ImageDescription channels=2 with slices=5: its pages interleave "
        "two axes, and Kelmorant reads TIFF pages along one axis only.")
tifffile.imwrite(at("time_slices.tif"), rng.integers(0, 60000, (3, 5, H, W)).astype(np.uint16), imagej=True,
                 metadata={"axes": "TZYX"})
refused("time_slices.tif", "The TIFF file '%s' gives ImageDescription slices=5 with frames=3: its pages interleave "
        "two axes, and Kelmorant reads TIFF pages along one axis only.")
tifffile.imwrite(at("channels.ome.tif"), rng.integers(0, 60000, (5, 2, H, W)).astype(np.uint16),
                 metadata={"axes": "ZCYX"})
with tifffile.TiffFile(at("channels.ome.tif")) as tif:
    assert tif.is_ome and len(tif.pages) == 10
refused("channels.ome.tif", "The TIFF file '%s' gives ImageDescription SizeC=2 with SizeZ=5: its pages interleave "
        "two axes, and Kelmorant reads TIFF pages along one axis only.")
# A stack of one axis reads as it always has: ImageJ slices, and the
# channels tifffile writes for a stack it is not told the axes of.
for name, meta in (("slices.tif", {"axes": "ZYX"}), ("unnamed_axis.tif", {})):
    tifffile.imwrite(at(name), np.stack([p for p, _ in pages]), imagej=True, metadata=meta)
    np.stack([p for p, _ in pages]).astype("<f8").tofile(at(name + ".truth"))
