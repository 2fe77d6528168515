#!/usr/bin/python3
"""Irregular 0/255 blobs for the region growing and hole filling tests, with the
answers of scipy.ndimage beside them: the seed's 4- and 8-connected components
(ndimage.label) and the 4-connected component with its holes filled
(ndimage.binary_fill_holes). Smoothed noise with a fixed seed, a two-pixel
empty border (contour extraction clears the outer ring). The script keeps the
first noise seed for which the answers differ from one another, so each test
sees a real difference. All files are binary PGM (P5); the seed pixel is in
blobs_seed.txt as "x y". Run: /usr/bin/python3 make_blobs.py"""
import os

import numpy as np
from scipy import ndimage

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'segment')
W, H = 64, 48
CROSS = ndimage.generate_binary_structure(2, 1)
SQUARE = ndimage.generate_binary_structure(2, 2)


def write_pgm(name, mask):
    with open(os.path.join(OUT, name), 'wb') as f:
        f.write(b'P5\n%d %d\n255\n' % (W, H))
        f.write(np.where(mask, 255, 0).astype(np.uint8).tobytes())


def component(mask, structure, seed):
    labels, _ = ndimage.label(mask, structure=structure)
    return labels == labels[seed[1], seed[0]]


def attempt(noise_seed):
    rng = np.random.default_rng(noise_seed)
    smooth = ndimage.gaussian_filter(rng.standard_normal((H, W)), 2.0)
    blobs = smooth > np.percentile(smooth, 55)
    blobs[:2, :] = blobs[-2:, :] = False
    blobs[:, :2] = blobs[:, -2:] = False
    labels, _ = ndimage.label(blobs, structure=CROSS)
    sizes = np.bincount(labels.ravel())
    sizes[0] = 0
    ys, xs = np.nonzero(labels == sizes.argmax())
    seed = (int(xs[0]), int(ys[0]))
    four = component(blobs, CROSS, seed)
    eight = component(blobs, SQUARE, seed)
    filled = ndimage.binary_fill_holes(four)
    if (eight != four).any() and (filled != four).any() and (blobs != eight).any():
        return blobs, seed, four, eight, filled
    return None


def main():
    os.makedirs(OUT, exist_ok=True)
    for noise_seed in range(1000):
        found = attempt(noise_seed)
        if found:
            break
    blobs, seed, four, eight, filled = found
    write_pgm('blobs.pgm', blobs)
    write_pgm('blobs_label4.pgm', four)
    write_pgm('blobs_label8.pgm', eight)
    write_pgm('blobs_fill4.pgm', filled)
    with open(os.path.join(OUT, 'blobs_seed.txt'), 'w') as f:
        f.write('%d %d\n' % seed)


if __name__ == '__main__':
    main()
