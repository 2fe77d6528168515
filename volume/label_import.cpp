// A NIfTI or Analyze label volume becomes one contour object per label of the
// regular data already loaded. The whole volume is read before any object
// changes, so every refusal leaves the objects as they were.

#include "core/dynabuf.h"
#include "core/long_progress.h"
#include "core/objects.h"
#include "resources/object_bookkeeping.h"
#include "resources/object_lines.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"
#include "volume/nifti_reader.h"
#include "volume/object_hooks.h"
#include "volume/object_import_common.h"

#include <wx/log.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Logged as the format string itself, so it must hold no percent sign.
const char *const not_categorical = "This NIfTI or Analyze file does not appear to contain categorical data.\nOr "
                                    "there are more labels than available objects.";

// Per loaded frame: its largest label and one contour set per label.
struct frame_labels {
  long largest = 0;
  std::vector<contour_set> sets;
};

// The header refusals, in the reader's words; silent for a file without a
// header of a NIfTI or Analyze size.
void report_open(nifti_open_status st, const wxFileName &file, const nifti_reader &r) {
  switch (st) {
  case nifti_open_status::not_format:
    break;
  case nifti_open_status::no_magic:
  case nifti_open_status::compressed_pair:
    wxLogWarning("This is not a NIfTI or Analyze file.");
    break;
  case nifti_open_status::read_failed:
    wxLogWarning("%s", nifti_refusal(st, r, file.GetFullName()));
    wxLogWarning(not_categorical);
    break;
  default:
    wxLogWarning("%s", nifti_refusal(st, r, file.GetFullName()));
    break;
  }
}

// Sizes must match exactly and pixel scales within one part in 100,000: against 0.1, a scale of
// 0.1000005 passes and 0.100002 does not. The cross product of nx and ny must also point along the
// normal of the first loaded frame, so a volume facing the opposite way, whose product is
// negative, is refused.
bool same_geometry(const nifti_info &in, const vertex3d &normal) {
  const double xs = res->RES_XSCALE->read(nullptr), ys = res->RES_YSCALE->read(nullptr);
  return in.xpixels == res->RES_BUF_WIDTH->read(nullptr) && in.ypixels == res->RES_BUF_HEIGHT->read(nullptr) &&
         std::fabs(in.xscale / xs - 1) <= 1e-5 && std::fabs(in.yscale / ys - 1) <= 1e-5 &&
         in.nx.cross(in.ny).dot(normal) >= 0.9999;
}

// Reads one slice into mask (label + 1, 0 for none); false on a short read or
// a label that is not a whole number in range. A slice without a frame
// (judge false) is only read past.
bool read_labels(nifti_reader &r, std::vector<unsigned char> &mask, bool judge, long *smallest, long *largest) {
  const nifti_info &in = r.info;
  const int64_t n = in.xpixels * in.ypixels, size = in.datasize;
  std::vector<unsigned char> raw((size_t)(n * size));
  if (r.stream.read(raw.data(), n * size) != n * size) {
    wxLogWarning("Unable to read data from NIfTI or Analyze file.");
    return false;
  }
  // The bytes are consumed, but smallest and largest stay as they were, so labels in a slice
  // without a frame neither refuse the file nor add objects.
  if (!judge) return true;
  // Labels are the file's own values, signed as it holds them.
  const double mult = in.file_slope, add = in.file_inter;
  for (int64_t i = 0; i < n; ++i) {
    long label;
    if (size == 1) {
      label = in.datasigned ? (long)(signed char)raw[(size_t)i] : (long)raw[(size_t)i];
    } else {
      double v;
      const unsigned char *p = raw.data() + i * size;
      if (size == 2) {
        uint16_t u;
        std::memcpy(&u, p, 2);
        v = in.datasigned ? (double)(int16_t)u : (double)u;
      } else if (in.datafloat) {
        float f;
        std::memcpy(&f, p, 4);
        v = f;
      } else {
        int32_t s;
        std::memcpy(&s, p, 4);
        v = s;
      }
      // The scaled value goes to the nearest whole label: 299 with slope 0.01 and intercept 0
      // gives 2.99, hence 3. NaN, infinity and sizes past 2e9 are refused before the cast, which
      // is undefined for a value that long cannot hold.
      const double l = std::round(v * mult + add);
      if (!std::isfinite(l) || std::fabs(l) > 2e9) return false;
      label = (long)l;
    }
    *smallest = std::min(*smallest, label);
    *largest = std::max(*largest, label);
    // Label 3 is stored as 4, the value trace_labels looks for with l + 1.
    mask[(size_t)i] = (label & 0xff) ? (unsigned char)(label + 1) : 0;
  }
  return true;
}

void trace_labels(std::vector<unsigned char> &mask, long width, long height, frame_labels &fl, double tolerance) {
  const contours_from_binary_proc trace = volume_object_hooks().contours_from_binary;
  // Index 0 belongs to label 1. Without a hook the sets stay empty.
  fl.sets.assign((size_t)fl.largest, contour_set());
  if (!trace) return;
  if (fl.largest == 1) {
    trace(mask.data(), width, height, 1, fl.sets.data(), tolerance);
    return;
  }
  // With several labels, each is traced from a copy in which the others are background. The copy
  // keeps the value l + 1, which is all that tells the hook the label, since each call passes the
  // same array of sets. Labels the slice lacks are passed over.
  std::vector<unsigned char> one(mask.size());
  for (long l = 1; l <= fl.largest; ++l) {
    bool any = false;
    for (size_t i = 0; i < mask.size(); ++i)
      any |= (one[i] = mask[i] == (unsigned char)(l + 1) ? mask[i] : 0) != 0;
    if (any) trace(one.data(), width, height, fl.largest, fl.sets.data(), tolerance);
  }
}

} // namespace

