#include "support/sheared_ramp.h"

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"

#include <cmath>

void sheared_ramp::load() const {
  for (long k = 0; k < frames; ++k) {
    auto *p16 = new unsigned short[side * side];
    for (long r = 0; r < side; ++r)
      for (long c = 0; c < side; ++c)
        p16[r * side + c] = (unsigned short)(100 + 10 * k + 3 * r + 2 * c);
    bufp->images.push_back(cip_t(nullptr, p16, side * side));
    // The roll turns the frame's y axis about x to (0, cos g, sin g).
    bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, (float)(k * step), 0, 0, (float)tilt}));
  }
  resource_t &r = *res;
  r.RES_BUF_WIDTH->write(side);
  r.RES_BUF_HEIGHT->write(side);
  r.RES_BUF_FRAMES->write(frames);
  r.RES_XSCALE->write(pixel);
  r.RES_YSCALE->write(pixel);
  r.RES_DICOM_HUM->write(1.0);
  r.RES_DICOM_HUB->write(0.0);
  r.RES_BUF_DICOM->write(true);
  r.RES_POS_REC->write(true);
  dicom_utility::dicom = dicom_t();
  dicom_utility::dicom.loaded = true;
  dicom_utility::dicom.padding = 0;
}

double sheared_ramp::value(const vertex3d &p) const {
  // Pixel centres lie at ((c + 1/2) pixel, (r + 1/2) pixel cos g, k step + (r + 1/2) pixel sin g).
  const double g = geometry::to_radians(tilt);
  const double c = p.x / pixel - 0.5, r = p.y / (pixel * std::cos(g)) - 0.5, k = (p.z - p.y * std::tan(g)) / step;
  return 100 + 10 * k + 3 * r + 2 * c;
}
