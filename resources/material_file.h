#pragma once
// Material files (".ini"): the four material resources as keyword lines, read and
// written by the store's own line parser and writer. The default materials live in
// "materials" beside the executable, the user's in "materials" of the configuration
// folder; a material's name is its file name without ".ini".

#include "core/write_gate.h"

#include <wx/arrstr.h>
#include <wx/string.h>

// The "materials" folder of a directory.
wxString materials_folder(const wxString &dir);

// The names of the materials offered: those of the executable's folder, then those of
// the configuration folder, each sorted ascending. A missing folder offers nothing.
wxArrayString material_names(const wxString &exec_dir, const wxString &config_dir);

// The file of a named material: the executable's folder wins over the configuration
// folder. When neither holds it, the configuration folder's path with *found false.
wxString material_path(const wxString &name, const wxString &exec_dir, const wxString &config_dir, bool *found);

// Reads a material file into pending writes, none applied: anisotropy starts at 0, so
// a file without its line gives an unbrushed material. Lines of other resources and of
// unknown keywords are skipped. A material line whose value does not parse logs
// "Failed when reading '<line>' from file '<path>'", cancels everything pending and
// returns false. The caller applies the batch.
bool read_material_file(const wxString &path);

// Writes the four material lines to the file, replacing it only when complete; the
// file, named as `naming` says, passes the write gate first. A failure is logged and
// returns false; the old file is then untouched.
bool save_material_file(const wxString &path, target_naming naming = target_naming::chosen);
