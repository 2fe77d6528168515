/*
 * Turns a sweep set by hand into one pose per frame and stores the poses with the frames.
 * manual_sweep_poses is arithmetic on its arguments alone; apply_manual_sweep feeds it from the
 * resources, copies the result straight into bufp->positions and queues the matching resource
 * writes. These take effect together in the closing make_pending_writes_happen. The one variable
 * kept here between calls is ztrans_nudge, whose sign flips with each sweep placed.
 */
#include "resources/manual_sweep.h"

#include "core/dynabuf.h"
#include "core/geometry.h"
#include "resources/res_catalogue.h"

#include <algorithm>

namespace {
long axis(long a) { return a >= 1 && a <= 3 ? a : 0; }
} // namespace

bool sweep_is_none(const manual_sweep &sweep) { return axis(sweep.translation) == 0 && axis(sweep.rotation) == 0; }

sweep_poses manual_sweep_poses(const manual_sweep &sweep, long frames, long width, double xscale, double spacing) {
  sweep_poses out;
  if (frames < 1) return out;
  const long steps = frames - 1;
  // The factor 0.1 turns mm into cm: a span of 30 mm over 31 frames gives 30 steps of 0.1 cm. A
  // single frame has no step, so the division is skipped.
  const double s = spacing != 0 ? spacing * 0.1 : steps > 0 ? 0.1 * sweep.span / (double)steps : 0.0;
  const double a = steps > 0 ? sweep.angle / (double)steps : 0.0;
  const double r = sweep.radius * 0.1, w = (double)width * xscale * 0.5;

  matrix16d t, rot, offset;
  switch (axis(sweep.translation)) {
  case 1:
    t.forward(0, 0, s);
    break;
  case 2:
    t.forward(s, 0, 0);
    break;
  case 3:
    t.forward(0, s, 0);
    break;
  default:
    break;
  }
  switch (axis(sweep.rotation)) {
  case 1:
    rot.forward(0, 0, 0, 0, 0, a);
    offset.forward(0, r, 0);
    break;
  case 2:
    rot.forward(0, 0, 0, 0, a, 0);
    // The -w shifts the image by half its width, so at radius 0 the axis passes through x = w of
    // the image: 640 pixels of 0.01 cm give w = 3.2.
    offset.forward(r - w, 0, 0);
    break;
  case 3:
    rot.forward(0, 0, 0, a, 0, 0);
    offset.forward(-w, 0, r);
    break;
  default:
    break;
  }

  matrix16d m;
  out.poses.reserve((size_t)frames);
  for (long i = 0; i < frames; ++i) {
    double p[6];
    (m * offset).decompose(&p[0], &p[1], &p[2], &p[3], &p[4], &p[5]);
    out.poses.push_back({(float)p[0], (float)p[1], (float)p[2], (float)p[3], (float)p[4], (float)p[5]});
    // Multiplying on both sides takes T^i R^i to T^(i+1) R^(i+1) without computing powers. The
    // offset stays out of m, or it would pile up from frame to frame.
    m = t * m * rot;
  }
  const bool elevational_stack = axis(sweep.translation) == 1 && axis(sweep.rotation) == 0;
  out.zscale = elevational_stack && steps > 0 ? s : 0.0;
  return out;
}

namespace {
double ztrans_nudge = 1e-10;
} // namespace

void reset_manual_sweep_nudge() { ztrans_nudge = 1e-10; }

void apply_manual_sweep(double spacing) {
  manual_sweep sweep;
  sweep.translation = res->RES_POS_MANUAL_TRAN->read(nullptr);
  sweep.span = res->RES_POS_MANUAL_SPAN->read(nullptr);
  sweep.rotation = res->RES_POS_MANUAL_ROT->read(nullptr);
  sweep.angle = (double)res->RES_POS_MANUAL_ANGLE->read(nullptr);
  sweep.radius = (double)res->RES_POS_MANUAL_RADIUS->read(nullptr);
  if (sweep_is_none(sweep)) {
    // With this flag false the recorded positions are not from a manual sweep, so RES_POS_REC must
    // stay as it is.
    if (res->RES_POS_MANUAL->read(nullptr)) {
      res->RES_POS_MANUAL->write_no_changeprocs(false);
      res->RES_POS_REC->write_no_changeprocs(false);
      base_res_t::make_pending_writes_happen();
    }
    return;
  }
  // Poses are written frame by frame into the buffer, so no more than it holds.
  const long frames = std::min(res->RES_BUF_FRAMES->read(nullptr), bufp ? (long)bufp->images.size() : 0L);
  if (frames < 1) return;
  const sweep_poses placed =
      manual_sweep_poses(sweep, frames, res->RES_BUF_WIDTH->read(nullptr), res->RES_XSCALE->read(nullptr), spacing);
  auto &poses = bufp->positions;
  for (long i = 0; i < frames; ++i) {
    // The list may be shorter than the frames; i rises by one, so a single push is enough to make
    // slot i exist.
    if ((long)poses.size() <= i) poses.push_back(counted_array_ptr<float>());
    if (!poses[(size_t)i]) poses[(size_t)i] = counted_array_ptr<float>(new float[6]);
    std::copy(placed.poses[(size_t)i].begin(), placed.poses[(size_t)i].end(), poses[(size_t)i].get());
  }
  res->RES_XTRANS->write_no_changeprocs(0);
  res->RES_YTRANS->write_no_changeprocs(0);
  res->RES_ZTRANS->write_no_changeprocs(ztrans_nudge);
  ztrans_nudge = -ztrans_nudge;
  res->RES_AZIMUTH->write_no_changeprocs(0);
  res->RES_ELEVATION->write_no_changeprocs(0);
  res->RES_ROLL->write_no_changeprocs(0);
  res->RES_ZSCALE->write_no_changeprocs(placed.zscale);
  res->RES_POS_REC->write_no_changeprocs(true);
  res->IM->write_no_changeprocs(-1, -2, -2, -2);
  res->RES_POS_MANUAL->write_no_changeprocs(true);
  base_res_t::make_pending_writes_happen();
}
