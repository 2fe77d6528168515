#include "volume/toolkit_headers.h"

#include "volume/volume_limits.h"

#include <algorithm>
#include <cstring>

namespace {

// The PNM handler reads its header through the toolkit's text streams: a line
// ends at LF, CR or CR LF, a word at a blank, a tab or a line end, which the
// word takes with it, and comment lines ('#' where a line starts) are passed
// over before the magic, after the magic's line and after the size.
struct pnm_reading {
  const unsigned char *data;
  size_t n;
  size_t at = 0;
  bool lone_cr = false; // the last word or line ended at a CR without a LF
};

bool line_end(unsigned char c) { return c == '\n' || c == '\r'; }
bool separator(unsigned char c) { return c == ' ' || c == '\t' || line_end(c); }

// Takes the byte ending a word or a line: a CR takes a LF after it too. The
// stream looks past a CR alone for that LF, decoding what follows as text.
void take_end(pnm_reading &r) {
  r.lone_cr = r.at < r.n && r.data[r.at] == '\r' && !(r.at + 1 < r.n && r.data[r.at + 1] == '\n');
  if (r.at < r.n && r.data[r.at] == '\r' && !r.lone_cr) ++r.at;
  if (r.at < r.n) ++r.at;
}

// Bytes of the UTF-8 character at p (n bytes there), 0 for NUL or bytes that
// are not UTF-8.
size_t utf8_length(const unsigned char *p, size_t n) {
  const unsigned char c = p[0];
  if (c == 0) return 0;
  if (c < 0x80) return 1;
  size_t k = 0;
  unsigned char lo = 0x80, hi = 0xBF; // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF)
    k = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    k = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    k = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  }
  if (k == 0 || k > n || p[1] < lo || p[1] > hi) return 0;
  for (size_t i = 2; i < k; ++i)
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  return k;
}

// Passes over the rest of a line and its end. The stream decodes a line's
// text by a guess at its encoding (a byte-order mark, else UTF-8, else
// Latin-1); only in UTF-8 without NUL does the line end where the bytes say
// whatever the guess, so false for any other line.
bool skip_line(pnm_reading &r) {
  while (r.at < r.n && !line_end(r.data[r.at])) {
    const size_t k = utf8_length(r.data + r.at, r.n - r.at);
    if (k == 0) return false;
    r.at += k;
  }
  take_end(r);
  return true;
}

// Comment lines where the handler looks for them. After a CR alone the stream
// has read the next character and put it back, and the handler's look for a
// '#' then sees the byte after that character (its buffered stream does not
// see what was put back): false where either is a '#' or the character is
// not ASCII, so that it is not known what the handler takes for a comment. A
// NUL there the stream takes for the end of its input and does not put back.
bool skip_comments(pnm_reading &r) {
  for (;;) {
    if (r.lone_cr && r.at < r.n &&
        (r.data[r.at] == '#' || r.data[r.at] == 0 || r.data[r.at] >= 0x80 ||
         (r.at + 1 < r.n && r.data[r.at + 1] == '#')))
      return false;
    if (r.at >= r.n || r.data[r.at] != '#') return true;
    if (!skip_line(r)) return false;
  }
}

// A number as the handler reads one: separators passed over, then a word
// taken with the byte that ends it. The handler converts the word as strtoul
// would; only plain decimal digits up to cap are taken here.
bool number(pnm_reading &r, int64_t cap, int64_t *v) {
  while (r.at < r.n && separator(r.data[r.at]))
    ++r.at;
  const size_t start = r.at;
  *v = 0;
  for (; r.at < r.n && !separator(r.data[r.at]); ++r.at) {
    const unsigned char c = r.data[r.at];
    if (c < '0' || c > '9') return false;
    *v = *v * 10 + (c - '0');
    if (*v > cap) return false;
  }
  if (r.at == start) return false;
  take_end(r);
  return true;
}

