#include "volume/folder_places.h"

#include "core/dynabuf.h"
#include "core/file_names.h"
#include "resources/frames_file.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_open_file.h"
#include "volume/dicom_pose.h"
#include "volume/dicom_utility.h"
#include "volume/geometry_rule.h"
#include "volume/image_toolkit.h"
#include "volume/name_rules.h"
#include "volume/stack_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

namespace fs = std::filesystem;

// What the file at one place holds, as far as a frame's record can tell.
struct file_look {
  enum kind_t { none, other, dicom, image } kind = none;
  long width = 0, height = 0; // of a DICOM slice
  std::string series;
  bool posed = false;
  float pose[6] = {}; // as the file gives it: the first pixel's centre
  float held[6] = {}; // as frame lines hold it: the first pixel's corner
};

void hold_pose(file_look *f, double hx, double hy) { held_slice_pose(f->pose, hx, hy, f->held); }

file_look look_at(const std::string &path) {
  file_look f;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return f;
  f.kind = file_look::other;
  const std::shared_ptr<const dicom_open_file> d = dicom_open(path);
  if (d && d->parsed == dicom_parse_result::pixel_data && d->h.rows > 0 && d->h.columns > 0) {
    f.kind = file_look::dicom;
    f.width = d->h.columns;
    f.height = d->h.rows;
    f.series = d->h.series_uid;
    f.posed = dicom_frame_pose(d->h, 0, f.pose) != dicom_pose_kind::none;
    return f;
  }
  wxLogNull quiet; // the toolkit's complaints about files that are no images
  install_image_handlers();
  const wxString name = path_text(path);
  if (toolkit_can_read(name) || toolkit_is_tiff(name)) f.kind = file_look::image;
  return f;
}

// A pose read back from a frame line (six decimals) against the one the
// slice gives: positions in cm, angles in degrees.
bool same_pose(const float *a, const float *b) {
  for (int k = 0; k < 3; ++k)
    if (std::fabs((double)a[k] - b[k]) > 1e-3) return false;
  for (int k = 3; k < 6; ++k) {
    const double d = std::fmod(std::fabs((double)a[k] - b[k]), 360.0);
    if (std::min(d, 360.0 - d) > 1e-2) return false;
  }
  return true;
}

wxString mm_text(const float *pose) {
  return "(" + number_text(pose[0] * 10.0) + ", " + number_text(pose[1] * 10.0) + ", " + number_text(pose[2] * 10.0) +
         ") mm";
}

wxString quoted_name(const std::string &path) { return "'" + path_text(fs::path(path).filename().string()) + "'"; }

// The files of one folder as a check looks at them, each looked at once.
class folder_looks {
public:
  folder_looks(std::vector<std::string> files, double hx, double hy) : files_(std::move(files)), hx_(hx), hy_(hy) {}
  size_t size() const { return files_.size(); }
  bool listed(long place) const { return place >= 0 && (size_t)place < files_.size(); }
  const std::string &file(long place) const { return files_[(size_t)place]; }
  const file_look &at(long place) {
    static const file_look nothing;
    if (!listed(place)) return nothing;
    auto it = looks_.find(place);
    if (it == looks_.end()) {
      it = looks_.emplace(place, look_at(files_[(size_t)place])).first;
      if (it->second.posed) hold_pose(&it->second, hx_, hy_);
    }
    return it->second;
  }

private:
  std::vector<std::string> files_;
  double hx_, hy_;
  std::map<long, file_look> looks_;
};

enum class fit { yes, pose_only, no };

// How the file at a frame's place stands to what the data file recorded of
// the frame: the outcome, and what differs for a refusal to name.
struct frame_fit {
  fit outcome = fit::yes;
  bool told = false; // the slice's pose was compared and agreed
  wxString what;     // the file and what it holds, when it does not fit
};

struct checker {
  folder_looks &looks;
  const recorded_frames &recorded;
  bool dicom;
  bool posed;
  std::string series;

  bool same_size(const file_look &f) const { return f.width == recorded.width && f.height == recorded.height; }

  bool pose_recorded(const file_look &f, size_t i) const {
    return slice_pose_recorded(recorded.poses[i], f.pose, f.held);
  }

