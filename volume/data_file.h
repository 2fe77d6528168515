#pragma once
// The application's own document: the data file (".dq") with its frames file.
// The main window's File menu calls these; they ask the user nothing
// themselves and report failures to the log.

#include <wx/string.h>

// Reads the data file into an empty document as one batch, with the frame
// checks and the version upgrade. On failure every pending change is dropped,
// the document is emptied and the previous file name stays.
bool try_read_dorvanix_file(const wxString &name);

// Whether the file can be a data file: no NUL byte in its first 64 KiB, and its
// first line that is neither blank nor a "#" comment starts with a resource's
// keyword (a file without such a line counts). Image data, which the reader
// would take line by line for nothing, is not one; nor is a file that cannot
// be read.
bool looks_like_data_file(const wxString &name);

// The name the data file's frames line gives, its lines read as the reader
// reads them; empty when it has none or cannot be read.
wxString data_file_frames_name(const wxString &name);

// Writes the document: the data file and, when its frames changed or were
// renamed, the frames file, both through atomic_file. Both are complete on disk
// before the frames file and then the data file are renamed over the old ones;
// the unsaved-change counters are cleared only after both renames and the
// folder syncs succeeded. The caller has set RES_ASCII_FILENAME and
// RES_BIN_IM_FILENAME.
bool try_write_dorvanix_file(const wxString &name);
