#include "core/file_name_part.h"

wxString file_name_part(const wxString &name) {
  wxString part = name;
  part.Replace("/", "_");
  part.Replace("\\", "_");
  part.Replace("..", "__");
  return part;
}