  // Whether the file at `place` could be frame i's image, as a slice of the
  // series `of`.
  bool holds(long place, size_t i, const std::string &of) {
    const file_look &f = looks.at(place);
    return f.kind == file_look::dicom && same_size(f) && f.series == of && f.posed && pose_recorded(f, i);
  }

  frame_fit judge(size_t i) {
    frame_fit r;
    const long place = recorded.places[i];
    if (!looks.listed(place)) {
      r.outcome = fit::no;
      r.what = wxString::Format("place %ld, beyond the %zu files the folder lists", place, looks.size());
      return r;
    }
    const file_look &f = looks.at(place);
    const wxString file = quoted_name(looks.file(place)) + wxString::Format(" at place %ld", place);
    if (!dicom) {
      if (f.kind == file_look::image) return r;
      r.outcome = fit::no;
      r.what = file + ", which holds no image";
      return r;
    }
    r.outcome = fit::no;
    if (f.kind != file_look::dicom)
      r.what = file + ", which holds no DICOM image";
    else if (!same_size(f))
      r.what = file + wxString::Format(", a slice of %ld x %ld pixels where the data file records %ld x %ld", f.width,
                                       f.height, recorded.width, recorded.height);
    else if (f.series != series)
      r.what = file + ", a slice of the series " + wxString::FromUTF8(f.series) + " where its other frames are of " +
               wxString::FromUTF8(series);
    else if (posed && !f.posed)
      r.what = file + ", a slice that gives no position where the data file records " + mm_text(recorded.poses[i]);
    else if (posed && !pose_recorded(f, i)) {
      r.outcome = fit::pose_only;
      r.what = file + ", a slice " + slice_pose_change(recorded.poses[i], f.held);
    } else {
      r.outcome = fit::yes;
      r.told = posed;
    }
    return r;
  }
};

// The series the frames are of: that of the first frame whose file holds the
// slice recorded for it, else the one most frames' files are of.
std::string frames_series(checker &c) {
  std::map<std::string, size_t> counts;
  for (size_t i = 0; i < c.recorded.places.size(); ++i) {
    const file_look &f = c.looks.at(c.recorded.places[i]);
    if (f.kind != file_look::dicom || !c.same_size(f)) continue;
    if (c.posed && f.posed && c.pose_recorded(f, i)) return f.series;
    ++counts[f.series];
  }
  std::string most;
  size_t best = 0;
  for (const auto &[series, count] : counts)
    if (count > best) most = series, best = count;
  return most;
}

// The series whose slices are the most of those the frame lines record.
std::string series_recorded_most(checker &c) {
  std::map<std::string, std::set<size_t>> held;
  for (long j = 0; c.looks.listed(j); ++j) {
    const file_look &f = c.looks.at(j);
    if (f.kind != file_look::dicom || !f.posed || !c.same_size(f)) continue;
    for (size_t i = 0; i < c.recorded.places.size(); ++i)
      if (c.pose_recorded(f, i)) held[f.series].insert(i);
  }
  std::string most;
  size_t best = 0;
  for (const auto &[series, frames] : held)
    if (frames.size() > best) most = series, best = frames.size();
  return most;
}

// Whether the image file at path is of the frames' size.
bool image_of_size(const std::string &path, const recorded_frames &recorded) {
  grey_image image;
  wxLogNull quiet;
  return toolkit_load_grey(path_text(path), 0, &image) && image.width == recorded.width &&
         image.height == recorded.height;
}

wxString names_text(const std::vector<std::string> &files) {
  wxString text;
  for (size_t k = 0; k < files.size() && k < 3; ++k)
    text += (k == 0 ? "" : ", ") + quoted_name(files[k]);
  if (files.size() > 3) text += wxString::Format(" and %zu more", files.size() - 3);
  return text;
}

} // namespace

void held_slice_pose(const float *pose, double hx, double hy, float held[6]) {
  std::copy(pose, pose + 6, held);
  half_pixel_shift({held}, hx, hy);
}

bool slice_pose_recorded(const float *line, const float *pose, const float *held) {
  return same_pose(held, line) || same_pose(pose, line);
}

wxString slice_pose_change(const float *line, const float *held) {
  const auto degrees = [](const float *p) {
    return "(" + number_text(p[3]) + ", " + number_text(p[4]) + ", " + number_text(p[5]) + ") degrees";
  };
  if (mm_text(held) != mm_text(line)) return "at " + mm_text(held) + " where the data file records " + mm_text(line);
  return "turned " + degrees(held) + " where the data file records " + degrees(line);
}

