#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"
#include "volume/windowing.h"

#include <vector>

namespace {

// W x H of every frame; 0 when the description is unusable.
long frame_pixels() {
  const long w = res->RES_BUF_WIDTH->value, h = res->RES_BUF_HEIGHT->value;
  long n = 0;
  if (w <= 0 || h <= 0 || __builtin_mul_overflow(w, h, &n)) return 0;
  return n;
}

} // namespace

void dicom_utility::window_dicom(unsigned short *pixels16, unsigned char **pixels8, long *size, long *stamp) {
  const long n = frame_pixels();
  if (n == 0 || !pixels16) return;
  flag_res_t *redraw = res->RES_DICOM_REDRAW;
  if (*pixels8 && *size > 0 && *size != n) {
    // A record made for frames of another size (kept across a load of other
    // data): its 16-bit pixels may be fewer than the frame has, so it keeps
    // the image it has.
    return;
  }
  if (!*pixels8 || *size != n) {
    // A record whose 8-bit array is missing (or of unknown size) gets a new
    // one of the frame's size; it becomes the record's.
    delete[] * pixels8;
    *pixels8 = new unsigned char[n];
    *size = n;
  } else if (*stamp == redraw->write_count) {
    return;
  }

  const long filter_z = res->RES_DICOM_FILTER_Z->value;
  double_res_t *width = res->RES_DICOM_WIN_WIDTH, *centre = res->RES_DICOM_WIN_CENTRE;
  double wd, c;
  if (*stamp != -2 && !filtering_in_3d && filter_in_3d(filter_z)) {
    // The pass windowed every frame, this one included; the stamp is set here
    // too for callers that pass a copy of the record's stamp.
    *stamp = redraw->write_count;
    return;
  }
  if (*stamp == -2) {
    // Dragging the window shows it before the batch applies it.
    wd = width->pending_value;
    c = centre->pending_value;
  } else {
    wd = width->value;
    c = centre->value;
  }
  *stamp = redraw->write_count;

  if (!dicom.loaded) {
    fill_checkerboard(*pixels8, res->RES_BUF_WIDTH->value, res->RES_BUF_HEIGHT->value);
    return;
  }

  const unsigned short *src = pixels16;
  std::vector<unsigned short> smoothed;
  const long strength = res->RES_DICOM_FILTER->value;
  if (strength >= 1 && !filtering_in_3d) {
    smoothed.resize(n);
    filter(pixels16, res->RES_BUF_WIDTH->value, res->RES_BUF_HEIGHT->value, strength, smoothed.data());
    src = smoothed.data();
  }
  const window_map map = window_coefficients(res->RES_DICOM_HUM->value, res->RES_DICOM_HUB->value, c, wd);
  window_pixels(src, *pixels8, n, map, dicom.padding);
}
