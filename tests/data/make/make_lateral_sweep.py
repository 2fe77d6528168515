"""A lateral sweep over a smooth texture with no axial motion, for the drift
fit of the position correction: the frames are cut side by side from one
texture at known offsets, and the recorded poses give those offsets, with or
without jitter.

Usage: make_lateral_sweep.py OUT_DIR [SEED JITTER_CM FRAMES WIDTH HEIGHT]

The texture is normal noise filtered by a Gaussian of sigma 1.2 pixels and
scaled to 15-245. Frame k is cut at column offset 20 + the sum of k steps
drawn from U(2, 4) pixels, by bilinear sampling, with no axial offset. Pixels
are 0.01 cm.

Writes to OUT_DIR:
  frames.raw  FRAMES x HEIGHT x WIDTH bytes, frame after frame
  poses.txt   per frame the recorded pose "x y z azimuth elevation roll" (cm,
              degrees): x the true offset in cm, every position component
              with Gaussian jitter of sd JITTER_CM (0 unless given)
  truth.txt   per frame the true pose, "x y z azimuth elevation roll"
"""
import os
import sys

import numpy as np
from scipy import ndimage

out = sys.argv[1]
seed = int(sys.argv[2]) if len(sys.argv) > 2 else 1
jitter = float(sys.argv[3]) if len(sys.argv) > 3 else 0.0
frames = int(sys.argv[4]) if len(sys.argv) > 4 else 60
width = int(sys.argv[5]) if len(sys.argv) > 5 else 128
height = int(sys.argv[6]) if len(sys.argv) > 6 else 160
PIXEL = 0.01  # cm
rng = np.random.default_rng(seed)

offsets = 20.0 + np.concatenate([[0.0], np.cumsum(rng.uniform(2.0, 4.0, frames - 1))])
field_w = int(np.ceil(offsets.max())) + width + 8
texture = ndimage.gaussian_filter(rng.standard_normal((height + 8, field_w)), 1.2)
texture = 15 + 230 * (texture - texture.min()) / (texture.max() - texture.min())

ys, xs = np.mgrid[0:height, 0:width].astype(float)
stack = np.empty((frames, height, width), np.uint8)
for k in range(frames):
    sample = ndimage.map_coordinates(texture, [ys, xs + offsets[k]], order=1, mode="nearest")
    stack[k] = np.clip(np.rint(sample), 1, 255).astype(np.uint8)

os.makedirs(out, exist_ok=True)
stack.tofile(os.path.join(out, "frames.raw"))
truth = np.zeros((frames, 6))
truth[:, 0] = offsets * PIXEL
recorded = truth.copy()
if jitter > 0:
    recorded[:, :3] += rng.normal(0.0, jitter, (frames, 3))
np.savetxt(os.path.join(out, "truth.txt"), truth, fmt="%.9f")
np.savetxt(os.path.join(out, "poses.txt"), recorded, fmt="%.9f")
