#include "volume/recorded_frame_files.h"

#include "core/file_names.h"
#include "resources/frame_file_lines.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_open_file.h"
#include "volume/dicom_pose.h"
#include "volume/dicom_utility.h"
#include "volume/folder_places.h"
#include "volume/frame_identity.h"
#include "volume/name_rules.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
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

// What one file of the folder holds, as far as a frame's record can tell,
// each part looked at once and only when it is asked for.
struct recorded_file_look {
  std::string path;
  bool there = false;
  bool parsed = false;
  std::shared_ptr<const dicom_open_file> dicom; // a DICOM image; null for any other file
  long frames = 1;                              // the frames a DICOM image holds
  bool hashed = false;
  long long bytes = -1; // -1: it cannot be read
  uint32_t hash = 0;
  std::map<long, long long> stored; // per frame, its pixels as stored (frame_file's pixels)
  int stored_as_recorded = -1;      // whether a frame is stored as a recorded one; -1: not looked at yet
};

// How a file stands to what a data file recorded of a frame.
enum class outcome {
  same,      // it holds the image recorded
  rewritten, // written again, its bytes changed, holding the image recorded
  unsure,    // written again: its samples, read, tell whether it holds the image recorded
  other,     // it does not hold it: `what` says why
};

struct verdict {
  outcome is = outcome::other;
  wxString what; // "which is missing", ...
};

// The files of the image data's folder, each looked at once, where the
// readers reach them (a folder's files by their places in its listing, a
// file's frames by their number in it, the other files of the numbered run it
// starts by their numbers), and one index of what tells their images apart,
// made the first time a frame is looked for: a look for each frame of a
// folder whose every file was renamed costs one look at each file.
class frame_files_index {
public:
  // `recorded`: the data file's records, whose pixels tell the frames of a
  // file apart.
  frame_files_index(const wxString &images, const frame_file_list_t &recorded, double hx, double hy)
      : images_(images), path_(path_bytes(images)), folder_(folder_of(images)), hx_(hx), hy_(hy) {
    for (const frame_file &r : recorded)
      if (r.pixels >= 0) recorded_pixels_.insert(r.pixels);
    std::error_code ec;
    is_folder_ = fs::is_directory(path_, ec);
    // The one listing of the folder that every place and look here uses.
    listed_ = sorted_folder_files(folder_);
  }

  const fs::path &folder() const { return folder_; }

  // The index the file `name` holds frame `frame` at; -1 when the readers
  // cannot reach it that way.
  long index(const std::string &name, long frame) const {
    if (is_folder_) {
      const std::string path = (path_ / name).string();
      const auto at = std::lower_bound(listed_.begin(), listed_.end(), path);
      return at != listed_.end() && *at == path ? (long)(at - listed_.begin()) : -1;
    }
    if (path_.filename().string() == name) return frame;
    digit_field first, other;
    const wxString path = wx((folder_ / name).string());
    if (frame != 0 || !last_digit_field(images_, &first) || !last_digit_field(path, &other)) return -1;
    const long index = other.value - first.value;
    return index > 0 && dicom_utility::name_for_index(images_, index, true) == path ? index : -1;
  }

  // How the file `name`, read at frame `frame`, stands to the image `want`
  // records, at the pose `line` of its frame line (null: none recorded).
  verdict judge(const frame_file &want, const float *line, const std::string &name, long frame) {
    recorded_file_look &f = look(name);
    if (!f.there || index(name, frame) < 0) return {outcome::other, "which is missing"};
    if (!want.uid.empty()) {
      if (!dicom(f) || f.dicom->h.sop_uid != want.uid) return {outcome::other, "which holds another slice now"};
      return judge_frame(want, line, f, frame, false);
    }
    bytes(f);
    if (f.bytes == want.bytes && f.hash == want.hash) return {outcome::same, wxString()};
    // Its bytes are others now: what it holds decides, where that was recorded.
    if (want.pixels < 0) return {outcome::other, "which holds another image now"};
    if (!dicom(f)) return {outcome::unsure, wxString()};
    verdict v = judge_frame(want, line, f, frame, true);
    if (v.is == outcome::same) v.is = outcome::rewritten;
    return v;
  }

