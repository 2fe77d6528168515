# numpy's histogram of the sampled stored values, as the Volume page's editor
# bins them: every step-th frame, row and column; the values above the padding
# from the first to the last present, in bins of g = (hi - lo) // 1000 + 1
# values; then the log scaling. Reads raw uint16 frames (frames, rows, columns)
# and prints lo, hi, the bin count and the scaled bins.
import sys

import numpy as np

path, frames, rows, cols, padding = sys.argv[1], *map(int, sys.argv[2:6])
v = np.fromfile(path, dtype=np.uint16).reshape(frames, rows, cols)
step = lambda n: max(1, int(n / 300 + 0.5))
vals = v[:: step(frames), :: step(rows), :: step(cols)].ravel()
above = vals[vals > padding]
lo, hi = int(above.min()), int(above.max())
g = (hi - lo) // 1000 + 1
n = (hi - lo) // g + 1
edges = np.append(lo + g * np.arange(n), hi + 1) - 0.5
counts, _ = np.histogram(vals, bins=edges)
scaled = np.log10(counts / counts.max() + 0.00001) / 5 + 1
print(lo, hi, n)
print(" ".join("%.9g" % b for b in scaled))
