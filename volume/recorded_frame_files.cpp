#include "volume/recorded_frame_files.h"

#include "core/file_names.h"
#include "resources/frame_file_lines.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_open_file.h"
#include "volume/dicom_utility.h"
#include "volume/folder_places.h"
#include "volume/frame_identity.h"
#include "volume/name_rules.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

namespace fs = std::filesystem;

wxString wx(const std::string &s) { return path_text(s); }
wxString in_quotes(const std::string &name) { return "'" + wx(name) + "'"; }

// The folder the files of image data at `images` lie in.
fs::path folder_of(const wxString &images) {
  const fs::path p(path_bytes(images));
  return wxFileName::DirExists(images) ? p : p.parent_path();
}

// The files of a folder a frame's image may be found in, each looked at once.
class folder_records {
public:
  explicit folder_records(const fs::path &folder) : files_(sorted_folder_files(folder)) {}
  const std::vector<std::string> &files() const { return files_; }
  const frame_file &of(const std::string &path, long frame, const frame_file &like) {
    const auto key = std::make_tuple(path, frame, like.uid.empty());
    auto it = seen_.find(key);
    if (it == seen_.end()) it = seen_.emplace(key, file_record(path, frame, like)).first;
    return it->second;
  }

private:
  std::vector<std::string> files_;
  std::map<std::tuple<std::string, long, bool>, frame_file> seen_;
};

// The frame as a message names it: "'IM0003.dcm'", or "frame 2 of 'x.dcm'"
// for a file that holds several of the frames.
wxString frame_text(const frame_file &r, const std::set<std::string> &several) {
  return several.count(r.name) ? wxString::Format("frame %ld of %s", r.frame, in_quotes(r.name)) : in_quotes(r.name);
}

// Where the readers find each file of image data at `images`: a folder's
// files by their places in its listing (read once), a file's frames by their
// number in it, the other files of the numbered run it starts by their
// numbers.
class frame_file_places {
public:
  explicit frame_file_places(const wxString &images) : images_(images), path_(path_bytes(images)) {
    std::error_code ec;
    folder_ = fs::is_directory(path_, ec);
    if (folder_) listed_ = sorted_folder_files(path_);
  }
  // The index the file `name` holds frame `frame` at; -1 when the readers
  // cannot reach it that way.
  long index(const std::string &name, long frame) const {
    if (folder_) {
      const std::string path = (path_ / name).string();
      const auto at = std::lower_bound(listed_.begin(), listed_.end(), path);
      return at != listed_.end() && *at == path ? (long)(at - listed_.begin()) : -1;
    }
    if (path_.filename().string() == name) return frame;
    digit_field first, other;
    const wxString path = wx((path_.parent_path() / name).string());
    if (frame != 0 || !last_digit_field(images_, &first) || !last_digit_field(path, &other)) return -1;
    const long index = other.value - first.value;
    return index > 0 && dicom_utility::name_for_index(images_, index, true) == path ? index : -1;
  }
  // Whether the file reached at `index` is there: a folder lists only the
  // files that are.
  bool there(const std::string &name, long index) const {
    std::error_code ec;
    return index >= 0 && (folder_ || fs::is_regular_file(path_.parent_path() / name, ec));
  }

private:
  wxString images_;
  fs::path path_;
  bool folder_ = false;
  std::vector<std::string> listed_;
};

// What the data file recorded, and what the frames are read from once the
// check is made, for the look after the read.
struct awaited_check {
  frame_file_list_t expected;
  bool pending = false;
  wxString data_file;
} awaited;

} // namespace

// The first file of the folder that holds the image `want` records, other
// than the one it names, and its index; -1 when none does.
long look_for_image(folder_records &looks, const frame_file_places &places, const frame_file &want, std::string *name) {
  for (const std::string &file : looks.files()) {
    if (!looks.of(file, want.frame, want).same_image(want)) continue;
    *name = fs::path(file).filename().string();
    const long found = places.index(*name, want.frame);
    if (found >= 0) return found;
  }
  return -1;
}

