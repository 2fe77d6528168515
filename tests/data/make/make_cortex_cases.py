#!/usr/bin/python3
"""Writes a CT series of a bone shaft, as a scanner or a converter may write
it, and points of a surface on it into the folder given as the first argument:
ct_000.dcm onwards and surface.txt.

The shaft's axis runs along z through every slice. Soft tissue of 40 HU lies
outside it, the cortex is a wall of 2.5 mm at 1800 HU whose outer radius is 10
mm, and marrow of 100 HU fills it; the wall is blurred by a Gaussian of sigma
0.6 mm across it, and every pixel carries Gaussian noise of sigma 15 HU (seeded,
so every run writes the same files). Pixels are 0.5 mm unless a case says
otherwise, slices 1 mm apart,
stored as signed 16-bit values plus 1024 with a rescale to HU, in a bone window.

The second argument names the case:
  fov        the field of view is a circle of radius 15 mm round the image's
             middle; outside it every pixel holds the Pixel Padding Value
             (-2000 HU, as scanners write it). The shaft's axis lies 3 mm off
             the middle, so its surface comes within 2 mm of the circle's edge.
             Tag: the distance from the point along its normal to the edge, mm.
  metal      a metal plate of 3500 HU, 3 mm thick and 16 mm wide, lies 1 mm off
             the cortex on the +x side (blurred like the wall). Tag: 1 for the
             points facing the plate (within 40 degrees of +x).
  eight_bit  8-bit stored values with a rescale slope of 10 and intercept of
             -1000 (codes 0 to 255 hold -1000 to 1550 HU); the cortex is 1530 HU.
  caps       40 slices; the surface runs from slice 10 to slice 29 and is
             closed by flat caps there, though the shaft goes on; the rims'
             normals tilt as for ends. Tag: the
             point's distance from the axis on a cap (mm), -1 on the side.
  edge       the shaft's axis lies 4 mm inside the image's right edge, so the
             image cuts the shaft. Tag: 1 for the points beyond the middle of
             the last column.
  ends       the wall unblurred, 20 slices; the surface runs from the first to
             the last slice and is closed by caps there, as a surface grown
             through every slice is; the rims' normals tilt out of the slice by
             0 to 45 degrees. Tag: 1 for the points on the first or the last
             slice.

Layered cases: the shaft's wall is made of the layers LAYERS gives, from the
outermost inwards (thickness mm, HU); the surface lies on the outer side of
the layer marked as the cortex, and the truth is that layer's thickness.
OUTSIDE fills the scan beyond the outermost layer and FILL the middle; each
case has its own blur and noise:
  thin_crop  a cortex of 1.0 mm at 800 HU, blur 1.0 mm, noise 5 HU, in a scan
             of soft tissue only (a cropped region: no air anywhere).
  thin_air   the same with air (-1000 HU) in the image's corners, 10 mm and
             more from the surface.
  skin1, skin2
             a cortex of 2.5 mm at 1800 HU under 1 or 2 mm of skin (40 HU), air
             beyond it.
  skull      a skull-like plate: 3 mm of scalp (40 HU) with air beyond it, an
             outer and an inner table of 1.5 mm at 1800 HU round 2 mm of
             diploe (300 HU), brain (40 HU) inside; the cortex is the outer
             table.
  shell40    a shell of 0.4 mm at 1800 HU, noise 40 HU.
  thin500    a cortex of 0.6 mm at 500 HU, blur 0.8 mm, noise 30 HU.
  quiet8     the caps case (24 slices, the surface from slice 6 to 17) stored
             as 8-bit values as eight_bit does, at a noise of 2 HU, so that most neighbouring pixels hold
             the same code. Truth 0 on the caps (their lines cross no wall).
  tissue_air a cortex of 1.0 mm at 1200 HU under 4 mm of soft tissue, air
             beyond it, blur 0.8 mm, noise 18 HU.
  tissue6_air
             a cortex of 1.2 mm at 1200 HU under 6 mm of soft tissue, air
             beyond it, blur 0.8 mm, noise 15 HU.
  thin1200   a cortex of 1.2 mm at 1200 HU, blur 0.8 mm, noise 20 HU.
  lowdose    a cortex of 1.0 mm at 800 HU, blur 0.8 mm, noise 55 HU.
  hidden_skin
             a cortex of 3.0 mm at 1500 HU under 1 mm of skin (40 HU), air
             beyond it, blur 1.2 mm, noise 45 HU: the skin hides under the
             blur and the noise.
  diploe     a skull-like plate under soft tissue, no air: an outer table of
             0.9 mm at 1100 HU, 1.8 mm of diploe at 290 HU, an inner table of
             1.2 mm at 1100 HU, brain (40 HU) inside; blur 0.62 mm, noise 15
             HU. The cortex is the outer table.
  faint      a cortex of 1.1 mm at 620 HU, blur 1.0 mm, noise 50 HU: a thin,
             faint cortex whose noise now and then draws a sharper, thinner
             plate.
  thick      a cortex of 3.9 mm at 1380 HU, blur 0.8 mm, noise 11 HU.
  muscle_air a cortex of 4.37 mm at 1283 HU under 2.55 mm of muscle (64 HU),
             air beyond it, marrow of 154 HU, blur 0.53 mm, noise 14 HU.
  fat_air    a cortex of 0.95 mm at 1637 HU under 3.55 mm of fat (-100 HU),
             air beyond it, blur 0.8 mm, noise 38 HU.
  fat5_air   a cortex of 2.28 mm at 959 HU under 5.26 mm of fat (-100 HU),
             air beyond it where the default line starts, marrow of 48 HU,
             blur 0.8 mm, noise 36 HU.
  blurred_skull
             a skull-like plate under soft tissue, no air: an outer table of
             1.62 mm at 1765 HU, 1.88 mm of diploe at 312 HU, an inner table
             of 2.0 mm at 1765 HU, brain (20 HU) inside; blur 1.18 mm, noise
             44 HU: under the blur the diploe is no dip, only a plateau with a
             bump where the inner table lies. The cortex is the outer table.
  wide_diploe
             a skull-like plate under soft tissue, no air: an outer table of
             2.0 mm at 1762 HU, 3.6 mm of diploe at 209 HU, an inner table of
             1.0 mm at 1762 HU, brain (30 HU) inside; blur 1.1 mm, noise 40
             HU: the diploe is narrower than the reach of both tables' blur.
             The cortex is the outer table.
  coarse_thin
             a cortex of 0.6 mm at 1000 HU, marrow of 30 HU, blur 0.6 mm,
             noise 6 HU, in pixels of 0.85 mm: the edges are sharper than
             the pixels show, and the cortex falls across one or two of
             them.
  faint_thin a cortex of 0.77 mm at 1046 HU in fat (-110 HU), marrow of 98
             HU, blur 1.36 mm, noise 42 HU.
  clinical   a cortex of 1.33 mm at 1462 HU in muscle (63 HU), marrow of -15
             HU, blur 0.98 mm, noise 37.5 HU.
  plain_quiet
             a cortex of 3.0 mm at 1600 HU, marrow of 80 HU, blur 0.7 mm,
             noise 10 HU.
  neighbour  the shaft of the first cases in a wider image (96 pixels) with a
             neighbouring bone 5 mm off its surface on the +x side: a tube of
             4 mm outer radius, a wall of 1.5 mm at 1500 HU and marrow inside,
             blurred like the shaft. Tag: -2 for the points facing it (within
             30 degrees of +x), -1 for the rest of the side.

surface.txt: first line "POINTS TRIANGLES"; then per point x y z (cm), the unit
normal nx ny nz, the wall's thickness along the normal (mm; 0 where the normal
does not cross the wall) and the tag; then per triangle its three point
indices. Rings of points go round the side on the slices from FIRST to LAST.

Prints the lowest and the highest value of the slices in HU, padding aside.
Run: /usr/bin/python3 make_cortex_cases.py <folder> <case>"""
import math
import os
import sys

