#pragma once
// One field of a comma-separated table as the program's tables write it.

#include <wx/string.h>

// A text holding a comma, a double quote or a line break is quoted as CSV
// does (quotes doubled); anything else is unchanged.
wxString table_field(const wxString &text);
