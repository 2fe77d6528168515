#!/usr/bin/python3
"""Where 100 randomly posed frames cross a reslice plane, computed with numpy
from the definitions alone (pose and calibration matrices, the plane's pixel
axes, the edge order left, bottom, right, top and the stop at the second
crossing). Writes bscan_random.txt beside this script:

  frame w h xscale yscale
  calibration x y z azimuth elevation roll
  plane nx ny nz cx cy cz ux uy uz width height
  pose x y z az el ro  found  e0x e0y e1x e1y      (100 lines; found 0 or 1)
"""
import os
import numpy as np

rng = np.random.default_rng(20261213)


def rotation(az, el, ro):
    a, e, o = np.radians([az, el, ro])
    rz = np.array([[np.cos(a), -np.sin(a), 0], [np.sin(a), np.cos(a), 0], [0, 0, 1]])
    ry = np.array([[np.cos(e), 0, np.sin(e)], [0, 1, 0], [-np.sin(e), 0, np.cos(e)]])
    rx = np.array([[1, 0, 0], [0, np.cos(o), -np.sin(o)], [0, np.sin(o), np.cos(o)]])
    return rz @ ry @ rx


def transform(x, y, z, az, el, ro):
    m = np.eye(4)
    m[:3, :3] = rotation(az, el, ro)
    m[:3, 3] = [x, y, z]
    return m


def f32(v):
    return [float(np.float32(x)) for x in v]


w, h, xs, ys = 64, 48, 0.05, 0.04
cal = [0.3, -0.2, 0.5, 12.0, -7.0, 4.0]
calibration = transform(*cal)

normal = rng.normal(size=3)
normal /= np.linalg.norm(normal)
up = np.cross(normal, rng.normal(size=3))
up /= np.linalg.norm(up)
centre = np.array([1.4, 1.1, 0.2])
pw, ph = 90, 70

right = np.cross(up, normal)
origin = centre - right * (xs * pw / 2) - up * (xs * ph / 2)

lines = []
lines.append("frame %d %d %.17g %.17g" % (w, h, xs, ys))
lines.append("calibration " + " ".join("%.17g" % v for v in cal))
lines.append("plane " + " ".join("%.17g" % v for v in list(normal) + list(centre) + list(up)) + " %d %d" % (pw, ph))
found_count = 0
for _ in range(100):
    pose = f32(list(rng.uniform(-1.5, 1.5, size=3)) + list(rng.uniform(-60, 60, size=3)))
    m = transform(*pose) @ calibration
    corners = [(0, 0), (0, h), (w, h), (w, 0)]
    q = []
    for cx, cy in corners:
        p = m @ np.array([cx * xs, cy * ys, 0.0, 1.0])
        d = p[:3] - origin
        q.append((d @ right / xs, d @ up / xs, d @ normal))
    ends = []
    for e in range(4):
        a, b = q[e], q[(e + 1) % 4]
        if (a[2] < 0) != (b[2] < 0):
            t = a[2] / (a[2] - b[2])
            ends.append(((1 - t) * a[0] + t * b[0], (1 - t) * a[1] + t * b[1]))
            if len(ends) == 2:
                break
    found = len(ends) == 2
    found_count += found
    row = "pose " + " ".join("%.17g" % v for v in pose) + " %d" % found
    if found:
        row += " " + " ".join("%.17g" % v for v in ends[0] + ends[1])
    lines.append(row)

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "bscan_random.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
print("frames crossing:", found_count)
