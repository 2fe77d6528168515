"""A freehand-like sweep of speckle frames with known sub-pixel steps, for the
frame-to-frame correlation tests and benchmark.

Usage: make_jittered_frames.py OUT_DIR [FRAMES WIDTH HEIGHT SEED]

Writes to OUT_DIR:
  frames.raw  FRAMES x HEIGHT x WIDTH bytes (values 1-255), frame after frame
  truth.txt   per frame after the first: the true step of the frame's origin
              in pixels, "dx dy" (columns, rows)
  pcc.txt     per pair: skimage's phase_cross_correlation (upsampled 10x, plain
              cross-correlation: phase normalisation fails on band-limited speckle) of
              the new frame against the previous one, "dx dy"
  scores.txt  for frames 0 and 1: the 51 axial scores, then the 51 lateral
              scores of band 3, each -mean((a - b)^2 + 1) over the compared
              pixels, searched outwards from shift 0 and stopped one step after
              the first fall (-1e31 where not evaluated)
"""
import os
import sys

import numpy as np
from scipy import ndimage
from skimage.registration import phase_cross_correlation

out = sys.argv[1]
frames = int(sys.argv[2]) if len(sys.argv) > 2 else 40
width = int(sys.argv[3]) if len(sys.argv) > 3 else 128
height = int(sys.argv[4]) if len(sys.argv) > 4 else 160
seed = int(sys.argv[5]) if len(sys.argv) > 5 else 47
rng = np.random.default_rng(seed)

# The probe's origin moves 2-5 pixels sideways per frame with sub-pixel jitter
# and wanders up and down by up to 0.6 pixel per frame.
steps_x = rng.uniform(2.0, 5.0, frames - 1)
steps_y = rng.uniform(-0.6, 0.6, frames - 1)
ox = np.concatenate([[0.0], np.cumsum(steps_x)]) + 8.0
oy = np.concatenate([[0.0], np.cumsum(steps_y)])
oy = oy - oy.min() + 8.0

# Speckle: smoothed noise, longer across the beam than along it as ultrasound
# speckle is, and smooth enough for cubic resampling at sub-pixel offsets.
field_w = int(np.ceil(ox.max())) + width + 16
field_h = int(np.ceil(oy.max())) + height + 16
field = ndimage.gaussian_filter(rng.standard_normal((field_h, field_w)), (1.5, 4.0))
field = (field - field.mean()) / field.std()
field = np.clip(128 + 45 * field, 1, 255)

ys, xs = np.mgrid[0:height, 0:width].astype(float)
stack = np.empty((frames, height, width), np.uint8)
for k in range(frames):
    sample = ndimage.map_coordinates(field, [ys + oy[k], xs + ox[k]], order=3, mode="nearest")
    stack[k] = np.clip(np.rint(sample), 1, 255).astype(np.uint8)

os.makedirs(out, exist_ok=True)
stack.tofile(os.path.join(out, "frames.raw"))
with open(os.path.join(out, "truth.txt"), "w") as f:
    for k in range(1, frames):
        f.write("%.6f %.6f\n" % (ox[k] - ox[k - 1], oy[k] - oy[k - 1]))
with open(os.path.join(out, "pcc.txt"), "w") as f:
    for k in range(1, frames):
        shift, _, _ = phase_cross_correlation(stack[k - 1].astype(float), stack[k].astype(float), upsample_factor=10, normalization=None)
        f.write("%.6f %.6f\n" % (shift[1], shift[0]))


def score(a, b):
    d = a.astype(np.int64) - b.astype(np.int64)
    return -np.mean(d * d + 1.0)


def search(evaluate):
    p = np.zeros(51)
    for k in range(25, 51):
        if k >= 27 and p[k - 2] > p[k - 1]:
            p[k:] = -1e31
            break
        p[k] = evaluate(k)
    for k in range(24, -1, -1):
        if k <= 23 and p[k + 2] > p[k + 1]:
            p[: k + 1] = -1e31
            break
        p[k] = evaluate(k)
    return p


prev, new = stack[0], stack[1]
axial = search(lambda k: score(prev[25 : 25 + height - 51, :], new[k : k + height - 51, :]))
hb = height // 20
r0 = 3 * hb
lateral = search(lambda k: score(prev[r0 : r0 + hb, 25 : 25 + width - 51], new[r0 : r0 + hb, k : k + width - 51]))
with open(os.path.join(out, "scores.txt"), "w") as f:
    f.write(" ".join("%.9g" % v for v in axial) + "\n")
    f.write(" ".join("%.9g" % v for v in lateral) + "\n")
