/*
 * Escapes one table field, doubling inner quotes before adding the outer pair.
 */
#include "core/csv_field.h"

wxString table_field(const wxString &text) {
  if (text.find_first_of(",\"\r\n") == wxString::npos) return text;
  wxString quoted = text;
  quoted.Replace("\"", "\"\"");
  return "\"" + quoted + "\"";
}
