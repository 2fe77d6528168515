#!/usr/bin/python3
"""A 64 x 64 x 20 volume of smoothed noise for growing through the frames, with
skimage's and scipy's answers for it.

volume_noise.raw        20 slices of 64 x 64 bytes, slice by slice, row by row
volume_noise_seed.txt   the seed voxel: x y slice (in the largest component of
                        the voxels above 127, six-connected)
volume_noise_flood.raw  skimage.segmentation.flood(mask, seed, connectivity=1), 0/1
volume_noise_body.raw   scipy.ndimage.binary_fill_holes of that region, 0/1
"""
import os

import numpy as np
from scipy import ndimage
from skimage.segmentation import flood

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "segment3")
os.makedirs(out, exist_ok=True)

rng = np.random.default_rng(43)
noise = ndimage.gaussian_filter(rng.standard_normal((20, 64, 64)), sigma=(1.2, 2.0, 2.0))
image = np.clip(128 + noise / noise.std() * 60, 0, 255).astype(np.uint8)
# The first and last slices stay dark: the region keeps clear of the volume's
# end faces (regions on the faces are make_border_holes3.py's).
image[0] = image[-1] = 0
# Dark specks deep inside bright areas: holes that only filling closes.
inner = np.argwhere(ndimage.binary_erosion(image > 127, iterations=2))
for z, y, x in inner[rng.choice(len(inner), 12, replace=False)]:
    image[z, y, x] = 40
mask = image > 127

labels, count = ndimage.label(mask)  # six-connected by default
sizes = ndimage.sum(mask, labels, range(1, count + 1))
largest = int(np.argmax(sizes)) + 1
candidates = np.argwhere(labels == largest)
seed = tuple(int(v) for v in candidates[len(candidates) // 2])  # (slice, y, x)

region = flood(mask, seed, connectivity=1)
body = ndimage.binary_fill_holes(region)
assert body.sum() > region.sum(), "the fixture should have enclosed holes"

image.tofile(os.path.join(out, "volume_noise.raw"))
region.astype(np.uint8).tofile(os.path.join(out, "volume_noise_flood.raw"))
body.astype(np.uint8).tofile(os.path.join(out, "volume_noise_body.raw"))
with open(os.path.join(out, "volume_noise_seed.txt"), "w") as f:
    f.write("%d %d %d\n" % (seed[2], seed[1], seed[0]))
print("seed", seed, "region", int(region.sum()), "body", int(body.sum()))
