#!/usr/bin/python3
"""A filled square on a 32 x 32 frame and its signed Euclidean distance map
(scipy's distance_transform_edt, positive inside, in pixels), for the chamfer
distance map test. Writes square_mask.txt and square_edt.txt as text grids."""
import os
import sys

import numpy as np
from scipy.ndimage import distance_transform_edt

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "surface")
os.makedirs(out, exist_ok=True)
mask = np.zeros((32, 32), dtype=np.uint8)
mask[8:24, 6:26] = 1  # rows 8-23, columns 6-25
signed = distance_transform_edt(mask) - distance_transform_edt(1 - mask)
np.savetxt(os.path.join(out, "square_mask.txt"), mask, fmt="%d")
np.savetxt(os.path.join(out, "square_edt.txt"), signed, fmt="%.6f")
