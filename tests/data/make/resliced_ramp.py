#!/usr/bin/python3
"""A regular stack holding a ramp, and the check of a resliced export of it
against the geometry the export declares.

  resliced_ramp.py make DIR
    writes DIR/ramp.dq and DIR/ramp.dxi: NF frames of W x H 8-bit pixels of
    0.1 cm, 0.1 cm apart along z, pixel (x, y) of value 10 + 3 x + 5 y, so a
    point (cm) between pixel centres has the value 10 + 3 (X / 0.1 - 0.5) +
    5 (Y / 0.1 - 0.5).

  resliced_ramp.py check DATAFILE
    reads an exported data file and its frames file (named on its
    RES_BIN_IM_FILENAME line, beside it) with numpy, places every pixel by the
    file's own geometry (its slice's IM pose, which must be unturned, and
    RES_XSCALE, RES_YSCALE) and prints "checked N worst E": the number of
    pixels with data whose centre lies from the stack's first pixel centre to
    a pixel short of its last (where samples take the edge pixel) and the largest difference from the ramp there, and where
    that lies."""
import os
import sys

import numpy as np

W, H, NF = 24, 16, 7


def ramp(x_cm, y_cm):
    return 10 + 3 * (x_cm / 0.1 - 0.5) + 5 * (y_cm / 0.1 - 0.5)


def make(folder):
    with open(os.path.join(folder, 'ramp.dq'), 'w', newline='\n') as dq:
        dq.write('RES_BUF_FRAMES %d\nRES_BUF_WIDTH %d\nRES_BUF_HEIGHT %d\n' % (NF, W, H))
        dq.write('RES_POS_REC true\nRES_BUF_RF false\nRES_BUF_DICOM false\nRES_END_HEADER\n')
        dq.write('RES_XSCALE 0.100000\nRES_YSCALE 0.100000\nRES_BIN_IM_FILENAME ramp.dxi\n')
        for f in range(NF):
            dq.write('IM 0 0.000000 0.000000 %.6f 0.000000 0.000000 0.000000\n' % (0.1 * f))
    y, x = np.mgrid[0:H, 0:W]
    frame = (10 + 3 * x + 5 * y).astype(np.uint8)
    np.tile(frame, (NF, 1, 1)).tofile(os.path.join(folder, 'ramp.dxi'))


def check(data_file):
    keys, poses = {}, []
    for line in open(data_file):
        words = line.split()
        if not words:
            continue
        if words[0] == 'IM':
            poses.append([float(v) for v in words[2:8]])
        elif len(words) >= 2:
            keys.setdefault(words[0], words[1])
    n, w, h = (int(keys[k]) for k in ('RES_BUF_FRAMES', 'RES_BUF_WIDTH', 'RES_BUF_HEIGHT'))
    sx, sy = float(keys['RES_XSCALE']), float(keys['RES_YSCALE'])
    frames_file = os.path.join(os.path.dirname(data_file), os.path.basename(keys['RES_BIN_IM_FILENAME']))
    pixels = np.fromfile(frames_file, dtype=np.uint8).reshape(n, h, w).astype(np.float64)
    checked, worst, where = 0, 0.0, ''
    for s in range(n):
        x0, y0, z0, azimuth, elevation, roll = poses[s]
        if max(abs(azimuth), abs(elevation), abs(roll)) > 1e-9:
            sys.exit('slice %d is turned' % s)
        y, x = np.mgrid[0:h, 0:w]
        cx, cy = x0 + (x + 0.5) * sx, y0 + (y + 0.5) * sy
        inside = (pixels[s] > 0) & (cx >= 0.05) & (cx < (W - 1) * 0.1) & (cy >= 0.05) & (cy < (H - 1) * 0.1)
        if inside.any():
            checked += int(inside.sum())
            error = np.where(inside, np.abs(pixels[s] - ramp(cx, cy)), 0)
            at = np.unravel_index(np.argmax(error), error.shape)
            if error[at] > worst:
                worst = float(error[at])
                where = ' at slice %d pixel %d, %d: %d for %.2f' % (s, at[1], at[0], pixels[s][at], ramp(cx, cy)[at])
    print('checked %d worst %.3f%s' % (checked, worst, where))


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2])
    else:
        check(sys.argv[2])