  // The file and frame of the folder, other than `want`'s own, that hold the
  // image `want` records, one no other frame has `taken` where there is one:
  // its index, with the record of what it holds now in *found; -1 when none
  // does.
  long find(const frame_file &want, const float *line, const std::set<std::pair<std::string, long>> &taken,
            frame_file *found) {
    long spare = -1;
    frame_file spare_record;
    for (const std::string &path : holding(want)) {
      const std::string name = fs::path(path).filename().string();
      recorded_file_look &f = look(name);
      // A file of several frames is looked through for the frame, where what
      // the frame holds was recorded and the file stores its frames as then:
      // nothing else tells its frames apart.
      std::vector<long> frames = {want.frame};
      if (!want.uid.empty() && want.pixels >= 0 && f.frames > 1 && stored_as_recorded(f))
        for (long k = 0; k < f.frames; ++k)
          if (k != want.frame) frames.push_back(k);
      for (long k : frames) {
        if ((name == want.name && k == want.frame) || judge(want, line, name, k).is != outcome::same) continue;
        frame_file now = want;
        now.name = name;
        now.frame = k;
        if (!taken.count({name, k})) {
          *found = now;
          return index(name, k);
        }
        if (spare < 0) spare = index(name, k), spare_record = now;
      }
    }
    if (spare >= 0) *found = spare_record;
    return spare;
  }

  // The record of the file `name` as it is now, for a frame recorded by
  // `want` (its bytes, where those tell it).
  frame_file record_now(const frame_file &want, const std::string &name) {
    frame_file now = want;
    now.name = name;
    if (want.uid.empty()) {
      recorded_file_look &f = look(name);
      bytes(f);
      now.bytes = f.bytes;
      now.hash = f.hash;
    }
    return now;
  }

  // Whether the poses the frame lines hold are the slices' own: one frame's
  // slice, in the file its record names, lies where its line says. Where none
  // does, the slices were placed in the program, and their poses tell nothing.
  bool poses_told(const frame_file_list_t &recorded, const std::vector<const float *> &poses) {
    for (size_t i = 0; i < recorded.size() && i < poses.size(); ++i) {
      const frame_file &want = recorded[i];
      // The slice in its file, or (renamed) in the first file of its UID.
      recorded_file_look *f = &look(want.name);
      if (!f->there) {
        if (want.uid.empty()) continue;
        const std::vector<std::string> &files = holding(want);
        if (files.empty()) continue;
        f = &look(fs::path(files[0]).filename().string());
      }
      float pose[6], held[6];
      if (!dicom(*f) || (!want.uid.empty() && f->dicom->h.sop_uid != want.uid) || want.frame >= f->frames ||
          dicom_frame_pose(f->dicom->h, want.frame, pose) == dicom_pose_kind::none)
        continue;
      held_slice_pose(pose, hx_, hy_, held);
      if (slice_pose_recorded(poses[i], pose, held)) return true;
    }
    return false;
  }

private:
  recorded_file_look &look(const std::string &name) {
    auto it = looks_.find(name);
    if (it != looks_.end()) return it->second;
    recorded_file_look f;
    f.path = (folder_ / name).string();
    std::error_code ec;
    f.there = fs::is_regular_file(f.path, ec);
    return looks_.emplace(name, std::move(f)).first->second;
  }

  // The file parsed as DICOM: false when it is no DICOM image.
  bool dicom(recorded_file_look &f) {
    if (!f.parsed) {
      f.parsed = true;
      std::shared_ptr<const dicom_open_file> d = f.there ? dicom_open(f.path) : nullptr;
      if (d && d->parsed == dicom_parse_result::pixel_data) {
        f.frames = d->h.multi_frame ? std::max(d->h.number_of_frames, 1L) : 1;
        f.dicom = std::move(d);
      }
    }
    return f.dicom != nullptr;
  }

  void bytes(recorded_file_look &f) {
    if (f.hashed) return;
    f.hashed = true;
    if (!f.there) return;
    if (f.dicom) {
      const uint32_t hash = bytes_hash(f.dicom->map.data(), f.dicom->map.size());
      // A file cut while it was hashed is told by nothing yet.
      if (f.dicom->map.cut()) return;
      f.bytes = (long long)f.dicom->map.size();
      f.hash = hash;
      return;
    }
    const frame_file r = bytes_record(f.path, 0);
    f.bytes = r.bytes;
    f.hash = r.hash;
  }

  long long stored(recorded_file_look &f, long frame) {
    auto it = f.stored.find(frame);
    if (it == f.stored.end())
      it = f.stored.emplace(frame, stored_frame_pixels(f.dicom->h, f.dicom->map.data(), f.dicom->map.size(), frame))
               .first;
    return it->second;
  }