import numpy as np
import pydicom

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dicom_base import ROOT, base, signed_ct, stack_slice  # noqa: E402

CT = '1.2.840.10008.5.1.4.1.1.2'
PIXEL, GAP = 0.5, 1.0  # mm
OUTER, WALL, TISSUE, CORTEX, MARROW, SIGMA, NOISE = 10.0, 2.5, 40.0, 1800.0, 100.0, 0.6, 15.0
PADDING_HU = -2000.0
AROUND = 64
AIR = -1000.0
# Layered cases: (outside HU, layers from the outermost (mm, HU), index of the
# cortex among them, fill HU, blur sigma mm, noise HU[, pixel mm]).
LAYERED = {
    'thin_crop': (TISSUE, [(1.0, 800.0)], 0, MARROW, 1.0, 5.0),
    'thin_air': (TISSUE, [(1.0, 800.0)], 0, MARROW, 1.0, 5.0),
    'skin1': (AIR, [(1.0, TISSUE), (2.5, CORTEX)], 1, MARROW, SIGMA, NOISE),
    'skin2': (AIR, [(2.0, TISSUE), (2.5, CORTEX)], 1, MARROW, SIGMA, NOISE),
    'skull': (AIR, [(3.0, TISSUE), (1.5, CORTEX), (2.0, 300.0), (1.5, CORTEX)], 1, TISSUE, SIGMA, NOISE),
    'shell40': (TISSUE, [(0.4, CORTEX)], 0, MARROW, SIGMA, 40.0),
    'thin500': (TISSUE, [(0.6, 500.0)], 0, MARROW, 0.8, 30.0),
    'tissue_air': (AIR, [(4.0, TISSUE), (1.0, 1200.0)], 1, MARROW, 0.8, 18.0),
    'tissue6_air': (AIR, [(6.0, TISSUE), (1.2, 1200.0)], 1, MARROW, 0.8, 15.0),
    'thin1200': (TISSUE, [(1.2, 1200.0)], 0, MARROW, 0.8, 20.0),
    'lowdose': (TISSUE, [(1.0, 800.0)], 0, MARROW, 0.8, 55.0),
    'hidden_skin': (AIR, [(1.0, TISSUE), (3.0, 1500.0)], 1, MARROW, 1.2, 45.0),
    'diploe': (TISSUE, [(0.9, 1100.0), (1.8, 290.0), (1.2, 1100.0)], 0, TISSUE, 0.62, 15.0),
    'faint': (TISSUE, [(1.1, 620.0)], 0, MARROW, 1.0, 50.0),
    'thick': (TISSUE, [(3.9, 1380.0)], 0, MARROW, 0.8, 11.0),
    'muscle_air': (AIR, [(2.55, 64.0), (4.37, 1283.0)], 1, 154.0, 0.53, 14.0),
    'fat_air': (AIR, [(3.55, -100.0), (0.95, 1637.0)], 1, MARROW, 0.8, 38.0),
    'fat5_air': (AIR, [(5.26, -100.0), (2.28, 959.0)], 1, 48.0, 0.8, 36.0),
    'faint_thin': (-110.0, [(0.77, 1046.0)], 0, 98.0, 1.36, 42.0),
    'blurred_skull': (TISSUE, [(1.62, 1765.0), (1.88, 312.0), (2.0, 1765.0)], 0, 20.0, 1.18, 44.0),
    'wide_diploe': (TISSUE, [(2.0, 1762.0), (3.6, 209.0), (1.0, 1762.0)], 0, 30.0, 1.1, 40.0),
    'clinical': (63.0, [(1.33, 1462.0)], 0, -15.0, 0.98, 37.5),
    'plain_quiet': (TISSUE, [(3.0, 1600.0)], 0, 80.0, 0.7, 10.0),
    'coarse_thin': (TISSUE, [(0.6, 1000.0)], 0, 30.0, 0.6, 6.0, 0.85),
}
# The neighbouring bone: gap to the shaft's surface, outer radius and wall
# (mm), wall and marrow HU.
NEIGHBOUR = (5.0, 4.0, 1.5, 1500.0, MARROW)

