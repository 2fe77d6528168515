/*
 * Settles what depends on the frame poses and on the program version once data has been loaded.
 * The stack check derives the spacing from the poses, writes it to RES_ZSCALE and can then hand
 * over to the half-pixel shift, which changes the poses in the frame buffer. The version update
 * runs through steps bounded by version numbers, from the lowest bound up, so one old file can
 * pass several; files up to 7.3 may reach the same shift from there. Its writes go through
 * write_no_changeprocs and are brought into force together at the end.
 */
#include "volume/load_checks.h"

#include "core/dynabuf.h"
#include "core/version.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"
#include "volume/geometry_rule.h"
#include "volume/stack_geometry.h"

#include <wx/log.h>

#include <climits>

namespace {

// The poses of the frames when every frame has exactly one.
bool frame_poses(std::vector<float *> *poses) {
  const size_t n = bufp->images.size();
  if (bufp->positions.size() != n) return false;
  poses->clear();
  for (auto &p : bufp->positions) {
    // On false the list may be half filled, so callers use it only on true.
    if (!p) return false;
    // These are borrowed pointers into the frame buffer: writing through them moves the frames
    // themselves.
    poses->push_back(p.get());
  }
  return true;
}

void raise(flag_res_t *flag) { flag->write_no_changeprocs(-1, -2, -2, -2); }

} // namespace

void check_for_image_stack(bool half_pixel) {
  const long n = (long)bufp->images.size();
  std::vector<float *> poses;
  // Whatever keeps the spacing from being worked out, this untouched result is still written
  // below, so a spacing from earlier data does not live on.
  stack_result stack;
  if (n >= 2 && frame_poses(&poses) && res->RES_AZIMUTH->pending_value == 0 && res->RES_ELEVATION->pending_value == 0 &&
      res->RES_ROLL->pending_value == 0) {
    std::vector<dicom_pose> copies;
    for (float *p : poses)
      copies.push_back({p[0], p[1], p[2], p[3], p[4], p[5]});
    stack = stack_spacing(copies);
  }
  res->RES_ZSCALE->write(stack.zscale);
  if (half_pixel) correct_half_pixel_offset(false);
  // A script gets the spacing and the shift but none of the messages.
  if (res->RES_IN_SCRIPT->value) return;
  if (stack.uneven && res->RES_BUF_DICOM->pending_value) {
    wxLogWarning("This file appears to be a stack of image frames.\nHowever they are not evenly spaced, starting "
                 "from frame %li of %li.\nIt is possible that some frames are missing or duplicated.\nYou might be "
                 "able to fix this using 'file', 'export specific frames'.",
                 stack.break_frame, n);
  } else if (!res->RES_EXPERT_MODE->value && n >= 2 && bufp->positions.empty()) {
    wxLogWarning("This data contains multiple 2D frames with no locations.\nIf this is intended to be a 3D data set, "
                 "you need to provide these.\nTry using 'configure', 'image location' to set the frame spacing and "
                 "pixel size.");
  }
}

void check_frame_places(const wxString &name) {
  std::vector<const float *> poses;
  // Null poses are pushed as well, which keeps each index equal to the frame number the warning
  // prints.
  for (const counted_array_ptr<float> &p : bufp->positions)
    poses.push_back(p.get());
  long first = 0, second = 0;
  if (!shared_place(poses, &first, &second)) return;
  const float *p = poses[(size_t)first];
  wxLogWarning("Frames %li and %li of %s lie at the same place, (%s, %s, %s) cm: both are kept.", first, second, name,
               number_text(p[0]), number_text(p[1]), number_text(p[2]));
}

// Not repeatable: each call shifts by another half pixel, so the caller must know that the
// positions still name pixel centres. With fewer than two frames, or a pose missing, nothing
// moves, marks included.
void correct_half_pixel_offset(bool marks_too) {
  std::vector<float *> poses;
  if (bufp->images.size() < 2 || !frame_poses(&poses)) return;
  // The poses are moved through their pointers, and the displacement comes back to be taken from
  // the marks too. A pixel of 0.08 cm passes 0.04.
  const vertex3d d = half_pixel_shift(poses, res->RES_XSCALE->pending_value / 2, res->RES_YSCALE->pending_value / 2);
  if (!marks_too) return;
  landmarks *marks = res->RES_LANDMARKS->value;
  if (marks && !marks->empty()) {
    for (landmark_t &m : *marks)
      m.position -= d;
    raise(res->LANDMARK);
  }
  curve_set *curves = res->RES_CURVE->value;
  bool moved = false;
  if (curves)
    for (curve &c : *curves)
      for (surf_intersection_t &p : c.points) {
        p.pos -= d;
        moved = true;
      }
  if (moved) raise(res->CURVE);
}

