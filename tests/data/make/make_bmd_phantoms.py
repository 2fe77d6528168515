#!/usr/bin/python3
"""Writes CT frames of bone density calibration phantoms, one case per phantom
class, into the folder given as the first argument, with the ground truth of
each: the insert densities, CT value = scale * density + offset + noise
(Gaussian, sd 0.3 HU, then rounded), and the line numpy.linalg.lstsq fits to
the disc means of an independent sampler of the same radius rule.

Each case <name> gives <name>.raw (uint16 little endian, stored = HU + 1024,
frames x rows x columns) and <name>.txt:
    size W H F
    pixel XS YS            (cm)
    poses 0|1 DZ           (1: frame f posed at z = f * DZ cm, no rotation)
    landmark KIND X Y Z    (cm; kind 2 = in a frame, z its index; 0 = world)
    model NAME
    truth SCALE OFFSET
    lstsq SCALE OFFSET
A case named "six_dicom" also writes the six-insert phantom as a CT series
six_dicom/ct_000.dcm... (pixel spacing 1.25 mm, rescale -1024, 1).

Run: /usr/bin/python3 make_bmd_phantoms.py <folder> [frames]"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

W = H = 200
PIXEL = 0.125  # cm, exact in binary so landmark positions convert back exactly
DZ = 0.125
BACKGROUND = 40.0
INSERT_RADIUS = 9.0  # pixels

SOLID_K2HPO4 = [375.8, 157.0, 58.9, -53.4, -51.8]
SOLID_WATER = [923.2, 1119.5, 1103.6, 1057.0, 1012.2]


def points(kind, a, b):
    """The sample points of a pair of ends (pixels), as the calibration lays them."""
    d = b - a
    def side(c):
        return np.array([-d[1], d[0]]) * c if d[0] > 0 else np.array([d[1], -d[0]]) * c
    if kind == 'six':
        s = side(1 / 173)
        return [a, a + 0.2 * d + 4 * s, a + 0.4 * d + 6 * s, a + 0.6 * d + 6 * s, a + 0.8 * d + 4 * s, b]
    if kind == 'five':
        s = side(1 / 148)
        return [a, a + 0.25 * d + 3 * s, a + 0.5 * d + 5 * s, a + 0.75 * d + 3 * s, b]
    if kind == 'three':
        return [a, (a + b) / 2, b, 1.5 * b - 0.5 * a, 1.5 * a - 0.5 * b]
    if kind == 'old':
        return [a, (a + b) / 2, b]
    return [a, b]


def radius2(kind):
    return 0.36 if kind in ('old', 'two') else 0.25


# name: class, ends A and B in pixels of frame 0, shift per frame (pixels),
# per sample point its CT value rule (None: background), model, scale, offset,
# and which points the fit uses with their x.
def value_of(density, scale, offset):
    return scale * density + offset


CASES = {
    # Placed from the 0 mg end, so the calibration reverses the order.
    'six': dict(kind='six', a=(40, 100), b=(160, 100), shift=(0, 0), model='QRM-BDC 6 insert HA', scale=1.1,
                offset=45.0, dens=[0, 100, 200, 400, 600, 800], fit=[(0, 0), (1, 100), (2, 200), (3, 400),
                                                                     (4, 600), (5, 800)]),
    'six_posed': dict(kind='six', a=(40, 90), b=(160, 96), shift=(1.5, 2.0), model='QRM-BDC 6 insert HA',
                      scale=0.95, offset=-55.0, dens=[800, 600, 400, 200, 100, 0],
                      fit=[(0, 800), (1, 600), (2, 400), (3, 200), (4, 100), (5, 0)], posed=True),
    # Inserts A to E from the first landmark: reversed to E first.
    'solid': dict(kind='five', a=(60, 100), b=(140, 100), shift=(0, 0), model='Mindways Solid K2HPO4', scale=1.25,
                  offset=-48.0, solid=[4, 3, 2, 1, 0]),
    'liquid': dict(kind='five', a=(60, 100), b=(140, 100), shift=(0, 0), model='Mindways Liquid K2HPO4',
                   scale=1.3, offset=52.0, dens=[200, 100, 50, 0, 0], fit=[(0, 200), (1, 100), (2, 50), (3, 0)]),
    'qrm3': dict(kind='three', a=(72, 100), b=(128, 100), shift=(0, 0), model='QRM-BDC 3 insert HA', scale=1.15,
                 offset=-41.0, dens=[100, 0, 200, None, None], fit=[(2, 200), (1, 0), (0, 100)]),
    'image_analysis': dict(kind='three', a=(72, 100), b=(128, 100), shift=(0, 0), model='Image Analysis HA',
                           scale=1.05, offset=60.0, dens=[50, 100, 200, None, 0],
                           fit=[(2, 200), (1, 100), (0, 50), (4, 0)]),
    'old': dict(kind='old', a=(80, 100), b=(120, 100), shift=(0, 0), model='Old (?) Image Analysis HA', scale=0.9,
                offset=44.0, dens=[0, 75, 150], fit=[(2, 150), (1, 75), (0, 0)]),
    'two': dict(kind='two', a=(88, 100), b=(112, 100), shift=(0, 0), model='Siemens Osteo HA', scale=1.2,
                offset=50.0, dens=[200, 0], fit=None),
}


def point_values(case):
    """The CT value of the insert at each sample point (None: background)."""
    if 'solid' in case:
        slope, intercept = case['scale'] + 0.2174, case['offset'] - 999.6
        return [slope * SOLID_K2HPO4[i] + SOLID_WATER[i] + intercept for i in case['solid']]
    return [None if d is None else value_of(d, case['scale'], case['offset']) for d in case['dens']]


def ends(case, f):
    shift = np.array(case['shift'], float) * f
    return np.array(case['a'], float) + shift, np.array(case['b'], float) + shift


def pixel_centres():
    """Each pixel's centre in pixel units: a position's origin is the corner
    of the first pixel."""
    y, x = np.mgrid[0:H, 0:W].astype(float)
    return y + 0.5, x + 0.5


def make_frames(case, frames, rng):
    values = point_values(case)
    y, x = pixel_centres()
    out = np.empty((frames, H, W), np.uint16)
    for f in range(frames):
        hu = np.full((H, W), BACKGROUND)
        a, b = ends(case, f)
        for p, v in zip(points(case['kind'], a, b), values):
            if v is not None:
                hu[(x - p[0]) ** 2 + (y - p[1]) ** 2 < INSERT_RADIUS ** 2] = v
        hu += rng.normal(0.0, 0.3, hu.shape)
        out[f] = np.round(hu + 1024).astype(np.uint16)
    return out


def disc_means(case, stack, f0, f1):
    """Disc sums over frames f0 to f1 with the ends interpolated between them:
    the pixels whose centres lie within the radius of a point."""
    y, x = pixel_centres()
    limit = radius2(case['kind']) / (PIXEL * PIXEL)
    n = len(points(case['kind'], *ends(case, 0)))
    counts, sums = np.zeros(n), np.zeros(n)
    a1, b1 = ends(case, f0)
    a2, b2 = ends(case, f1)
    for f in range(f0, f1 + 1):
        v = 0.0 if f1 == f0 else (f - f0) / (f1 - f0)
        a, b = (1 - v) * a1 + v * a2, (1 - v) * b1 + v * b2
        hu = stack[f].astype(float) - 1024
        for k, p in enumerate(points(case['kind'], a, b)):
            inside = (x - p[0]) ** 2 + (y - p[1]) ** 2 < limit
            counts[k] += inside.sum()
            sums[k] += hu[inside].sum()
    return sums / counts


def lstsq_line(case, means):
    if 'solid' in case:
        k = [SOLID_K2HPO4[i] for i in case['solid']]
        wat = [SOLID_WATER[i] for i in case['solid']]
        A = np.vstack([k, np.ones(5)]).T
        (slope, intercept), *_ = np.linalg.lstsq(A, means - np.array(wat), rcond=None)
        return slope - 0.2174, intercept + 999.6
    if case['fit'] is None:  # two inserts: the span over 200
        return (means.max() - means.min()) / 200, means.min()
    xs = np.array([d for _, d in case['fit']], float)
    ys = np.array([means[k] for k, _ in case['fit']])
    A = np.vstack([xs, np.ones(len(xs))]).T
    (slope, intercept), *_ = np.linalg.lstsq(A, ys, rcond=None)
    return slope, intercept


def write_case(folder, name, case, frames, rng):
    stack = make_frames(case, frames, rng)
    stack.astype('<u2').tofile(os.path.join(folder, name + '.raw'))
    posed = case.get('posed', False)
    f1 = frames - 1 if posed else 0
    means = disc_means(case, stack, 0, f1)
    scale, offset = lstsq_line(case, means)
    lines = ['size %d %d %d' % (W, H, frames), 'pixel %r %r' % (PIXEL, PIXEL), 'poses %d %r' % (posed, DZ)]
    for f in ([0, f1] if posed else [0]):
        for p in ends(case, f):
            if posed:  # world landmarks: the frame's plane lies at z = f * DZ
                lines.append('landmark 0 %r %r %r' % (p[0] * PIXEL, p[1] * PIXEL, f * DZ))
            else:
                lines.append('landmark 2 %r %r 0' % (p[0] * PIXEL, p[1] * PIXEL))
    lines += ['model ' + case['model'], 'truth %r %r' % (case['scale'], case['offset']),
              'lstsq %r %r' % (scale, offset)]
    with open(os.path.join(folder, name + '.txt'), 'w') as out:
        out.write('\n'.join(lines) + '\n')
    return stack


def write_dicom(folder, stack):
    from dicom_base import signed_ct
    os.makedirs(folder, exist_ok=True)
    series = '1.2.826.0.1.3680043.9.7777.56'
    for k in range(stack.shape[0]):
        ds = signed_ct('1.2.840.10008.5.1.4.1.1.2', series, k + 1, H, W, 'bmd phantom')
        ds.PixelData = stack[k].astype(np.int16).tobytes()
        ds.PixelSpacing = ['%g' % (PIXEL * 10)] * 2
        ds.SliceThickness = '%g' % (DZ * 10)
        ds.ImagePositionPatient = ['0', '0', '%g' % (DZ * 10 * k)]
        ds.ImageOrientationPatient = ['1', '0', '0', '0', '1', '0']
        ds.SliceLocation = '%g' % (DZ * 10 * k)
        ds.save_as(os.path.join(folder, 'ct_%03d.dcm' % k), write_like_original=False)


def main():
    folder = sys.argv[1]
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    os.makedirs(folder, exist_ok=True)
    rng = np.random.default_rng(56)
    for name, case in CASES.items():
        stack = write_case(folder, name, case, frames, rng)
        if name == 'six':
            write_dicom(os.path.join(folder, 'six_dicom'), stack)


if __name__ == '__main__':
    main()