  // Whether the file still stores its frames as it did when the data file
  // recorded them: one of its frames is stored as a recorded frame was. A file
  // compressed or decompressed since without loss keeps its UID (as DICOM asks
  // of such a copy) but stores every frame in other bytes; its frames are then
  // told by their UID and number, as where no pixels were recorded.
  bool stored_as_recorded(recorded_file_look &f) {
    if (f.stored_as_recorded < 0) {
      f.stored_as_recorded = 0;
      for (long k = 0; k < f.frames && !f.stored_as_recorded; ++k)
        f.stored_as_recorded = recorded_pixels_.count(stored(f, k)) > 0;
    }
    return f.stored_as_recorded > 0;
  }

  // Frame `frame` of a DICOM image against the frame `want` records: there,
  // at the pose its frame line records, and, where the frame cannot be told
  // by the file alone (a file of several frames stored as recorded, or a file
  // without a UID written again), with the pixels recorded.
  verdict judge_frame(const frame_file &want, const float *line, recorded_file_look &f, long frame, bool written) {
    if (frame >= f.frames)
      return {outcome::other, f.frames == 1
                                  ? wxString::Format("which holds one frame only, not a frame %ld", frame)
                                  : wxString::Format("which holds %ld frames, not a frame %ld", f.frames, frame)};
    if (want.pixels >= 0 && (written || (f.frames > 1 && stored_as_recorded(f))) && stored(f, frame) != want.pixels)
      return {outcome::other, "which holds another image now"};
    float pose[6], held[6];
    if (line && dicom_frame_pose(f.dicom->h, frame, pose) != dicom_pose_kind::none) {
      held_slice_pose(pose, hx_, hy_, held);
      if (!slice_pose_recorded(line, pose, held))
        return {outcome::other, "which holds the slice " + slice_pose_change(line, held)};
    }
    return {outcome::same, wxString()};
  }

  // The files of the folder that hold the image `want` records by what tells
  // it (its UID, or its bytes), in the order of the listing.
  const std::vector<std::string> &holding(const frame_file &want) {
    static const std::vector<std::string> none;
    if (!want.uid.empty()) {
      if (!by_uid_built_) {
        by_uid_built_ = true;
        for (const std::string &path : listed_) {
          recorded_file_look &f = look(fs::path(path).filename().string());
          if (dicom(f) && !f.dicom->h.sop_uid.empty()) by_uid_[f.dicom->h.sop_uid].push_back(path);
        }
      }
      const auto it = by_uid_.find(want.uid);
      return it == by_uid_.end() ? none : it->second;
    }
    if (!by_bytes_built_) {
      by_bytes_built_ = true;
      for (const std::string &path : listed_) {
        recorded_file_look &f = look(fs::path(path).filename().string());
        bytes(f);
        if (f.bytes >= 0) by_bytes_[{f.bytes, f.hash}].push_back(path);
      }
    }
    const auto it = by_bytes_.find({want.bytes, want.hash});
    return it == by_bytes_.end() ? none : it->second;
  }

  wxString images_;
  fs::path path_, folder_;
  double hx_, hy_;
  bool is_folder_ = false;
  std::vector<std::string> listed_;
  std::map<std::string, recorded_file_look> looks_;
  bool by_uid_built_ = false, by_bytes_built_ = false;
  std::set<long long> recorded_pixels_;
  std::unordered_map<std::string, std::vector<std::string>> by_uid_;
  std::map<std::pair<long long, uint32_t>, std::vector<std::string>> by_bytes_;
};

// The names of the files that hold several of the recorded frames: a message
// names a frame of one of them by its number in it.
std::set<std::string> several_frames(const frame_file_list_t &recorded) {
  std::map<std::string, size_t> uses;
  for (const frame_file &r : recorded)
    ++uses[r.name];
  std::set<std::string> several;
  for (const frame_file &r : recorded)
    if (r.frame > 0 && uses[r.name] > 1) several.insert(r.name);
  return several;
}

// The frame as a message names it: "'IM0003.dcm'", or "frame 2 of 'x.dcm'"
// for a file that holds several of the frames.
wxString frame_text(const frame_file &r, const std::set<std::string> &several) {
  return several.count(r.name) || r.frame > 0 ? wxString::Format("frame %ld of %s", r.frame, in_quotes(r.name))
                                              : in_quotes(r.name);
}

