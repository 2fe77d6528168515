#include "volume/nrrd_reader.h"

#include "volume/reader_common.h"
#include "volume/volume_limits.h"

#include <wx/log.h>

#include <cstring>

void nrrd_reader::close() {
  stream.close();
  last_frame = 10000;
  open_path.clear();
}

nrrd_open_status nrrd_reader::open_at(const wxString &path, int64_t index) {
  int64_t bytes;
  // Only the file the stream belongs to continues: a call for another file,
  // after a load that stopped early, must not read the old one.
  if (stream.is_open() && index > last_frame && path == open_path) {
    if (index > last_frame + 1 &&
        (!volume_limits::checked_mul(index - last_frame - 1, header.slice_bytes, &bytes) || !stream.skip(bytes))) {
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

bool nrrd_reader::read_slice(unsigned short *pixels16, unsigned char *pixels8) {
  const int64_t n = header.xpixels * header.ypixels;
  void *target = header.databytes == 1 ? (void *)pixels8 : (void *)pixels16;
  if (!target) return false;
  const int64_t got = stream.read(target, n * header.databytes);
  if (got < n * header.databytes) {
    std::memset((unsigned char *)target + got, 0, (size_t)(n * header.databytes - got));
    return false;
  }
  // Signed samples are held in offset form: 32768 (16-bit) or 128 (8-bit) on.
  if (header.databytes == 2 && header.datasigned) reader_common::hold_signed16(pixels16, n);
  if (header.databytes == 1 && header.datasigned)
    for (int64_t i = 0; i < n; ++i)
      pixels8[i] ^= 0x80;
  ++last_frame;
  return true;
}
