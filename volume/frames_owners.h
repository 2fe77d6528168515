#pragma once
// The data files that name a frames file: replacing that file changes the
// images each of them shows.

#include <wx/string.h>

#include <vector>

// The data files in the folder of the frames file at `frames` whose frames line
// leads to it (the file itself, or a link to it), but the files at `except`:
// their paths in name order, separated by ", "; empty when none.
wxString data_files_naming(const wxString &frames, const std::vector<wxString> &except);
