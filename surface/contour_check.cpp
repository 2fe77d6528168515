/*
 * Makes a region map for a set of contours, tries to mend the contours when the map shows a fault,
 * and tells the user how that went. checked_region records the outcome, the repair's flags and the
 * fault's position in a contour_check; report_contour_check later turns that record into a log
 * warning, an object update or a landmark. Its result says whether a landmark was made, the case
 * that warn_landmarked_contours sums up for the user.
 */
#include "surface/contour_check.h"

#include "core/contour.h"
#include "core/objects.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"

#include <wx/log.h>

namespace {

// Either bit is enough: flags of 1 + 2 = 3 count as too significant, 1 + 8 = 9 do not.
bool too_significant(int flags) { return flags & (2 | 16); }

const char *const lower_quality = "\nThis will result in a slightly lower quality surface";

// The warning for a landmarked fault, or null.
wxString landmark_warning(const contour_check &c) {
  // The bits are tested in the order 1, 4, 8, so a crossing is named before copies or overlap.
  // This stays null when a repair was too significant but set none of the three, and the caller
  // then logs nothing.
  const char *what = nullptr;
  if (c.outcome == contour_check::too_significant) {
    if (c.flags & 1)
      what = "Contours self-intersecting, landmark created for frame %i at (%i,%i), too significant to correct.";
    else if (c.flags & 4)
      what = "Contours identical, landmark created for frame %i at (%i,%i), too significant to correct.";
    else if (c.flags & 8)
      what = "Contours overlapping, landmark created for frame %i at (%i,%i), too significant to correct.";
  } else if (c.flags & 1) {
    what = "Contours self-intersecting, landmark created for frame %i at (%i,%i), not able to correct.";
  } else if (c.flags & (4 | 8)) {
    what = "Contours overlapping, landmark created for frame %i at (%i,%i), not able to correct.";
  } else {
    what = "Contours not consistent, landmark created for frame %i at (%i,%i).";
  }
  // The text still holds its three %i; the caller supplies frame, x and y when it logs.
  return what ? wxString(what) + lower_quality : wxString();
}

} // namespace

std::unique_ptr<int16_t[]> checked_region(contour_set &set, int margin, contour_repair repair, contour_check *check,
                                          std::unique_ptr<int16_t[]> *made) {
  *check = contour_check();
  // fault_x describes the last map made of this set and is below 0 when there was no fault. A map
  // handed in must therefore be the newest one, or the test below would judge another map.
  std::unique_ptr<int16_t[]> map = made ? std::move(*made) : set.region(margin, false);
  if (set.fault_x < 0) return map;
  // The repair works on a copy: only a repair that removes the fault takes the
  // set's place, so contours left faulty stay as they were drawn and the
  // surface is built from them.
  contour_set repaired = set;
  // Near the fault first, then every contour of the set.
  for (double tol : {12.0, 0.0}) {
    // Read again on each pass, since the first repair may have removed one fault and left another.
    // The second pass goes on from the copy the first one changed.
    check->x = repaired.fault_x;
    check->y = repaired.fault_y;
    check->flags = repair(repaired, tol, vertex2d(check->x, check->y));
    if (too_significant(check->flags)) {
      check->outcome = contour_check::too_significant;
      return map;
    }
    std::unique_ptr<int16_t[]> mended = repaired.region(margin, false);
    if (repaired.fault_x < 0) {
      check->outcome = contour_check::fixed;
      // The set is replaced together with the map returned, so the caller's contours and map
      // agree.
      set = std::move(repaired);
      return mended;
    }
  }
  // The second repair may have moved the fault, so the landmark goes to the one found last.
  check->x = repaired.fault_x;
  check->y = repaired.fault_y;
  check->outcome = contour_check::not_able;
  return map;
}

bool report_contour_check(const contour_check &check, int object, int frame) {
  if (check.outcome == contour_check::sound) return false;
  if (check.outcome == contour_check::fixed) {
    if (!res->RES_EXPERT_MODE->read(nullptr)) {
      if (check.flags & 1)
        wxLogWarning("Contour on frame %i changed to remove self-intersections", frame);
      else if (check.flags & 4)
        wxLogWarning("Contours on frame %i changed to remove multiple copies", frame);
      else if (check.flags & 8)
        wxLogWarning("Contours on frame %i changed to remove overlap", frame);
    }
    if (object != user_objects) updated_object(false, true, true, object, frame, -1, true);
    return false;
  }
  landmarks *list = res->RES_LANDMARKS->read(nullptr);
  // The name is what stops a rebuild from adding a second landmark: object 3 on frame 12 gives
  // "Obj 3 frm 12 intercept".
  const wxString name = wxString::Format("Obj %i frm %i intercept", object, frame);
  landmarks::iterator existing;
  if (!list || list->find(name, &existing)) return false;
  // Pixels are scaled while z stays a frame number: pixel 100 at a scale of 0.5 gives 50.
  const vertex3d at(check.x * res->RES_XSCALE->read(nullptr), check.y * res->RES_YSCALE->read(nullptr), frame);
  list->add(at, name, LMARK_2D);
  const long count = static_cast<long>(list->size());
  // The size is taken after the landmark is added, so a list grown to 4 writes 3 and 4.
  res->LANDMARK->write_no_changeprocs(count - 1, count, -2, -2);
  const wxString warning = landmark_warning(check);
  if (!warning.empty()) wxLogWarning(warning, frame, check.x, check.y);
  return true;
}

void warn_landmarked_contours() {
  wxLogWarning("Some contours were overlapping or self-intersecting. To fix, either:\n - Locate each landmark and "
               "manually correct any overlap, or\n - Try re-creating the contours with a lower 'contour accuracy' "
               "value.");
}
