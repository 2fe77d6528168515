// DICOM structure sets and segmentations become contour objects of the loaded
// data: a check pass that reads and asks, an import pass that fills objects.

#include "core/dynabuf.h"
#include "core/long_progress.h"
#include "core/objects.h"
#include "resources/object_bookkeeping.h"
#include "resources/object_lines.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_object_file.h"
#include "volume/dicom_utility.h"
#include "volume/mapped_file.h"
#include "volume/object_hooks.h"
#include "volume/object_import_common.h"

#include <wx/log.h>

#include <cmath>

namespace {

struct import_state {
  frame_transforms frames;
  long width = 0, height = 0;
  double xscale = 1, yscale = 1, tolerance = 0;
  long first = 0;    // CURRENT_OBJECT
  long accepted = 0; // numbers that have an object
  // Entry k: the file holds structure k whole. Structures a file cut short
  // does not hold leave their objects as they were.
  std::vector<bool> read;
  bool misaligned = false, beyond = false, too_many = false;
  long tracker = -2; // the one object filled, -1 for several
  contour_object *objects = nullptr;

  void filled(long n) { tracker = tracker == -2 ? n : -1; }
  long number_index(const dicom_object_file &f, long value) const {
    for (long i = 0; i < accepted; ++i)
      if (f.numbers[i] == value) return i;
    return -1;
  }
  void name_object(const dicom_object_file &f, long i) {
    if (i >= (long)f.labels.size()) return;
    objects[first + i].name = kept_object_name(first + i, wxString::FromUTF8(f.labels[i]));
  }
};

// The frame of a planar contour and its points in that frame's pixels; false
// when the contour lies on no frame or has fewer points than it declares.
bool map_contour(import_state &s, const rt_contour &c, int *frame, contour *out) {
  if (c.points.empty() || (long)c.points.size() != c.declared) return false;
  const vertex3d first = c.points[0] * 0.1;
  double best = 1e10;
  long chosen = -1;
  for (size_t i = 0; i < s.frames.to_frame.size(); ++i) {
    if (!s.frames.has[i]) continue;
    const double d = std::fabs((s.frames.to_frame[i] * first).z) / s.xscale;
    if (d < best) {
      best = d;
      chosen = (long)i;
    }
  }
  if (chosen < 0 || best > 0.5) return false;
  out->closed = c.closed;
  for (const vertex3d &p : c.points) {
    const vertex3d q = s.frames.to_frame[chosen] * (p * 0.1);
    // Poses name the corner of the first pixel: the pixel position needs no
    // half-pixel shift.
    const double x = q.x / s.xscale, y = q.y / s.yscale;
    if (x < -1 || x > s.width || y < -1 || y > s.height) s.beyond = true;
    out->vertices.push_back(vertex2d(x, y));
  }
  out->simplify(s.tolerance);
  *frame = (int)chosen;
  return true;
}

void import_rois(import_state &s, const dicom_object_file &f) {
  for (long i = 0; i < s.accepted; ++i)
    if (s.read[i]) clear_object(false, true, false, s.first + i, -1, -1);
  long_progress progress("Importing objects from RTSTRUCT file", "Currently importing ROI %li of %li.\n", s.accepted);
  for (const rt_roi_contours &roi : f.rois) {
    const long i = s.number_index(f, roi.referenced);
    if (i < 0) continue;
    const long n = s.first + i;
    s.filled(n);
    contour_object collector;
    for (const rt_contour &c : roi.contours) {
      if (!c.planar || c.declared <= 0) continue;
      contour mapped;
      int frame = 0;
      if (map_contour(s, c, &frame, &mapped))
        collector.insert_at_frame(frame, mapped);
      else
        s.misaligned = true;
    }
    if (!collector.sets.empty()) {
      clear_object(true, true, false, n, -1, -1);
      if (roi.colour.IsOk()) s.objects[n].colour = roi.colour;
      for (const contour_set &set : collector.sets)
        for (const contour &c : set.contours)
          s.objects[n].insert_at_frame(set.frame, c);
      progress.step(i); // the walk goes on after a cancel
    }
    s.name_object(f, i);
  }
}

// One entry shared by every frame, or one per frame.
template <class T> bool fits_frames(const std::vector<T> &list, long frames) {
  return list.size() == 1 || (long)list.size() == frames;
}
template <class T> const T &entry(const std::vector<T> &list, long f) { return list.size() == 1 ? list[0] : list[f]; }

// Whether the segmentation's pixels can be taken; clears f.seg when not, with
// the size warning where the frames do not match the loaded ones.
void check_segmentation(dicom_object_file &f, const import_state &s) {
  if (!f.seg || !f.pixel_data) return;
  const int64_t needed = seg_bytes_needed(f.rows, f.columns, f.frames);
  if (f.bits_allocated != 1 || f.bits_stored != 1 || f.frames < 1 || needed < 0 || f.pixel_length < (uint64_t)needed) {
    f.seg = false;
    return;
  }
  if (!fits_frames(f.positions, f.frames) || !fits_frames(f.row_dirs, f.frames) || !fits_frames(f.col_dirs, f.frames) ||
      !fits_frames(f.referenced_segments, f.frames)) {
    f.seg = false;
    return;
  }
  // The DICOM reader takes the second spacing value as the pixel width.
  const double across = f.spacing_known ? f.spacing[1] * 0.1 : s.xscale;
  const double down = f.spacing_known ? f.spacing[0] * 0.1 : s.yscale;
  if (f.columns != s.width || f.rows != s.height || std::fabs(across / s.xscale - 1) > 1e-4 ||
      std::fabs(down / s.yscale - 1) > 1e-4) {
    wxLogWarning("The segmentation data images are not the same size as the loaded data file.");
    f.seg = false;
  }
}

// The loaded frame a segmentation frame lies on, or -1.
long seg_frame(const import_state &s, const dicom_object_file &f, long k) {
  const vertex3d centre = entry(f.positions, k) * 0.1;
  double best = 1e10;
  long chosen = -1;
  for (size_t i = 0; i < s.frames.to_frame.size(); ++i) {
    if (!s.frames.has[i]) continue;
    const vertex3d q = s.frames.to_frame[i] * centre;
    // The position names the first pixel's centre, half a pixel into a frame.
    const double dx = q.x / s.xscale - 0.5, dy = q.y / s.yscale - 0.5, dz = q.z / s.xscale;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d < best) {
      best = d;
      chosen = (long)i;
    }
  }
  if (chosen < 0 || best > 1.0) return -1;
  const matrix16d &m = s.frames.to_frame[chosen];
  const vertex3d r = entry(f.row_dirs, k), c = entry(f.col_dirs, k);
  if (r.x * m[0] + r.y * m[4] + r.z * m[8] < 0.999 || c.x * m[1] + c.y * m[5] + c.z * m[9] < 0.999) return -1;
  return chosen;
}

