// The volume's transfer-function maps (colour with opacity, and material, per data
// level) and, with object colours, the same for the object labels; then the box
// of the voxels whose level is visible, which the slicing keeps to.

#include "core/objects.h"
#include "resources/res_catalogue.h"
#include "view3d/logic/volume_setup.h"
#include "view3d/outline_canvas.h"
#include "view3d/outline_volume.h"
#include "volume/volume_maps.h"

#include <vector>

namespace {

GLuint replace_map(GLuint old, GLenum internal, GLenum format, const float *data) {
  if (old && glIsTexture(old)) glDeleteTextures(1, &old);
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_1D, t);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexImage1D(GL_TEXTURE_1D, 0, GLint(internal), 256, 0, format, GL_FLOAT, data);
  glBindTexture(GL_TEXTURE_1D, 0);
  return t;
}

} // namespace

void outline_canvas::build_volume_maps(bool object_colours) {
  const resource_t &r = *res;
  volume_render_state &st = volume_state();
  paint_timer.Pause();
  std::vector<float> rgba(256 * 4), material(256 * 3);
  create_volume_maps(rgba.data(), translucency_factor(r.RES_VOLUME_TRANSLUCENCY->value),
                     map_step_scale(st.xy_skip, st.z_skip, st.nx, st.ny), material.data());
  st.map1_texture = replace_map(st.map1_texture, GL_RGBA32F, GL_RGBA, rgba.data());
  st.mat1_texture = replace_map(st.mat1_texture, GL_RGB32F, GL_RGB, material.data());
  if (object_colours) {
    // Entries 0 to 200 become the objects; the rest keep the transfer function.
    create_object_maps(r.RES_OBJECT->value, rgba.data(), material.data());
    st.map2_texture = replace_map(st.map2_texture, GL_RGBA32F, GL_RGBA, rgba.data());
    st.mat2_texture = replace_map(st.mat2_texture, GL_RGB32F, GL_RGB, material.data());
  }
  visible_box(rgba.data(), st.boxes, &st.volume_min, &st.volume_max);
  paint_timer.Resume();
}
