// libFuzzer target: the NRRD reader, loaded through the reader protocol
// (probe, header read, every slice in order). The first byte picks the file:
// 0 a ".nrrd" file with its data attached; 1 a ".nhdr" header and the data
// file beside it, named "d.raw": two bytes (little-endian) give the header's
// length, the header follows, the rest is the data file.
#include "tools/fuzz/volume_load_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_document_globals();
  if (size < 1) return 0;
  memory_folder &dir = memory_folder::get();
  dir.clear({"v.nrrd", "v.nhdr", "d.raw"});
  const uint8_t *rest = data + 1;
  const size_t n = size - 1;
  std::string path;
  if (data[0] % 2 == 0) {
    dir.put("v.nrrd", rest, n);
    path = dir.file("v.nrrd");
  } else {
    if (!dir.put_header_and_data("v.nhdr", "d.raw", rest, n)) return 0;
    path = dir.file("v.nhdr");
  }
  volume_readers readers = declining_readers();
  readers.nrrd = &dicom_utility::read_nrrd_data;
  volume_fuzz_load(readers, path);
  return 0;
}
