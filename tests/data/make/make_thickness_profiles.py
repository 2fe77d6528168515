#!/usr/bin/env python3
"""Cortical profiles of known thickness for the thickness fit.

Each profile is y = a + (b-a)*Phi((x-x0)/s) + (c-b)*Phi((x-x0-T)/s) + noise, a
cortex of thickness T (uniform 0.3-4 mm) between an outer density a and an inner
density c, blurred by a Gaussian point spread of FWHM 0.8-1.6 mm (s = FWHM/2.3548),
sampled every 0.25 mm over 18 mm with the surface point at a third of the line and
the outer edge x0 within 1 mm of it, plus Gaussian noise of 1 % of the contrast b-a.

Usage: make_thickness_profiles.py COUNT SEED OUT
OUT is text: a first line "samples spacing_mm point_mm", then one profile a line:
T_mm fwhm_mm a b c x0_mm followed by the samples.
Committed: tests/data/thickness/profiles.txt = make_thickness_profiles.py 600 36 ...
"""
import sys

import numpy as np
from scipy.special import ndtr


def main():
    count, seed, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rng = np.random.default_rng(seed)
    spacing, length = 0.25, 18.0
    x = np.arange(0.0, length + spacing / 2, spacing)
    point = length / 3
    with open(out, "w") as f:
        f.write(f"{len(x)} {spacing} {point}\n")
        for _ in range(count):
            T = rng.uniform(0.3, 4.0)
            fwhm = rng.uniform(0.8, 1.6)
            s = fwhm / 2.3548
            a = rng.uniform(-50.0, 100.0)
            b = rng.uniform(800.0, 1800.0)
            c = rng.uniform(100.0, 400.0)
            x0 = point + rng.uniform(-1.0, 1.0)
            y = a + (b - a) * ndtr((x - x0) / s) + (c - b) * ndtr((x - x0 - T) / s)
            y += rng.normal(0.0, 0.01 * (b - a), len(x))
            f.write(" ".join(f"{v:.6g}" for v in (T, fwhm, a, b, c, x0)) + " ")
            f.write(" ".join(f"{v:.2f}" for v in y) + "\n")


if __name__ == "__main__":
    main()
