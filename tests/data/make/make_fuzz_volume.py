#!/usr/bin/python3
"""Writes the smallest volume files that once made the readers misbehave, each
made from a committed fixture by changing only the fields at fault, or, for
TIFF, written tag by tag; PNM and BMP images are converted from a fixture by
ImageMagick (convert) first.
Run: /usr/bin/python3 make_fuzz_volume.py"""
import gzip
import os
import struct
import subprocess
import zlib

from tiff_layout import tiff_bytes

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, '..')
OUT = os.path.join(DATA, 'fuzz')


def read(*parts):
    with open(os.path.join(DATA, *parts), 'rb') as f:
        return f.read()


def write(folder, name, data):
    os.makedirs(os.path.join(OUT, folder), exist_ok=True)
    with open(os.path.join(OUT, folder, name), 'wb') as f:
        f.write(data)


def nifti():
    # NIfTI-1 headers claiming one 16384 x 16384 slice, with no pixels after
    # them: plain, and gzipped (a few dozen compressed bytes cannot inflate to
    # half a gigabyte).
    head = bytearray(read('nifti', 'ct_int16.nii')[:352])
    struct.pack_into('<hhhh', head, 40, 3, 16384, 16384, 1)
    write('nifti', 'slice_larger_than_file.nii', bytes(head))
    write('nifti', 'slice_larger_than_file.nii.gz', gzip.compress(bytes(head), mtime=0))


def nrrd():
    # An attached NRRD header claiming one 16384 x 16384 slice, four samples after it.
    text = b'NRRD0004\ntype: uchar\ndimension: 3\nsizes: 16384 16384 1\nspacings: 1 1 1\nencoding: raw\n\n'
    write('nrrd', 'slice_larger_than_file.nrrd', text + b'\x01\x02\x03\x04')


def qct():
    # The QCT fixture with its first volume record claiming 16384 x 16384 pixels.
    data = bytearray(read('qct', 'scan.qct'))
    n = struct.unpack_from('<i', data, 36)[0]
    table = struct.unpack_from('<%di' % n, data, 40)
    first = next(o for o in table if struct.unpack_from('<i', data, o + 16)[0] == 1)
    struct.pack_into('<ii', data, first + 8, 16384, 16384)
    write('qct', 'slice_larger_than_file.qct', bytes(data))


def tiff_rgb(pages):
    """A TIFF of deflated 8-bit RGB pages, one strip each; pages holds
    (width, height, pixel bytes) with the bytes as few as one likes."""
    def layout(width, height, pixels):
        def put(out):
            strip = zlib.compress(pixels)
            strip_at = len(out)
            out += strip
            if len(out) % 2:
                out += b'\x00'
            bits_at = len(out)
            out += struct.pack('<HHH', 8, 8, 8)
            return [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 3, bits_at), (259, 3, 1, 8), (262, 3, 1, 2),
                    (273, 4, 1, strip_at), (277, 3, 1, 3), (278, 4, 1, height), (279, 4, 1, len(strip)),
                    (284, 3, 1, 1)]
        return put
    return tiff_bytes([layout(*page) for page in pages])


def tiff():
    # Colour pages go to the toolkit, which sizes its buffers from the declared
    # size before it decodes a byte.
    small = (8, 6, bytes(range(8 * 6 * 3)))
    # One page declaring 16392 x 16392 pixels, past the 2^28-pixel frame cap.
    write('tiff', 'colour_page_beyond_the_caps.tif', tiff_rgb([(16392, 16392, bytes(3))]))
    # An 8 x 6 page, then one declaring 8000 x 8000 that cannot be its frame.
    write('tiff', 'colour_page_of_another_size.tif', tiff_rgb([small, (8000, 8000, bytes(3))]))


