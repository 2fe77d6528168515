/*
 * Gates an import of objects and maps its slices to the loaded frames. objects_can_be_imported has
 * to succeed first, because loaded_frame_transforms dereferences bufp unchecked. Both questions
 * take only wxYES as consent.
 */
#include "volume/object_import_common.h"

#include "core/dynabuf.h"
#include "core/objects.h"
#include "core/ui_port.h"
#include "resources/frame_pose.h"
#include "resources/res_catalogue.h"

#include <cmath>

bool objects_can_be_imported() {
  if (!bufp || res->RES_BUF_FRAMES->read(nullptr) == 0 || !res->RES_POS_REC->read(nullptr)) return false;
  return !bufp->images.empty();
}

frame_transforms loaded_frame_transforms() {
  frame_transforms t;
  // The smaller count bounds the loop, so i is a valid index for the images as well.
  const long n = std::min<long>(res->RES_BUF_FRAMES->read(nullptr), (long)bufp->images.size());
  t.to_frame.resize(n > 0 ? n : 0);
  t.has.assign(t.to_frame.size(), false);
  for (long i = 0; i < n; ++i) {
    counted_array_ptr<float> pose = bufp->positioncp(i);
    // A frame without a pose keeps its default matrix, so callers must test has[i] before using
    // to_frame[i].
    if (!pose) continue;
    t.to_frame[i] = world_to_frame(pose.get());
    t.has[i] = true;
  }
  return t;
}

bool many_labels_accepted(long labels) {
  if (res->RES_EXPERT_MODE->read(nullptr) || labels <= 30) return true;
  return ui().question(wxString::Format(
                           "There are %li different labels.\nStill continue to create objects from this file?", labels),
                       wxString(), false) == wxYES;
}

bool overwrite_accepted(long first_object, const std::vector<wxString> &new_names, const wxString &intro,
                        const wxString &title, const std::vector<bool> &taken) {
  const contour_object *objects = res->RES_OBJECT->read(nullptr);
  wxString text = intro;
  bool any = false;
  for (size_t k = 0; k < new_names.size(); ++k) {
    const long o = first_object + (long)k;
    // The range test comes first because o indexes objects right after it.
    if (o < 0 || o >= user_objects || objects[o].sets.empty() || (k < taken.size() && !taken[k])) continue;
    text += wxString::Format("  '%s' will be replaced with '%s'\n", objects[o].name, new_names[k]);
    any = true;
  }
  if (!any) return true;
  text += "Do you want to continue?";
  return ui().question(text, title, false) == wxYES;
}

long label_slice_frame(double depth, double spacing, long frames) {
  double index = depth / spacing;
  // A zero spacing gives infinity or NaN, which must not reach the cast to long.
  if (!std::isfinite(index)) return -1;
  const double nearest = std::round(index);
  // 2.9995 snaps to 3, while 2.99 truncates to 2. Just before the stack, -0.4 still lands on frame
  // 0, but -0.9995 snaps to -1 and is refused.
  if (std::fabs(index - nearest) < 0.001) index = nearest;
  index = std::trunc(index);
  if (index < 0 || index >= (double)frames) return -1;
  return (long)index;
}