out, case = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)
side, slices = 64, 12
first, last = 3, 8  # slices the side's rings lie on
layered = LAYERED.get(case)
pixel = layered[6] if layered and len(layered) > 6 else PIXEL
middle = (side - 1) * pixel / 2
cx, cy = middle + 0.13, middle - 0.21  # the axis off the pixel grid
cortex, sigma, noise, wall = CORTEX, SIGMA, NOISE, WALL
eight_bit = case in ('eight_bit', 'quiet8')
if layered:
    sigma, noise = layered[4], layered[5]
    wall = layered[1][layered[2]][0]
elif case == 'quiet8':
    slices, first, last, noise, cortex = 24, 6, 17, 2.0, 1530.0
elif case == 'fov':
    cx += 3.0
elif case == 'eight_bit':
    cortex = 1530.0
elif case == 'caps':
    slices, first, last = 40, 10, 29
elif case == 'edge':
    cx = (side - 1) * pixel - 4.0
elif case == 'ends':
    slices, first, last, sigma = 20, 0, 19, 0.0
elif case == 'neighbour':
    side = 96
    middle = (side - 1) * pixel / 2
    cx, cy = 18.0 + 0.13, middle - 0.21
elif case != 'metal':
    sys.exit('unknown case ' + case)
erf = np.vectorize(math.erf)


