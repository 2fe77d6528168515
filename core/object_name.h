#pragma once
// The longest object name kept. A name is shown in the pages' lists and fields
// and becomes part of file names; the toolkit takes minutes to lay out a text of
// megabytes, so a name from a script or a file is cut, as the file formats cut
// their own fields.

#include "core/file_name_part.h"

#include <wx/string.h>

#include <cstddef>

constexpr size_t object_name_limit = 128;
// A name of letters outside ASCII takes up to four bytes a letter: it is cut
// further, so that with the longest extension a save gives it (".nii.gz") it
// is still a file name.
constexpr size_t object_name_byte_limit = file_name_byte_limit - 7;

// The warning logged when a name is cut to its first `kept` characters.
wxString object_name_cut_warning(size_t kept);

// The name as it is kept: at most object_name_limit characters and
// object_name_byte_limit bytes, cut between two characters.
wxString cut_object_name(const wxString &name);

// Cuts *name as cut_object_name does, logging the warning when it was longer;
// true when it was cut.
bool bound_object_name(wxString *name);
