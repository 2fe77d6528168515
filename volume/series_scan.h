#pragma once
// Opening a directory: the walk through it and its subdirectories, the
// classification of every file into the series records of dir_info, and the
// user's choice of one series. The series loader reads what this hands on.

#include <wx/arrstr.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include <vector>

struct dir_class;

// Collects the full paths the directory walk reports. Files whose names end
// in "dq" (data files) are left out.
class wxDirTraverserWithDirs : public wxDirTraverser {
public:
  explicit wxDirTraverserWithDirs(wxArrayString &list) : dirs(list) {}
  wxDirTraverseResult OnFile(const wxString &path) override;
  wxDirTraverseResult OnDir(const wxString &path) override;

private:
  wxArrayString &dirs;
};

// The chosen directory and every visible subdirectory at any depth, sorted by
// path (the chosen one stays first). Links to directories are not followed, so
// a link that loops back ends the walk.
wxArrayString directory_list(const wxString &dir);

// What a scan found: dir_info holds the series; for each of them, the position
// in `dirs` of the directory it was found in and that directory's file count.
struct scan_result {
  wxArrayString dirs;
  std::vector<long> series_dir;
  std::vector<long> dir_files;
};

// Empties dir_info and classifies every file below `dir`, dropping lone image
// files. The search progress is shown when pulse_us or more microseconds have
// passed since it was last shown; false when the user cancelled there.
bool scan_directories(const wxString &dir, long pulse_us, scan_result *out);

// Removes, from the records at `from` on, every image record of one frame.
void remove_lone_images(size_t from);

// The directory of a series as its row shows it: the path without the
// directories above the chosen one, with a leading separator.
wxString row_directory(const wxString &series_dir, const wxString &chosen_dir);
// One row of the series choice.
wxString series_row(const dir_class &series, const wxString &chosen_dir);

// What the loader reads after the choice.
struct series_source {
  wxFileName source;       // the series' directory, or its multi-frame file
  bool is_dir = false;     // source names a directory
  long series = 0;         // the chosen row, from 0
  long first_index = 0;    // the index of the series' first file
  long frames = 0;         // frames of the series
  long initial = 0;        // files in the series' directory, or the file's frames
  std::vector<long> files; // the indices of the series' files in its directory, ascending
};

// The whole stage: scan, then choose (a dialog only for two or more series).
// False on cancel or when nothing was found (with a warning).
bool choose_series(const wxString &dir, long pulse_us, series_source *out);

// The interval between two updates of the search progress.
constexpr long scan_pulse_us = 101000;
