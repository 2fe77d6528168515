/*
 * Computes CRC-32 values for whole files and for single frames' pixels, and writes them into the
 * document's table of frame records. Control runs from note_image_frame_file through
 * note_frame_file_bytes, which has bytes_record hash the file, to note_frame_file, which fills the
 * entry. The pixel values come in as arguments, in the form stored_frame_pixels and samples_pixels
 * return: a CRC, or -1 for none.
 */
#include "volume/frame_identity.h"

#include "core/file_names.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_open_file.h"
#include "volume/dicom_parse.h"
#include "volume/mapped_file.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <filesystem>

namespace {

std::string file_name(const std::string &path) { return std::filesystem::path(path).filename().string(); }

// The last file hashed for its pages: a file of several pages is hashed once.
struct hashed_file {
  std::string path;
  long long size = -1, mtime_ns = 0;
  uint32_t hash = 0;
} last_hashed;

} // namespace

// zlib takes the length as a uInt, so a longer buffer goes in steps of at most UINT_MAX / 2 bytes.
// Passing the result for one block as start for the next gives the CRC of both joined; with n 0,
// start comes back unchanged.
uint32_t bytes_hash(const unsigned char *data, size_t n, uint32_t start) {
  uLong crc = start;
  while (n > 0) {
    const uInt step = (uInt)std::min<size_t>(n, UINT_MAX / 2);
    crc = crc32(crc, data, step);
    data += step;
    n -= step;
  }
  return (uint32_t)crc;
}

long long stored_frame_pixels(const dicom_header &h, const unsigned char *data, size_t size, long index) {
  // Index 0 passes even when the header is not multi-frame; a higher one must lie below
  // number_of_frames.
  if (index < 0 || (index > 0 && (!h.multi_frame || index >= h.number_of_frames))) return -1;
  if (h.encapsulated) {
    size_t first = 0, last = 0;
    if (!dicom_frame_fragments(h, data, index, &first, &last) || last > h.fragments.size()) return -1;
    uint32_t crc = 0;
    for (size_t k = first; k < last; ++k) {
      const dicom_fragment &f = h.fragments[k];
      // Subtracting from size, after offset is known to fit, keeps the test from wrapping as
      // offset + length could.
      if (f.offset > size || f.length > size - f.offset) return -1;
      crc = bytes_hash(data + f.offset, f.length, crc);
    }
    return crc;
  }
  // 512 rows by 512 columns of one 16-bit sample make 524288 bytes, so frame 2 starts at 1048576.
  const uint64_t frame_bytes =
      (uint64_t)h.rows * (uint64_t)h.columns * (uint64_t)std::max(h.samples, 1) * (uint64_t)(h.bits_allocated / 8);
  const uint64_t at = frame_bytes * (uint64_t)index;
  if (frame_bytes == 0 || h.pixel_offset > size || h.pixel_length > size - h.pixel_offset || at > h.pixel_length ||
      frame_bytes > h.pixel_length - at)
    return -1;
  return bytes_hash(data + h.pixel_offset + at, (size_t)frame_bytes);
}

long long samples_pixels(const unsigned short *pixels16, const unsigned char *pixels8, long count, bool sixteen) {
  if (count <= 0) return -1;
  if (sixteen && pixels16) return bytes_hash(reinterpret_cast<const unsigned char *>(pixels16), (size_t)count * 2);
  if (pixels8) return bytes_hash(pixels8, (size_t)count);
  return -1;
}

frame_file bytes_record(const std::string &path, long frame) {
  frame_file r;
  r.name = file_name(path);
  r.frame = frame;
  const mapped_file map(path.c_str());
  if (!map.ok()) return r;
  // Path, size and modification time must all match, or the file is hashed again.
  if (last_hashed.path == path && last_hashed.size == (long long)map.size() && last_hashed.mtime_ns == map.mtime_ns()) {
    r.bytes = last_hashed.size;
    r.hash = last_hashed.hash;
    return r;
  }
  const uint32_t hash = bytes_hash(map.data(), map.size());
  // A file cut while it was hashed is told by nothing yet.
  if (map.cut()) return r;
  // Only a file hashed to its end gets here, so last_hashed never keeps a partial hash.
  r.bytes = (long long)map.size();
  r.hash = hash;
  last_hashed = {path, r.bytes, map.mtime_ns(), r.hash};
  return r;
}

void note_frame_file(long position, const std::string &path, long frame, const std::string &uid, long long bytes,
                     uint32_t hash, long long pixels) {
  if (!res) return;
  frame_file_list_t &table = *res->RES_FRAME_FILE->value;
  if (position < 0 || position >= (long)table.size()) return;
  frame_file &r = table[(size_t)position];
  r.name = file_name(path);
  r.frame = frame;
  r.uid = uid;
  // A frame with a UID is told by that alone: bytes becomes -1 and hash 0, whatever was passed.
  r.bytes = uid.empty() ? bytes : -1;
  r.hash = uid.empty() ? hash : 0;
  r.pixels = pixels;
}

void note_frame_file_bytes(long position, const std::string &path, long frame, long long pixels) {
  // Tested before hashing, so a position outside the table costs no file read.
  if (!res || position < 0 || position >= (long)res->RES_FRAME_FILE->value->size()) return;
  const frame_file r = bytes_record(path, frame);
  note_frame_file(position, path, frame, std::string(), r.bytes, r.hash, pixels);
}

void note_image_frame_file(long position, const wxString &file, const wxString &name, long index, long long pixels) {
  note_frame_file_bytes(position, path_bytes(name), name == file ? index : 0, pixels);
}
