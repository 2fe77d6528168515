#pragma once
// Saving the current object or all objects in the form the file dialog's type
// chooses: a VRML or PLY surface, a NIfTI or NRRD mask, or the object table.
// Every file is written to a temporary and renamed into place.

#include "core/write_gate.h"

#include <wx/string.h>

// The Save buttons' file types, in the order of the dialog's filters.
extern const char *const save_wildcard;
enum save_filter { save_vrml, save_ply, save_nifti, save_nrrd, save_csv, save_text, save_any };

// Save current after the dialog: the table for filters 4 to 6; the others
// need the object's surface (a warning without one). The file passes the write
// gate first, its name come to be as `naming` says. True when the file was
// written whole.
bool save_current_object(const wxString &path, int filter, target_naming naming = target_naming::chosen);
// Save current in a script: the form from the name's ending (ply, nii.gz,
// nhdr, else VRML), under the name the script function made up; nothing is
// written for an object without a surface. True when the file was written
// whole.
bool save_current_object_in_script(const wxString &path);
// Whether any object slot in use has a surface.
bool any_object_surface();
// Save all after the dialog: a PLY file per surfaced object beside the chosen
// one (names made up, asked about together), every surface in one VRML file,
// all surfaces in one mask, or the table.
void save_all_objects(const wxString &path, int filter);

// The PLY file of one object beside the chosen path: the chosen base name,
// "_" and the object's name, made safe to stay in the chosen folder and cut to
// fit in one file name, and for the copy-th object of one name (from 2 on) "_"
// and that number.
wxString object_file_path(const wxString &chosen, const wxString &object_name, int copy = 1);
