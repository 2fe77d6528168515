// libFuzzer target: the series loader with its frame-order check, as File
// Open loads a folder or a numbered run of DICOM files: the folder scan and
// the choice of a series, or the run of files numbered like the one opened;
// the header read of its first file; every frame of the series read from its
// own file on the load's worker threads and checked against the series (UID,
// size, pixel spacing); then the frame-order check, which sorts the frames by
// their location along the stack when the user agrees, and the stack check.
//
// Input: byte 0 what is opened (0 the folder, else the file of that name
// below, counted from 1); byte 1 the series chosen when the scan found
// several (bits 0-3) and the answer to the sorting question (bit 4 set: No);
// then files, each a byte choosing its name (below), a 16-bit little-endian
// length and that many bytes.
#include "core/ordered_workers.h"
#include "core/ui_port.h"
#include "tools/fuzz/volume_load_fuzz.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A numbered run with a gap after its third file, another series in a
// subfolder, and a multi-frame file.
const std::vector<std::string> names = {
    "IM0001.dcm", "IM0002.dcm", "IM0003.dcm", "IM0005.dcm", "sub/IM0001.dcm", "sub/IM0002.dcm", "multi.dcm",
};

fuzz_file_set &files() {
  static fuzz_file_set set(memory_folder::get().file("series"), names);
  return set;
}

// The user's answers: the series chosen and whether frames are sorted.
struct answers : headless_port {
  int series = 0;
  bool sort = true;
  int question(const wxString &, const wxString &, bool) override { return sort ? wxYES : wxNO; }
  int choice(const wxString &, const wxString &, const wxArrayString &items, int) override {
    return items.empty() ? -1 : series % int(items.size());
  }
};

answers port;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_document_globals();
  set_ui_port(&port);
  // Two workers: the frames are read on threads as a load reads them, without
  // a fuzzing process taking every core of the machine.
  load_threads = 2;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  files().unpack(data + 2, size - 2);
  port.series = data[1] & 15;
  port.sort = !(data[1] & 16);
  const std::string path = data[0] == 0 ? files().folder() : files().path_of(names[(data[0] - 1) % names.size()]);
  fuzz_open_files(path);
  return 0;
}
