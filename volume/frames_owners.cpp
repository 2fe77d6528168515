// Finding the data files beside a frames file that name it.

#include "volume/frames_owners.h"

#include "core/file_names.h"
#include "resources/frames_file.h"
#include "volume/data_file.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <wx/filename.h>

namespace {

// Device and inode together identify a file, so paths that reach it through a link or another
// spelling compare equal.
bool same_stat(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

} // namespace

wxString data_files_naming(const wxString &frames, const std::vector<wxString> &except) {
  namespace fs = std::filesystem;
  std::vector<wxString> owners;
  struct stat target;
  if (::stat(frames.fn_str(), &target) != 0) return wxString();
  std::vector<struct stat> skipped;
  for (const wxString &path : except) {
    struct stat st;
    // A path that cannot be looked up matches no file in the folder and is dropped from the
    // exceptions.
    if (::stat(path.fn_str(), &st) == 0) skipped.push_back(st);
  }
  const auto skip = [&](const struct stat &st) {
    return std::any_of(skipped.begin(), skipped.end(), [&](const struct stat &s) { return same_stat(st, s); });
  };
  std::error_code ec;
  const fs::path folder(path_bytes(wxFileName(frames).GetPath()));
  // The error code forms keep the walk from throwing: an error ends it, and the owners found until
  // then are still returned. A bare file name has no folder part, so the current folder is walked;
  // subfolders are not entered.
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code type;
    if (!it->is_regular_file(type) || type) continue;
    const wxString path = path_text(it->path().string());
    struct stat st;
    if (::stat(path.fn_str(), &st) != 0 || same_stat(st, target) || skip(st)) continue;
    if (!looks_like_data_file(path)) continue;
    const wxString name = data_file_frames_name(path);
    struct stat named;
    // The name is resolved from the data file's own path, then compared by identity with the
    // target.
    if (name.empty() || ::stat(frames_file_path(path, name).fn_str(), &named) != 0 || !same_stat(named, target))
      continue;
    owners.push_back(path);
  }
  // Directory order is unspecified; sorting keeps the text the same from call to call.
  std::sort(owners.begin(), owners.end());
  wxString text;
  for (const wxString &owner : owners)
    text += (text.empty() ? "" : ", ") + owner;
  return text;
}