void update_resource_version() {
  const wxString old_version = res->RES_VERSION->value;
  if (old_version == SVERSION) return;
  double v = 0;
  // A version that cannot be parsed leaves the document alone, as no step could be chosen for it.
  if (!parse_version(old_version, &v)) return;

  const dicom_t &desc = dicom_utility::dicom;
  const bool image_data = res->RES_BUF_DICOM->value && desc.loaded;
  wxString notice;
  bool quiet_step = false, adjusted = false; // steps that show nothing / steps that warn

  if (v <= 5.0) {
    // A scale the file gave beyond a tenth of the range stays at its end
    // rather than overflow.
    const long scale = res->RES_THICKNESS_SCALE_MM->value;
    long converted = 0;
    // A stored 12 becomes 120; on overflow the sign of scale picks the end.
    if (__builtin_mul_overflow(scale, 10L, &converted)) converted = scale < 0 ? LONG_MIN : LONG_MAX;
    res->RES_THICKNESS_SCALE_MM->write_no_changeprocs(converted);
    notice += wxString::Format("Converting thickness scale from a version %s file to the current version %s.\n\n",
                               old_version, SVERSION);
    quiet_step = true;
  }
  // Files up to 5.3 take slope and intercept from the images whatever they hold; later ones do so
  // only where the units are known and the values differ.
  if (v <= 5.3 && image_data) {
    res->RES_DICOM_HUM->write_no_changeprocs(desc.slope);
    res->RES_DICOM_HUB->write_no_changeprocs(desc.intercept);
    raise(res->RES_DICOM_REDRAW);
    notice += "Adding resources for conversion to Hounsfield Units which can now be adjusted using the Image display "
              "dialog.\n";
    quiet_step = true;
  } else if (v > 5.3 && image_data && desc.units != "??" &&
             (res->RES_DICOM_HUM->value != desc.slope || res->RES_DICOM_HUB->value != desc.intercept)) {
    if (res->RES_DICOM_HUM->value != desc.slope) res->RES_DICOM_HUM->write_no_changeprocs(desc.slope);
    if (res->RES_DICOM_HUB->value != desc.intercept) res->RES_DICOM_HUB->write_no_changeprocs(desc.intercept);
    raise(res->RES_DICOM_REDRAW);
    notice += "Resources for conversion to Hounsfield Units adjusted to match data files.\n";
    adjusted = true;
  }
  if (v <= 7.12) {
    if (res->RES_THICKNESS_CREATE_INNER->value > 0) res->RES_THICKNESS_CREATE_INNER->write_no_changeprocs(3);
    if (res->RES_THICKNESS_CREATE_OUTER->value > 0) res->RES_THICKNESS_CREATE_OUTER->write_no_changeprocs(2);
    quiet_step = true;
  }
  if (v <= 7.23 && image_data) {
    res->RES_DICOM_UNITS->write_no_changeprocs(desc.units);
    notice += "Adding resource for data units which can now be adjusted using the Image display dialog.\n";
    quiet_step = true;
  } else if (v > 7.23 && image_data && desc.units != "??" && res->RES_DICOM_UNITS->value != desc.units) {
    res->RES_DICOM_UNITS->write_no_changeprocs(desc.units);
    notice += "Resource for data units adjusted to match data files.\n";
    adjusted = true;
  }
  // The pair 0.25 and -0.5 is kept; any other is scaled, 0.75 and -0.75 for instance becoming
  // exactly that pair. One matching value is not enough to be kept.
  if (v <= 7.24 && !(res->RES_LIGHTING_LEFT_RIGHT->value == 0.25 && res->RES_LIGHTING_UP_DOWN->value == -0.5)) {
    res->RES_LIGHTING_LEFT_RIGHT->write_no_changeprocs(res->RES_LIGHTING_LEFT_RIGHT->value / 3);
    res->RES_LIGHTING_UP_DOWN->write_no_changeprocs(2 * res->RES_LIGHTING_UP_DOWN->value / 3);
    quiet_step = true;
  }
  if (v <= 7.3 && res->RES_CORRECT_HALF_PIXEL_OFFSET->value && res->RES_BUF_DICOM->pending_value &&
      !res->RES_POS_MANUAL->pending_value) {
    // One displacement serves all landmarks and curve points, which fits only frames that share
    // their directions. A RES_ZSCALE of 0 means no even stack, so then the frames alone move.
    correct_half_pixel_offset(res->RES_ZSCALE->value != 0);
    raise(res->IM);
    notice += "Adjusting half-pixel offset in positions to account for corner-based rather than centre-based "
              "definition in Kelmorant.\n";
    quiet_step = true;
  }
  // A file that needed no step keeps its old version string, so a later call goes through the
  // tests again.
  if (!quiet_step && !adjusted) return;

  // A version 6.0 file whose slope differs from its images sets both flags, so its notice is built
  // but not shown.
  notice += "Please ensure the file is saved if you want to preserve the conversion.";
  // Upgrades of older files are silent; a file of this era whose image
  // description disagrees with its images is worth telling about.
  if (adjusted && !quiet_step) wxLogWarning("%s", notice);
  res->RES_VERSION->write_no_changeprocs(SVERSION);
  base_res_t::make_pending_writes_happen();
}
