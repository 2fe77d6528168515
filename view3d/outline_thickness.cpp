// The current thickness measurement in the 3D view: the disc of stippled sampling
// lines, the solid central line and, for a fit that converged, the layer edges.

#include "analysis/thickness.h"
#include "resources/res_catalogue.h"
#include "view3d/logic/thickness_display.h"
#include "view3d/outline_canvas.h"

namespace {

// The pose of frame i, held while the pass draws; null when it has none.
counted_array_ptr<float> pose_of(long i) {
  if (i < 0 || i >= long(bufp->positions.size()) || !bufp->positions[i]) return {};
  return bufp->positioncp(i);
}

} // namespace

void outline_canvas::draw_lines(const std::vector<world_line> &lines) {
  glBegin(GL_LINES);
  for (const world_line &l : lines) {
    glVertex3d(l[0].x, l[0].y, l[0].z);
    glVertex3d(l[1].x, l[1].y, l[1].z);
  }
  glEnd();
}

void outline_canvas::display_thickness() {
  const resource_t &r = *res;
  const thickness *t = r.RES_THICKNESS->value;
  if (!t) return;
  const counted_array_ptr<float> pose = pose_of(t->frame), pose0 = pose_of(0), pose1 = pose_of(1);
  thickness_frames f;
  f.pose = pose.get();
  f.pose0 = pose0.get();
  f.pose1 = pose1.get();
  f.frames = r.RES_BUF_FRAMES->value;
  f.calibration = view.calibration;
  f.xscale = r.RES_XSCALE->value;
  f.yscale = r.RES_YSCALE->value;
  thickness_display marks;
  if (!thickness_geometry(*t, f, &marks)) return;

  glColor4f(0, 1, 1, 1);
  if (!marks.stippled.empty()) {
    glLineStipple(1, 0x1111);
    glEnable(GL_LINE_STIPPLE);
    draw_lines(marks.stippled);
    glDisable(GL_LINE_STIPPLE);
  }
  draw_lines({marks.central});

  glMatrixMode(GL_MODELVIEW);
  for (const thickness_edge &e : marks.edges) {
    glColor4fv(e.colour.data());
    glPushMatrix();
    glTranslated(e.at.x, e.at.y, e.at.z);
    draw_sphere(1.5 * get_sphere_factor(e.at));
    glPopMatrix();
  }
}