recorded_files_check check_recorded_files(const wxString &data_file, const wxString &images,
                                          const frame_file_list_t &recorded) {
  recorded_files_check out;
  const fs::path folder = folder_of(images);
  folder_records looks(folder);
  const frame_file_places places(images);
  std::map<std::string, size_t> uses;
  for (const frame_file &r : recorded)
    ++uses[r.name];
  std::set<std::string> several;
  for (const frame_file &r : recorded)
    if (r.frame > 0 && uses[r.name] > 1) several.insert(r.name);
  size_t first_moved = 0;
  for (size_t i = 0; i < recorded.size(); ++i) {
    const frame_file &want = recorded[i];
    const fs::path path = folder / want.name;
    const long index = places.index(want.name, want.frame);
    const bool there = places.there(want.name, index);
    if (there && looks.of(path.string(), want.frame, want).same_image(want)) {
      out.index.push_back(index);
      out.files.push_back(want);
      continue;
    }
    // Looked for among the folder's files by what tells its image.
    std::string found_name;
    const long found = look_for_image(looks, places, want, &found_name);
    if (found < 0) {
      const wxString what = !there              ? "which is missing"
                            : !want.uid.empty() ? "which holds another slice now"
                                                : "which holds another image now";
      out.refused = true;
      out.message = "The data file " + data_file + " cannot be read: its frame " + wxString::Format("%zu", i) +
                    " is read from " + frame_text(want, several) + " in the folder " + wx(folder.string()) + ", " +
                    what + ", and no file of the folder holds the " + (want.uid.empty() ? "image" : "slice") +
                    " it was saved with.\nUnable to load this file.";
      return out;
    }
    if (out.moved++ == 0) first_moved = i;
    frame_file now = want;
    now.name = found_name;
    out.index.push_back(found);
    out.files.push_back(now);
  }
  if (out.moved == 0) return out;
  const size_t more = out.moved - 1;
  out.message =
      "The folder " + wx(folder.string()) + " has changed since the data file " + data_file + " was saved: frame " +
      wxString::Format("%zu", first_moved) + " was found in " + in_quotes(out.files[first_moved].name) +
      ", where the data file names " + in_quotes(recorded[first_moved].name) +
      (more == 0
           ? wxString()
           : wxString::Format(", and %zu more %s in other files than it names", more, more == 1 ? "frame" : "frames")) +
      ". The frames were read from the files that hold them, and the data file names those files once it is saved.";
  return out;
}

bool settle_saved_frame_files(const wxString &data_file, const wxString &images) {
  frame_file_list_t *records = res->RES_FRAME_FILE->value;
  if (!document_frame_files()) return true;
  frame_list_t *list = res->RES_DICOM_FRAME_LIST->value;
  if (list->size() != records->size()) list->resize(records->size());
  const fs::path folder = folder_of(images);
  const frame_file_places places(images);
  std::unique_ptr<folder_records> looks;
  for (size_t i = 0; i < records->size(); ++i) {
    frame_file &r = (*records)[i];
    long index = places.index(r.name, r.frame);
    if (!places.there(r.name, index)) {
      if (!looks) looks = std::make_unique<folder_records>(folder);
      std::string name;
      index = look_for_image(*looks, places, r, &name);
      if (index < 0) {
        wxLogError("The data file %s cannot be saved: its frame %zu was read from '%s' in the folder %s, which is "
                   "gone now, and no file of the folder holds the image it was read from.\nNothing was saved: save "
                   "it as a Dorvanix 8-bit data file to keep its frames.",
                   data_file, i, wx(r.name), wx(folder.string()));
        return false;
      }
      r.name = name;
    }
    (*list)[i] = index;
  }
  return true;
}

bool settle_frame_files(const wxString &path, bool *moved) {
  *moved = false;
  awaited = {};
  // The records read from the data file: the readers make the table anew as
  // they read the frames.
  frame_file_list_t recorded;
  recorded.swap(*res->RES_FRAME_FILE->value);
  const long frames = res->RES_BUF_FRAMES->pending_value;
  const bool complete = frames > 0 && (long)recorded.size() == frames &&
                        std::all_of(recorded.begin(), recorded.end(), [](const frame_file &r) { return r.known(); });
  if (!complete) return settle_folder_places(path, moved);
  const wxString data_file = res->RES_ASCII_FILENAME->pending_value.GetFullPath();
  // The slices looked at are held for the read that follows, which would map
  // and parse each again.
  dicom_hold_opened_files(true);
  const recorded_files_check c = check_recorded_files(data_file, path, recorded);
  dicom_hold_opened_files(false);
  dicom_close_open_file();
  if (c.refused) {
    dicom_release_held_files();
    wxLogError("%s", c.message);
    return false;
  }
  if (!c.message.empty()) wxLogWarning("%s", c.message);
  *res->RES_DICOM_FRAME_LIST->value = c.index;
  *moved = c.moved > 0;
  awaited = {c.files, true, data_file};
  return true;
}

bool frames_read_as_recorded() {
  dicom_release_held_files();
  if (!awaited.pending) return true;
  const awaited_check a = std::move(awaited);
  awaited = {};
  const frame_file_list_t &read = *res->RES_FRAME_FILE->value;
  for (size_t i = 0; i < a.expected.size() && i < read.size(); ++i) {
    if (read[i].name == a.expected[i].name && read[i].same_image(a.expected[i])) continue;
    wxLogError("The data file %s cannot be read: its frame %zu was to be read from '%s', but the image read is "
               "another one: the folder changed while it was read.\nUnable to load this file.",
               a.data_file, i, wx(a.expected[i].name));
    return false;
  }
  return true;
}

void forget_recorded_check() {
  dicom_release_held_files();
  awaited = {};
}
