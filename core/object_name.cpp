#include "core/object_name.h"

#include <wx/log.h>

wxString object_name_cut_warning() {
  return wxString::Format("An object name longer than %zu characters was cut to its first %zu.", object_name_limit,
                          object_name_limit);
}

bool bound_object_name(wxString *name) {
  if (name->length() <= object_name_limit) return false;
  name->Truncate(object_name_limit);
  wxLogWarning("%s", object_name_cut_warning());
  return true;
}
