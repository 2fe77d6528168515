// Radiant shadows from light 1 and ambient occlusion for the surface pass: depth
// maps seen from the eye and from the light, reduced by full-window passes to the
// textures the surface programs darken by.

#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"
#include "view3d/logic/screen_effects.h"
#include "view3d/outline_canvas.h"

#include <wx/log.h>

namespace {

void to_floats(const matrix16d &m, float *f) {
  for (int i = 0; i < 16; ++i)
    f[i] = float(m[i]);
}

// Makes `texture` the colour target alone, or with `depth` as the depth target.
void target(GLuint colour, GLuint depth = 0) {
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
}

void bind_unit(int unit, GLuint texture) {
  glActiveTexture(GLenum(GL_TEXTURE0 + unit));
  glBindTexture(GL_TEXTURE_2D, texture);
}

// A 1 x 1 texture of one value, read wherever it is sampled.
GLuint one_texel(GLenum internal_format, GLenum format, GLenum type, const void *value) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal_format), 1, 1, 0, format, type, value);
  return t;
}

} // namespace

// The textures could be made and drawn into; otherwise reported once per run.
bool outline_canvas::shadow_targets_usable() {
  GLenum error = gl->get_error();
  if (error == GL_NO_ERROR) {
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) error = status;
  }
  if (error == GL_NO_ERROR) return true;
  static bool user_warned = false;
  if (!user_warned) {
    user_warned = true;
    wxLogError("Not enough graphics memory for shadows (error %i).\nShadows and ambient occlusion not available.",
               int(error));
  }
  return false;
}

