// libFuzzer target: image files read through the toolkit's image handlers
// (PNG, JPEG, BMP, PNM, and TIFF pages libtiff does not read as grey), as File
// Open loads a numbered run of them or one multi-page file: the header read of
// the file opened, then every frame, each its own file of the run or a page
// of the multi-page file, averaged to 8-bit grey and checked against the size
// of the first; then the stack check. The input is unpacked into a folder in
// memory: files, each a byte choosing its name (below), a 16-bit
// little-endian length and that many bytes; the first file given is opened.
#include "tools/fuzz/volume_load_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A numbered run with a gap before its last file, and a file of its own. The
// handlers tell a format by its bytes, not by the name.
const std::vector<std::string> names = {
    "img_0040.img", "img_0041.img", "img_0042.img", "img_0043.img", "img_0045.img", "pages.img",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_document_globals();
  static fuzz_file_set files(memory_folder::get().file("images"), names);
  const std::vector<std::string> &written = files.unpack(data, size);
  if (!written.empty()) fuzz_open_files(written.front());
  return 0;
}
