// One thickness measurement at a point, as a click on the image or the 3D
// view makes it (the settings read from the catalogue, the profile sampled
// through the frames, the fit and its test), on a CT of 500 frames of 512 x
// 512 pixels (a bone shaft along z: cortex of 2 mm at 1800 HU round marrow of
// 100 HU in tissue of 40 HU, blurred by 0.6 mm, 0.5 mm pixels, 1 mm between
// frames). A click should take a moment whatever the stack's size: the
// median time of a click prints with the fitted thickness, for 50 and 500
// frames.
//
// Arguments (optional): clicks per stack (at least 5, 21 unless given).

#include "bench_common.h"
#include "bench_document.h"

#include "analysis/thickness.h"
#include "volume/dicom_utility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr long side = 512;
constexpr double pixel = 0.05, gap = 0.1; // cm
constexpr double outer = 1.5, wall = 0.2, sigma = 0.06;

// One frame's pixels (stored + 1024): the shaft's cross-section round the
// middle, with a little seeded noise so that the fit sees a real profile.
std::vector<unsigned short> shaft_frame() {
  std::vector<unsigned short> p((size_t)(side * side));
  const auto phi = [](double x) { return 0.5 * std::erfc(-x / (sigma * std::sqrt(2.0))); };
  unsigned state = 12345;
  for (long row = 0; row < side; ++row)
    for (long col = 0; col < side; ++col) {
      const double r = std::hypot((col + 0.5 - side / 2.0) * pixel, (row + 0.5 - side / 2.0) * pixel);
      const double hu = 40 + (1800 - 40) * phi(outer - r) + (100 - 1800) * phi(outer - wall - r);
      state = state * 1103515245u + 12345u;
      const double noise = ((state >> 16) % 31) - 15.0;
      p[(size_t)(row * side + col)] = (unsigned short)std::lround(std::clamp(hu + noise + 1024, 0.0, 65535.0));
    }
  return p;
}

void load(long frames, const std::vector<unsigned short> &frame) {
  bench_reset_document();
  for (long f = 0; f < frames; ++f) {
    auto *p16 = new unsigned short[side * side];
    std::copy(frame.begin(), frame.end(), p16);
    bufp->images.push_back(cip_t(nullptr, p16, side * side));
    bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, (float)(f * gap), 0, 0, 0}));
  }
  resource_t &r = *res;
  r.RES_BUF_WIDTH->write(side);
  r.RES_BUF_HEIGHT->write(side);
  r.RES_BUF_FRAMES->write(frames);
  r.RES_XSCALE->write(pixel);
  r.RES_YSCALE->write(pixel);
  r.RES_ZSCALE->write(gap);
  r.RES_DICOM_HUB->write(-1024.0);
  r.RES_BUF_DICOM->write(true);
  r.RES_POS_REC->write(true);
  r.RES_THICKNESS_IN_FRAME->write(false);
  r.RES_THICKNESS_TYPE->write(3L);
  r.RES_THICKNESS_B->write(1800.0);
  dicom_utility::dicom = dicom_t();
  dicom_utility::dicom.loaded = true;
}

} // namespace

int main(int argc, char **argv) {
  const int clicks = argc > 1 ? std::max(5, std::atoi(argv[1])) : 21;
  install_thickness_record();
  bench_document doc(500);
  const std::vector<unsigned short> frame = shaft_frame();
  std::printf("Thickness at one point (a click), frames of %ld x %ld, CBM v1 with the cortex's density given\n", side,
              side);
  for (long frames : {50L, 500L}) {
    load(frames, frame);
    std::vector<double> seconds;
    double measured = 0;
    long valid = 0;
    for (int k = 0; k < clicks; ++k) {
      // Round the shaft on the middle frame, a new place each click.
      const double a = 2 * M_PI * k / clicks;
      const vertex3d normal(std::cos(a), std::sin(a), 0);
      const vertex3d point(side / 2.0 + normal.x * outer / pixel, side / 2.0 + normal.y * outer / pixel, 0);
      thickness t;
      const auto t0 = bench_clock::now();
      t.fit_at_point(frames / 2, point, normal, false, 0, vertex3d(), 1e10);
      seconds.push_back(seconds_since(t0));
      if (t.fitted && t.thickness_error != thickness::no_estimate) {
        measured += (t.inner_edge - t.outer_edge) * 10;
        ++valid;
      }
    }
    std::printf("  %3ld frames: %.2f ms a click (median of %d; fastest %.2f ms), %ld valid, mean wall %.3f mm (truth "
                "%.1f)\n",
                frames, 1000 * median_of(seconds), clicks, 1000 * *std::min_element(seconds.begin(), seconds.end()),
                valid, valid ? measured / valid : 0.0, wall * 10);
  }
  bench_reset_document();
  return 0;
}
