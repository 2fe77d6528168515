#!/usr/bin/python3
"""Writes the TIFF stacks and ordinary images with ImageMagick (convert) and
libtiff's tools (tiffcp, tiffset); numpy only writes the raw grey pages they
start from. Run: /usr/bin/python3 make_images.py"""
import os
import struct
import subprocess
import tempfile

import numpy as np
from tiff_layout import tiff_bytes

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'image')
W, H = 8, 6


def run(*args):
    subprocess.run(args, check=True)


def pgm(path, a):
    """Binary PGM, 16-bit samples big-endian as the format says."""
    maxval = 65535 if a.dtype == np.uint16 else 255
    with open(path, 'wb') as f:
        f.write(b'P5\n%d %d\n%d\n' % (a.shape[1], a.shape[0], maxval))
        f.write(a.astype('>u2' if maxval > 255 else 'u1').tobytes())


def page(k, dtype=np.uint16):
    y, x = np.meshgrid(np.arange(H), np.arange(W), indexing='ij')
    return (x + 10 * y + 100 * k).astype(dtype)  # page k, pixel (x, y)


def stack(name, pages, extra=()):
    """A multi-page grey TIFF: one file per page by convert, joined by tiffcp."""
    with tempfile.TemporaryDirectory() as tmp:
        tifs = []
        for k in range(pages):
            p = os.path.join(tmp, 'p%03d.pgm' % k)
            pgm(p, page(k))
            t = os.path.join(tmp, 'p%03d.tif' % k)
            # -define quantum:format=unsigned keeps samples as they are; strip resolution tags.
            run('convert', p, '-depth', '16', '-compress', 'none', *extra, '+set', 'date:create',
                '+set', 'date:modify', t)
            tifs.append(t)
        run('tiffcp', '-c', 'none', *tifs, os.path.join(OUT, name))


def write_tiff(name, pages, extra, unit, res):
    """Little-endian baseline TIFF of 16-bit grey pages, one strip each. extra:
    (tag, type, values) added to every page; type 3 SHORT, 12 DOUBLE."""
    def layout(a):
        def put(out):
            data = a.astype('<u2').tobytes()
            strip = len(out)
            out += data
            rat = len(out)
            out += struct.pack('<II', res, 1)
            entries = [(256, 3, 1, a.shape[1]), (257, 3, 1, a.shape[0]), (258, 3, 1, 16), (259, 3, 1, 1),
                       (262, 3, 1, 1), (273, 4, 1, strip), (277, 3, 1, 1), (278, 3, 1, a.shape[0]),
                       (279, 4, 1, len(data)), (282, 5, 1, rat), (283, 5, 1, rat), (296, 3, 1, unit)]
            for tag, typ, vals in extra:
                if typ == 3:
                    entries.append((tag, 3, 1, vals[0]))
                else:
                    entries.append((tag, 12, 1, len(out)))
                    out += struct.pack('<%dd' % len(vals), *vals)
            return entries
        return put
    with open(os.path.join(OUT, name), 'wb') as f:
        f.write(tiff_bytes([layout(a) for a in pages]))


def drop_strips_after_first(path):
    """Sets every StripByteCounts entry after the first to zero: the page
    declares strips the file does not hold, as a cut or damaged file does."""
    with open(path, 'r+b') as f:
        data = bytearray(f.read())
        assert data[:2] == b'II'
        ifd = struct.unpack_from('<I', data, 4)[0]
        for k in range(struct.unpack_from('<H', data, ifd)[0]):
            tag, typ, count, value = struct.unpack_from('<HHII', data, ifd + 2 + 12 * k)
            if tag == 279:
                size = {3: 2, 4: 4}[typ]
                for i in range(1, count):
                    data[value + size * i:value + size * (i + 1)] = bytes(size)
        f.seek(0)
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    # 100 pages of 16-bit grey, no resolution tags.
    stack('stack100.tif', 100, ('-strip',))
    # Sample value range 100 to 300 at 254 dots per inch: tiffset cannot write
    # these tags, so the file is laid out here by the TIFF 6.0 description.
    write_tiff('window.tif', [page(k) for k in range(3)], [(280, 3, [100]), (281, 3, [300])], unit=2, res=254)
    write_tiff('swindow.tif', [page(0)], [(340, 12, [100.0]), (341, 12, [300.0])], unit=3, res=0)
    # CT pages of the known tool, each with its pose as PageName (mm and degrees).
    stack('voxtrel.tif', 3, ('-strip',))
    for k in range(3):
        run('tiffset', '-d', str(k), '-s', '270', 'Voxtrel RMAR CT Data', os.path.join(OUT, 'voxtrel.tif'))
        run('tiffset', '-d', str(k), '-s', '285', '10,20,%d,0,0,0' % (30 + 5 * k), os.path.join(OUT, 'voxtrel.tif'))
    # 8-bit grey with ResolutionUnit centimetre and 20 pixels a centimetre.
    with tempfile.TemporaryDirectory() as tmp:
        p = os.path.join(tmp, 'g.pgm')
        pgm(p, page(1, np.uint8))
        run('convert', p, '-strip', '-units', 'PixelsPerCentimeter', '-density', '20', '-compress', 'lzw',
            os.path.join(OUT, 'grey8.tif'))
        # Palette and 1-bit TIFFs go through the toolkit as 8-bit grey.
        run('convert', p, '-strip', '-type', 'Palette', os.path.join(OUT, 'palette.tif'))
        run('convert', p, '-strip', '-monochrome', '-depth', '1', os.path.join(OUT, 'bilevel.tif'))
    # A tall deflated 1-bit page of 300 two-row strips, whole and with all
    # strips but the first missing.
    run('convert', '-size', '8x600', 'pattern:checkerboard', '-monochrome', '-depth', '1', '-compress', 'zip',
        '-define', 'tiff:rows-per-strip=2', '-strip', os.path.join(OUT, 'strips.tif'))
    run('cp', os.path.join(OUT, 'strips.tif'), os.path.join(OUT, 'strips_lost.tif'))
    drop_strips_after_first(os.path.join(OUT, 'strips_lost.tif'))
    # An RGB PNG of known colours: red, green, blue and white columns.
    run('convert', '-size', '1x6', 'xc:#ff0000', 'xc:#00ff00', 'xc:#0000ff', 'xc:#c89632', '+append', '-strip',
        'PNG24:' + os.path.join(OUT, 'rgb.png'))
    # A numbered JPEG series, the third of another size.
    for k, size in enumerate(('8x6', '8x6', '10x6', '8x6')):
        run('convert', '-size', size, 'xc:#808080', '-strip', '-quality', '95',
            os.path.join(OUT, 'shot%d.jpg' % (k + 1)))


if __name__ == '__main__':
    main()
