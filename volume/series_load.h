#pragma once
// The decisions of the series loader (dicom_utility::load_dicom_files) that
// are not the frame loop itself: the numbered run a chosen file belongs to and
// the name of the data file the loaded data will be saved under.

#include <wx/filename.h>
#include <wx/string.h>

// The files beside a chosen one whose names differ only in the number of the
// last digit run: lo is the lowest number of the unbroken run of existing
// files down from the chosen number, hi the first missing one above it.
struct numbered_run {
  long number = 0; // the chosen file's number
  long lo = 0;
  long hi = 0;
  wxString first; // the name for lo
};

// False when the path holds no digit (a single file).
bool find_numbered_run(const wxString &path, numbered_run *run);

// The source with the extension "dq"; a directory source (its whole name
// kept) gets "_" and the series number first.
wxFileName data_file_name(const wxFileName &source, bool is_dir, long series);

// For tests of a load that runs out of memory: called before the buffers of
// each frame (loop position) are allocated; true makes that allocation fail.
extern bool (*series_alloc_fault)(long frame);