// The refusal of frame i, read from `from`, for what changed.
wxString frame_refusal(const wxString &data_file, size_t i, const wxString &from, const fs::path &folder,
                       const wxString &what, const frame_file &want) {
  return "The data file " + data_file + " cannot be read: its frame " + wxString::Format("%zu", i) + " is read from " +
         from + " in the folder " + wx(folder.string()) + ", " + what + ", and no file of the folder holds the " +
         (want.uid.empty() ? "image" : "slice") + " it was saved with.\nUnable to load this file.";
}

// Two frames whose records name one file and frame are one image read twice:
// only where the data file records them as one (their poses, or what they
// hold, recorded alike), never a line that names another frame's file.
bool recorded_alike(const frame_file_list_t &recorded, const std::vector<const float *> &poses, size_t a, size_t b) {
  if (!poses.empty()) return std::equal(poses[a], poses[a] + 6, poses[b]);
  return recorded[a].pixels >= 0 && recorded[a].pixels == recorded[b].pixels;
}

// What the data file recorded, and what the frames are read from once the
// check is made, for the look after the read.
struct awaited_check {
  frame_file_list_t recorded, expected;
  std::vector<frame_state> states;
  bool pending = false;
  wxString data_file;
  fs::path folder;
} awaited;

} // namespace

recorded_files_check check_recorded_files(const wxString &data_file, const wxString &images,
                                          const frame_file_list_t &recorded, std::vector<const float *> poses,
                                          double hx, double hy) {
  recorded_files_check out;
  frame_files_index files(images, recorded, hx, hy);
  if (!files.poses_told(recorded, poses)) poses.clear();
  const std::set<std::string> several = several_frames(recorded);
  const auto refuse = [&](const wxString &message) {
    out.refused = true;
    out.message = message;
    return out;
  };
  std::map<std::pair<std::string, long>, size_t> named;
  for (size_t i = 0; i < recorded.size(); ++i) {
    const auto [at, first] = named.emplace(std::make_pair(recorded[i].name, recorded[i].frame), i);
    if (!first && !recorded_alike(recorded, poses, at->second, i))
      return refuse("The data file " + data_file + " cannot be read: its frames " +
                    wxString::Format("%zu and %zu", at->second, i) + " are both read from " +
                    frame_text(recorded[i], several) + " in the folder " + wx(files.folder().string()) +
                    ", which the data file names twice.\nUnable to load this file.");
  }
  std::set<std::pair<std::string, long>> taken;
  for (size_t i = 0; i < recorded.size(); ++i) {
    const frame_file &want = recorded[i];
    const float *line = poses.empty() ? nullptr : poses[i];
    const verdict v = files.judge(want, line, want.name, want.frame);
    const auto keep = [&](frame_state state) {
      out.index.push_back(files.index(want.name, want.frame));
      out.files.push_back(state == frame_state::kept ? want : files.record_now(want, want.name));
      out.states.push_back(state);
      taken.insert({want.name, want.frame});
    };
    if (v.is == outcome::same || v.is == outcome::rewritten) {
      keep(v.is == outcome::same ? frame_state::kept : frame_state::rewritten);
      continue;
    }
    // Looked for among the folder's files by what tells its image; a file
    // written again is read for what it holds only where none holds it.
    frame_file now;
    const long found = files.find(want, line, taken, &now);
    if (found < 0 && v.is == outcome::unsure) {
      keep(frame_state::unsure);
      continue;
    }
    if (found < 0) return refuse(frame_refusal(data_file, i, frame_text(want, several), files.folder(), v.what, want));
    out.index.push_back(found);
    out.files.push_back(now);
    out.states.push_back(frame_state::moved);
    taken.insert({now.name, now.frame});
  }
  return out;
}

namespace {

// The warning of frames found again: in other files or frames than the data
// file names, or in files written again since; empty when none was.
wxString frames_found_again(const wxString &data_file, const fs::path &folder, const frame_file_list_t &recorded,
                            const frame_file_list_t &now, const std::vector<frame_state> &states) {
  const std::set<std::string> several = several_frames(recorded);
  std::vector<size_t> moved, written;
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i] == frame_state::moved) moved.push_back(i);
    if (states[i] == frame_state::rewritten) written.push_back(i);
  }
  if (moved.empty() && written.empty()) return wxString();
  wxString said;
  if (!moved.empty()) {
    const size_t i = moved[0], more = moved.size() - 1;
    said = wxString::Format("frame %zu was found in ", i) + frame_text(now[i], several) +
           ", where the data file names " + frame_text(recorded[i], several) +
           (more == 0 ? wxString()
                      : wxString::Format(", and %zu more %s in other files than it names", more,
                                         more == 1 ? "frame" : "frames"));
  }
  if (!written.empty()) {
    const size_t i = written[0], more = written.size() - 1;
    said += (said.empty() ? "" : "; ") + wxString("the file ") + in_quotes(now[i].name) +
            wxString::Format(" of frame %zu was written again with the image it held", i) +
            (more == 0 ? wxString() : wxString::Format(", and so were the files of %zu more frames", more));
  }
  return "The folder " + wx(folder.string()) + " has changed since the data file " + data_file + " was saved: " + said +
         ". The frames were read from the files that hold them, and the data file names those files once it "
         "is saved.";
}

} // namespace

