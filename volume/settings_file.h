#pragma once
// Settings files (".ini"): the lines of the resources that are settings, in the
// store's order. The main window's File menu asks for the names and calls these.

#include "core/write_gate.h"

#include <wx/stream.h>
#include <wx/string.h>

// The chosen name with ".ini" added when its file name has no '.'.
wxString settings_file_name(const wxString &chosen);

// Reads settings lines as one batch. A line whose value does not parse logs
// "Failed when reading '%s' from settings file" and nothing of the file takes
// effect. Lines of unknown keywords, of resources that are not settings, and
// empty lines are skipped. A current frame past the loaded frames is dropped.
bool read_settings(wxInputStream &in);

// Opens the chosen settings file and reads it: nothing happens when the chosen
// path does not exist; ".ini" is added to a name without one after that test.
bool open_settings_file(const wxString &chosen);

// Writes the settings of the groups in group_mask (bit i = group i); false
// when the stream failed, which the caller reports.
bool write_settings(wxOutputStream &out, unsigned long group_mask);

// Writes the settings of RES_SETTINGS_MASK's groups to the file, replacing it
// only when the whole file was written; the file, named as `naming` says,
// passes the write gate first.
bool save_settings_file(const wxString &path, target_naming naming = target_naming::chosen);

// Every setting back to its default, the volume-rendering rows to theirs and
// the reslice planes unplaced, as one batch.
void reset_settings();
