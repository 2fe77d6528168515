#!/usr/bin/python3
"""Writes tests/data/reopen: data files that name imported DICOM series, to
be opened one after the other.

- us8/IM0001.dcm .. IM0003.dcm: an 8-bit ultrasound series (24 x 20) that
  pydicom makes from tests/data/dicom/grey8.dcm, with us8.dq naming it (no
  positions);
- ct.dq naming the 16-bit CT series of tests/data/dicom/ct (a test copies
  that folder beside it), with the positions of its files;
- ref/us8_IM000N.raw: pydicom's pixel values of the 8-bit frames.

The CT reference pixels are those of tests/data/dicom/ref. Seeded, so reruns
give the same files. Run: /usr/bin/python3 tests/data/make/make_reopen.py"""
import os

import numpy as np
import pydicom

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "reopen")
ROOT = "1.2.826.0.1.3680043.9.7777.40"
US = "1.2.840.10008.5.1.4.1.1.6.1"
ROWS, COLS = 20, 24
rng = np.random.default_rng(4040)


def us_slice(instance):
    # The 8-bit grey secondary capture of make_dicom.py, made an ultrasound slice.
    ds = pydicom.dcmread(os.path.join(HERE, "..", "dicom", "grey8.dcm"))
    ds.file_meta.MediaStorageSOPClassUID = ds.SOPClassUID = US
    ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID = "%s.1.%d" % (ROOT, instance)
    ds.SeriesInstanceUID = ROOT + ".1"
    ds.Modality = "US"
    ds.InstanceNumber = instance
    ds.Rows = ROWS
    ds.Columns = COLS
    ds.PixelSpacing = ["0.5", "0.5"]
    y, x = np.mgrid[0:ROWS, 0:COLS]
    img = (5 * x + 7 * y + 40 * instance + rng.integers(0, 30, (ROWS, COLS))) % 256
    ds.PixelData = img.astype(np.uint8).tobytes()
    return ds


os.makedirs(os.path.join(OUT, "us8"), exist_ok=True)
os.makedirs(os.path.join(OUT, "ref"), exist_ok=True)
for k in range(1, 4):
    path = os.path.join(OUT, "us8", "IM%04d.dcm" % k)
    us_slice(k).save_as(path, write_like_original=False)
    # The reference is what pydicom decodes from the file written.
    pixels = pydicom.dcmread(path).pixel_array
    assert pixels.dtype == np.uint8 and pixels.shape == (ROWS, COLS)
    with open(os.path.join(OUT, "ref", "us8_IM%04d.raw" % k), "wb") as f:
        f.write(pixels.tobytes())


def data_file(name, series, width, height, poses):
    lines = [
        "RES_BUF_FRAMES 3",
        "RES_BUF_WIDTH %d" % width,
        "RES_BUF_HEIGHT %d" % height,
        "RES_POS_REC %s" % ("true" if poses else "false"),
        "RES_BUF_RF false",
        "RES_BUF_DICOM true",
        "RES_DICOM_FRAME_LIST 0 1 2",
        "RES_END_HEADER",
        "RES_BIN_IM_FILENAME " + series,
    ]
    for i in range(3):
        line = "IM %d" % i
        if poses:
            line += " " + " ".join("%.6f" % v for v in poses[i])
        lines.append(line)
    with open(os.path.join(OUT, name), "w") as f:
        f.write("\n".join(lines) + "\n")


data_file("us8.dq", "us8", COLS, ROWS, None)
# Image Position Patient of tests/data/dicom/ct in cm, orientation identity.
data_file("ct.dq", "ct", 32, 32, [(-1.25, -1.1, 3.0 + 0.25 * k, 0, 0, 0) for k in range(3)])
