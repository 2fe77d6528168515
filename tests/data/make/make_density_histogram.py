#!/usr/bin/python3
# A density histogram over cortical mass as the estimation accumulates it:
# bin k holds vertices of mass about 150 k (density units x mm), whose peak
# density follows c + a erf(T / (2 sqrt 2 s)) with T = 150 k / a, measured with
# noise and weighted. Writes "a c s" then one line "wd w wdd" per bin (400).
import sys
import numpy as np
from scipy.special import erf

a, c, s = 1650.0, 120.0, 0.6  # density above background, background, blur (mm)
rng = np.random.default_rng(37)
out = sys.argv[1]
with open(out, "w") as f:
    f.write(f"{a} {c} {s}\n")
    for k in range(400):
        wd = w = wdd = 0.0
        T = 150.0 * k / a
        if 1 <= k <= 45:
            n = 60
            b = c + a * erf(T / (2 * np.sqrt(2) * s)) + rng.normal(0, 15, n)
            wt = rng.uniform(0.5, 2.0, n)
            wd, w, wdd = float(np.sum(wt * b)), float(np.sum(wt)), float(np.sum(wt * b * b))
        f.write(f"{wd!r} {w!r} {wdd!r}\n")
