/*
 * Loads one slice in two steps: read_qct_record finds and checks its 128-byte record, then
 * read_qct_pixels reads the 16-bit samples that follow it. The record's pixels_at links the two,
 * so the second step parses no header. Numbers are taken in the machine's own byte order.
 */
#include "volume/qct_file.h"

#include "volume/volume_limits.h"
#include "volume/volume_stream.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct qct_closer {
  FILE *f;
  ~qct_closer() {
    if (f) fclose(f);
  }
};

// Offsets from the file's table can be negative and are refused before the seek; fewer than count
// elements is a failure.
template <typename T> bool read_at(FILE *f, int64_t offset, T *value, size_t count = 1) {
  return offset >= 0 && fseeko(f, (off_t)offset, SEEK_SET) == 0 && fread(value, sizeof(T), count, f) == count;
}

template <typename T> T qct_field(const unsigned char *r, size_t offset) {
  // Copied bytewise, since r + offset need not be aligned for T.
  T v;
  std::memcpy(&v, r + offset, sizeof v);
  return v;
}

bool read_record(FILE *f, int64_t offset, qct_record *out) {
  unsigned char r[128];
  if (!read_at(f, offset, r, sizeof r)) return false;
  out->kind = qct_field<int32_t>(r, 0);
  out->width = qct_field<int32_t>(r, 8);
  out->height = qct_field<int32_t>(r, 12);
  out->first_marker = qct_field<int32_t>(r, 16);
  out->xspacing = qct_field<float>(r, 24);
  out->yspacing = qct_field<float>(r, 28);
  out->thickness = qct_field<float>(r, 36);
  out->position = qct_field<float>(r, 40);
  out->pixels_at = offset + 128;
  return true;
}

} // namespace

// After false, out may be partly filled and must not be used.
bool read_qct_record(const wxString &path, int64_t index, qct_info *out) {
  *out = qct_info{};
  if (!is_regular_file(path)) return false;
  qct_closer fc{fopen(path.fn_str(), "rb")};
  if (!fc.f) return false;
  int32_t marker, n;
  if (!read_at(fc.f, 32, &marker) || marker != 1) return false;
  if (!read_at(fc.f, 36, &n) || n < 1 || n > 2048) return false;
  std::vector<int32_t> table((size_t)n);
  if (!read_at(fc.f, 40, table.data(), table.size())) return false;
  // The table of n 4-byte offsets pushes later fields back: with n = 10 this one is at 220.
  if (!read_at(fc.f, 180 + 4 * (int64_t)n, &out->birth_date)) return false;
  if (!read_at(fc.f, 340 + 4 * (int64_t)n, &out->scan_date)) return false;
  out->slices = n;

  // Slices count from the first marked record. With first = 2 and n = 10, index 7 reads entry 9
  // and index 8 is refused; index 0 or a negative one keeps the record found here.
  int64_t first = 0;
  for (; first < n; ++first) {
    if (!read_record(fc.f, table[(size_t)first], &out->record)) return false;
    if (out->record.first_marker == 1) break;
  }
  out->first = first;
  if (!(first + index < n)) return false;
  if (index > 0 && !read_record(fc.f, table[(size_t)(first + index)], &out->record)) return false;

  const qct_record &r = out->record;
  // A NaN spacing passes, as in the files this reader was made for; the sizes
  // must also fit the frame caps.
  if (r.kind != 1 || r.width < 0 || r.height < 0 || r.xspacing < 0 || r.yspacing < 0) return false;
  // The product is taken in 64 bits, so large sides cannot overflow it.
  if (r.width > volume_limits::max_side || r.height > volume_limits::max_side ||
      (int64_t)r.width * r.height > volume_limits::max_frame_pixels)
    return false;
  return true;
}

bool read_qct_pixels(const wxString &path, const qct_record &record, unsigned short *pixels16) {
  const int64_t n = (int64_t)record.width * record.height;
  volume_stream s;
  int64_t got = 0;
  if (s.open(path, false, record.pixels_at)) {
    for (int64_t row = 0; row < record.height; ++row) {
      const int64_t r = s.read(pixels16 + row * record.width, 2 * (int64_t)record.width);
      got += r;
      // Stopping at a short row keeps the bytes read contiguous, so one memset clears the rest.
      // For 4 x 3 pixels, 8 + 5 bytes read leave 11 to zero.
      if (r < 2 * (int64_t)record.width) break;
    }
  }
  if (got < 2 * n) {
    std::memset((unsigned char *)pixels16 + got, 0, (size_t)(2 * n - got));
    return false;
  }
  return true;
}
