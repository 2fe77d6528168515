#include "resources/planimetry_volume.h"

#include "core/dynabuf.h"
#include "core/objects.h"
#include "resources/res_catalogue.h"

#include <algorithm>
#include <vector>

double planimetry_volume(contour_object *object) {
  if (!object || object->sets.empty() || !bufp) return 0.0;
  // Counted copies keep every pose alive while it is used, whatever happens
  // to the buffer meanwhile.
  const std::vector<counted_array_ptr<float>> held = bufp->positions;
  std::vector<const float *> poses(held.size());
  for (size_t i = 0; i < held.size(); ++i)
    poses[i] = held[i].get();
  planimetry_frames frames;
  frames.poses = poses;
  frames.calibration.forward(res->RES_XTRANS->read(nullptr), res->RES_YTRANS->read(nullptr),
                             res->RES_ZTRANS->read(nullptr), res->RES_AZIMUTH->read(nullptr),
                             res->RES_ELEVATION->read(nullptr), res->RES_ROLL->read(nullptr));
  frames.xscale = res->RES_XSCALE->read(nullptr);
  frames.yscale = res->RES_YSCALE->read(nullptr);
  return planimetry_volume(object, frames);
}

void cache_planimetric_volumes(long count) {
  // Also beside a surface: the contours an undo gives back with their surface
  // are not those the cache was last taken from.
  contour_object *records = res->RES_OBJECT->read(nullptr);
  for (long i = 0; i < count && i < user_objects; ++i)
    records[i].volume = planimetry_volume(&records[i]);
  for (long i = std::max(count, 0L); i < user_objects; ++i)
    records[i].volume = 0;
}
