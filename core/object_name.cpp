/*
 * Bounds object names by characters and by bytes, and words the warning to match.
 */
#include "core/object_name.h"

#include <wx/log.h>

wxString object_name_cut_warning(size_t kept) {
  // Exactly the character limit means that limit made the cut; fewer means the byte limit did.
  if (kept == object_name_limit)
    return wxString::Format("An object name longer than %zu characters was cut to its first %zu.", object_name_limit,
                            object_name_limit);
  return wxString::Format(
      "An object name longer than %zu bytes was cut to its first %zu characters, so that it fits in a file name.",
      object_name_byte_limit, kept);
}

wxString cut_object_name(const wxString &name) {
  return cut_to_bytes(name.Left(object_name_limit), object_name_byte_limit);
}

bool bound_object_name(wxString *name) {
  const wxString cut = cut_object_name(*name);
  // Cutting only drops characters from the end, so equal lengths mean an unchanged name.
  if (cut.length() == name->length()) return false;
  wxLogWarning("%s", object_name_cut_warning(cut.length()));
  *name = cut;
  return true;
}