void outline_canvas::calculate_shadows(int *slots, float (*colours)[4], long count, unsigned *opaque_shadow,
                                       unsigned *translucent_shadow, unsigned *opaque_occlusion,
                                       unsigned *translucent_occlusion) {
  *opaque_shadow = *translucent_shadow = *opaque_occlusion = *translucent_occlusion = 0;
  const resource_t &r = *res;
  const long range = effect_occlusion_range(r.RES_OCCLUSION_RANGE->value);
  const bool occlusion = range > 0 && r.RES_AMBIENT_SCATTER->value;
  const bool radiant = r.RES_RADIANT_SHADOWS->value;
  if (!view.use_shaders || !(occlusion || radiant) || count < 1) return;
  bool any_opaque = false, any_translucent = false;
  for (long i = 0; i < count; ++i) {
    any_opaque |= colours[i][3] == 1;
    any_translucent |= colours[i][3] > 0 && colours[i][3] < 1;
  }
  if (!any_opaque && !any_translucent) return;
  auto draw_class = [&](bool opaque, bool depth_only, bool radial) {
    for (long i = 0; i < count; ++i) {
      const float a = colours[i][3];
      if (opaque ? a == 1 : (a > 0 && a < 1))
        draw_surface(unsigned(slots[i]), colours[i], false, false, false, depth_only, radial);
    }
  };

  // Errors left by earlier drawing are not ours.
  for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
  }
  const light_kind kind = light_kind_of(key_light_position[3]);
  const bool landmark = kind == light_kind::landmark;
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glActiveTexture(GL_TEXTURE0);
  GLuint eye_opaque = any_opaque ? take_screen_texture(GL_DEPTH_COMPONENT24, GL_NEAREST) : 0;
  GLuint eye_all = any_translucent ? take_screen_texture(GL_DEPTH_COMPONENT24, GL_NEAREST) : 0;
  GLuint Y = take_screen_texture(GL_R32F, GL_LINEAR);
  // The occlusion is smooth: it is worked out at half the viewport's resolution.
  const int half_width = (view.viewport.width + 1) / 2, half_height = (view.viewport.height + 1) / 2;
  auto half_texture = [&](GLenum filter) {
    return occlusion ? make_screen_texture(GL_R32F, filter, half_width, half_height) : 0;
  };
  GLuint X = half_texture(GL_LINEAR), Z = half_texture(GL_LINEAR), W = half_texture(GL_LINEAR);
  GLuint occlusion_result[2] = {}, shadow_result[2] = {};
  for (int c = 0; c < 2; ++c)
    if (c == 0 ? any_opaque : any_translucent) {
      if (occlusion) occlusion_result[c] = half_texture(GL_NEAREST);
      if (radiant) shadow_result[c] = take_screen_texture(GL_RGB8, GL_NEAREST);
    }
  GLuint light_depth = 0, light_colour[2] = {}, translucent_light[2] = {}, opaque_light2 = 0, blurred = 0;
  if (radiant) {
    light_depth = take_screen_texture(GL_DEPTH_COMPONENT24, GL_NEAREST);
    // The blur's half-way image has a texture of its own, so the translucent class
    // still reads the light's colours after the opaque class was blurred.
    blurred = take_screen_texture(GL_RGBA8, GL_NEAREST);
    for (int h = 0; h < (landmark ? 2 : 1); ++h) {
      if (any_translucent) {
        light_colour[h] = take_screen_texture(GL_RGBA8, GL_NEAREST);
        translucent_light[h] = take_screen_texture(GL_R32F, GL_LINEAR);
      } else {
        // With nothing translucent the light passes no colour: the translucent
        // depth map would hold the cleared depth 1 everywhere.
        const float far = 1;
        const unsigned char clear[4] = {};
        light_colour[h] = one_texel(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, clear);
        translucent_light[h] = one_texel(GL_R32F, GL_RED, GL_FLOAT, &far);
      }
    }
    if (landmark) opaque_light2 = take_screen_texture(GL_R32F, GL_LINEAR);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  GLuint made[] = {eye_opaque,
                   eye_all,
                   X,
                   Y,
                   Z,
                   W,
                   light_depth,
                   blurred,
                   light_colour[0],
                   light_colour[1],
                   translucent_light[0],
                   translucent_light[1],
                   opaque_light2};
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  target(Y);
  bool usable = shadow_targets_usable();

  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDisable(GL_BLEND);
  if (usable) {
    // 1. What the eye sees nearest, of the opaque surfaces and of all of them.
    if (any_opaque) {
      target(0, eye_opaque);
      glClear(GL_DEPTH_BUFFER_BIT);
      draw_class(true, true, false);
    }
    if (any_translucent) {
      target(0, eye_all);
      glClear(GL_DEPTH_BUFFER_BIT);
      if (any_opaque) draw_pixel_texture(0, false, eye_opaque, 0, 0, 0, 0, 0, 0);
      draw_class(false, true, false);
    }
  }

  // 2. Ambient occlusion.
  if (usable && occlusion) {
    const bool perspective = view.view_angle > 0;
    const occlusion_plan o =
        plan_occlusion(view.extent, view.eye_distance, range, view.zoom, r.RES_XSCALE->value, perspective);
    glDisable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE);
    GLint port[4];
    glGetIntegerv(GL_VIEWPORT, port);
    glViewport(0, 0, half_width, half_height);
    const float spacing = o.spacing / 2;
    for (int c = 0; c < 2; ++c) {
      if (!occlusion_result[c]) continue;
      const GLuint D = c == 0 ? eye_opaque : eye_all;
      target(Z);
      draw_pixel_texture(0, false, D, 0, 1, 0, perspective ? 1 : 0, 0, 0);
      GLuint around = Z;
      for (long j = 0; j < o.repeats; ++j) {
        const float scale_depth = float(o.scale_depth);
        target(X);
        draw_pixel_texture(around, false, Z, 0, 3, 0, o.depth_range, scale_depth, spacing);
        target(W);
        draw_pixel_texture(X, false, Z, 0, 4, 0, o.depth_range, scale_depth, spacing);
        around = W;
      }
      target(occlusion_result[c]);
      draw_pixel_texture(around, false, Z, 0, 5, 0, o.unit, 0, 0);
    }
    if (occlusion_result[0] && occlusion_result[1]) {
      // The opaque surfaces take the stronger occlusion of the two.
      target(occlusion_result[0]);
      glBlendEquation(GL_MAX);
      glBlendFunc(GL_ONE, GL_ONE);
      glEnable(GL_BLEND);
      draw_pixel_texture(occlusion_result[1], false, 0, 0, 0, 0, 0, 0, 0);
      glDisable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_ONE, GL_ZERO);
    }
    glViewport(port[0], port[1], port[2], port[3]);
    *opaque_occlusion = occlusion_result[0];
    *translucent_occlusion = occlusion_result[1];
    occlusion_result[0] = occlusion_result[1] = 0;
  }

  // 3. Radiant shadows.
  if (usable && radiant) {
    const light_frame L = light_view(key_light_position, view.extent, view.eye_distance, view.modelview);
    light_box box;
    for (long i = 0; i < count; ++i) {
      const surface_interp *s = r.RES_SURFACE->value[slots[i]];
      if (s) box.add(L.view * s->centre, s->radius);
    }
    const light_projection P =
        project_light(kind, box, double(view.client_width) / double(view.client_height), L.distance);
    const matrix16d PL = P.matrix * L.view;
    to_floats(PL, view.world_to_ndc_f);
    const vertex3d at = PL * vertex3d(key_light_position[0], key_light_position[1], key_light_position[2]);
    light1_radial[0] = float(at.x), light1_radial[1] = float(at.y), light1_radial[2] = float(at.z);
    light1_radial[3] = key_light_position[3];
    const bool radial = landmark;
    const GLuint opaque_light[2] = {Y, opaque_light2};
    for (int h = 0; h < (landmark ? 2 : 1); ++h) {
      if (h == 1) key_light_position[3] = -key_light_position[3], light1_radial[3] = -light1_radial[3];
      target(0, light_depth);
      glEnable(GL_DEPTH_TEST);
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      glClear(GL_DEPTH_BUFFER_BIT);
      draw_class(true, true, radial);
      target(opaque_light[h]);
      glDisable(GL_DEPTH_TEST);
      glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE);
      draw_pixel_texture(light_depth, false, 0, 1, 0, 0, 0, 0, 0);
      if (!any_translucent) continue;
      target(light_colour[h], light_depth);
      glEnable(GL_DEPTH_TEST);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClear(GL_DEPTH_BUFFER_BIT);
      glClear(GL_COLOR_BUFFER_BIT);
      draw_class(false, false, radial);
      target(translucent_light[h]);
      glDisable(GL_DEPTH_TEST);
      glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE);
      draw_pixel_texture(light_depth, false, 0, 1, 0, 0, 0, 0, 0);
    }
    if (key_light_position[3] < 0) key_light_position[3] = -key_light_position[3];
    if (light1_radial[3] < 0) light1_radial[3] = -light1_radial[3];

    const matrix16d eye_to_light = PL * view.modelview.invertT() * view.projection.invertP();
    const int blur = shadow_blur_width(view.zoom, P.half_width, view.client_width, r.RES_XSCALE->value);
    for (int c = 0; c < 2; ++c) {
      if (!shadow_result[c]) continue;
      // The stages read the eye depth as it was drawn, one texel per pixel.
      const GLuint eye = c == 0 ? eye_opaque : eye_all;
      glDisable(GL_DEPTH_TEST);
      to_floats(eye_to_light, view.world_to_ndc_f);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
      target(shadow_result[c]);
      bind_unit(3, translucent_light[0]);
      bind_unit(6, light_colour[0]);
      if (landmark) {
        bind_unit(4, opaque_light2);
        bind_unit(5, translucent_light[1]);
        bind_unit(7, light_colour[1]);
      }
      glActiveTexture(GL_TEXTURE0);
      draw_pixel_texture(eye, false, Y, 2, 0, 0, float(c), radial ? 1 : 0, 0);
      view.world_to_ndc_f[0] = float(blur);
      if (blur > 0) {
        target(blurred);
        bind_unit(6, shadow_result[c]);
        glActiveTexture(GL_TEXTURE0);
        draw_pixel_texture(eye, false, 0, 3, 0, 0, 0, 0, 0);
        target(shadow_result[c]);
        bind_unit(6, blurred);
        glActiveTexture(GL_TEXTURE0);
        draw_pixel_texture(eye, false, 0, 4, 0, 0, 0, 0, 0);
      }
      for (int unit = 3; unit <= 7; ++unit)
        bind_unit(unit, 0);
      glActiveTexture(GL_TEXTURE0);
      to_floats(PL, view.world_to_ndc_f);
    }
    *opaque_shadow = shadow_result[0];
    *translucent_shadow = shadow_result[1];
    shadow_result[0] = shadow_result[1] = 0;
    to_floats(view.world_to_ndc, view.world_to_ndc_f);
  }

  // 4. Clean-up: the results not handed back go back with the work textures.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDeleteFramebuffers(1, &fbo);
  for (GLuint t : made)
    give_back_texture(t, usable);
  for (GLuint t : {occlusion_result[0], occlusion_result[1], shadow_result[0], shadow_result[1]})
    give_back_texture(t, usable);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}
