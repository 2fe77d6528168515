/*
 * Fills the frame buffer with identical 16-bit frames whose values vary only by column, a blurred
 * band between two plateaus, and sets the catalogue and DICOM state to match.
 */
#include "support/slab_frames.h"

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"

#include <cmath>

unsigned short slab_value(long col) {
  // A Gaussian's full width at half maximum is 2.3548 sigma, so s is sigma in pixels for a width
  // of 0.1.
  const double s = 0.1 / 2.3548 / slab_pixel, x = col + 0.5;
  auto phi = [&](double u) { return 0.5 * std::erfc(-u / (s * std::sqrt(2.0))); };
  // Well clear of the edges at 20 and 32 this gives 1074, 2224 and 1274, or 50, 1200 and 250 after
  // the -1024 offset.
  return (unsigned short)std::lround(1024 + 50 + 1150 * phi(x - 20) - 950 * phi(x - 32));
}

void load_slab_frames() {
  for (long f = 0; f < slab_frames; ++f) {
    auto *p16 = new unsigned short[slab_width * slab_height];
    for (long i = 0; i < slab_width * slab_height; ++i)
      p16[i] = slab_value(i % slab_width);
    bufp->images.push_back(cip_t(nullptr, p16, slab_width * slab_height));
    bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, (float)(f * slab_pixel), 0, 0, 0}));
  }
  resource_t &r = *res;
  r.RES_BUF_WIDTH->write(slab_width);
  r.RES_BUF_HEIGHT->write(slab_height);
  r.RES_BUF_FRAMES->write(slab_frames);
  r.RES_XSCALE->write(slab_pixel);
  r.RES_YSCALE->write(slab_pixel);
  r.RES_DICOM_HUB->write(-1024.0);
  r.RES_BUF_DICOM->write(true);
  r.RES_THICKNESS_LINE->write(1.2);
  dicom_utility::dicom = dicom_t();
  dicom_utility::dicom.loaded = true;
}

void unload_slab_dicom() { dicom_utility::dicom = dicom_t(); }
