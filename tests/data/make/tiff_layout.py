"""Little-endian TIFF files laid out by hand, for tags and sizes the tools will
not write."""
import struct


def tiff_bytes(pages):
    """One directory a page, in order. Each page is a function that appends its
    data (strips, out-of-line values) to the file so far and returns its
    directory entries as (tag, type, count, value): a single SHORT (type 3)
    is stored in the entry, any other value is a LONG or an offset."""
    out = bytearray(b'II*\0\0\0\0\0')
    link = 4  # where the offset of the next directory goes
    for put in pages:
        entries = sorted(put(out))
        if len(out) % 2:
            out += b'\0'
        struct.pack_into('<I', out, link, len(out))
        out += struct.pack('<H', len(entries))
        for tag, typ, count, value in entries:
            if typ == 3 and count == 1:
                out += struct.pack('<HHIHH', tag, typ, count, value, 0)
            else:
                out += struct.pack('<HHII', tag, typ, count, value)
        link = len(out)
        out += b'\0\0\0\0'
    return bytes(out)
