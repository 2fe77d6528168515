#pragma once
// Names that become part of a file name (object names, script words) with
// path separators and ".." replaced, so that output stays in the folder the
// user chose.

#include <wx/string.h>

#include <cstddef>

// The most bytes one name in a folder may take (NAME_MAX of the file systems
// in use); file names are UTF-8.
constexpr size_t file_name_byte_limit = 255;

wxString file_name_part(const wxString &name);

// The longest start of text whose UTF-8 form takes at most `bytes` bytes: it
// ends between two characters.
wxString cut_to_bytes(const wxString &text, size_t bytes);