std::vector<const float *> recorded_slice_poses(long frames) {
  // Poses placed by hand or corrected from the images are not the slices' own.
  std::vector<const float *> poses;
  const bool own_poses =
      res->RES_POS_REC->pending_value && !res->RES_POS_MANUAL->pending_value && !res->RES_CORRECTED_POS->pending_value;
  if (own_poses && (long)bufp->positions.size() >= frames)
    for (long i = 0; i < frames; ++i)
      poses.push_back(bufp->positions[(size_t)i].get());
  if (std::find(poses.begin(), poses.end(), nullptr) != poses.end()) poses.clear();
  return poses;
}

folder_place_check check_folder_places(const wxString &data_file, const wxString &folder,
                                       const recorded_frames &recorded) {
  folder_place_check out;
  const size_t n = recorded.places.size();
  if (n == 0) return out;
  folder_looks looks(sorted_folder_files(fs::path(path_bytes(folder))), recorded.xscale / 2, recorded.yscale / 2);
  bool dicom = false;
  for (size_t i = 0; i < n && !dicom; ++i)
    dicom = looks.at(recorded.places[i]).kind == file_look::dicom;
  const bool posed = dicom && recorded.poses.size() == n;
  checker c{looks, recorded, dicom, posed, std::string()};
  if (dicom) c.series = frames_series(c);

  std::vector<frame_fit> fits;
  for (size_t i = 0; i < n; ++i)
    fits.push_back(c.judge(i));
  const auto fitting = [](const frame_fit &f) { return f.outcome == fit::yes; };
  const wxString start =
      "The data file " + data_file + " reads its frames by their places among the files of the folder " + folder;

  if (!std::all_of(fits.begin(), fits.end(), fitting)) {
    // Each frame that does not fit is looked for among the folder's other
    // files by the slice its frame line records: the nearest to its place.
    std::vector<long> places = recorded.places;
    std::set<long> taken;
    for (size_t i = 0; i < n; ++i)
      if (fitting(fits[i])) taken.insert(places[i]);
    // The slices are looked for in the series of the frames that fit, else in
    // the one that holds the most of them.
    const std::string wanted = !posed || !taken.empty() ? c.series : series_recorded_most(c);
    size_t found = 0;
    long unfound = -1;
    for (size_t i = 0; i < n; ++i) {
      if (fitting(fits[i])) continue;
      long best = -1, distance = 0;
      bool tie = false;
      for (long j = 0; posed && looks.listed(j); ++j) {
        if (taken.count(j) || !c.holds(j, i, wanted)) continue;
        const long d = std::labs(j - recorded.places[i]);
        if (best < 0 || d < distance)
          best = j, distance = d, tie = false;
        else if (d == distance)
          tie = true;
      }
      if (best >= 0 && !tie) {
        places[i] = best;
        taken.insert(best);
        ++found;
      } else if (unfound < 0) {
        unfound = (long)i;
      }
    }
    // Slices that are all where they were, none at the position recorded for
    // it and none found elsewhere by it, were placed in the program: as
    // recorded. A slice at another position among slices at theirs is
    // another slice.
    const bool placed_here = found == 0 && std::all_of(fits.begin(), fits.end(),
                                                       [](const frame_fit &f) { return f.outcome == fit::pose_only; });
    if (placed_here) return out;
    if (unfound >= 0) {
      out.refused = true;
      out.message = start + ", which has changed since it was saved: frame " + wxString::Format("%ld", unfound) +
                    " is now read from " + fits[(size_t)unfound].what +
                    (posed   ? ", and no other file of the folder holds the slice the data file records for it"
                     : dicom ? ", and the data file records no position by which its slice could be found elsewhere"
                             : ", and the data file records nothing by which its image could be found elsewhere") +
                    ".\nUnable to load this file.";
      return out;
    }
    size_t first = 0;
    while (places[first] == recorded.places[first])
      ++first;
    out.moved = true;
    out.places = places;
    out.warning = true;
    out.message = wxString::Format("The folder %s has changed since the data file %s was saved: %zu of its %zu frames "
                                   "lie at other places among its files now (frame %zu at place %ld, %s, where the "
                                   "data file names place %ld). They were read from the files that hold the slices "
                                   "the data file records for them, and the data file names their places anew once "
                                   "it is saved.",
                                   folder, data_file, found, n, first, places[first],
                                   quoted_name(looks.file(places[first])), recorded.places[first]);
    return out;
  }

  // Every frame's file fits. Where not every slice was told by its position,
  // a file added before the frames or taken from among them would have moved
  // them by a place, pushing a frame's image past the last frame's place. The
  // files before and among the frames' places the data file accounts for (it
  // counts them); an image of the frames' kind and size after them it does
  // not, and cannot tell from one of its frames.
  if (std::all_of(fits.begin(), fits.end(), [](const frame_fit &f) { return f.told; })) return out;
  const long last = *std::max_element(recorded.places.begin(), recorded.places.end());
  std::vector<std::string> after;
  for (long j = last + 1; looks.listed(j); ++j) {
    const file_look &f = looks.at(j);
    const bool like = dicom ? f.kind == file_look::dicom && c.same_size(f) && f.series == c.series
                            : f.kind == file_look::image && image_of_size(looks.file(j), recorded);
    if (like) after.push_back(looks.file(j));
  }
  if (after.empty()) return out;
  out.warning = true;
  out.message = start + ", and records nothing by which to tell its frames from " +
                (after.size() == 1 ? wxString("the ") + (dicom ? "slice" : "image") + " after its last frame's place"
                                   : wxString::Format("the %zu %s after its last frame's place", after.size(),
                                                      dicom ? "slices" : "images")) +
                " (" + names_text(after) +
                "): had a file been added to the folder before its frames or taken from among them since the data "
                "file was saved, its frames would now be other images than those it was saved with. Saved, the data "
                "file records the file of each frame.";
  return out;
}

