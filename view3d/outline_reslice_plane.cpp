// The reslice planes' images as textured rectangles in space: one at the plane,
// or one at each face of a thick slice.

#include "analysis/reslice_internals.h"
#include "resources/res_catalogue.h"
#include "view3d/logic/plane_drawing.h"
#include "view3d/outline_canvas.h"

#include <algorithm>

namespace {

// Plane k of RES_RESLICE when it is placed and has a builder, else null.
const reslice_info *drawable_plane(int k) {
  const reslice_info *planes = res->RES_RESLICE->value;
  if (!planes || k < 0 || k >= outline_reslice_planes) return nullptr;
  const reslice_info &p = planes[k];
  return p.located && p.engine ? &p : nullptr;
}

} // namespace

// The valid flag drops first and returns only at the end, so every early return leaves the plane
// without a usable texture and its changed mark as it was.
void outline_canvas::generate_reslice_texture(int k) {
  plane_texture_valid[k] = false;
  const reslice_info *p = drawable_plane(k);
  if (!p) return;
  const unsigned char *image = p->engine->reslice();
  if (!image) return;
  // The image's own size: the plane's may have changed since it was built.
  const long w = p->engine->built_width, h = p->engine->built_height;
  // Static, so one warning serves all the planes for the whole run.
  static bool warned = false;
  const texture_kind kind = {0.1f,
                             0.2f,
                             0.1f,
                             true,
                             "Unable to create a reslice texture map.\nTexturing disabled.",
                             "Unable to create a suitably large reslice texture map.\nOnly part of the image will be "
                             "mapped.\n Try reducing the reslice width and/or height.",
                             &warned};
  if (!load_texture(plane_texture[k], image, w, h, kind, &plane_texture_width[k], &plane_texture_height[k])) return;
  // The image's size is kept beside the texture's because drawing needs the ratio of the two.
  plane_image_width[k] = w;
  plane_image_height[k] = h;
  plane_texture_valid[k] = true;
  view.plane_texture_changed[k] = false;
}

bool outline_canvas::reslice_plane_shown(int k) const {
  return plane_texture_valid[k] && drawable_plane(k) && !panoramic_data();
}

void outline_canvas::display_reslice_plane(int k, bool depth_peeling) {
  const reslice_info *p = drawable_plane(k);
  if (!p || panoramic_data()) return;
  planes_drawn = true;
  matrix16d centred = view.modelview;
  // The corners below are offsets from the plane's centre, so the centre goes into the matrix,
  // both the one loaded here and the one handed to the shader.
  centred.translate(p->centre);
  const matrix16d to_ndc = view.projection * centred;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadMatrixd(centred.m);
  const vertex3d &A = view.plane_half_width[k], &B = view.plane_half_height[k];
  // The share of the texture that the image fills: 300 pixels in 512 texels give 0.586. In a
  // shrunk texture of 256 it is 1.17, and the clamped edge texel covers what lies past 1. The
  // lower bound of 1 prevents a division by zero before a texture has been loaded.
  const float a = float(plane_image_width[k]) / float(std::max<int64_t>(plane_texture_width[k], 1)),
              b = float(plane_image_height[k]) / float(std::max<int64_t>(plane_texture_height[k], 1));
  for (double side : plane_faces(*p)) {
    glFlush();
    if (!plane_texture_valid[k]) continue;
    const vertex3d D = view.plane_half_depth[k] * side;
    // The order matches the coordinates at the end of quad, (0, 0), (0, b), (a, 0), (a, b): A runs
    // along the image's width and B along its height. Changing one order without the other would
    // turn or mirror the image.
    const vertex3d corners[4] = {-A - B + D, -A + B + D, A - B + D, A + B + D};
    float quad[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, b, a, 0, a, b};
    for (int i = 0; i < 4; ++i) {
      quad[3 * i] = float(corners[i].x);
      quad[3 * i + 1] = float(corners[i].y);
      quad[3 * i + 2] = float(corners[i].z);
    }
    draw_textured_quad(plane_texture[k], quad, to_ndc, depth_peeling);
  }
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}
