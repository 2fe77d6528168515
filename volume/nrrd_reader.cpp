#include "volume/nrrd_reader.h"

#include "volume/reader_common.h"
#include "volume/volume_limits.h"

#include <wx/log.h>

#include <cstring>

void nrrd_reader::close() {
  stream.close();
  plain_data.reset();
  last_frame = 10000;
  open_path.clear();
}

bool nrrd_reader::pass_slice(const wxString &path, int64_t index, int64_t *at) {
  if (!stream.is_open() || stream.compressed() || index <= last_frame || path != open_path) return false;
  int64_t gap = 0, past = 0;
  if (!volume_limits::checked_mul(index - last_frame - 1, header.slice_bytes, &gap) ||
      !volume_limits::checked_add(gap, header.slice_bytes, &past))
    return false;
  if (!plain_data) plain_data = stream.plain_file();
  const int64_t start = stream.position() + gap;
  if (!plain_data || !stream.skip(past)) return false;
  *at = start;
  last_frame = index;
  return true;
}

nrrd_open_status nrrd_reader::open_at(const wxString &path, int64_t index) {
  int64_t bytes;
  // Only the file the stream belongs to continues: a call for another file,
  // after a load that stopped early, must not read the old one.
  if (stream.is_open() && index > last_frame && path == open_path) {
    if (!skip_to_slice(stream, &last_frame, index, header.slice_bytes)) {
      close();
      return nrrd_open_status::read_failed;
    }
    return nrrd_open_status::ok;
  }
  close();
  const nrrd_status st = read_nrrd_header(path, index, &header);
  if (st == nrrd_status::not_format) return nrrd_open_status::not_format;
  if (st == nrrd_status::refused) return nrrd_open_status::refused;
  if (index < 0) return nrrd_open_status::ok;

  const bool opened = stream.open(header.detached ? header.data_file : path, header.gzip, header.data_start);
  if (!opened) {
    if (header.detached) wxLogWarning("The detached NRRD data file '%s' is not readable.", header.data_file);
    close();
    return header.detached ? nrrd_open_status::refused : nrrd_open_status::read_failed;
  }
  // The data must be able to hold the first slice: buffers of the size the
  // header claims are made only for data that could fill one.
  int64_t first_end = 0;
  if (!volume_limits::checked_add(header.inflated_skip, header.slice_bytes, &first_end) ||
      !stream.could_hold(first_end) || !volume_limits::checked_mul(index, header.slice_bytes, &bytes) ||
      !volume_limits::checked_add(header.inflated_skip, bytes, &bytes) || !stream.skip(bytes)) {
    close();
    return nrrd_open_status::read_failed;
  }
  last_frame = index - 1;
  open_path = path;
  return nrrd_open_status::ok;
}

bool nrrd_land_slice(slice_bytes &bytes, const nrrd_header &header, unsigned short *pixels16, unsigned char *pixels8) {
  const int64_t w = header.xpixels, h = header.ypixels, row_bytes = w * header.databytes;
  unsigned char *target = header.databytes == 1 ? pixels8 : reinterpret_cast<unsigned char *>(pixels16);
  if (!target) return false;
  // Signed samples are held in offset form: 32768 (16-bit) or 128 (8-bit) on.
  const bool offset = header.datasigned;
  const int64_t got = land_rows(bytes, h, row_bytes, target, [&](const unsigned char *from, int64_t first, int64_t n) {
    if (header.databytes == 1)
      copy_held8(pixels8 + first * w, from, n * w, offset ? 0x80 : 0);
    else if (header.msb)
      copy_swapped16(pixels16 + first * w, from, n * w, offset);
    else
      copy_held16(pixels16 + first * w, from, n * w, offset);
  });
  if (got == h * row_bytes) return true;
  // A slice cut short is left as the file holds it, the rest zeroed.
  const int64_t landed = got / row_bytes * w;
  if (offset && header.databytes == 2) reader_common::hold_signed16(pixels16, landed);
  if (header.msb) reader_common::swap_bytes16(pixels16, landed);
  if (offset && header.databytes == 1) reader_common::flip_bytes(pixels8, landed, 0x80);
  std::memset(target + got, 0, (size_t)(h * row_bytes - got));
  return false;
}

bool nrrd_reader::read_slice(unsigned short *pixels16, unsigned char *pixels8) {
  read_slice_bytes bytes([&](void *to, int64_t n) { return stream.read(to, n); });
  if (!nrrd_land_slice(bytes, header, pixels16, pixels8)) return false;
  ++last_frame;
  return true;
}
