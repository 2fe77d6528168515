// libFuzzer target: the QCT reader, loaded through the reader protocol
// (probe, header read, every slice in order) from the input as a file in
// memory.
#include "tools/fuzz/volume_load_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_document_globals();
  memory_file in(data, size, "qct");
  if (!in.ok()) return 0;
  volume_readers readers = declining_readers();
  readers.qct = &dicom_utility::read_qct_data;
  volume_fuzz_load(readers, in.path());
  return 0;
}
