/*
 * Turns a world point into a frame number and a pixel, then moves the views there. find_location
 * builds one plane per frame from the recorded poses, and nearest_frame picks among them without
 * touching shared state. The reslice planes are centred first; the frame and pixel are then
 * written with change procedures held back until one final call.
 */
#include "analysis/find_location.h"

#include "core/dynabuf.h"
#include "resources/frame_pose.h"
#include "resources/res_catalogue.h"

#include <cmath>

found_pixel nearest_frame(vertex3d point, const std::vector<frame_plane> &planes, double xscale, double yscale) {
  found_pixel found;
  double best = 0;
  for (size_t i = 0; i < planes.size(); ++i) {
    if (!planes[i].posed) continue;
    const vertex3d q = planes[i].to_frame * point;
    const double d = std::fabs(q.z);
    // The first posed frame is taken whatever its distance, because best holds no real distance
    // until then.
    if (found.frame >= 0 && !(d < best)) continue;
    found.frame = long(i);
    best = d;
    found.column = long(q.x / xscale);
    found.row = long(q.y / yscale);
  }
  return found;
}

bool find_location(vertex3d point, bool spine_page, const std::function<void()> &show_ortho) {
  if (!res->RES_POS_REC->read(nullptr) || !bufp) return false;
  const long frames = res->RES_BUF_FRAMES->read(nullptr);
  std::vector<frame_plane> planes(frames > 0 ? size_t(frames) : 0);
  for (long i = 0; i < frames; ++i) {
    // A frame without a pose has no plane to be near.
    const float *pose = bufp->pose_of(i);
    if (!pose) continue;
    planes[i].posed = true;
    planes[i].to_frame = world_to_frame(pose);
  }
  const found_pixel found =
      nearest_frame(point, planes, res->RES_XSCALE->read(nullptr), res->RES_YSCALE->read(nullptr));
  // Leaving here, before the first write, keeps the views as they were.
  if (found.frame < 0) return false;
  reslice_info *reslice = res->RES_RESLICE->read(nullptr);
  if (spine_page) {
    reslice[3].set_reslice_plane_cent(point, true);
  } else {
    reslice[2].set_reslice_plane_cent(point, true);
    reslice[1].set_reslice_plane_cent(point, true);
    if (show_ortho) show_ortho();
  }
  res->RES_BUF_CURRENT_FRAME->write_no_changeprocs(found.frame);
  res->FINDING_LOCATION->write_no_changeprocs(-1, -2, -2, -2);
  res->FIND_LOCATION_X->write_no_changeprocs(found.column);
  res->FIND_LOCATION_Y->write_no_changeprocs(found.row);
  base_res_t::make_pending_writes_happen();
  return true;
}
