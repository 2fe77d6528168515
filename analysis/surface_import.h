#pragma once
// Bringing outside segmentations in as objects: a VRML or PLY mesh becomes
// the current object's surface, its cuts with every n-th frame its contours
// and the PLY file's curves and landmarks its own; label volumes, RTSTRUCT
// and SEG files fill consecutive objects from the current one. Questions,
// file choosers and progress go through ui().

#include <wx/arrstr.h>
#include <wx/string.h>

// Who asks for a surface import: a script (no dialogs, path given),
// Import from data files handing over one of its files (path given, no
// progress, the object named after the file), or the user (a file dialog).
struct surface_import_request {
  bool script = false;
  bool handed_over = false;
  wxString path;
};

enum class surface_import_end {
  imported,   // the object holds the new surface
  ended,      // nothing changed: no file, or one that could not be read
  backed_out, // the user declined to overwrite the object
};

surface_import_end import_surface(const surface_import_request &request);

// Import from data files: the wildcard of its dialog and the whole import of
// the chosen files with the chosen filter (0 NIfTI, 1 Analyze, 2 surface,
// 3 all including DICOM).
extern const char *const data_files_wildcard;
void import_objects_from_files(const wxArrayString &paths, int filter);

// How a file is read: by the dialog's filter and the file's extension.
enum class data_file_kind { label_volume, surface, dicom_objects };
data_file_kind data_file_kind_of(const wxString &path, int filter);
