// The volume's slices: the data placed in eye space and cropped (crop box,
// visible voxels, landmark sphere, reslice plane), cut into polygons facing the
// viewer, drawn front to back into the off-screen colour target, which holds the
// colour gathered so far and the light still let through, and then laid over the
// window.

#include "app/kelmorant.h"
#include "core/landmark.h"
#include "core/reslice_info.h"
#include "resources/res_catalogue.h"
#include "view3d/logic/volume_geometry.h"
#include "view3d/logic/volume_setup.h"
#include "view3d/outline_canvas.h"
#include "view3d/outline_volume.h"
#include "view3d/shader.h"

#include <cmath>
#include <vector>

namespace {

void put3(float *to, const vertex3d &v) { to[0] = float(v.x), to[1] = float(v.y), to[2] = float(v.z); }

} // namespace

void outline_canvas::draw_volume_slices(GLuint fbo, GLuint colour, GLuint depth, int W, int H, const render_quality &q,
                                        bool object_colours) {
  const resource_t &r = *res;
  volume_render_state &st = volume_state();
  const double ex = double(st.nx) * st.dx, ey = double(st.ny) * st.dy, ez = double(st.nz) * st.dz;
  const double half_layer = 0.5 / double(st.nz);
  const matrix16d E = view.modelview * st.V, Einv = invert_matrix(E), Vinv = invert_matrix(st.V);
  auto to_texture = [&](const vertex3d &p) { return vertex3d(p.x / ex, p.y / ey, p.z / ez + half_layer); };

  // Landmark sphere and reslice plane.
  volume_sphere sphere;
  const landmarks &marks = *r.RES_LANDMARKS->value;
  landmarks::const_iterator found;
  if (marks.find(r.RES_VOLUME_LANDMARK->value, &found))
    sphere = landmark_sphere(to_texture(Vinv * found->position), r.RES_VOLUME_LANDMARK_RADIUS->value,
                             r.RES_VOLUME_LANDMARK_INVERT->value, ex, ey, ez);
  std::array<double, 4> plane = {0, 0, 0, 1};
  const reslice_info &p0_plane = r.RES_RESLICE->value[0];
  if (r.RES_VOLUME_CROP_RESLICE->value && p0_plane.located)
    plane = reslice_crop_plane(p0_plane.normal, p0_plane.offset, st.V, ex, ey, ez);

  // One reduced voxel, and the texture-coordinate steps of one voxel along the eye axes.
  const double h = double(st.xy_skip) * (st.dx + st.dy) / 2;
  vertex3d gradient[3];
  for (int a = 0; a < 3; ++a) {
    const vertex3d u(a == 0, a == 1, a == 2);
    const vertex3d g = Einv * vertex3d(0, 0, 0) - Einv * (u * h);
    gradient[a] = vertex3d(g.x / ex, g.y / ey, g.z / ez);
  }

  // The draw box, in texture coordinates.
  const volume_box crop = {
      vertex3d(r.RES_VOLUME_CROP_X_LOW->value, r.RES_VOLUME_CROP_Y_LOW->value, r.RES_VOLUME_CROP_Z_LOW->value) / 100,
      vertex3d(r.RES_VOLUME_CROP_X_HIGH->value, r.RES_VOLUME_CROP_Y_HIGH->value, r.RES_VOLUME_CROP_Z_HIGH->value) /
          100};
  const bool narrow = !(r.RES_RADIANT_SHADOWS->value && (all_outlines_drawn || planes_drawn));
  volume_box box = draw_box(crop, narrow, {st.volume_min, st.volume_max}, sphere);
  box.lo.z = texture_z(box.lo.z, st.nz);
  box.hi.z = texture_z(box.hi.z, st.nz);
  float front[3], back[3];
  const double lo[3] = {box.lo.x, box.lo.y, box.lo.z}, hi[3] = {box.hi.x, box.hi.y, box.hi.z};
  const double towards_back[3] = {gradient[2].x, gradient[2].y, gradient[2].z};
  for (int a = 0; a < 3; ++a) {
    front[a] = float(towards_back[a] > 0 ? lo[a] : hi[a]);
    back[a] = float(towards_back[a] > 0 ? hi[a] : lo[a]);
  }
  vertex3d corners[8];
  std::vector<vertex3d> corner_list;
  for (int i = 0; i < 8; ++i) {
    const double x = i & 2 ? box.hi.x : box.lo.x, y = i & 1 ? box.hi.y : box.lo.y, z = i & 4 ? box.hi.z : box.lo.z;
    corners[i] = E * vertex3d(x * ex, y * ey, (z - half_layer) * ez);
    corner_list.push_back(corners[i]);
  }

  // Slices facing the viewer, one reduced voxel times k apart.
  const vertex3d m(0, 0, 1);
  const vertex3d p0 = view.modelview * vertex3d(0, 0, 0);
  const double step = q.k * h / std::fabs(m.z);
  const slice_range range = depth_range(corner_list, p0, m, step);
  const std::vector<vertex3d> square = slice_square(m, 1000 * view.extent);

  // The program's inputs.
  const float interpolation = float(q.interpolation), k = float(q.k), c = float(q.c);
  const float lighting[4] = {key_light, head_light, specular_light, ambient_light};
  float light1_mv[4] = {key_light_position[0], key_light_position[1], key_light_position[2], key_light_position[3]};
  if (key_light_position[3] != 0) {
    const vertex3d l = view.modelview * vertex3d(key_light_position[0], key_light_position[1], key_light_position[2]);
    put3(light1_mv, l);
  }
  const float light1_z = 0, light2_direction[3] = {0, 0, 1};
  float gx[3], gy[3], gz[3];
  put3(gx, gradient[0]);
  put3(gy, gradient[1]);
  put3(gz, gradient[2]);
  const float threshold =
      float((r.RES_VOLUME_GRADIENT->value * 0.0099f + 0.01f) * std::pow(double(st.xy_skip * st.z_skip), 1.0 / 6.0));
  const float clarity = float(r.RES_VOLUME_CLARITY->value * 4) / 100,
              wetness = float(r.RES_VOLUME_WETNESS->value) / 100, fwhm = float(r.RES_VOLUME_FWHM->value * 4) / 100,
              no_shade_opaque = 0;
  float pz[3] = {};
  put3(pz, m * (step / m.z));
  const float occlusion = float(r.RES_OCCLUSION_RANGE->value);
  const float reslice_plane[4] = {float(plane[0]), float(plane[1]), float(plane[2]), float(plane[3])};
  float landmark[3], landmark_radius[3];
  put3(landmark, sphere.centre);
  put3(landmark_radius, sphere.radius);
  const float alpha_is_object = object_colours ? 1 : 0;
  const std::vector<const float *> list = {&interpolation,
                                           &k,
                                           &c,
                                           view.projection_f,
                                           lighting,
                                           light1_mv,
                                           &light1_z,
                                           light2_direction,
                                           gx,
                                           gy,
                                           gz,
                                           &threshold,
                                           &clarity,
                                           &wetness,
                                           &fwhm,
                                           &no_shade_opaque,
                                           pz,
                                           &occlusion,
                                           front,
                                           back,
                                           reslice_plane,
                                           landmark,
                                           landmark_radius,
                                           &alpha_is_object};

  // Front to back into the colour target: colour is added weighted by the light
  // still let through (alpha), which each slice then multiplies.
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glViewport(0, 0, W, H);
  glBlendFuncSeparate(GL_DST_ALPHA, GL_ONE, GL_DST_ALPHA, GL_ZERO);
  glEnable(GL_BLEND);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_3D, st.volume_texture);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, depth);
  const GLuint maps[4] = {st.map1_texture, st.mat1_texture, object_colours ? st.map2_texture : 0u,
                          object_colours ? st.mat2_texture : 0u};
  for (int u = 0; u < 4; ++u) {
    glActiveTexture(GLenum(GL_TEXTURE2 + u));
    glBindTexture(GL_TEXTURE_1D, maps[u]);
  }
  glActiveTexture(GL_TEXTURE0);

  GLuint vbo = 0;
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  shaders->start(15, 0, list);
  std::vector<vertex3d> kept;
  std::vector<float> data;
  for (double d = range.high - step / 2; d > range.low; d -= step) {
    clip_poly_to_cube(corners, square, p0 + vertex3d(0, 0, d), &kept);
    if (kept.size() < 3) continue;
    const size_t n = kept.size();
    data.resize(6 * n);
    for (size_t i = 0; i < n; ++i) {
      put3(&data[3 * i], kept[i]);
      put3(&data[3 * n + 3 * i], to_texture(Einv * kept[i]));
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    shaders->start(15, -long(n), list);
    glDrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(n));
  }
  shaders->stop();
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDeleteBuffers(1, &vbo);

  // Over the window: the gathered colour plus what lies behind times the light let through.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(view.viewport.x, view.viewport.y, view.viewport.width, view.viewport.height);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  draw_pixel_texture(colour, true, 0, 0, 0, 0, 0, 0, 0);
}
