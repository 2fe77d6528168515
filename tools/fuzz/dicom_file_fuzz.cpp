// libFuzzer target: the DICOM reader over a whole file, as File Open loads one
// file: the volume probes, the header read, then every frame the header
// announced (one for a single-frame file, Number of Frames for a multi-frame
// one), each mapped, parsed, decoded with its pose and padding on the load's
// worker threads and checked against the series in frame order; then the
// frame-order and stack checks over the frames read. The input is the file,
// named "image.dcm" in a folder in memory.
#include "core/ordered_workers.h"
#include "tools/fuzz/volume_load_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_document_globals();
  // Two workers: the frames are decoded on threads as a load decodes them,
  // without a fuzzing process taking every core of the machine.
  load_threads = 2;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  memory_folder &dir = memory_folder::get();
  dir.clear({"image.dcm"});
  dir.put("image.dcm", data, size);
  fuzz_open_files(dir.file("image.dcm"));
  return 0;
}
