// libFuzzer target: the folder scan of File Open on a folder, which walks the
// folder and its subfolders, offers every file to the readers' classification
// and groups what they found into series (by kind, series UID, size, pixel
// spacing and folder; lone images dropped), then the choice of a series with
// the rows the choice shows. The input is unpacked into a folder in memory:
// files, each a byte choosing its name (below), a 16-bit little-endian length
// and that many bytes.
#include "tools/fuzz/volume_load_fuzz.h"
#include "volume/series_scan.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// DICOM files of a series in the folder and in subfolders at two depths, a
// numbered run of images, a multi-page image, a file the scan leaves out by
// its name (a data file) and one the listing hides.
const std::vector<std::string> names = {
    "IM0001.dcm",   "IM0002.dcm",   "IM0003.dcm",   "sub/IM0001.dcm", "sub/IM0002.dcm", "sub/deep/IM0001",
    "img_0040.png", "img_0041.png", "img_0042.jpg", "stack.tif",      "series.dq",      ".hidden",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_document_globals();
  static fuzz_file_set files(memory_folder::get().file("scan"), names);
  files.unpack(data, size);
  const wxString folder = wxString::FromUTF8(files.folder());
  series_source chosen;
  choose_series(folder, scan_pulse_us, &chosen);
  // The rows the choice shows for two series or more, for every series.
  for (const dir_class &s : dir_info)
    series_row(s, folder);
  dicom_close_open_file();
  reset_volume_statics();
  return 0;
}
