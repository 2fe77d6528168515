/*
 * Maps 16-bit pixels to bytes along one straight line, redoing the work only when the caller's
 * stamp differs from the redraw count.
 */
#include "resources/window_linear.h"

#include "resources/res_catalogue.h"

#include <cmath>

void window_dicom_linear(unsigned short *pixels16, unsigned char **pixels, long *size, long *window_stamp) {
  if (!res || !pixels16) return;
  const long generation = res->RES_DICOM_REDRAW->write_count;
  if (!*pixels) {
    const long width = res->RES_BUF_WIDTH->value;
    const long height = res->RES_BUF_HEIGHT->value;
    long n = 0;
    // Returning here leaves the buffer null and the stamp untouched, so a later call tries again.
    if (width <= 0 || height <= 0 || __builtin_mul_overflow(width, height, &n)) return;
    *pixels = new unsigned char[n];
    *size = n;
  } else if (*window_stamp == generation) {
    return;
  }
  const bool pending = *window_stamp == -2;
  const double centre = pending ? res->RES_DICOM_WIN_CENTRE->pending_value : res->RES_DICOM_WIN_CENTRE->value;
  double width = pending ? res->RES_DICOM_WIN_WIDTH->pending_value : res->RES_DICOM_WIN_WIDTH->value;
  if (!(width > 0)) width = 1; // no division by zero for a degenerate window
  const double slope = res->RES_DICOM_HUM->value;
  const double intercept = res->RES_DICOM_HUB->value;
  // level = v k + b, so the loop is one multiply-add per pixel.
  const double k = slope * 256.0 / width;
  // With slope 1, intercept 0, centre 1000 and width 256, k is 1 and b is -873: value 1000 gives
  // 127 and 1128 gives 255.
  const double b = (intercept - centre) * 256.0 / width + 127.0;
  unsigned char *dst = *pixels;
  for (long i = 0; i < *size; ++i) {
    double level = std::round(pixels16[i] * k + b);
    // Clamping precedes the cast because converting an out-of-range double is undefined.
    dst[i] = !(level >= 1) ? 1 : level > 255 ? 255 : (unsigned char)level; // NaN gives 1
  }
  *window_stamp = generation;
}
