#pragma once
// The data files a script's `open` line lists: every file under a folder whose
// name matches a pattern.

#include <vector>
#include <wx/string.h>

// Whether `dir` names a folder. A name holding a NUL character names none: the
// system would read it only up to that character, and so take another folder
// (and, under it, every entry for that folder again).
bool folder_exists(const wxString &dir);

// Full paths of the files under `dir` (hidden ones too) whose names match the
// wildcard pattern ("*" and "?", case sensitive). Within each folder the files
// of its subfolders come first, each subfolder in turn, then its own files;
// entries are taken in name order. Links to folders are not followed, and no
// folder deeper than 32 levels below `dir` is entered. Nothing for a `dir` that
// folder_exists refuses.
std::vector<wxString> list_matching_files(const wxString &dir, const wxString &pattern);

// The pattern an `open` filter stands for: without an extension ".dq" is
// added; a final "." is dropped, so "*." matches every file.
wxString open_filter_pattern(const wxString &filter);
