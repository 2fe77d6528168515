// libFuzzer target: the NRRD reader, loaded through the reader protocol
// (probe, header read, every slice in order). The first byte picks the file:
// 0 a ".nrrd" file with its data attached; 1 a ".nhdr" header and the data
// file beside it, named "d.raw": two bytes (little-endian) give the header's
// length, the header follows, the rest is the data file.
#include "tools/fuzz/volume_load_fuzz.h"

#include <algorithm>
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
    if (n < 2) return 0;
    const size_t header = std::min<size_t>(size_t(rest[0]) | size_t(rest[1]) << 8, n - 2);
    dir.put("v.nhdr", rest + 2, header);
    dir.put("d.raw", rest + 2 + header, n - 2 - header);
    path = dir.file("v.nhdr");
  }
  const volume_readers readers = {&one_reader::no_qct,    &one_reader::no_volume, &dicom_utility::read_nrrd_data,
                                  &one_reader::no_volume, &one_reader::no_image,  &one_reader::no_dicom};
  volume_fuzz_load(readers, path);
  return 0;
}
