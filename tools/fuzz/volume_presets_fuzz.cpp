// libFuzzer target: a volume-rendering preset file loaded as the Volume page's
// preset choice loads it, into the ten transfer-function rows. The first byte
// sets the document the window values meet (bit 0: 16-bit data in HU) and how
// the preset is chosen (bit 1: as the default at start-up, else by the
// choice); the rest is the file, found by name in the configuration folder's
// "volumes". Between inputs the rows go back to the built-in ones and every
// value the file queued is dropped.
#include "core/volume_object.h"
#include "tools/fuzz/fuzz_document.h"
#include "volume/volume_presets.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_document_globals();
  if (size < 1) return 0;
  static const bool folders = [] {
    res->RES_EXEC_DIR->write_no_changeprocs(wxString::FromUTF8(fuzz_link_folder() + "/shipped"));
    res->RES_CONFIG_DIR->write_no_changeprocs(wxString::FromUTF8(fuzz_link_folder()));
    base_res_t::make_pending_writes_happen();
    return true;
  }();
  (void)folders;
  memory_file in(data + 1, size - 1, "preset");
  if (!in.ok() || fuzz_link(in, "volumes/fuzz.ini").empty()) return 0;

  const bool hounsfield = data[0] & 1;
  res->RES_BUF_DICOM->write_no_changeprocs(hounsfield);
  res->RES_DICOM_UNITS->write_no_changeprocs(hounsfield ? "HU" : "??");
  base_res_t::make_pending_writes_happen();
  dicom_utility::dicom.eight_bit = !hounsfield;

  wxArrayString items;
  for (const char *name : {" ", "a", "b", "c", "fuzz"})
    items.Add(name);
  volume_object *rows = res->RES_VOLUME->read(nullptr);
  reset_volume_properties(rows, data[0] & 2 ? -1 : 4, items);

  base_res_t::cancel_all_pending_changes();
  set_default_volume_rows(rows);
  return 0;
}
