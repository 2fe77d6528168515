/*
 * Converts points between frame pixels and world centimetres by chaining a recorded pose with the
 * probe calibration. Going out, pixels are scaled to centimetres, calibrated, then posed; coming
 * back, the inverses run in reverse order and scaling comes last. The variants without a pose
 * argument stop before writing output when get_current_pos fails.
 */
#include "resources/frame_pose.h"

#include "resources/res_catalogue.h"

#include <wx/log.h>

matrix16d probe_calibration() {
  matrix16d c;
  c.forward(res->RES_XTRANS->read(nullptr), res->RES_YTRANS->read(nullptr), res->RES_ZTRANS->read(nullptr),
            res->RES_AZIMUTH->read(nullptr), res->RES_ELEVATION->read(nullptr), res->RES_ROLL->read(nullptr));
  return c;
}

bool get_current_pos(counted_array_ptr<float> *p) {
  if (!res->RES_POS_REC->read(nullptr) || res->RES_BUF_FRAMES->read(nullptr) == 0 || !bufp) return false;
  const long c = res->RES_BUF_CURRENT_FRAME->read(nullptr);
  if (c < 0 || c >= (long)bufp->positions.size()) {
    wxLogDebug("dynabuf::positioncp(long index), index %d out of range.", (int)c);
    return false;
  }
  *p = bufp->positioncp(c);
  return bool(*p);
}

matrix16d world_to_frame(const float *pose) {
  matrix16d calib, where;
  calib.inverse(res->RES_XTRANS->read(nullptr), res->RES_YTRANS->read(nullptr), res->RES_ZTRANS->read(nullptr),
                res->RES_AZIMUTH->read(nullptr), res->RES_ELEVATION->read(nullptr), res->RES_ROLL->read(nullptr));
  where.inverse(pose);
  // The inverse of pose times calibration: the pose is undone first, then the calibration, so the
  // factors swap places.
  return calib * where;
}

matrix16d frame_to_world(const float *pose, const matrix16d &calibration) {
  matrix16d where;
  // A null pose relies on a default matrix16d being the identity.
  if (pose) where.forward(pose);
  return where * calibration;
}

matrix16d frame_to_world(const float *pose) { return frame_to_world(pose, probe_calibration()); }

bool bscan_to_world(vertex2d p, vertex3d *w) {
  counted_array_ptr<float> pose;
  if (!get_current_pos(&pose)) return false;
  const vertex3d f(p.x * res->RES_XSCALE->read(nullptr), p.y * res->RES_YSCALE->read(nullptr), 0.0);
  *w = frame_to_world(pose.get()) * f;
  return true;
}

void world_to_bscan(const float *pose, const vertex3d *in, vertex3d *out, int n) {
  const matrix16d m = world_to_frame(pose);
  // With 0.05 cm per pixel rx is 20, so 2 cm across the frame becomes pixel 40.
  const double rx = 1.0 / res->RES_XSCALE->read(nullptr), ry = 1.0 / res->RES_YSCALE->read(nullptr);
  for (int i = 0; i < n; ++i) {
    // The product is held in q before out[i] is written, so in and out can share an array.
    const vertex3d q = m * in[i];
    out[i] = vertex3d(q.x * rx, q.y * ry, q.z);
  }
}

bool world_to_bscan(const vertex3d *in, vertex3d *out, int n) {
  counted_array_ptr<float> pose;
  if (!get_current_pos(&pose)) return false;
  world_to_bscan(pose.get(), in, out, n);
  return true;
}