void import_segments(import_state &s, const dicom_object_file &f, const unsigned char *data) {
  for (long k = 0; k < s.accepted; ++k) {
    if (!s.read[k]) continue;
    clear_object(true, true, false, s.first + k, -1, -1);
    s.name_object(f, k);
    s.filled(s.first + k);
  }
  const contours_from_binary_proc trace = volume_object_hooks().contours_from_binary;
  const int64_t pixels = (int64_t)f.rows * f.columns;
  std::vector<unsigned char> mask((size_t)pixels);
  long_progress progress("Importing objects from SEG file", "Currently importing frame %li of %li.\n", f.frames);
  for (long k = 0; k < f.frames; ++k) {
    const long seg = s.number_index(f, entry(f.referenced_segments, k));
    if (!progress.step(k)) break;
    if (seg < 0 || !s.read[seg]) continue;
    const long frame = seg_frame(s, f, k);
    if (frame < 0) {
      s.misaligned = true;
      continue;
    }
    // Frames follow one another bit by bit, lowest bit first.
    const unsigned char *bits = data + f.pixel_offset;
    const int64_t start = k * pixels;
    for (int64_t p = 0; p < pixels; ++p) {
      const int64_t b = start + p;
      mask[(size_t)p] = (bits[b >> 3] >> (b & 7)) & 1 ? 2 : 0;
    }
    if (!trace) continue;
    contour_set found;
    trace(mask.data(), f.columns, f.rows, 1, &found, s.tolerance);
    for (const contour &c : found.contours)
      s.objects[s.first + seg].insert_at_frame((int)frame, c);
  }
}

