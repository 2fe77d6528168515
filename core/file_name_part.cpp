/*
 * Makes names fit for use inside a file name, by replacing path parts and by cutting to a byte
 * length.
 */
#include "core/file_name_part.h"

wxString file_name_part(const wxString &name) {
  wxString part = name;
  part.Replace("/", "_");
  part.Replace("\\", "_");
  part.Replace("..", "__");
  return part;
}

namespace {
size_t utf8_bytes(wxUniChar c) {
  const wxUint32 v = c.GetValue();
  return v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
}
} // namespace

wxString cut_to_bytes(const wxString &text, size_t bytes) {
  size_t used = 0, kept = 0;
  for (wxUniChar c : text) {
    used += utf8_bytes(c);
    // A two-byte character with one byte left is dropped whole.
    if (used > bytes) break;
    ++kept;
  }
  return text.Left(kept);
}
