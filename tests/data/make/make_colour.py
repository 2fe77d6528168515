#!/usr/bin/python3
"""A smooth 8-bit grey image and ImageMagick's Catmull-Rom enlargement of it to
twice the size, the reference for cubic resampling. numpy writes the raw page,
ImageMagick (convert) makes both PNGs. Run: /usr/bin/python3 make_colour.py"""
import os
import subprocess
import tempfile

import numpy as np

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'colour')
N = 64


def main():
    os.makedirs(OUT, exist_ok=True)
    y, x = np.meshgrid(np.arange(N), np.arange(N), indexing='ij')
    v = 128 + 60 * np.sin(x / 7.0) * np.cos(y / 9.0) + 50 * np.cos((x + 2 * y) / 13.0)
    grey = np.clip(np.round(v), 10, 245).astype(np.uint8)
    with tempfile.TemporaryDirectory() as tmp:
        pgm = os.path.join(tmp, 'smooth.pgm')
        with open(pgm, 'wb') as f:
            f.write(b'P5\n%d %d\n255\n' % (N, N))
            f.write(grey.tobytes())
        src = os.path.join(OUT, 'smooth64.png')
        subprocess.run(['convert', pgm, '-strip', '-depth', '8', '-type', 'Grayscale', src], check=True)
        subprocess.run(['convert', src, '-filter', 'Catrom', '-resize', '200%', '-strip', '-depth', '8', '-type',
                        'Grayscale', os.path.join(OUT, 'smooth64_catrom_x2.png')], check=True)


if __name__ == '__main__':
    main()
