#include "volume/toolkit_headers.h"

#include "volume/volume_limits.h"

#include <algorithm>
#include <cstring>

namespace {

bool pnm_magic(const unsigned char *data, size_t n) {
  size_t at = 0;
  // Comment lines may stand before the magic.
  while (at < n && data[at] == '#') {
    while (at < n && data[at] != '\n' && data[at] != '\r')
      ++at;
    ++at;
  }
  return at + 2 <= n && data[at] == 'P' && std::strchr("2356", data[at + 1]) && data[at + 1] != 0;
}

int32_t le32(const unsigned char *p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
uint16_t le16(const unsigned char *p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t be32(const unsigned char *p) {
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
  // Every code takes two bytes at least, so rows moved back by a delta or an
  // end of line come round only as often as the data allows.
  for (int64_t row = 0; row < height; ++row) {
    const int64_t row_line = upside_down ? height - 1 - row : row;
    // A pixel lands on the line of the row the line began with, or (as some
    // versions of the handler count) on that of the row a delta moved to:
    // both must lie in the raster.
    const auto place = [&](int64_t column, int index) {
      const int64_t now = upside_down ? height - 1 - row : row;
      for (const int64_t line : {row_line, now}) {
        const int64_t p = line * width + column;
        if (p < 0 || p >= width * height) return false;
      }
      return index < colours;
    };
    for (int64_t column = 0; column < width;) {
      int first = 0, byte = 0;
      if (!next(&first) || !next(&byte)) return true;
      if (first == 0) {
        if (byte == 0) { // end of line: the same row goes on
          column = width;
          --row;
        } else if (byte == 1) { // end of data
          return true;
        } else if (byte == 2) { // delta
          int dx = 0, dy = 0;
          if (!next(&dx)) return true;
          column += dx;
          if (!next(&dy)) return true;
          row += rle8 ? -dy : dy;
        } else { // a run of literal pixels, not stopped at the line's end
          int value = 0;
          for (int k = 0; k < byte; ++k) {
            if (rle8 || k % 2 == 0)
              if (!next(&value)) return true;
            const int index = rle8 ? value : (k % 2 == 0 ? value >> 4 : value & 15);
            if (!place(column, index)) return false;
            ++column;
          }
          const int bytes_read = rle8 ? byte : (byte + 1) / 2;
          if (bytes_read % 2 == 1 && !next(&value)) return true;
        }
      } else { // a repeated pixel, stopped at the line's end
        for (int l = 0; l < first && column < width; ++l) {
          const int index = rle8 ? byte : (l % 2 == 0 ? byte >> 4 : byte & 15);
          if (!place(column, index)) return false;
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
  return volume_limits::sizes_ok(be32(data + 16), be32(data + 20), 1);
}

bool jpeg_acceptable(const unsigned char *data, size_t n) {
  // The markers up to the first frame header, whose size the decoder takes.
  for (size_t at = 2; at + 4 <= n;) {
    if (data[at] != 0xFF) return true;
    const int marker = data[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return true;
    const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > n) return true;
      const int64_t height = int64_t(data[at + 5]) << 8 | data[at + 6],
                    width = int64_t(data[at + 7]) << 8 | data[at + 8];
      // A height of 0 (given at the end of the scan) the decoder refuses.
      return height == 0 || volume_limits::sizes_ok(width, height, 1);
    }
    at += 2 + length;
  }
  return true;
}

} // namespace

bool pnm_header_acceptable(const unsigned char *data, size_t n) {
  if (!pnm_magic(data, n)) return true;
  size_t at = 0;
  // The handler's text reading: a line ends at LF, CR or CR LF; a word at a
  // blank, a tab or a line end, which it takes with it.
  const auto line_end = [](unsigned char c) { return c == '\n' || c == '\r'; };
  const auto separator = [&](unsigned char c) { return c == ' ' || c == '\t' || line_end(c); };
  const auto take_line_end = [&] {
    if (at < n && data[at] == '\r' && at + 1 < n && data[at + 1] == '\n') ++at;
    if (at < n) ++at;
  };
  const auto skip_line = [&] {
    while (at < n && !line_end(data[at]))
      ++at;
    take_line_end();
  };
  const auto skip_comments = [&] {
    while (at < n && data[at] == '#')
      skip_line();
  };
  const auto number = [&](int64_t *v) {
    while (at < n && separator(data[at]))
      ++at;
    const size_t start = at;
    *v = 0;
    for (; at < n && !separator(data[at]); ++at) {
      if (data[at] < '0' || data[at] > '9' || *v > volume_limits::max_frame_pixels) return false;
      *v = *v * 10 + (data[at] - '0');
    }
    if (at == start) return false;
    take_line_end();
    return true;
  };
  skip_comments();
  const unsigned char kind = data[at + 1];
  at += 2;
  skip_line(); // the handler passes over the rest of the magic's line
  skip_comments();
  int64_t width = 0, height = 0, maxval = 0;
  if (!number(&width) || !number(&height)) return false;
  skip_comments();
  if (!number(&maxval) || maxval < 1 || maxval > 65535 || !volume_limits::sizes_ok(width, height, 1)) return false;
  // The handler reads a byte a sample from a binary file, and a sample of a
  // text file takes a digit and a separator at least.
  const int64_t samples = width * height * (kind == '3' || kind == '6' ? 3 : 1);
  const int64_t bytes = samples * (kind == '5' || kind == '6' ? 1 : 2);
  return int64_t(n - at) >= bytes;
}

bool bmp_acceptable(const unsigned char *data, size_t n) {
  // The handler's header: file header, then width, height, planes, bit depth,
  // compression, four more fields with the colour count, then the palette.
  constexpr size_t header = 54;
  if (n < header) return true; // the handler reads no raster from it
  const int64_t offset = uint32_t(le32(data + 10));
  const int64_t width = le32(data + 18), signed_height = le32(data + 22);
  const int bpp = le16(data + 28);
  const int32_t compression = le32(data + 30);
  int64_t colours = le32(data + 46);
  const bool upside_down = signed_height >= 0;
  const int64_t height = upside_down ? signed_height : -signed_height;
  if (!volume_limits::sizes_ok(width, height, 1)) return false;
  size_t start = header;
  if (bpp < 16) {
    if (colours == 0) colours = int64_t(1) << bpp;
    if (colours < 1 || colours > (int64_t(1) << bpp) || header + 4 * size_t(colours) > n) return false;
    start += 4 * size_t(colours);
  } else {
    colours = 0;
  }
  if (offset > int64_t(start)) start = size_t(std::min<int64_t>(offset, int64_t(n)));
  if ((compression == 1 && bpp == 8) || (compression == 2 && bpp == 4))
    return bmp_runs_in_raster(data, n, start, width, height, upside_down, compression == 1, colours);
  const int64_t line = (width * bpp + 31) / 32 * 4;
  if (int64_t(n - start) < line * height) return false;
  if (bpp >= 16) return true;
  for (int64_t y = 0; y < height; ++y)
    for (int64_t x = 0; x < width; ++x) {
      const int64_t bit = x * bpp;
      const unsigned byte = data[start + size_t(y * line + bit / 8)];
      const unsigned index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
      // The handler takes a 4-bit index past 15 as 15; none can be.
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
