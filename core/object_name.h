#pragma once
// The longest object name kept. A name is shown in the pages' lists and fields
// and becomes part of file names; the toolkit takes minutes to lay out a text of
// megabytes, so a name from a script or a file is cut, as the file formats cut
// their own fields.

#include <wx/string.h>

#include <cstddef>

constexpr size_t object_name_limit = 128;

// The warning logged when a name is cut.
wxString object_name_cut_warning();

// Cuts *name to object_name_limit characters, logging the warning when it was
// longer; true when it was cut.
bool bound_object_name(wxString *name);
