/*
 * Averages the image values under a contour set's mask and finds their extremes. The mask has its
 * own origin and size, so its cells are shifted by the set's left and top to reach image pixels.
 * The values come from either the 16-bit or the 8-bit buffer, never a mix.
 */
#include "analysis/value_inside_region.h"

#include "core/contour.h"
#include "core/dynabuf.h"
#include "resources/res_catalogue.h"

#include <cstdint>

bool value_inside_region(contour_set *set, double *average, double *maximum, double *minimum) {
  if (!set) return false;
  std::unique_ptr<int16_t[]> map = set->region(1, false);
  if (!map || !bufp) return false;
  const long frame = set->frame;
  if (frame < 0 || frame >= (long)bufp->images.size()) return false;
  cip_t image = bufp->imagecp(frame);
  if (!image.ptr) return false;
  const bool sixteen = res->RES_BUF_DICOM->read(nullptr) && image.ptr->pixels16;
  if (!sixteen) image.update(); // the 8-bit levels of the current window
  const unsigned short *p16 = sixteen ? image.ptr->pixels16 : nullptr;
  const unsigned char *p8 = sixteen ? nullptr : image.ptr->pixels;
  if (!p16 && !p8) return false;
  const long width = res->RES_BUF_WIDTH->read(nullptr), height = res->RES_BUF_HEIGHT->read(nullptr);
  // Widening before the multiplication matters because long can be 32 bits.
  if (!sixteen && (int64_t)width * height > image.ptr->size) return false;

  // The starting extremes lie far outside 0 to 65535, so the first counted pixel replaces both.
  int64_t sum = 0, count = 0, lo = 10000000000LL, hi = -10000000000LL;
  for (int32_t r = 0; r < set->height; ++r) {
    const int64_t y = (int64_t)set->top + r;
    if (y < 0 || y >= height) continue;
    for (int32_t c = 0; c < set->width; ++c) {
      const int64_t x = (int64_t)set->left + c;
      // Parts of the mask beyond the image are skipped: with left = -2, columns 0 and 1 are
      // dropped and column 2 reads x = 0.
      if (x < 0 || x >= width || map[(size_t)r * set->width + c] <= 0) continue;
      const int64_t v = p16 ? p16[y * width + x] : p8[y * width + x];
      sum += v;
      ++count;
      if (v < lo) lo = v;
      if (v > hi) hi = v;
    }
  }
  if (count == 0) return false;
  *average = (double)sum / (double)count;
  *minimum = (double)lo;
  *maximum = (double)hi;
  return true;
}
