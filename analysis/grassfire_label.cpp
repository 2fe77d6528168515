// The pixels of one label value of a label map become the contours of one
// object, frame by frame: no threshold, no growing, no filling.

#include "analysis/grassfire.h"

#include "analysis/object_surfaces.h"
#include "core/dynabuf.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

// 2 in mask where the pixel equals v, 0 elsewhere; true when any did. In
// chunks of a fixed length, which the compiler turns into vector compares.
template <class T> bool mark_equal(const T *__restrict pixels, std::size_t n, T v, unsigned char *__restrict mask) {
  constexpr std::size_t chunk = 64;
  unsigned char any = 0;
  std::size_t i = 0;
  for (; i + chunk <= n; i += chunk)
    for (std::size_t k = 0; k < chunk; ++k) {
      const unsigned char m = pixels[i + k] == v ? 2 : 0;
      mask[i + k] = m;
      any |= m;
    }
  for (; i < n; ++i) {
    const unsigned char m = pixels[i] == v ? 2 : 0;
    mask[i] = m;
    any |= m;
  }
  return any != 0;
}

// The same for a label of any value: no pixel of type T holds one outside its range.
template <class T> bool mark_label(const T *pixels, std::size_t n, long label, unsigned char *mask) {
  if (label < (long)std::numeric_limits<T>::min() || label > (long)std::numeric_limits<T>::max()) {
    std::memset(mask, 0, n);
    return false;
  }
  return mark_equal<T>(pixels, n, (T)label, mask);
}

// Fills mask with 2 where the frame's value equals the label; false when the
// frame has no pixels to compare or none equals the label.
bool label_mask(long frame, long label, bool sixteen, std::vector<unsigned char> &mask) {
  cip_t image = bufp->imagecp(frame);
  if (!image.ptr) return false;
  shared_image &s = *image.ptr;
  const std::size_t n = mask.size();
  if (sixteen) {
    if (!s.pixels16) return false;
    return mark_label(s.pixels16, n, label, mask.data());
  }
  if (s.pixels16) {
    long size = (long)s.size, stamp = (long)s.window_stamp;
    dicom_utility::window_dicom(s.pixels16, &s.pixels, &size, &stamp);
    s.size = size;
    s.window_stamp = stamp;
  }
  if (!s.pixels || (std::size_t)s.size < n) return false;
  return mark_label(s.pixels, n, label, mask.data());
}

} // namespace

bool grassfire::segment_label(long label, long object, long frame, long step, bool replace) {
  const long frame_count = res->RES_BUF_FRAMES->read(nullptr);
  if (frame < 0 || frame >= frame_count || object < 0 || object >= res_object_count - 1) return false;
  const long width = res->RES_BUF_WIDTH->read(nullptr), height = res->RES_BUF_HEIGHT->read(nullptr);
  if (width < 1 || height < 1) return false;
  // The traced contours replace the object's surface.
  if (check_surface_taken((int)object)) return false;
  const bool sixteen = res->RES_BUF_DICOM->read(nullptr) && !dicom_utility::dicom.eight_bit;
  contour_object &target = res->RES_OBJECT->read(nullptr)[object];

  if (replace) {
    long shown = label;
    if (sixteen) shown = std::lround(label * res->RES_DICOM_HUM->read(nullptr) + res->RES_DICOM_HUB->read(nullptr));
    target.name = wxString::Format("From label %li", shown);
    updated_object(true, false, false, object, -1, -1, false);
  }

  std::vector<unsigned char> mask;
  try {
    mask.resize((std::size_t)width * (std::size_t)height);
  } catch (const std::bad_alloc &) {
    return false;
  }
  const long first = step < 1 ? frame : frame % step;
  const long last = step < 1 ? frame : frame_count - 1;
  const long inc = step < 1 ? 1 : step;
  const double tolerance = res->RES_SIMPLIFY_THRESH->read(nullptr) / 10.0;
  bool inserted = false, changed = false, cleared = false;
  // A step past the last frame ends the loop without overflowing.
  for (long f = first; f <= last; f = last - f < inc ? last + 1 : f + inc) {
    if (!label_mask(f, label, sixteen, mask)) {
      if (changed) updated_object(false, true, false, object, f, -1, true);
      continue;
    }
    contour_set found;
    discover_contours_from_binary(mask.data(), width, height, 1, &found, tolerance);
    if (found.contours.empty()) {
      changed = false;
      continue;
    }
    if (replace && !cleared) {
      clear_object(false, true, false, object, -1, -1);
      cleared = true;
    }
    for (const contour &c : found.contours)
      target.insert_at_frame((int)f, c);
    updated_object(false, true, false, object, f, -1, true);
    inserted = changed = true;
  }
  return inserted;
}