// The structures a file cut short holds whole, out of its labels.
long structures_whole(const import_state &s, const dicom_object_file &f) {
  long whole = 0;
  for (size_t k = 0; k < f.labels.size() && k < s.read.size(); ++k)
    whole += s.read[k];
  return whole;
}

// The objects an import of a file cut short used: up to the last structure
// it held whole, so the next file of an import of several follows on from
// there rather than after objects this one left as they were.
long objects_used(const import_state &s, const dicom_object_file &f) {
  long used = 0;
  for (size_t k = 0; k < f.labels.size() && k < s.read.size(); ++k)
    if (s.read[k]) used = (long)k + 1;
  return used;
}

void report_ended_early(const import_state &s, const dicom_object_file &f, const wxFileName &file) {
  wxLogWarning("The file ends early: only %li of %li structures were read from '%s'.", structures_whole(s, f),
               (long)f.labels.size(), file.GetFullPath());
}

void report_problems(const import_state &s) {
  if (!s.misaligned && !s.beyond && !s.too_many) return;
  wxString text = "There were some problems loading contours from this file:\n";
  if (s.misaligned) text += " - some planar contours did not align with any of the images in the data\n";
  if (s.beyond) text += " - some planar contours extended beyond the edges of the data images\n";
  if (s.too_many) text += wxString::Format(" - there were more contours than the available %i objects\n", user_objects);
  wxLogWarning("%s", text);
}

} // namespace

long dicom_utility::read_dicom_object_data(wxFileName file, bool check) {
  if (!objects_can_be_imported() || !file.FileExists()) return 0;
  mapped_file mapped(file.GetFullPath().fn_str());
  if (!mapped.ok()) return 0;

  import_state s;
  s.frames = loaded_frame_transforms();
  s.width = res->RES_BUF_WIDTH->read(nullptr);
  s.height = res->RES_BUF_HEIGHT->read(nullptr);
  s.xscale = res->RES_XSCALE->read(nullptr);
  s.yscale = res->RES_YSCALE->read(nullptr);
  s.tolerance = res->RES_SIMPLIFY_THRESH->read(nullptr) / 10.0;
  s.first = res->CURRENT_OBJECT->read(nullptr);
  s.objects = res->RES_OBJECT->read(nullptr);
  if (s.xscale <= 0 || s.yscale <= 0 || s.first < 0) return 0;

  dicom_object_file f = dicom_object_parse(mapped.data(), mapped.size(), !check);
  // Which ROIs a file cut short holds whole shows only in their contours.
  if (check && f.ended_early && f.rtstruct) f = dicom_object_parse(mapped.data(), mapped.size(), true);
  // Cut while it was read: what the parse saw past the cut is no structure.
  if (mapped.cut()) {
    wxLogWarning("The file '%s' was cut short while it was read: nothing was imported from it.", file.GetFullPath());
    return 0;
  }
  s.accepted = std::min<long>((long)f.numbers.size(), std::max<long>(0, user_objects - s.first));
  s.too_many = (long)f.numbers.size() > s.accepted;
  check_segmentation(f, s);
  s.read = structures_read(f);
  const long labels = (long)f.labels.size();
  const bool cut_short = f.ended_early && structures_whole(s, f) < labels;

  if (check) {
    if (!(f.rtstruct || f.seg) || labels == 0) {
      wxLogWarning("Either this file is not a DICOM file, or it does not contain loadable RTSTRUCT or SEG objects.");
      return 0;
    }
    if (cut_short && structures_whole(s, f) == 0) {
      report_ended_early(s, f, file);
      return 0;
    }
    if (!many_labels_accepted(labels)) return 0;
    std::vector<wxString> names;
    for (const std::string &l : f.labels)
      names.push_back(wxString::FromUTF8(l));
    if (!overwrite_accepted(s.first, names,
                            "Loading this DICOM file will overwrite the contours in the following object(s):\n",
                            "Import DICOM RTSTRUCT file", s.read))
      return 0;
    return labels;
  }

  if (f.rtstruct) import_rois(s, f);
  if (f.seg && f.pixel_data) import_segments(s, f, mapped.data());
  if (s.tracker != -2) {
    updated_object(true, true, false, s.tracker, -1, -1, true);
    base_res_t::make_pending_writes_happen();
  }
  report_problems(s);
  if (!cut_short) return labels;
  report_ended_early(s, f, file);
  return objects_used(s, f);
}