def phi(x):
    """How much of a step at 0 lies at x, blurred by the wall's Gaussian."""
    if sigma == 0:
        return (x > 0).astype(float) + 0.5 * (x == 0)
    return 0.5 * (1 + erf(x / (sigma * math.sqrt(2))))


def layered_values(r, x, y):
    """The layers as steps at their radii, each blurred."""
    outside, layers, at, fill = layered[:4]
    radius = OUTER + sum(t for t, _ in layers[:at])
    hu, before = np.full(r.shape, outside), outside
    for thick, value in layers:
        hu += (value - before) * phi(radius - r)
        radius, before = radius - thick, value
    hu += (fill - before) * phi(radius - r)
    if case == 'thin_air':
        hu[np.hypot(x - cx, y - cy) > OUTER + 10.0] = AIR
    return hu


def slice_values():
    y, x = np.mgrid[0:side, 0:side] * pixel
    r = np.hypot(x - cx, y - cy)
    if layered:
        return layered_values(r, x, y)
    hu = TISSUE + (cortex - TISSUE) * phi(OUTER - r) + (MARROW - cortex) * phi(OUTER - WALL - r)
    if case == 'metal':
        near, far = cx + OUTER + 1.0, cx + OUTER + 4.0
        plate = (phi(x - near) - phi(x - far)) * (phi(y - cy + 8.0) - phi(y - cy - 8.0))
        hu += (3500.0 - TISSUE) * plate
    if case == 'neighbour':
        gap, radius, thick, bone, inside = NEIGHBOUR
        r2 = np.hypot(x - (cx + OUTER + gap + radius), y - cy)
        hu += (bone - TISSUE) * phi(radius - r2) + (inside - bone) * phi(radius - thick - r2)
    return hu


def fov_outside():
    y, x = np.mgrid[0:side, 0:side] * pixel
    return np.hypot(x - middle, y - middle) > 15.0


hu = slice_values()
rng = np.random.default_rng(1111)
series = ROOT + '.611.%d' % sum(map(ord, case))
low, high = math.inf, -math.inf
for k in range(slices):
    values = hu + rng.normal(0, noise, hu.shape)
    if eight_bit:
        codes = np.clip(np.round((values + 1000.0) / 10.0), 0, 255).astype(np.uint8)
        shown = codes * 10.0 - 1000.0
        ds = base(CT, 'CT', series, k + 1, side, side, 'bone shaft ' + case)
        ds.BitsAllocated = ds.BitsStored = 8
        ds.HighBit = 7
        ds.PixelRepresentation = 0
        ds.RescaleIntercept = '-1000'
        ds.RescaleSlope = '10'
        ds.PixelData = codes.tobytes()
    else:
        stored = np.round(values + 1024).astype(np.int16)
        shown = stored - 1024.0
        ds = signed_ct(CT, series, k + 1, side, side, 'bone shaft ' + case)
        if case == 'fov':
            stored[fov_outside()] = int(PADDING_HU + 1024)
            ds.PixelPaddingValue = int(PADDING_HU + 1024)
            shown = shown[~fov_outside()]
        ds.PixelData = stored.tobytes()
    low, high = min(low, shown.min()), max(high, shown.max())
    stack_slice(ds, k, pixel, GAP)
    ds.save_as(os.path.join(out, 'ct_%03d.dcm' % k), write_like_original=False)

