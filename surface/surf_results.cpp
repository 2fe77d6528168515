/*
 * Tells whether the per-vertex measures have changed since they were filed, by comparing a CRC of
 * them with the stored one.
 */
#include "surface/surf_results.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace {

uLong add_bytes(uLong crc, const void *data, size_t n) {
  const auto *p = static_cast<const Bytef *>(data);
  while (n > 0) {
    // crc32 takes its length as a uInt, so larger arrays go in pieces.
    const uInt step = (uInt)std::min<size_t>(n, UINT_MAX / 2);
    crc = crc32(crc, p, step);
    p += step;
    n -= step;
  }
  return crc;
}

} // namespace

uint32_t surface_interp::results_fingerprint() const {
  uLong crc = crc32(0L, Z_NULL, 0);
  const int64_t n = std::max<int64_t>(surf.np, 0);
  crc = add_bytes(crc, &n, sizeof n);
  const unsigned char flags[2] = {(unsigned char)reversed, (unsigned char)fwhm_pending};
  crc = add_bytes(crc, flags, sizeof flags);
  for (auto measure : measure_arrays) {
    const double *values = (this->*measure).get();
    // The presence byte makes the same values held under a different measure give a different sum.
    const unsigned char held = values != nullptr;
    crc = add_bytes(crc, &held, 1);
    if (values) crc = add_bytes(crc, values, (size_t)n * sizeof(double));
  }
  return (uint32_t)crc;
}

bool surface_interp::results_unsaved() const {
  // With no measures there is nothing to save, whatever filed_results holds.
  const bool held = std::any_of(measure_arrays.begin(), measure_arrays.end(),
                                [this](auto measure) { return (this->*measure) != nullptr; });
  return held && filed_results != results_fingerprint();
}
