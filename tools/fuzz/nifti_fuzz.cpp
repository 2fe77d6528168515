// libFuzzer target: the NIfTI-1, NIfTI-2 and Analyze 7.5 reader, loaded
// through the reader protocol (probe, header read, every slice in order). The
// first byte picks the file: 0 a ".nii" file, 1 a ".nii.gz" file as given
// (its gzip framing fuzzed), 2 a ".nii.gz" file made by gzipping the rest (its
// header and slices fuzzed through the inflating stream), 3 a ".hdr" header
// and its ".img" data: two bytes (little-endian) give the header's length,
// the header follows, the rest is the data file.
#include "tools/fuzz/volume_load_fuzz.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// The bytes as one gzip member.
std::vector<uint8_t> gzipped(const uint8_t *data, size_t n) {
  std::vector<uint8_t> out(deflateBound(nullptr, (uLong)n) + 32);
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  z.next_in = const_cast<Bytef *>(data);
  z.avail_in = (uInt)n;
  z.next_out = out.data();
  z.avail_out = (uInt)out.size();
  const int rc = deflate(&z, Z_FINISH);
  out.resize(rc == Z_STREAM_END ? z.total_out : 0);
  deflateEnd(&z);
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_document_globals();
  if (size < 1) return 0;
  memory_folder &dir = memory_folder::get();
  dir.clear({"v.nii", "v.nii.gz", "v.hdr", "v.img"});
  const uint8_t *rest = data + 1;
  const size_t n = size - 1;
  std::string path;
  switch (data[0] % 4) {
  case 0:
    dir.put("v.nii", rest, n);
    path = dir.file("v.nii");
    break;
  case 1:
    dir.put("v.nii.gz", rest, n);
    path = dir.file("v.nii.gz");
    break;
  case 2: {
    const std::vector<uint8_t> gz = gzipped(rest, n);
    dir.put("v.nii.gz", gz.data(), gz.size());
    path = dir.file("v.nii.gz");
    break;
  }
  default:
    if (!dir.put_header_and_data("v.hdr", "v.img", rest, n)) return 0;
    path = dir.file("v.hdr");
    break;
  }
  volume_readers readers = declining_readers();
  readers.hdr = &dicom_utility::read_hdr_data;
  volume_fuzz_load(readers, path);
  return 0;
}
