#!/usr/bin/python3
"""The Thickness page's surface averages worked out with numpy: each argument is
"values;errors" (comma-separated, per vertex) for thickness, blur, endocortical
layer, outer gap, density (weighted by the thickness errors) and inner density, in
that order, then the unit text. Vertices whose error is 1e10 or not above 0 do not
count. Prints the six result lines."""
import sys

import numpy as np

names = ["Thickness", "FWHM blur", "Endo thickness", "Outer gap", "Density", "Inner density"]
units = sys.argv[7]
for k, arg in enumerate(sys.argv[1:7]):
    v, e = (np.array([float(x) for x in part.split(",")]) for part in arg.split(";"))
    use = (e != 1e10) & (e > 0)
    w = 1 / e[use] ** 2
    if w.sum() <= 0:
        print(names[k] + " not detected")
        continue
    mean, err = np.average(v[use], weights=w), 1 / np.sqrt(w.sum())
    if k == 1:
        mean, err = 2.3548 * mean, 2.3548 * err
    if k == 4:
        print("Density is %.1f %s" % (mean, units))
    elif k == 5:
        print("Inner density is %.1f +/- %.1f %s" % (mean, err, units))
    else:
        print("%s is %.2f +/- %.2f mm" % (names[k], mean, err))
