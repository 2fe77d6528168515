/*
 * Turns a chosen directory into the one series the loader is to read. choose_series drives it:
 * scan_directories lists the directories and has dicom_utility classify their files into the
 * global dir_info, then notes for each record kept which directory it came from. The user picks a
 * row, and that record is copied into a series_source. dir_info, series_dir, dir_files and the
 * dialog's rows all share one index, so no record may be added, removed or reordered between the
 * end of the scan and the choice.
 */
#include "volume/series_scan.h"

#include "core/file_names.h"
#include "core/file_types.h"
#include "core/ui_port.h"
#include "volume/dicom_utility.h"
#include "volume/name_rules.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>

// Not called in directory_list's walk, which asks for wxDIR_DIRS alone; it matters to a walk that
// also asks for files.
wxDirTraverseResult wxDirTraverserWithDirs::OnFile(const wxString &path) {
  if (!path.EndsWith("dq")) dirs.Add(path);
  return wxDIR_CONTINUE;
}

wxDirTraverseResult wxDirTraverserWithDirs::OnDir(const wxString &path) {
  dirs.Add(path);
  return wxDIR_CONTINUE;
}

wxArrayString directory_list(const wxString &dir) {
  wxArrayString dirs;
  // Traverse reports only what lies below its start, so the chosen directory is put in by hand;
  // the list therefore has at least one entry even when the directory cannot be opened.
  dirs.Add(dir);
  wxLogNull quiet; // a directory that cannot be opened is skipped
  wxDir top(dir);
  if (top.IsOpened()) {
    wxDirTraverserWithDirs walker(dirs);
    top.Traverse(walker, wxEmptyString, wxDIR_DIRS | wxDIR_NO_FOLLOW);
  }
  // In the order of the names' bytes, as the files of each are listed.
  std::sort(dirs.begin(), dirs.end(),
            [](const wxString &a, const wxString &b) { return path_bytes(a) < path_bytes(b); });
  return dirs;
}

namespace {

// Why a folder gave no series, saying what it holds that File, Open takes as
// a file of its own.
wxString no_series_message(const wxString &dir, const wxArrayString &dirs) {
  // GetFullPath of a directory name ends in a separator, so cutting this prefix leaves a relative
  // name: with "/data/" cut, "/data/a/b.tif" is shown as "a/b.tif".
  const wxString top = wxFileName::DirName(dir).GetFullPath();
  wxArrayString alone;
  for (const wxString &d : dirs)
    for (const std::string &f : sorted_folder_files(path_bytes(d))) {
      const wxString path = path_text(f);
      if (!opens_as_file_of_its_own(path)) continue;
      alone.Add(path.StartsWith(top) ? path.Mid(top.length()) : path);
    }
  if (alone.empty())
    return "There are no DICOM or image data files in this directory.\nTry opening a file directly instead.";
  // Keeps the message short: of seven files, five are named and " and 2 more" follows.
  constexpr size_t shown = 5;
  wxString names;
  for (size_t i = 0; i < alone.size() && i < shown; ++i)
    names << (i ? ", " : "") << alone[i];
  if (alone.size() > shown) names << wxString::Format(" and %zu more", alone.size() - shown);
  return wxString("This directory holds no DICOM series or sequence of images; it holds image data that opens as a "
                  "file of its own: ") +
         names + ".\nOpen " + (alone.size() == 1 ? "it" : "one") + " using 'file', 'open' and choosing the file.";
}

} // namespace

// Runs from the last record down, so an erase moves only records already looked at. With five
// records and from = 3 it visits 4, then 3, and stops. DICOM images of one frame stay.
void remove_lone_images(size_t from) {
  for (size_t k = dir_info.size(); k-- > from;)
    if (!dir_info[k].is_dicom && dir_info[k].frames == 1) dir_info.erase(dir_info.begin() + (long)k);
}