int32_t header_le32(const unsigned char *p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
uint16_t le16(const unsigned char *p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t header_be32(const unsigned char *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The run-length decoding of the BMP handler, placing pixels only: false when
// one falls outside the raster or names a colour past the palette. The
// handler stops where the data ends, and so does this.
bool bmp_runs_in_raster(const unsigned char *data, size_t n, size_t at, int64_t width, int64_t height, bool upside_down,
                        bool rle8, int64_t colours) {
  const auto next = [&](int *byte) {
    if (at >= n) return false;
    *byte = data[at++];
    return true;
  };
  const auto line_of = [&](int64_t row) { return upside_down ? height - 1 - row : row; };
  // The handler writes a pixel at line x width + column, the column not
  // stopped at the line's end by a literal run, nor the line kept in the
  // raster by a delta.
  const auto place = [&](int64_t line, int64_t column, int index) {
    const int64_t p = line * width + column;
    return p >= 0 && p < width * height && index < colours;
  };
  // Rows only go forward, and every code takes two bytes at least.
  for (int64_t row = 0; row < height; ++row) {
    int64_t line = line_of(row);
    for (int64_t column = 0; column < width;) {
      int first = 0, byte = 0;
      if (!next(&first) || !next(&byte)) return true;
      if (first == 0) {
        if (byte == 0) { // end of line, unless the line has just begun
          if (column != 0) column = width;
        } else if (byte == 1) { // end of data
          return true;
        } else if (byte == 2) { // delta: right and on to a later row
          int dx = 0, dy = 0;
          if (!next(&dx)) return true;
          column += dx;
          if (!next(&dy)) return true;
          row += dy;
          line = line_of(row);
        } else { // a run of literal pixels
          int value = 0;
          for (int k = 0; k < byte; ++k) {
            if (rle8 || k % 2 == 0)
              if (!next(&value)) return true;
            const int index = rle8 ? value : (k % 2 == 0 ? value >> 4 : value & 15);
            if (!place(line, column, index)) return false;
            ++column;
          }
          const int bytes_read = rle8 ? byte : (byte + 1) / 2;
          if (bytes_read % 2 == 1 && !next(&value)) return true;
        }
      } else { // a repeated pixel, stopped at the line's end
        for (int l = 0; l < first && column < width; ++l) {
          const int index = rle8 ? byte : (l % 2 == 0 ? byte >> 4 : byte & 15);
          if (!place(line, column, index)) return false;
          ++column;
        }
      }
    }
  }
  return true;
}

bool png_acceptable(const unsigned char *data, size_t n) {
  // The signature, then the IHDR chunk: length, type, width, height.
  if (n < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return true;
  return volume_limits::sizes_ok(header_be32(data + 16), header_be32(data + 20), 1);
}

// Where the first frame header of a JPEG stream begins (its marker), with
// at least the `need` bytes after it that are read; 0 when the markers before
// it end the stream, or cannot be followed.
size_t jpeg_frame_header(const unsigned char *data, size_t n, size_t need) {
  for (size_t at = 2; at + 4 <= n;) {
    if (data[at] != 0xFF) return 0;
    const int marker = data[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return 0;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) return at + need <= n ? at : 0;
    at += 2 + (size_t(data[at + 2]) << 8 | data[at + 3]);
  }
  return 0;
}

bool jpeg_acceptable(const unsigned char *data, size_t n) {
  // The first frame header, whose size the decoder takes.
  const size_t at = jpeg_frame_header(data, n, 9);
  if (at == 0) return true;
  const int64_t height = int64_t(data[at + 5]) << 8 | data[at + 6], width = int64_t(data[at + 7]) << 8 | data[at + 8];
  // A height of 0 (given at the end of the scan) the decoder refuses.
  return height == 0 || volume_limits::sizes_ok(width, height, 1);
}

// The TIFF directory `page` (counted from 0 along the chain): the widest of
// its BitsPerSample values, and whether it holds more than one colour sample
// (SamplesPerPixel above 1 with a colour photometric). Bits 0 when the chain
// does not reach it.
declared_samples tiff_declared(const unsigned char *data, size_t n, int page) {
  declared_samples d;
  if (n < 8) return d;
  const bool msb = data[0] == 'M';
  if (!((data[0] == 'I' && data[1] == 'I') || (msb && data[1] == 'M'))) return d;
  const auto number = [&](uint64_t at, int bytes, uint64_t *v) {
    if (at > n || uint64_t(bytes) > n - at) return false;
    *v = 0;
    for (int i = 0; i < bytes; ++i)
      *v |= uint64_t(data[at + uint64_t(msb ? bytes - 1 - i : i)]) << (8 * i);
    return true;
  };
  uint64_t version = 0, ifd = 0;
  number(2, 2, &version);
  if (version != 42 && version != 43) return d;
  d.format = declared_samples::kind::tiff;
  const bool big = version == 43;
  const int count_bytes = big ? 8 : 2, entry = big ? 20 : 12, offset_bytes = big ? 8 : 4;
  if (!number(big ? 8 : 4, offset_bytes, &ifd)) return d;
  // A chain that loops or runs past the file ends before the page.
  for (int64_t k = 0; k < page; ++k) {
    uint64_t entries = 0, next = 0;
    if (ifd == 0 || !number(ifd, count_bytes, &entries) || entries > (1u << 20) ||
        !number(ifd + uint64_t(count_bytes) + entries * uint64_t(entry), offset_bytes, &next) || next == ifd)
      return d;
    ifd = next;
  }
  uint64_t entries = 0;
  if (ifd == 0 || !number(ifd, count_bytes, &entries) || entries > (1u << 20)) return d;
  uint64_t samples = 1, photometric = 1;
  for (uint64_t e = 0; e < entries; ++e) {
    const uint64_t at = ifd + uint64_t(count_bytes) + e * uint64_t(entry);
    uint64_t tag = 0, type = 0, count = 0;
    if (!number(at, 2, &tag) || !number(at + 2, 2, &type) || !number(at + 4, big ? 8 : 4, &count)) return d;
    const uint64_t inline_at = at + (big ? 12 : 8);
    if (tag == 277 || tag == 262 || tag == 274) {
      uint64_t v = 0;
      if (type == 3 && number(inline_at, 2, &v)) {
        if (tag == 274)
          d.orientation = v <= 8 ? int(v) : 1;
        else
          (tag == 277 ? samples : photometric) = v;
      }
    } else if (tag == 258 && type == 3 && count > 0 && count <= 65535) {
      // Short values, inline when they fit in the entry, else at its offset.
      uint64_t values = inline_at;
      if (count * 2 > uint64_t(offset_bytes) && !number(inline_at, offset_bytes, &values)) return d;
      for (uint64_t i = 0; i < count; ++i) {
        uint64_t bits = 0;
        if (!number(values + 2 * i, 2, &bits)) return d;
        d.bits = std::max(d.bits, int(bits));
      }
    }
  }
  // Absent, BitsPerSample is 1.
  if (d.bits == 0) d.bits = 1;
  d.value = d.bits;
  d.colour = samples > 1 && photometric != 0 && photometric != 1;
  return d;
}

// The orientation in a JPEG's EXIF block (an APP1 segment before the first
// scan holding "Exif", two zero bytes and a TIFF header and directory); 1
// when there is none.
int jpeg_exif_orientation(const unsigned char *data, size_t n) {
  for (size_t at = 2; at + 4 <= n && data[at] == 0xFF;) {
    const unsigned char marker = data[at + 1];
    // Fill bytes, and markers that stand alone.
    if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += marker == 0xFF ? 1 : 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) break;
    const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
    if (length < 2 || length > n - at - 2) break;
    if (marker == 0xE1 && length >= 8 && std::memcmp(data + at + 4, "Exif\0\0", 6) == 0)
      return tiff_declared(data + at + 10, length - 8, 0).orientation;
    at += 2 + length;
  }
  return 1;
}

} // namespace

declared_samples toolkit_declared_samples(const unsigned char *data, size_t n, int page) {
  declared_samples d;
  if (n >= 2 && data[0] == 'B' && data[1] == 'M') {
    d.format = declared_samples::kind::bmp;
    // Bit fields (compression 3, or 6 with an alpha mask): the masks follow
    // the 40-byte info header, or lie inside a longer one at the same place;
    // a sample is as wide as its mask.
    if (n < 34 + 4 || header_le32(data + 14) < 40) return d;
    const int32_t compression = header_le32(data + 30);
    if (compression != 3 && compression != 6) return d;
    const int masks = compression == 6 || header_le32(data + 14) >= 56 ? 4 : 3;
    for (int m = 0; m < masks && 54 + 4 * size_t(m) + 4 <= n; ++m) {
      uint32_t mask = uint32_t(header_le32(data + 54 + 4 * m));
      int bits = 0;
      for (; mask; mask &= mask - 1)
        ++bits;
      d.bits = std::max(d.bits, bits);
    }
    d.value = d.bits;
    return d;
  }
  if (n >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) {
    d.format = declared_samples::kind::png;
    // IHDR: bit depth, then colour type (3: palette indices, whose colours are 8-bit).
    if (n < 26 || std::memcmp(data + 12, "IHDR", 4) != 0) return d;
    d.value = data[24];
    d.bits = data[25] == 3 ? 8 : data[24];
    d.colour = data[25] == 2 || data[25] == 6;
    return d;
  }
  if (n >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
    d.format = declared_samples::kind::jpeg;
    // The precision of the first frame header.
    const size_t at = jpeg_frame_header(data, n, 5);
    if (at != 0) d.bits = data[at + 4];
    d.value = d.bits;
    d.orientation = jpeg_exif_orientation(data, n);
    return d;
  }
  if (n >= 4 && ((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')))
    return tiff_declared(data, n, page);
  const pnm_header h = read_pnm_header(data, n);
  if (h.pnm && h.kind != 0 && h.maxval > 0) {
    d.format = declared_samples::kind::pnm;
    d.value = h.maxval;
    // A maximum above 255 takes two bytes a sample.
    d.bits = h.maxval > 255 ? 16 : 8;
    d.colour = h.kind == '3' || h.kind == '6';
  }
  return d;
}

bool jpeg_cut_short(const unsigned char *data, size_t n) {
  if (n < 2 || data[0] != 0xFF || data[1] != 0xD8) return false;
  for (size_t at = 2;;) {
    if (at + 2 > n) return true;
    if (data[at] != 0xFF) return false; // no marker where one must stand
    const int marker = data[at + 1];
    if (marker == 0xFF) { // a fill byte before the marker
      ++at;
      continue;
    }
    if (marker == 0xD9) return false;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      at += 2;
      continue;
    }
    if (at + 4 > n) return true;
    const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
    if (length < 2) return false;
    at += 2 + length;
    if (at > n) return true;
    if (marker != 0xDA) continue;
    // A scan's entropy-coded data runs to the next marker that is neither a
    // stuffed 0xFF byte nor a restart marker.
    for (;;) {
      const void *mark = std::memchr(data + at, 0xFF, n - at);
      if (!mark) return true;
      at = size_t(static_cast<const unsigned char *>(mark) - data);
      if (at + 1 >= n) return true;
      const int next = data[at + 1];
      if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
        at += 2;
        continue;
      }
      if (next == 0xFF) {
        ++at;
        continue;
      }
      break;
    }
  }
}

pnm_header read_pnm_header(const unsigned char *data, size_t n) {
  pnm_header h;
  pnm_reading r{data, n};
  // Comment lines the handler cannot be followed through leave open whether
  // it takes the file for a PNM: taken as one it cannot read.
  h.pnm = true;
  if (!skip_comments(r)) return h;
  h.pnm = r.at + 2 <= n && data[r.at] == 'P' && data[r.at + 1] != 0 && std::strchr("2356", data[r.at + 1]);
  if (!h.pnm) return h;
  h.kind = char(data[r.at + 1]);
  r.at += 2;
  // The rest of the magic's line is passed over, and it is the first text
  // the handler's stream decodes: a byte-order mark there would make it read
  // the rest as UTF-16 or UTF-32, and UTF-8 holds none.
  if (!skip_line(r) || !skip_comments(r)) return h;
  if (!number(r, volume_limits::max_frame_pixels, &h.width) || !number(r, volume_limits::max_frame_pixels, &h.height) ||
      !skip_comments(r) || !number(r, 65535, &h.maxval))
    return h;
  h.raster = r.at;
  // A CR alone after the maximum makes the stream look for a LF in a binary
  // raster's first bytes, decoding them as text, which may swallow them.
  h.read = !(r.lone_cr && (h.kind == '5' || h.kind == '6'));
  return h;
}

bool pnm_header_acceptable(const unsigned char *data, size_t n) {
  const pnm_header h = read_pnm_header(data, n);
  if (!h.pnm) return true;
  // The handler divides each sample by the maximum as 16 bits, scaling it to
  // 255 (past 255 for a sample above the maximum); a binary raster it reads a
  // byte a sample, a text one a number a sample.
  const bool binary = h.kind == '5' || h.kind == '6';
  if (!h.read || h.maxval < 1 || !volume_limits::sizes_ok(h.width, h.height, 1)) return false;
  const int64_t samples = h.width * h.height * (h.kind == '3' || h.kind == '6' ? 3 : 1);
  if (binary) {
    if (h.maxval > 255 || int64_t(n - h.raster) < samples) return false;
    if (h.maxval < 255)
      for (int64_t i = 0; i < samples; ++i)
        if (data[h.raster + size_t(i)] > h.maxval) return false;
    return true;
  }
  // Text samples: each a number as the header's.
  pnm_reading r{data, n, h.raster};
  int64_t value = 0;
  for (int64_t i = 0; i < samples; ++i)
    if (!number(r, h.maxval, &value)) return false;
  return true;
}

bool bmp_acceptable(const unsigned char *data, size_t n) {
  // The file header (the raster's offset at 10), then the info header: its
  // size, and in the old 12-byte form 16-bit width and height, planes and
  // bit depth; in every later form 32-bit width and height, planes, bit
  // depth, compression, four more fields with the colour count.
  if (n < 18) return true; // the handler reads no raster from it
  const int64_t offset = header_le32(data + 10), header_size = header_le32(data + 14);
  const bool core = header_size == 12;
  if (n < (core ? 26u : 54u)) return true;
  const int64_t width = core ? int16_t(le16(data + 18)) : header_le32(data + 18);
  const int64_t signed_height = core ? int16_t(le16(data + 20)) : header_le32(data + 22);
  const int bpp = le16(data + (core ? 24 : 28));
  const int32_t compression = core ? 0 : header_le32(data + 30);
  int64_t colours = core ? 0 : header_le32(data + 46);
  // The depths and compressions the handler reads, and at most 256 colours:
  // it refuses the rest before using them, and so does this.
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  if (compression < 0 || compression > 3 || (compression == 1 && bpp != 8) || (compression == 2 && bpp != 4) ||
      (compression == 3 && bpp != 16 && bpp != 32) || colours < 0 || colours > 256)
    return false;
  const bool upside_down = signed_height >= 0;
  const int64_t height = upside_down ? signed_height : -signed_height;
  if (!volume_limits::sizes_ok(width, height, 1)) return false;
  if (bpp < 16) {
    if (colours == 0) colours = int64_t(1) << bpp;
    if (colours > (int64_t(1) << bpp)) return false;
  }
  // Where the handler stands after the header: past the fields it read (the
  // three masks and one more of bit fields follow the 40-byte header) or the
  // header's size, the larger; then the palette of 3-byte entries (old form)
  // or 4-byte ones; then forward to the raster's offset, counted from the
  // header's size.
  const int64_t fields = core ? 12 : compression == 3 ? 56 : 40;
  const int64_t palette = (core ? 3 : 4) * colours;
  const int64_t after_palette = 14 + std::max(header_size, fields) + palette;
  if (after_palette > int64_t(n)) return false;
  const int64_t start = after_palette + std::max<int64_t>(0, offset - (14 + header_size + palette));
  if (start >= int64_t(n)) return false;
  if (compression == 1 || compression == 2)
    return bmp_runs_in_raster(data, n, size_t(start), width, height, upside_down, compression == 1, colours);
  const int64_t line = (width * bpp + 31) / 32 * 4;
  if (int64_t(n) - start < line * height) return false;
  if (bpp >= 16) return true;
  for (int64_t y = 0; y < height; ++y)
    for (int64_t x = 0; x < width; ++x) {
      const int64_t bit = x * bpp;
      const unsigned byte = data[size_t(start + y * line + bit / 8)];
      const unsigned index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
      if (index >= unsigned(colours)) return false;
    }
  return true;
}

bool toolkit_may_read(const unsigned char *data, size_t n) {
  if (n >= 2 && data[0] == 'B' && data[1] == 'M') return bmp_acceptable(data, n);
  if (n >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) return png_acceptable(data, n);
  if (n >= 2 && data[0] == 0xFF && data[1] == 0xD8) return jpeg_acceptable(data, n);
  return pnm_header_acceptable(data, n);
}

std::vector<unsigned char> bmp_masks_in_header(const unsigned char *data, size_t n) {
  constexpr size_t masks_end = 14 + 40 + 12;
  if (n < masks_end || data[0] != 'B' || data[1] != 'M' || header_le32(data + 14) != 40 || header_le32(data + 30) != 3)
    return {};
  const int bpp = le16(data + 28);
  const int64_t offset = header_le32(data + 10);
  // Only a raster after the masks moves on with them.
  if ((bpp != 16 && bpp != 32) || offset < int64_t(masks_end)) return {};
  std::vector<unsigned char> out;
  out.reserve(n + 4);
  out.insert(out.end(), data, data + masks_end);
  out.insert(out.end(), 4, 0);
  out.insert(out.end(), data + masks_end, data + n);
  const auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out[at + size_t(i)] = (unsigned char)(v >> (8 * i));
  };
  put32(2, uint32_t(header_le32(data + 2)) + 4);
  put32(10, uint32_t(offset) + 4);
  put32(14, 56);
  return out;
}

std::string pnm_kind_not_read(const unsigned char *data, size_t n) {
  if (n < 3 || data[0] != 'P' || data[1] == 0 || data[2] == 0 || !std::strchr("147", data[1]) ||
      !std::strchr(" \t\r\n", data[2]))
    return "";
  return std::string(reinterpret_cast<const char *>(data), 2);
}
