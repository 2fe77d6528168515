// The volume's slices: the data placed in eye space and cropped (crop box,
// visible voxels, landmark sphere, reslice plane), cut into polygons facing the
// viewer (or tilted towards a distant key light, or pyramids fanning out from a
// near one), drawn in one or two passes into the off-screen colour target, which
// holds the colour gathered so far and the light still let through, and then laid
// over the window. With radiant shadows each slice also carries the key light,
// the head light, the ambient light and the shadow on the opaque scene on to the
// next slice through pairs of light textures that take turns.

#include "core/landmark.h"
#include "core/reslice_info.h"
#include "core/scope_exit.h"
#include "resources/res_catalogue.h"
#include "view3d/logic/volume_geometry.h"
#include "view3d/logic/volume_passes.h"
#include "view3d/logic/volume_setup.h"
#include "view3d/outline_canvas.h"
#include "view3d/outline_volume.h"
#include "view3d/shader.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

void put3(float *to, const vertex3d &v) { to[0] = float(v.x), to[1] = float(v.y), to[2] = float(v.z); }

} // namespace

void outline_canvas::draw_volume_slices(volume_targets *t, const render_quality &q, bool object_colours,
                                        bool opaque_drawn) {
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

  // The key light decides how the slices face and how many passes are drawn.
  const bool radiant = r.RES_RADIANT_SHADOWS->value;
  const volume_light kind = volume_light_kind(radiant, key_light, key_light_position);
  const vertex3d key_at(key_light_position[0], key_light_position[1], key_light_position[2]);
  const vertex3d light_eye = key_light_position[3] != 0 ? view.modelview * key_at : key_at;
  const double template_size = 1000 * view.extent;
  // One pixel of the target, in eye units, where the middle of the box lies.
  vertex3d mid(0, 0, 0);
  for (const vertex3d &c : corners)
    mid = mid + c / 8.0;
  const bool perspective = view.projection.m[11] != 0;
  const double pixel =
      2 / (std::fabs(view.projection.m[0]) * double(t->W)) * (perspective ? std::max(-mid.z, 0.0) : 1.0);
  const double h_step = screen_step(q.k, h, pixel);
  volume_light_inputs in;
  in.radiant_shadows = radiant;
  in.ambient_scatter = r.RES_AMBIENT_SCATTER->value;
  in.opaque_drawn = opaque_drawn;
  in.kind = kind;
  in.key_light = key_light, in.head_light = head_light, in.specular_light = specular_light;
  in.ambient_light = ambient_light;
  in.key_light_z = key_light_position[2];
  in.brightness = r.RES_VOLUME_BRIGHTNESS->value;
  const double *P = view.projection.m;
  const double clip[4] = {P[0] * light_eye.x + P[4] * light_eye.y + P[8] * light_eye.z + P[12],
                          P[1] * light_eye.x + P[5] * light_eye.y + P[9] * light_eye.z + P[13],
                          P[2] * light_eye.x + P[6] * light_eye.y + P[10] * light_eye.z + P[14],
                          P[3] * light_eye.x + P[7] * light_eye.y + P[11] * light_eye.z + P[15]};
  const double w = clip[3] != 0 ? clip[3] : 1;
  in.light_eye_z = light_eye.z;
  in.light_ndc_z = clip[2] / w;

  // Templates with their normals; the slicing starts on `start` and ends on `end`.
  std::vector<std::vector<vertex3d>> templates;
  std::vector<vertex3d> normals;
  vertex3d p0 = view.modelview * vertex3d(0, 0, 0);
  double step = h_step;
  slice_range start, end;
  if (kind == volume_light::finite) {
    p0 = light_eye;
    templates = pyramid_triangles(template_size);
    for (const std::vector<vertex3d> &tri : templates)
      normals.push_back(triangle_normal(tri));
    step = h_step / std::fabs(normals[0].z);
    const pyramid_ranges ranges = pyramid_depth_ranges(corner_list, p0, step);
    start = ranges.view, end = ranges.faces;
    in.faces_high = ranges.faces.high;
  }
  const volume_pass_plan plan = plan_volume_passes(in);
  if (kind != volume_light::finite) {
    const vertex3d m = kind == volume_light::infinity ? tilted_normal(key_at, plan.B) : vertex3d(0, 0, 1);
    templates = {slice_square(m, template_size)};
    normals = {m};
    step = h_step / std::fabs(m.z);
    start = end = depth_range(corner_list, p0, m, step);
  }
  const bool light_inside = light_inside_view(kind, to_texture(Vinv * key_at), box, clip[0] / w, clip[1] / w);

  // The program's inputs.
  const float interpolation = float(q.interpolation), k = float(h_step / h), c = float(q.c);
  float lighting[4] = {};
  float light1_mv[4] = {key_light_position[0], key_light_position[1], key_light_position[2], key_light_position[3]};
  if (key_light_position[3] != 0) put3(light1_mv, light_eye);
  const float light1_z = plan.light1_z, light2_direction[3] = {0, 0, 1};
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
  const float occlusion = float(r.RES_OCCLUSION_RANGE->value);
  const float reslice_plane[4] = {float(plane[0]), float(plane[1]), float(plane[2]), float(plane[3])};
  float landmark[3], landmark_radius[3];
  put3(landmark, sphere.centre);
  put3(landmark_radius, sphere.radius);
  const float alpha_is_object = object_colours ? 1 : 0;
  // Without radiant shadows nothing is carried from slice to slice, so each pixel
  // casts its own ray instead: one fragment per pixel, which stops early where the
  // volume turns opaque or the opaque scene lies in front.
  const bool cast_rays = !radiant;
  const float voxel_size = cast_rays ? float(h) : 0.f;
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
                                           &alpha_is_object,
                                           &voxel_size};

  const std::vector<std::string> symbols =
      volume_program_symbols(q.interpolation, r.RES_OCCLUSION_RANGE->value, object_colours);
  const GLuint maps[4] = {st.map1_texture, st.mat1_texture, object_colours ? st.map2_texture : 0u,
                          object_colours ? st.mat2_texture : 0u};
  const int light_buffers = t->light[6] ? 4 : t->light[4] ? 3 : 2; // attachments 1 and on
  const GLenum buffers[5] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3,
                             GL_COLOR_ATTACHMENT4};
  // Attaches one texture of each light pair (0 or 1) to attachments 1 and on.
  auto attach_lights = [&](int which) {
    for (int i = 0; i < 4; ++i)
      glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT1 + i), GL_TEXTURE_2D,
                             i < light_buffers ? t->light[2 * i + which] : 0, 0);
  };
  const bool two_passes = plan.passes.size() == 2;
  const bool keep_first = plan.O && two_passes;
  GLuint kept = 0;
  int written = 0; // the texture of each pair (and the depth target) written last

  GLuint vbo = 0;
  glGenBuffers(1, &vbo);
  // A render cancelled between the passes, or left by an exception from a
  // progress report, still gives back the first pass's copy and the buffer.
  const scope_exit give_back([&] {
    shaders->stop();
    if (kept) glDeleteTextures(1, &kept);
    glDeleteBuffers(1, &vbo);
  });
  for (size_t pass_index = 0; pass_index < plan.passes.size() && !st.cancelled; ++pass_index) {
    const volume_pass &pass = plan.passes[pass_index];
    const bool second = pass_index == 1;
    std::copy(pass.lighting, pass.lighting + 4, lighting);
    slice_range from = start;
    if (second && kind == volume_light::finite) from.low = std::max(from.low, -4 * step);
    const double signed_step = pass.front_to_back ? step : -step;

    glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
    glViewport(0, 0, t->W, t->H);
    if (radiant) {
      const float dark = light_inside ? 0.f : 1.f, a = lighting[3];
      const float clears[4][4] = {{1, 1, 1, dark}, {1, 1, 1, 1}, {a, a, a, 1}, {1, 1, 1, 1}};
      glDrawBuffers(1 + light_buffers, buffers);
      for (int which = 0; which < 2; ++which) {
        attach_lights(which);
        for (int i = 0; i < light_buffers; ++i) {
          glClearBufferfv(GL_COLOR, 1 + i, clears[i]);
        }
      }
      if (pass.front_to_back)
        glBlendFuncSeparate(GL_DST_ALPHA, GL_ONE, GL_DST_ALPHA, GL_ZERO);
      else
        glBlendFuncSeparate(GL_ONE, GL_SRC_ALPHA, GL_ZERO, GL_SRC_ALPHA);
      glDisable(GL_BLEND);
      glEnablei(GL_BLEND, 0);
    } else {
      glDrawBuffer(GL_COLOR_ATTACHMENT0);
      glBlendFuncSeparate(GL_DST_ALPHA, GL_ONE, GL_DST_ALPHA, GL_ZERO);
      glEnable(GL_BLEND);
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->colour, 0);
    const float transparent[4] = {0, 0, 0, 1};
    glClearBufferfv(GL_COLOR, 0, transparent);
    if (pass.depth_writing) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_ALWAYS);
      glDepthMask(GL_TRUE);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_3D, st.volume_texture);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, t->depth[written]);
    for (int u = 0; u < 4; ++u) {
      glActiveTexture(GLenum(GL_TEXTURE2 + u));
      glBindTexture(GL_TEXTURE_1D, maps[u]);
    }
    glActiveTexture(GL_TEXTURE0);

    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Built for this paint's settings (the general program stays when that fails).
    shaders->use_built_for(pass.program, symbols);
    shaders->start(pass.program, 0, list);
    int turn = 0; // the pair texture read by the next slice
    std::vector<std::vector<vertex3d>> kept_polygons(templates.size());
    std::vector<float> data;
    if (cast_rays) {
      std::vector<std::vector<float>> faces;
      for (const std::array<vertex3d, 4> &face : box_exit_faces(corners, perspective)) {
        std::vector<float> &f = faces.emplace_back(24);
        for (size_t j = 0; j < 4; ++j) {
          put3(&f[3 * j], face[j]);
          put3(&f[12 + 3 * j], to_texture(Einv * face[j]));
        }
      }
      // One draw walks every ray of the picture and may take many seconds on a
      // software driver; drawn in bands of rows, the walk can report progress
      // and stop between bands. The pace counts one report per 16 rows, but the
      // reports come four together at the end of each 64 rows: the driver works
      // in tiles of 64 x 64 pixels, one thread a tile, and a flush between the
      // reports then never cuts its tiles, which would split each tile's work
      // over two rounds of the threads and leave most of them idle in each.
      const int band_rows = st.between_slices ? 64 : t->H, report_rows = 16;
      if (st.between_slices) glEnable(GL_SCISSOR_TEST);
      for (int y = 0; y < t->H && !st.cancelled; y += band_rows) {
        const int end = std::min(y + band_rows, t->H);
        if (st.between_slices) glScissor(0, y, t->W, end - y);
        for (const std::vector<float> &f : faces) {
          glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(f.size() * sizeof(float)), f.data(), GL_STATIC_DRAW);
          shaders->start(pass.program, -4, list);
          glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        }
        for (int done = y + report_rows; st.between_slices && done < end + report_rows; done += report_rows)
          if (!st.between_slices((double(pass_index) + double(std::min(done, end)) / t->H) /
                                 double(plan.passes.size()))) {
            st.cancelled = true;
            break;
          }
      }
      if (st.between_slices) glDisable(GL_SCISSOR_TEST);
    }
    for (double d = pass.front_to_back ? from.high - step / 2 : from.low + step / 2;
         !cast_rays && (pass.front_to_back ? d > end.low : d < end.high); d -= signed_step) {
      bool any = false;
      for (size_t i = 0; i < templates.size(); ++i) {
        clip_poly_to_cube(corners, templates[i], p0 + vertex3d(0, 0, d), &kept_polygons[i]);
        any = any || kept_polygons[i].size() >= 3;
      }
      if (!any) continue;
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->colour, 0);
      if (radiant) {
        for (int i = 0; i < 4; ++i) {
          glActiveTexture(GLenum(GL_TEXTURE6 + i));
          glBindTexture(GL_TEXTURE_2D, t->light[2 * i + turn]);
        }
        attach_lights(1 - turn);
        if (pass.depth_writing) {
          glActiveTexture(GL_TEXTURE1);
          glBindTexture(GL_TEXTURE_2D, t->depth[turn]);
          glFramebufferTexture2D(GL_FRAMEBUFFER, t->depth_attachment, GL_TEXTURE_2D, t->depth[1 - turn], 0);
        }
        glActiveTexture(GL_TEXTURE0);
        turn = 1 - turn;
      }
      for (size_t i = 0; i < templates.size(); ++i) {
        const std::vector<vertex3d> &poly = kept_polygons[i];
        if (poly.size() < 3) continue;
        const size_t n = poly.size();
        data.resize(6 * n);
        for (size_t j = 0; j < n; ++j) {
          put3(&data[3 * j], poly[j]);
          put3(&data[3 * n + 3 * j], to_texture(Einv * poly[j]));
        }
        put3(pz, normals[i] * (signed_step / normals[i].z));
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
        shaders->start(pass.program, -long(n), list);
        glDrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(n));
      }
      if (st.between_slices) {
        const double span = pass.front_to_back ? from.high - end.low : end.high - from.low;
        const double at = pass.front_to_back ? from.high - d : d - from.low;
        if (!st.between_slices((double(pass_index) + (span > 0 ? at / span : 1)) / double(plan.passes.size()))) {
          st.cancelled = true;
          break;
        }
      }
    }
    shaders->stop();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (pass.depth_writing) {
      glFramebufferTexture2D(GL_FRAMEBUFFER, t->depth_attachment, GL_TEXTURE_2D, 0, 0);
      written = turn;
    }

    if (st.after_pass) st.after_pass(t->colour, t->W, t->H);

    // Before the second pass: one depth target (the one written last), and with
    // opaque geometry the first pass's colour kept aside, so that the shadow on
    // the opaque scene can be laid under it.
    if (two_passes && !second) {
      const GLuint other = t->depth[1 - written];
      if (other != t->depth[written]) glDeleteTextures(1, &other);
      t->depth[0] = t->depth[1] = t->depth[written];
      written = 0;
    }
    if (keep_first && !second) {
      kept = make_screen_texture(GL_RGBA16F, GL_LINEAR, t->W, t->H);
      glBindTexture(GL_TEXTURE_2D, 0);
      for (int i = 0; i < 4; ++i)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT1 + i), GL_TEXTURE_2D, 0, 0);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, kept, 0);
      glDrawBuffer(GL_COLOR_ATTACHMENT0);
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ZERO);
      draw_pixel_texture(t->colour, false, 0, 0, 0, 0, 0, 0, 0);
      // A near light's first pass reaches the opaque scene behind the light; its
      // shadow there is laid now, as the second pass starts its own afresh.
      if (pass.opaque_shadows && t->light[6]) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(view.viewport.x, view.viewport.y, view.viewport.width, view.viewport.height);
        glBlendFuncSeparate(GL_ZERO, GL_SRC_COLOR, GL_ZERO, GL_ONE);
        draw_pixel_texture(t->light[6 + turn], false, 0, 0, 0, 0, 0, 0, 0);
      }
      continue;
    }

    // Into the window.
    if (radiant) {
      for (int i = 0; i < 4; ++i)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT1 + i), GL_TEXTURE_2D, 0, 0);
      glDrawBuffer(GL_COLOR_ATTACHMENT0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(view.viewport.x, view.viewport.y, view.viewport.width, view.viewport.height);
    glEnable(GL_BLEND);
    if (radiant && pass.opaque_shadows && t->light[6]) {
      // The opaque scene darkened by the volume's shadow.
      glBlendFuncSeparate(GL_ZERO, GL_SRC_COLOR, GL_ZERO, GL_ONE);
      draw_pixel_texture(t->light[6 + turn], false, 0, 0, 0, 0, 0, 0, 0);
    }
    if (kept) {
      glDepthFunc(GL_ALWAYS);
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      draw_pixel_texture(kept, true, t->depth[0], 0, 0, 0, 0, 0, 0);
      glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
      draw_pixel_texture(t->colour, true, 0, 0, 0, 0, 0, 0, 0);
    } else {
      if (second)
        glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
      else
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      draw_pixel_texture(t->colour, true, pass.depth_writing ? t->depth[written] : 0, 0, 0, 0, 0, 0, 0);
    }
  }
}