bool scan_directories(const wxString &dir, long pulse_us, scan_result *out) {
  using clock = std::chrono::steady_clock;
  ui().progress_begin("Directory search", "Currently searching directory for data files.\n", 100, true);
  out->dirs = directory_list(dir);
  out->series_dir.clear();
  out->dir_files.clear();
  dir_info.clear();
  const long dirs = (long)out->dirs.size();
  long searched = 0;
  clock::time_point shown = clock::now();
  for (long d = 0; d < dirs; ++d) {
    // A copy: classification may list directories of its own.
    const std::vector<std::string> files = sorted_folder_files(path_bytes(out->dirs[d]));
    // Records from this position on belong to directory d; those before it already have their
    // entries in series_dir and dir_files.
    const size_t before = dir_info.size();
    for (size_t j = 0; j < files.size(); ++j) {
      dicom_utility::read_dicom_data(wxFileName(path_text(files[j])), -2, (long)j, nullptr, nullptr, nullptr);
      ++searched;
      // A cancel is noticed only when an update is due, since progress_update is what reports it.
      // The percentage counts directories begun: of four, the third shows 2 * 100 / 4 = 50.
      if (std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - shown).count() < pulse_us) continue;
      // The pulse shows how far through the directory list the search is.
      if (!ui().progress_update((int)(d * 100 / dirs),
                                wxString::Format("Directory %li of %li; searched %li files; found %li series.", d + 1,
                                                 dirs, searched, (long)dir_info.size()))) {
        // On a cancel dir_info keeps the records found so far, and those of the current directory
        // have no entry in series_dir yet, so the caller must not go on to use them.
        ui().progress_end();
        return false;
      }
      shown = clock::now();
    }
    // Must come before the entries are added, or the lists would no longer match dir_info. If
    // before is 2 and the directory gave three records, one of them a lone image, records 2 and 3
    // remain and get one entry each.
    remove_lone_images(before);
    for (size_t k = before; k < dir_info.size(); ++k) {
      out->series_dir.push_back(d);
      out->dir_files.push_back((long)files.size());
    }
  }
  ui().progress_end();
  return true;
}

// Drops as many leading directories as lie above the chosen one, so series_dir has to be that
// directory or one below it. For "/data/study" chosen, drop is 1 and a series in "/data/study/a"
// shows as "/study/a". A chosen root has no parts, and nothing is dropped.
wxString row_directory(const wxString &series_dir, const wxString &chosen_dir) {
  const wxArrayString above = wxFileName::DirName(chosen_dir).GetDirs();
  const wxArrayString parts = wxFileName::DirName(series_dir).GetDirs();
  const size_t drop = above.empty() ? 0 : above.size() - 1;
  wxString text;
  for (size_t k = drop; k < parts.size(); ++k)
    text << wxFILE_SEP_PATH << parts[k];
  return text;
}

// The order of the tests matters: image sequences leave first, so the later forms are DICOM ones,
// and a single DICOM image is shown without its description even if it has one.
wxString series_row(const dir_class &s, const wxString &chosen_dir) {
  const wxString dir = row_directory(s.file.GetPath(), chosen_dir);
  const wxString file = s.file.GetFullName();
  if (!s.is_dicom)
    return wxString::Format("Sequence of %li images, size %li x %li. In '%s', file '%s'.", s.frames, s.width, s.height,
                            dir, file);
  if (s.frames == 1)
    return wxString::Format("DICOM image '%s', size %li x %li. In '%s'.", file, s.width, s.height, dir);
  if (s.description.empty())
    return wxString::Format("DICOM series of %li frames, size %li x %li. In '%s', file '%s'.", s.frames, s.width,
                            s.height, dir, file);
  return wxString::Format("DICOM series of %li frames, size %li x %li (%s). In '%s', file '%s'.", s.frames, s.width,
                          s.height, s.description, dir, file);
}

bool choose_series(const wxString &dir, long pulse_us, series_source *out) {
  scan_result scan;
  if (!scan_directories(dir, pulse_us, &scan)) return false;
  if (dir_info.empty()) {
    wxLogWarning("%s", no_series_message(dir, scan.dirs));
    return false;
  }
  long chosen = 0;
  if (dir_info.size() >= 2) {
    wxArrayString rows;
    for (const dir_class &s : dir_info)
      rows.Add(series_row(s, dir));
    const int c = ui().choice("Which series do you want to load?", "Load data series", rows, 0);
    // A negative answer means no row was chosen; it ends the stage like a cancelled scan, without
    // a warning.
    if (c < 0 || c >= (int)rows.size()) return false;
    chosen = c;
  }
  const dir_class &s = dir_info[(size_t)chosen];
  out->series = chosen;
  out->first_index = s.first_index;
  out->frames = s.frames;
  // A multi-frame file is a source by itself; any other series is read from its directory, and
  // this flag tells the loader which of the two source names.
  out->is_dir = !s.multi_frame;
  out->files = s.files;
  if (s.multi_frame) {
    out->source = s.file;
    out->initial = s.frames;
  } else {
    // series_dir gives a position in scan.dirs, not a path, hence the double lookup.
    out->source = wxFileName(scan.dirs[(size_t)scan.series_dir[(size_t)chosen]]);
    out->initial = scan.dir_files[(size_t)chosen];
  }
  return true;
}