bool settle_saved_frame_files(const wxString &data_file, const wxString &images) {
  frame_file_list_t *records = res->RES_FRAME_FILE->value;
  if (!document_frame_files()) return true;
  frame_list_t *list = res->RES_DICOM_FRAME_LIST->value;
  if (list->size() != records->size()) list->resize(records->size());
  std::unique_ptr<frame_files_index> files;
  std::set<std::pair<std::string, long>> taken;
  for (const frame_file &r : *records)
    taken.insert({r.name, r.frame});
  for (size_t i = 0; i < records->size(); ++i) {
    frame_file &r = (*records)[i];
    if (!files) files = std::make_unique<frame_files_index>(images, *records, 0, 0);
    long index = files->index(r.name, r.frame);
    std::error_code ec;
    if (index < 0 || !fs::is_regular_file(files->folder() / r.name, ec)) {
      frame_file now;
      index = files->find(r, nullptr, taken, &now);
      if (index < 0) {
        wxLogError("The data file %s cannot be saved: its frame %zu was read from '%s' in the folder %s, which is "
                   "gone now, and no file of the folder holds the image it was read from.\nNothing was saved: save "
                   "it as a Dorvanix 8-bit data file to keep its frames.",
                   data_file, i, wx(r.name), wx(files->folder().string()));
        return false;
      }
      r = now;
      taken.insert({r.name, r.frame});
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
  const recorded_files_check c =
      check_recorded_files(data_file, path, recorded, recorded_slice_poses(frames), res->RES_XSCALE->pending_value / 2,
                           res->RES_YSCALE->pending_value / 2);
  dicom_hold_opened_files(false);
  dicom_close_open_file();
  if (c.refused) {
    dicom_release_held_files();
    wxLogError("%s", c.message);
    return false;
  }
  *res->RES_DICOM_FRAME_LIST->value = c.index;
  *moved = std::count(c.states.begin(), c.states.end(), frame_state::moved) > 0;
  awaited = {recorded, c.files, c.states, true, data_file, folder_of(path)};
  return true;
}

bool frames_read_as_recorded(long *rewritten) {
  *rewritten = 0;
  dicom_release_held_files();
  if (!awaited.pending) return true;
  awaited_check a = std::move(awaited);
  awaited = {};
  const frame_file_list_t &read = *res->RES_FRAME_FILE->value;
  const std::set<std::string> several = several_frames(a.recorded);
  for (size_t i = 0; i < a.expected.size() && i < read.size(); ++i) {
    const frame_file &e = a.expected[i];
    if (read[i].name != e.name || !read[i].same_image(e)) {
      wxLogError("The data file %s cannot be read: its frame %zu was to be read from %s, but the image read is "
                 "another one: the folder changed while it was read.\nUnable to load this file.",
                 a.data_file, i, frame_text(e, several));
      return false;
    }
    // What a frame told by its bytes holds, where the data file recorded it.
    // One told by its UID was judged by its pixels before the read, where its
    // file stores them as recorded: a file compressed without loss since is
    // still that image.
    if (e.uid.empty() && !read[i].same_pixels(e)) {
      wxLogError("%s",
                 frame_refusal(a.data_file, i, frame_text(e, several), a.folder, "which holds another image now", e));
      return false;
    }
    if (a.states[i] == frame_state::unsure) a.states[i] = frame_state::rewritten;
  }
  const wxString said = frames_found_again(a.data_file, a.folder, a.recorded, a.expected, a.states);
  if (!said.empty()) wxLogWarning("%s", said);
  *rewritten = (long)std::count(a.states.begin(), a.states.end(), frame_state::rewritten);
  return true;
}

void forget_recorded_check() {
  dicom_release_held_files();
  awaited = {};
}