long dicom_utility::read_hdr_object_data(wxFileName file) {
  // Slices are matched to frames by a distance and one spacing, so a RES_ZSCALE of 0, which
  // check_for_image_stack leaves for anything but an even stack, rules the import out.
  if (!objects_can_be_imported() || res->RES_ZSCALE->read(nullptr) == 0 || !file.FileExists()) return 0;
  const long frames = res->RES_BUF_FRAMES->read(nullptr), first = res->CURRENT_OBJECT->read(nullptr);
  counted_array_ptr<float> pose0 = bufp->positioncp(0);
  if (!pose0 || first < 0 || first >= user_objects) return 0;
  matrix16d frame0;
  frame0.forward(pose0.get());
  const vertex3d normal = frame0.get_z(), origin0 = frame0.get_t();
  const double zscale = res->RES_ZSCALE->read(nullptr);

  nifti_reader r;
  const nifti_open_status st = r.open_at(file.GetFullPath(), 0, 0);
  if (st != nifti_open_status::ok) {
    report_open(st, file, r);
    return 0;
  }
  const nifti_info &in = r.info;
  if (!same_geometry(in, normal)) {
    wxLogWarning("This NIfTI or Analyze file contains data with a different image size,\nscale or orientation to the "
                 "currently loaded data.");
    return 0;
  }
  if (!r.stream.skip(in.rel_offset)) {
    report_open(nifti_open_status::read_failed, file, r);
    return 0;
  }

  const long width = (long)in.xpixels, height = (long)in.ypixels, slices = (long)in.frames;
  std::vector<unsigned char> mask((size_t)(width * height));
  // Indexed by loaded frame, not by slice, since the two may differ in number and order.
  std::vector<frame_labels> table((size_t)frames);
  const double tolerance = res->RES_SIMPLIFY_THRESH->read(nullptr) / 10.0;
  long largest = 0;
  bool misaligned = false;
  {
    long_progress progress("Importing objects from NIfTI or Analyze file", "Currently importing frame %li of %li.\n",
                           slices);
    for (long k = 0; k < slices; ++k) {
      if (!progress.step(k)) break;
      // The distance of slice k from frame 0 is taken along the normal; label_slice_frame turns it
      // into a frame index, negative when none fits.
      const vertex3d p = in.offset + in.nz * (k * in.zscale);
      const long f = label_slice_frame((p - origin0).dot(normal), zscale, frames);
      if (f < 0) misaligned = true;
      long smallest = 0, slice_largest = 0;
      if (!read_labels(r, mask, f >= 0, &smallest, &slice_largest) || smallest < 0) {
        wxLogWarning(not_categorical);
        return 0;
      }
      if (f < 0) continue;
      frame_labels &fl = table[(size_t)f];
      fl.largest = std::max(fl.largest, slice_largest);
      largest = std::max(largest, fl.largest);
      // Tested before tracing, because trace_labels makes a contour set for every number up to the
      // largest label: a stray value of a million would allocate a million sets. The same test
      // after the loop gives the refusal.
      if (largest + first > user_objects) break;
      if (fl.largest > 0) trace_labels(mask, width, height, fl, tolerance);
    }
  }
  r.close();

  // Labels fill objects first to first + largest - 1: with first 3 and user_objects 8, five labels
  // fit and six do not.
  if (largest + first > user_objects) {
    wxLogWarning(not_categorical);
    return 0;
  }
  if (!many_labels_accepted(largest) || largest == 0) return 0;
  wxString base = file.GetName();
  // GetName drops only the last extension, so brain.nii.gz arrives as brain.nii and is cut to
  // brain here.
  if (base.Find('.') != wxNOT_FOUND) base = base.BeforeFirst('.');
  std::vector<wxString> names;
  for (long l = 1; l <= largest; ++l)
    names.push_back(largest == 1 ? base : wxString::Format("%s label %li", base, l));
  if (!overwrite_accepted(
          first, names, "Loading this NIfTI or Analyze file will overwrite the contours in the following object(s):\n",
          "Import NIfTI or Analyze file"))
    return 0;
  if (misaligned)
    wxLogWarning("There are some problems loading contours from this file:\n - some planar contours do not align with "
                 "any of the images in the data\n");

  contour_object *objects = res->RES_OBJECT->read(nullptr);
  // Gaps count too: a file holding labels 1 and 4 alone clears and names four objects, two of them
  // left empty. Clearing comes before the insertion below, which adds to what an object holds.
  for (long l = 1; l <= largest; ++l) {
    clear_object(true, true, false, first + l - 1, -1, -1);
    objects[first + l - 1].name = kept_object_name(first + l - 1, names[(size_t)(l - 1)]);
  }
  // A frame's sets reach only to its own largest label, and a frame without labels has none, so
  // the size of each bounds the loop.
  for (long f = 0; f < frames; ++f)
    for (size_t l = 0; l < table[(size_t)f].sets.size(); ++l)
      for (const contour &c : table[(size_t)f].sets[l].contours)
        objects[first + (long)l].insert_at_frame((int)f, c);
  updated_object(true, true, false, largest == 1 ? first : -1, -1, -1, true);
  base_res_t::make_pending_writes_happen();
  return largest;
}
