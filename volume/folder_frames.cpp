#include "volume/folder_frames.h"

#include "core/file_names.h"
#include "resources/frame_file_lines.h"
#include "resources/res_catalogue.h"
#include "volume/document_images.h"
#include "volume/name_rules.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <wx/filename.h>

namespace {

namespace fs = std::filesystem;

// The folder's listing read anew, as names: a write a moment ago may have left
// the folder's time as it was.
std::vector<std::string> names_listed(const std::string &folder) {
  forget_folder_files();
  std::vector<std::string> names;
  for (const std::string &file : sorted_folder_files(fs::path(folder)))
    names.push_back(fs::path(file).filename().string());
  return names;
}

// The path as the system resolves it, links followed as a save follows them.
fs::path resolved(const fs::path &p) {
  std::error_code ec;
  const fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? p.lexically_normal() : r;
}

// The folder, resolved, and the names it listed when the document's frame list
// was last read from it or followed it: the listing its indices count in.
struct listing {
  fs::path folder;
  std::vector<std::string> listed;
} noted_listing;

void note(const folder_frames &frames) {
  noted_listing = {};
  if (frames.folder.empty()) return;
  noted_listing.folder = resolved(fs::path(frames.folder));
  noted_listing.listed = frames.listed;
}

} // namespace

void note_folder_frames() {
  noted_listing = {};
  note(document_folder_frames());
}

folder_frames document_folder_frames() {
  folder_frames frames;
  if (!res->RES_BUF_DICOM->read(nullptr)) return frames;
  const wxString path = document_images_path();
  if (!wxFileName::DirExists(path)) return frames;
  frames.folder = path_bytes(path);
  frames.listed = names_listed(frames.folder);
  frames.indices = document_frame_indices();
  // The files the frames were read from, as recorded when they were read.
  if (const frame_file_list_t *records = document_frame_files(); records && records->size() == frames.indices.size()) {
    for (const frame_file &r : *records)
      frames.files.push_back(r.name);
    return frames;
  }
  const std::vector<std::string> &named =
      !noted_listing.folder.empty() && resolved(fs::path(frames.folder)) == noted_listing.folder ? noted_listing.listed
                                                                                                 : frames.listed;
  for (long index : frames.indices)
    frames.files.push_back(index >= 0 && index < (long)named.size() ? named[(size_t)index] : std::string());
  return frames;
}

std::vector<long> folder_indices(const folder_frames &frames, const std::vector<std::string> &listed) {
  std::vector<long> indices = frames.indices;
  for (size_t i = 0; i < indices.size() && i < frames.files.size(); ++i) {
    if (frames.files[i].empty()) continue;
    const auto at = std::lower_bound(listed.begin(), listed.end(), frames.files[i]);
    if (at != listed.end() && *at == frames.files[i]) indices[i] = at - listed.begin();
  }
  return indices;
}

std::vector<long> indices_with(const folder_frames &frames, const std::vector<wxString> &written) {
  if (frames.folder.empty()) return frames.indices;
  const fs::path folder = resolved(fs::path(frames.folder));
  std::vector<std::string> listed = frames.listed;
  for (const wxString &path : written) {
    if (path.empty()) continue;
    const fs::path target = resolved(fs::path(path_bytes(path)));
    const std::string name = target.filename().string();
    if (target.parent_path() != folder || name.empty() || name[0] == '.') continue;
    const auto at = std::lower_bound(listed.begin(), listed.end(), name);
    if (at == listed.end() || *at != name) listed.insert(at, name);
  }
  return folder_indices(frames, listed);
}

bool follow_folder_frames(const folder_frames &frames) {
  if (frames.folder.empty()) return false;
  folder_frames after = frames;
  after.listed = names_listed(frames.folder);
  const std::vector<long> indices = folder_indices(frames, after.listed);
  const std::vector<long> now = document_frame_indices();
  // A document whose frames changed meanwhile is not the one noted.
  if (indices.size() != now.size()) return false;
  note(after);
  if (indices == now) return false;
  *res->RES_DICOM_FRAME_LIST->value = indices;
  return true;
}
