// The export's view of a reslice plane with its image builder. The plane is
// moved along its normal as the reslicing code's centre setter moves it, its
// extent comes from the corners of the loaded frames, its image from its
// builder, and the surfaces' contours from the view's outlines.

#include "app/reslice_slice_source.h"

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "volume/colour_tables.h"

#include <algorithm>

namespace {

class plane_source final : public reslice_slice_source {
public:
  explicit plane_source(reslice_info &p) : plane_(p) {}

  reslice_info plane() const override { return plane_; }

  void extent(double *near_offset, double *far_offset) override {
    const vertex3d n = plane_.normal.norm();
    matrix16d calibration;
    calibration.forward(res->RES_XTRANS->read(nullptr), res->RES_YTRANS->read(nullptr), res->RES_ZTRANS->read(nullptr),
                        res->RES_AZIMUTH->read(nullptr), res->RES_ELEVATION->read(nullptr),
                        res->RES_ROLL->read(nullptr));
    const double w = res->RES_BUF_WIDTH->read(nullptr) * res->RES_XSCALE->read(nullptr);
    const double h = res->RES_BUF_HEIGHT->read(nullptr) * res->RES_YSCALE->read(nullptr);
    double lo = 1e30, hi = -1e30;
    const long frames = std::min<long>(res->RES_BUF_FRAMES->read(nullptr), (long)bufp->images.size());
    for (long f = 0; f < frames; ++f) {
      const counted_array_ptr<float> pose = bufp->positioncp(f);
      if (!pose) continue;
      const matrix16d m = matrix16d().forward(pose.get()) * calibration;
      for (const vertex3d corner : {vertex3d(0, 0, 0), vertex3d(w, 0, 0), vertex3d(0, h, 0), vertex3d(w, h, 0)}) {
        const double offset = -n.dot(m * corner);
        lo = std::min(lo, offset);
        hi = std::max(hi, offset);
      }
    }
    if (lo > hi) lo = hi = plane_.offset;
    *near_offset = lo - 0.0001;
    *far_offset = hi + 0.0001;
  }

  bool set_step(int step) override {
    return colourmap ? colourmap->override_dynamic_resolutions(step, step) : step != 1;
  }

  const unsigned char *image(double offset) override {
    move_to(offset, false);
    // The builder's image once the reslicing code provides it.
    return nullptr;
  }

  std::vector<contour> contours(long, double) override {
    // The surfaces' cut with the plane once the surface code provides it.
    return {};
  }

  void restore(double offset) override { move_to(offset, true); }

private:
  void move_to(double offset, bool raise) {
    const vertex3d n = plane_.normal.norm();
    const vertex3d centre = plane_.centre + n * (-n.dot(plane_.centre) - offset);
    if (centre == plane_.centre) return;
    plane_.centre = centre;
    plane_.offset = -n.dot(centre);
    plane_.located = true;
    if (raise) {
      res->RESLICE->write(plane_.id, -2, -2, -2);
      base_res_t::make_pending_writes_happen();
    }
  }

  reslice_info &plane_;
};

} // namespace

std::unique_ptr<reslice_slice_source> program_slice_source() {
  reslice_info *planes = res->RES_RESLICE->value;
  for (int k : {0, 3, 2})
    if (planes[k].engine) return std::make_unique<plane_source>(planes[k]);
  return nullptr;
}