def pnm():
    # The toolkit's PNM handler divides every sample by the header's maximum
    # value, read as 16 bits, and sizes its raster from the header alone.
    def convert(form, *options):
        return subprocess.run(['convert', os.path.join(DATA, 'image', 'shot1.jpg'), *options, form + ':-'],
                              check=True, capture_output=True).stdout

    def header_end(data, fields):
        # The offset just past the whitespace that ends the header's last field.
        at = 2
        for _ in range(fields):
            while data[at:at + 1].isspace():
                at += 1
            while not data[at:at + 1].isspace():
                at += 1
        return at + 1

    pgm, ppm, text = convert('pgm'), convert('ppm'), convert('pgm', '-compress', 'none')
    write('image_stack', 'shot1.pgm', pgm)
    write('image_stack', 'shot1.ppm', ppm)
    write('image_stack', 'shot1_text.pgm', text)
    write('image_stack', 'maxval_zero.pgm', b'P5\n8 6\n0\n' + pgm[header_end(pgm, 3):])
    write('image_stack', 'maxval_zero_text.pgm', b'P2\n8 6\n0\n' + text[header_end(text, 3):])
    # 65536 read as 16 bits is 0.
    write('image_stack', 'maxval_65536.ppm', b'P6\n8 6\n65536\n' + ppm[header_end(ppm, 3):])
    # 60000 x 60000 colour pixels declared, 144 bytes given.
    write('image_stack', 'raster_larger_than_file.ppm', b'P6\n60000 60000\n254\n' + ppm[header_end(ppm, 3):])
    # A comment line ending in CR LF before the magic, then a maximum of 0:
    # the comment was once passed over one byte short, the file taken for no
    # PNM and given to the handler. The same comment before a sound image.
    write('image_stack', 'crlf_comment_maxval_zero.ppm', b'#c\r\nP6\n1 1\n0\n\x80\x80\x80')
    write('image_stack', 'crlf_comment.ppm', b'#c\r\n' + ppm)
    # After a CR alone the handler looks for a comment one byte too far (found
    # by the fuzz target of the checks): "x#" before the magic is taken for a
    # comment line, and "# c" after the height for the maximum, 0.
    write('image_stack', 'comment_after_a_cr_alone.pgm', b'#a\rx#\r\nP5\n8 6\n0\n' + pgm[header_end(pgm, 3):])
    write('image_stack', 'comment_after_a_height_ended_by_a_cr.pgm', b'P5\n8 6\r# c\n255\n' + pgm[header_end(pgm, 3):])
    # Two bytes a sample: the handler reads one.
    write('image_stack', 'sixteen_bit.pgm', convert('pgm', '-depth', '16'))
    # As text, each sample a number, the handler scales it by the maximum: a
    # gradient of 16-bit samples, and the same gradient as ImageMagick writes
    # it with 8-bit samples.
    def gradient(*options):
        return subprocess.run(['convert', '-size', '8x7', 'gradient:', *options, 'pgm:-'],
                              check=True, capture_output=True).stdout

    write('image_stack', 'sixteen_bit_text.pgm', gradient('-depth', '16', '-compress', 'none'))
    write('image_stack', 'gradient.pgm', gradient('-depth', '8'))


def bmp():
    # The toolkit's BMP handler writes run-length codes and palette indices
    # wherever they point, and sizes its raster from the header alone.
    rle = subprocess.run(['convert', os.path.join(DATA, 'image', 'rgb.png'), '-type', 'Palette', '-depth', '8',
                          '-compress', 'RLE', 'bmp3:-'], check=True, capture_output=True).stdout
    plain = subprocess.run(['convert', os.path.join(DATA, 'image', 'rgb.png'), '-type', 'Palette', '-depth', '8',
                            '-compress', 'none', 'bmp3:-'], check=True, capture_output=True).stdout
    write('image_stack', 'rgb_rle8.bmp', rle)
    write('image_stack', 'rgb_palette.bmp', plain)
    offset = struct.unpack_from('<I', rle, 10)[0]
    # A literal run of 255 pixels on the raster's last line of 4: the handler
    # does not stop it at the line's end (once 753 bytes past its raster).
    write('image_stack', 'rle8_run_past_the_raster.bmp', rle[:offset] + b'\x00\xff' + bytes(256) + b'\x00\x01')
    # A delta moving down past the first row (lines are stored bottom up).
    write('image_stack', 'rle8_delta_before_the_raster.bmp', rle[:offset] + b'\x00\x02\x00\x09\x05\x00\x00\x01')
    # Two colours in the palette, a pixel naming colour 200.
    two = bytearray(plain[:54]) + plain[54:62]
    struct.pack_into('<II', two, 46, 2, 2)
    struct.pack_into('<I', two, 10, len(two))
    pixels = bytearray(4 * 6)
    pixels[5] = 200
    write('image_stack', 'index_past_the_palette.bmp', bytes(two + pixels))
    # 30000 x 30000 colour pixels declared over 72 bytes.
    big = bytearray(rle[:54])
    struct.pack_into('<iiHHI', big, 18, 30000, 30000, 1, 24, 0)
    struct.pack_into('<I', big, 10, 54)
    write('image_stack', 'raster_larger_than_file.bmp', bytes(big) + bytes(72))
    # Top down, one pixel and an end of line on each row but the last, then a
    # literal run of 6 pixels on the last line of 4: the end of line moves
    # the handler to the next row, which the check once did not follow (the
    # run went 2 pixels past the raster).
    down = bytearray(rle[:offset])
    struct.pack_into('<i', down, 22, -6)
    write('image_stack', 'rle8_run_past_the_raster_after_ends_of_line.bmp',
          bytes(down) + b'\x01\x00\x00\x00' * 5 + b'\x00\x06' + bytes(6) + b'\x00\x01')
    # The same image with the old 12-byte header, which the handler reads too.
    write('image_stack', 'rgb_palette_core.bmp',
          subprocess.run(['convert', os.path.join(DATA, 'image', 'rgb.png'), '-type', 'Palette', '-depth', '8',
                          '-compress', 'none', 'bmp2:-'], check=True, capture_output=True).stdout)
    # Bit depths the handler does not read, which the header check once
    # shifted by a negative amount.
    for depth in (3, 12):
        odd = bytearray(plain)
        struct.pack_into('<H', odd, 28, depth)
        write('image_stack', 'depth_%d.bmp' % depth, bytes(odd))


nifti()
nrrd()
qct()
tiff()
pnm()
bmp()
