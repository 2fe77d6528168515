// The export's view of a reslice plane with its image builder. The plane is
// moved along its normal with its centre setter, which has the builder
// rebuild; the extent is the plane's own, the image the builder's, and the
// surfaces' contours their cut with the plane.

#include "app/reslice_slice_source.h"

#include "analysis/reslice_internals.h"
#include "core/objects.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"
#include "volume/colour_tables.h"

namespace {

class plane_source final : public reslice_slice_source {
public:
  explicit plane_source(reslice_info &p) : plane_(p) {}

  reslice_info plane() const override { return plane_; }

  void extent(double *near_offset, double *far_offset) override {
    vertex3d hi, lo;
    plane_.find_reslice_extent(0, res->RES_BUF_FRAMES->read(nullptr) - 1, &hi, &lo);
    *near_offset = plane_.lower_offset;
    *far_offset = plane_.upper_offset;
  }

  bool set_step(int step) override {
    return colourmap ? colourmap->override_dynamic_resolutions(step, step) : step != 1;
  }

  const unsigned char *image(double offset) override {
    plane_.set_reslice_plane_cent(centre_at(offset), false);
    reslice_internals *engine = plane_.engine;
    if (!engine) return nullptr;
    const unsigned char *pixels = engine->reslice();
    // An image of another size than the plane's cannot be read as the plane's.
    if (!pixels || engine->built_width != plane_.width || engine->built_height != plane_.height) return nullptr;
    return pixels;
  }

  std::vector<contour> contours(long object, double offset) override {
    if (object < 0 || object >= object_records) return {};
    const surface_interp *surface = res->RES_SURFACE->read(nullptr)[object];
    if (!surface) return {};
    const std::unique_ptr<contour_set> cut = surface->intersection_contour(-1, &plane_, 1, offset, 0.1);
    return cut ? cut->contours : std::vector<contour>();
  }

  void restore(double offset) override {
    const vertex3d centre = centre_at(offset);
    // The setter does nothing for an unchanged centre, but the views still
    // have to hear of the plane's image built without announcing.
    if (centre == plane_.centre)
      plane_.rebuild(true);
    else
      plane_.set_reslice_plane_cent(centre, true);
    base_res_t::make_pending_writes_happen();
  }

private:
  // The centre moved along the normal onto the plane of the given offset.
  vertex3d centre_at(double offset) const {
    const vertex3d n = plane_.normal.norm();
    return plane_.centre + n * (-n.dot(plane_.centre) - offset);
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
