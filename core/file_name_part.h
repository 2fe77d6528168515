#pragma once
// Names that become part of a file name (object names, script words) with
// path separators and ".." replaced, so that output stays in the folder the
// user chose.

#include <wx/string.h>

wxString file_name_part(const wxString &name);
