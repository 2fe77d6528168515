// libFuzzer target: the MetaImage reader, loaded through the reader protocol
// (probe, header read, every slice in order): a ".mhd" header and the data
// file beside it, named "d.raw". Two bytes (little-endian) give the header's
// length, the header follows, the rest is the data file.
#include "tools/fuzz/volume_load_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_document_globals();
  memory_folder &dir = memory_folder::get();
  dir.clear({"v.mhd", "d.raw"});
  if (!dir.put_header_and_data("v.mhd", "d.raw", data, size)) return 0;
  volume_readers readers = declining_readers();
  readers.mhd = &dicom_utility::read_mhd_data;
  volume_fuzz_load(readers, dir.file("v.mhd"));
  return 0;
}
