#pragma once
// Folders of ".ini" presets ("materials", "volumes"): the shipped ones beside the
// executable, the user's own in the configuration folder. A preset's name is its
// file name without ".ini".

#include "core/write_gate.h"

#include <wx/arrstr.h>
#include <wx/string.h>

// The folder `kind` of a directory.
wxString preset_folder(const wxString &dir, const wxString &kind);

// The names of the ".ini" plain files of a folder (no subfolders), in the order the
// directory listing gives them, sorted by name, or sorted by file name (as their
// paths sort: "Bone 2.ini" before "Bone.ini"). A missing or unreadable folder has none.
enum class preset_order { listing, name, path };
wxArrayString preset_names_in(const wxString &folder, preset_order order);

// The file of a named preset: the executable's folder wins over the configuration
// folder. When neither holds it, the configuration folder's path with *found false.
wxString preset_path(const wxString &kind, const wxString &name, const wxString &exec_dir, const wxString &config_dir,
                     bool *found);

// Writes the lines of the resources of `file_mask` to the file, replacing it only when
// complete; the file, named as `naming` says, passes the write gate first. A failure
// logs `open_error` (no temporary file could be made) or `write_error`, each a
// sentence without its stop, followed by the file and the system's reason, and
// returns false; the old file is then untouched.
bool save_preset_file(const wxString &path, target_naming naming, unsigned long file_mask, const wxString &open_error,
                      const wxString &write_error);
