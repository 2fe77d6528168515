// libFuzzer target: the data file (".dq") as File Open reads it, the header,
// the section lines and the frame checks, into the document made once and
// emptied after every input. The input is
// the file; "RES_BIN_IM_FILENAME 700" names a frames file of 64 KiB beside it.
#include "tools/fuzz/fuzz_document.h"
#include "volume/data_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool frames_placed = [] {
    std::vector<uint8_t> pixels(65536);
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = uint8_t(i * 7 + i / 256);
    fuzz_place_frames_file(pixels.data(), pixels.size());
    return true;
  }();
  (void)frames_placed;
  fuzz_document_globals();
  memory_file in(data, size, "dq");
  if (!in.ok()) return 0;
  fuzz_close_document(!try_read_dorvanix_file(in.path()));
  return 0;
}