bool settle_folder_places(const wxString &path, bool *moved) {
  *moved = false;
  if (!wxFileName::DirExists(path)) return true;
  recorded_frames r;
  r.width = res->RES_BUF_WIDTH->pending_value;
  r.height = res->RES_BUF_HEIGHT->pending_value;
  r.xscale = res->RES_XSCALE->pending_value;
  r.yscale = res->RES_YSCALE->pending_value;
  const long frames = res->RES_BUF_FRAMES->pending_value;
  frame_list_t *list = res->RES_DICOM_FRAME_LIST->value;
  if (list && (long)list->size() == frames)
    r.places = *list;
  else
    for (long i = 0; i < frames; ++i)
      r.places.push_back(i);
  r.poses = recorded_slice_poses(frames);
  const folder_place_check c = check_folder_places(res->RES_ASCII_FILENAME->pending_value.GetFullPath(), path, r);
  dicom_close_open_file();
  if (c.refused) {
    wxLogError("%s", c.message);
    return false;
  }
  if (!c.message.empty()) wxLogWarning("%s", c.message);
  if (c.moved && list) {
    *list = c.places;
    *moved = true;
  }
  return true;
}

wxString unread_frame_reason(const wxString &path, long frame, long index) {
  const wxString file = dicom_utility::name_for_index(path, index, true);
  if (file == path && wxFileName::DirExists(path)) return wxString();
  const long width = res->RES_BUF_WIDTH->pending_value, height = res->RES_BUF_HEIGHT->pending_value;
  const file_look f = look_at(path_bytes(file));
  dicom_close_open_file();
  wxString holds;
  if (f.kind == file_look::dicom && (f.width != width || f.height != height))
    holds = wxString::Format("a slice of %ld x %ld pixels", f.width, f.height);
  else if (f.kind == file_look::image) {
    grey_image image;
    wxLogNull quiet;
    if (!toolkit_load_grey(file, 0, &image))
      return wxString::Format("Frame %ld is read from %s, whose image is damaged or cut short.", frame, file);
    if (image.width != width || image.height != height)
      holds = wxString::Format("an image of %lld x %lld pixels", (long long)image.width, (long long)image.height);
  } else if (f.kind == file_look::other && wxFileName::DirExists(path))
    return wxString::Format("Frame %ld is read from %s, which holds no image.", frame, file);
  if (holds.empty()) return wxString();
  return wxString::Format("Frame %ld is read from %s, which holds %s where the data file records %ld x %ld.", frame,
                          file, holds, width, height);
}