# The surface: rings round the side, and for caps and ends a flat cap at each
# end of rings of points round the axis down to its centre.
points, triangles = [], []


def ring(z, radius, normal_of, thick, tag_of):
    start = len(points)
    for i in range(AROUND):
        a = 2 * math.pi * (i + 0.25) / AROUND
        x, y = cx + radius * math.cos(a), cy + radius * math.sin(a)
        n = normal_of(a)
        points.append((x, y, z, n, thick, tag_of(a, x)))
    return start


def join(a, b):
    for i in range(AROUND):
        j = (i + 1) % AROUND
        triangles.append((a + i, a + j, b + j))
        triangles.append((a + i, b + j, b + i))


def side_tag(a, x):
    if case == 'fov':
        # Along the normal from the point to the circle round the middle.
        px, py = cx + OUTER * math.cos(a) - middle, cy + OUTER * math.sin(a) - middle
        b = px * math.cos(a) + py * math.sin(a)
        return -b + math.sqrt(b * b - (px * px + py * py - 15.0 ** 2))
    if case == 'metal':
        return 1.0 if abs(math.degrees(math.atan2(math.sin(a), math.cos(a)))) < 40 else 0.0
    if case == 'neighbour':
        return -2.0 if abs(math.degrees(math.atan2(math.sin(a), math.cos(a)))) < 30 else -1.0
    if case == 'edge':
        return 1.0 if x > (side - 1) * pixel else 0.0
    return -1.0


capped = case in ('caps', 'ends', 'quiet8')
rings = []
for k in range(first, last + 1):
    z = k * GAP
    on_end = capped and k in (first, last)
    down = -1.0 if k == first else 1.0

    def normal(a, on_end=on_end, down=down):
        if not on_end:
            return (math.cos(a), math.sin(a), 0.0)
        # The rim's normal between the side's and the cap's: tilted out of the
        # slice by 0 to 45 degrees round the rim, as the normals of a surface
        # grown through the slices may lie.
        tilt = math.radians(5.0 * (round(a * AROUND / (2 * math.pi) - 0.25) % 10))
        return (math.cos(tilt) * math.cos(a), math.cos(tilt) * math.sin(a), math.sin(tilt) * down)

    tag = (lambda a, x: 1.0) if case == 'ends' and on_end else \
        (lambda a, x: OUTER) if case in ('caps', 'quiet8') and on_end else side_tag
    rings.append(ring(z, OUTER, normal, wall if not on_end else 0.0, tag))
for a, b in zip(rings, rings[1:]):
    join(a, b)
if capped:
    for k, rim in ((first, rings[0]), (last, rings[-1])):
        down = -1.0 if k == first else 1.0
        outer_ring = rim
        for radius in np.arange(OUTER - 1.0, 0.5, -1.0):
            tag = (lambda a, x: 1.0) if case == 'ends' else (lambda a, x, r=radius: r)
            inner = ring(k * GAP, radius, lambda a: (0.0, 0.0, down), 0.0, tag)
            join(outer_ring, inner)
            outer_ring = inner
        centre = len(points)
        points.append((cx, cy, k * GAP, (0.0, 0.0, down), 0.0, 1.0 if case == 'ends' else 0.0))
        for i in range(AROUND):
            triangles.append((outer_ring + i, outer_ring + (i + 1) % AROUND, centre))

lines = ['%d %d' % (len(points), len(triangles))]
for x, y, z, n, thick, tag in points:
    lines.append('%.9f %.9f %.9f %.12f %.12f %.12f %.4f %.4f' % (x / 10, y / 10, z / 10, n[0], n[1], n[2], thick, tag))
lines += ['%d %d %d' % t for t in triangles]
with open(os.path.join(out, 'surface.txt'), 'w') as f:
    f.write('\n'.join(lines) + '\n')

check = pydicom.dcmread(os.path.join(out, 'ct_000.dcm'))
assert check.pixel_array.shape == (side, side)
print(low, high)
