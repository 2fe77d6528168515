/*
 * Walks a folder tree depth first, appending the full path of each matching file to one vector
 * that all levels of the recursion share.
 */
#include "script/file_listing.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

constexpr int max_depth = 32;

// lstat reports a link as itself, so a linked folder fails the test and cannot lead the walk into
// a cycle.
bool is_real_dir(const wxString &path) {
  struct stat st {};
  return ::lstat(path.fn_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names in a folder of one kind, sorted.
std::vector<wxString> names_in(wxDir &dir, int flags) {
  std::vector<wxString> names;
  wxString name;
  for (bool more = dir.GetFirst(&name, wxEmptyString, flags | wxDIR_HIDDEN); more; more = dir.GetNext(&name))
    names.push_back(name);
  // wxDir promises no order, so sorting is what makes the listing repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

void walk(const wxString &path, const wxString &pattern, int depth, std::vector<wxString> &out) {
  wxLogNull quiet; // a folder that cannot be read simply lists nothing
  wxDir dir(path);
  if (!dir.IsOpened()) return;
  if (depth < max_depth) {
    for (const wxString &name : names_in(dir, wxDIR_DIRS)) {
      const wxString sub = wxFileName(path, name).GetFullPath();
      if (is_real_dir(sub)) walk(sub, pattern, depth + 1, out);
    }
  }
  // The false lets a leading wildcard match names that begin with a dot.
  for (const wxString &name : names_in(dir, wxDIR_FILES))
    if (wxMatchWild(pattern, name, false)) out.push_back(wxFileName(path, name).GetFullPath());
}

} // namespace

bool folder_exists(const wxString &dir) { return dir.Find(wxUniChar(0)) == wxNOT_FOUND && wxDirExists(dir); }

std::vector<wxString> list_matching_files(const wxString &dir, const wxString &pattern) {
  std::vector<wxString> out;
  if (folder_exists(dir)) walk(dir, pattern, 0, out);
  return out;
}

wxString open_filter_pattern(const wxString &filter) {
  // The search runs from the end: "scan" becomes "scan.dq", "a.b" stays, and ".x", whose only dot
  // comes first, becomes ".x.dq".
  const int dot = filter.Find('.', true);
  if (dot == wxNOT_FOUND || dot == 0) return filter + ".dq";
  if ((size_t)dot + 1 == filter.length()) return filter.Left((size_t)dot);
  return filter;
}
