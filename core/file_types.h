#pragma once
// The file types File, Open takes, and which files open as a file of their own
// rather than as one slice or image of a series in a folder.

#include <wx/string.h>

// The Open chooser's filter list; its last type, every file, is how a DICOM
// slice (whose name need not have an extension) is chosen.
extern const char *const open_file_filters;

// The description of the first file type of a chooser's wildcard
// ("description|patterns|...", patterns separated by ';'), other than the one at
// index `skip`, whose patterns match the file's name (letter case ignored); empty
// when none does.
wxString file_type_opening(const wxString &wildcard, const wxString &name, int skip);

// Whether a type of the Open chooser other than every file names this file: a
// data file, a volume or a single image, which opens on its own.
bool opens_as_file_of_its_own(const wxString &name);
