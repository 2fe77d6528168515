// libFuzzer target: settings as the program reads them. The first byte picks
// the file, the rest is its text: 0 a settings file opened from the File menu
// (the settings lines applied as one batch), 1 the preferences file read at
// start-up, whose values every preference takes as the catalogue is made (so
// that input makes a catalogue of its own).
#include "tools/fuzz/fuzz_document.h"
#include "volume/settings_file.h"

#include <cstddef>
#include <cstdint>
#include <wx/convauto.h>
#include <wx/fileconf.h>
#include <wx/mstream.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  wxMemoryInputStream in(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    // Into the document made once; afterwards every setting goes back to its
    // default, so that each input starts from the same settings.
    fuzz_document_globals();
    read_settings(in);
    reset_settings();
    return 0;
  }
  fuzz_start_program();
  // The preferences file as start-up opens it, from memory: the program's own
  // file class would write the file back through its link in /proc.
  wxFileConfig ini(in, wxConvAuto());
  ini.SetStyle(ini.GetStyle() | wxCONFIG_USE_NO_ESCAPE_CHARACTERS);
  auto *kept = config;
  config = &ini;
  { fresh_document document; }
  config = kept;
  return 0;
}
