// libFuzzer target: the MetaImage reader, loaded through the reader protocol
// (probe, header read, every slice in order): a ".mhd" header and the data
// file beside it, named "d.raw". Two bytes (little-endian) give the header's
// length, the header follows, the rest is the data file.
#include "tools/fuzz/volume_load_fuzz.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_document_globals();
  if (size < 2) return 0;
  memory_folder &dir = memory_folder::get();
  dir.clear({"v.mhd", "d.raw"});
  const size_t header = std::min<size_t>(size_t(data[0]) | size_t(data[1]) << 8, size - 2);
  dir.put("v.mhd", data + 2, header);
  dir.put("d.raw", data + 2 + header, size - 2 - header);
  const volume_readers readers = {&one_reader::no_qct,    &dicom_utility::read_mhd_data, &one_reader::no_volume,
                                  &one_reader::no_volume, &one_reader::no_image,         &one_reader::no_dicom};
  volume_fuzz_load(readers, dir.file("v.mhd"));
  return 0;
}
