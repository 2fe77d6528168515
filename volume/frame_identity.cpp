#include "volume/frame_identity.h"

#include "core/file_names.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_open_file.h"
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

uint32_t bytes_hash(const unsigned char *data, size_t n) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (n > 0) {
    const uInt step = (uInt)std::min<size_t>(n, UINT_MAX / 2);
    crc = crc32(crc, data, step);
    data += step;
    n -= step;
  }
  return (uint32_t)crc;
}

frame_file bytes_record(const std::string &path, long frame) {
  frame_file r;
  r.name = file_name(path);
  r.frame = frame;
  const mapped_file map(path.c_str());
  if (!map.ok()) return r;
  if (last_hashed.path == path && last_hashed.size == (long long)map.size() && last_hashed.mtime_ns == map.mtime_ns()) {
    r.bytes = last_hashed.size;
    r.hash = last_hashed.hash;
    return r;
  }
  const uint32_t hash = bytes_hash(map.data(), map.size());
  // A file cut while it was hashed is told by nothing yet.
  if (map.cut()) return r;
  r.bytes = (long long)map.size();
  r.hash = hash;
  last_hashed = {path, r.bytes, map.mtime_ns(), r.hash};
  return r;
}

frame_file file_record(const std::string &path, long frame, const frame_file &like) {
  if (like.uid.empty()) return bytes_record(path, frame);
  frame_file r;
  r.name = file_name(path);
  r.frame = frame;
  const std::shared_ptr<const dicom_open_file> f = dicom_open(path);
  if (!f || f->parsed != dicom_parse_result::pixel_data) return r;
  if (!f->h.sop_uid.empty()) {
    // A frame the file does not hold is no image of it.
    if (frame < (f->h.multi_frame ? f->h.number_of_frames : 1)) r.uid = f->h.sop_uid;
    return r;
  }
  const uint32_t hash = bytes_hash(f->map.data(), f->map.size());
  if (f->map.cut()) return r;
  r.bytes = (long long)f->map.size();
  r.hash = hash;
  return r;
}

void note_frame_file(long position, const std::string &path, long frame, const std::string &uid, long long bytes,
                     uint32_t hash) {
  if (!res) return;
  frame_file_list_t &table = *res->RES_FRAME_FILE->value;
  if (position < 0 || position >= (long)table.size()) return;
  frame_file &r = table[(size_t)position];
  r.name = file_name(path);
  r.frame = frame;
  r.uid = uid;
  r.bytes = uid.empty() ? bytes : -1;
  r.hash = uid.empty() ? hash : 0;
}

void note_frame_file_bytes(long position, const std::string &path, long frame) {
  if (!res || position < 0 || position >= (long)res->RES_FRAME_FILE->value->size()) return;
  const frame_file r = bytes_record(path, frame);
  note_frame_file(position, path, frame, std::string(), r.bytes, r.hash);
}

void note_image_frame_file(long position, const wxString &file, const wxString &name, long index) {
  note_frame_file_bytes(position, path_bytes(name), name == file ? index : 0);
}
