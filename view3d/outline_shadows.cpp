// Radiant shadows from light 1 and ambient occlusion for the surface pass: depth
// maps seen from the eye and from the light, reduced by full-window passes to the
// textures the surface programs darken by.

#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"
#include "view3d/logic/screen_effects.h"
#include "view3d/outline_canvas.h"

#include <wx/log.h>

namespace {

void shadow_floats(const matrix16d &m, float *f) {
  for (int i = 0; i < 16; ++i)
    f[i] = float(m[i]);
}

// Makes `texture` the colour target alone, or with `depth` as the depth target.
void target(GLuint colour, GLuint depth = 0) {
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
}

void bind_shadow_unit(int unit, GLuint texture) {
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
  // A surface that closes on itself may be drawn without the faces turned away from
  // where its depth map is seen: seen from outside, faces turned towards that point
  // lie in front of them. From the light, a point light within the surface's
  // bounding sphere may be inside; from the eye, the near plane must not cut the
  // surface (it would open it to show its inside).
  enum class seen_from { anywhere, light, eye };
  auto draw_class = [&](bool opaque, bool depth_only, bool radial, seen_from from = seen_from::anywhere) {
    for (long i = 0; i < count; ++i) {
      const float a = colours[i][3];
      if (!(opaque ? a == 1 : (a > 0 && a < 1))) continue;
      const surface_interp *s = r.RES_SURFACE->value[slots[i]];
      bool cull = false;
      if (from == seen_from::light && !view.wireframe && s &&
          surface_closed[slots[i]][caps_drawn(unsigned(slots[i]))]) {
        const vertex3d light(key_light_position[0], key_light_position[1], key_light_position[2]);
        cull = key_light_position[3] == 0 || (light - s->centre).length() > s->radius;
      } else if (from == seen_from::eye) {
        cull = back_faces_hidden[slots[i]];
      }
      if (cull) glEnable(GL_CULL_FACE);
      draw_surface(unsigned(slots[i]), colours[i], false, false, false, depth_only, radial);
      if (cull) glDisable(GL_CULL_FACE);
    }
  };

  // Errors left by earlier drawing are not ours.
  for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
  }
  const light_kind kind = light_kind_of(key_light_position[3]);
  const bool landmark = kind == light_kind::landmark;
  const int hemispheres = landmark ? 2 : 1;
  const bool has_class[2] = {any_opaque, any_translucent};
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glActiveTexture(GL_TEXTURE0);
  // The eye depth of each class: what the eye sees nearest, of the opaque surfaces
  // and of all of them.
  GLuint eye[2] = {};
  for (int c = 0; c < 2; ++c)
    if (has_class[c]) eye[c] = take_screen_texture(GL_DEPTH_COMPONENT24, GL_NEAREST);
  // Occlusion and shadows are smooth or smoothed: they are worked out at half the
  // viewport's resolution, each class in textures of its own.
  const int half_width = half_viewport_width(), half_height = half_viewport_height();
  auto half_texture = [&](GLenum format, GLenum filter) {
    return take_screen_texture(format, filter, half_width, half_height);
  };
  // Per class: the eye distance, the blur's half-way image, the result.
  GLuint distance[2] = {}, across[2] = {}, occlusion_result[2] = {};
  // Per class: the light reaching each texel, the blur's half-way image.
  GLuint shadow_result[2] = {}, shadow_across[2] = {};
  for (int c = 0; c < 2; ++c) {
    if (!has_class[c]) continue;
    if (radiant) {
      shadow_result[c] = half_texture(GL_RGBA32F, GL_NEAREST);
      shadow_across[c] = half_texture(GL_RGBA32F, GL_NEAREST);
    }
    if (occlusion) {
      distance[c] = half_texture(GL_R32F, GL_LINEAR);
      across[c] = half_texture(GL_R32F, GL_LINEAR);
      // With the shadow on, the occlusion ends in the alpha of the shadow's result
      // (the blur's depth is no longer needed there), so that the surfaces read
      // one texel for both.
      occlusion_result[c] = radiant ? shadow_result[c] : half_texture(GL_R32F, GL_NEAREST);
    }
  }
  // The depths seen from the light are read as they were drawn, per hemisphere of a
  // light at a landmark: of the opaque surfaces, and of the translucent ones.
  GLuint opaque_light[2] = {}, light_colour[2] = {}, translucent_light[2] = {};
  if (radiant)
    for (int h = 0; h < hemispheres; ++h) {
      opaque_light[h] = take_screen_texture(GL_DEPTH_COMPONENT24, GL_LINEAR);
      if (any_translucent) {
        light_colour[h] = take_screen_texture(GL_RGBA8, GL_NEAREST);
        translucent_light[h] = take_screen_texture(GL_DEPTH_COMPONENT24, GL_LINEAR);
      } else {
        // With nothing translucent the light passes no colour: the translucent
        // depth map would hold the cleared depth 1 everywhere.
        const float far = 1;
        const unsigned char clear[4] = {};
        light_colour[h] = one_texel(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, clear);
        translucent_light[h] = one_texel(GL_R32F, GL_RED, GL_FLOAT, &far);
      }
    }
  glBindTexture(GL_TEXTURE_2D, 0);
  GLuint made[] = {eye[0],          eye[1],           distance[0],          distance[1],         across[0],
                   across[1],       shadow_across[0], shadow_across[1],     opaque_light[0],     opaque_light[1],
                   light_colour[0], light_colour[1],  translucent_light[0], translucent_light[1]};
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  target(occlusion ? distance[any_opaque ? 0 : 1] : shadow_across[any_opaque ? 0 : 1]);
  const bool usable = shadow_targets_usable();

  // The passes run in waves: every pass of a wave reads only what earlier waves
  // drew, so the driver finishes drawing once per wave rather than once per pass.
  GLint port[4];
  glGetIntegerv(GL_VIEWPORT, port);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDisable(GL_BLEND);
  matrix16d PL, eye_to_light;
  int blur = 0;
  if (usable) {
    // 1. The depth maps: seen from the eye, and from the light.
    if (any_opaque) {
      target(0, eye[0]);
      glClear(GL_DEPTH_BUFFER_BIT);
      glCullFace(GL_BACK);
      draw_class(true, true, false, seen_from::eye);
    }
    if (any_translucent) {
      target(0, eye[1]);
      glClear(GL_DEPTH_BUFFER_BIT);
      if (any_opaque) draw_pixel_texture(0, false, eye[0], 0, 0, 0, 0, 0, 0);
      glCullFace(GL_BACK);
      draw_class(false, true, false, seen_from::eye);
    }
    if (radiant) {
      const light_frame L = light_view(key_light_position, view.extent, view.eye_distance, view.modelview);
      light_box box;
      for (long i = 0; i < count; ++i) {
        const surface_interp *s = r.RES_SURFACE->value[slots[i]];
        if (s) box.add(L.view * s->centre, s->radius);
      }
      const light_projection P =
          project_light(kind, box, double(view.client_width) / double(view.client_height), L.distance);
      PL = P.matrix * L.view;
      eye_to_light = PL * view.modelview.invertT() * view.projection.invertP();
      // The blur spans one texel of the light's map, here in texels of half the view's size.
      blur = (shadow_blur_width(view.zoom, P.half_width, view.client_width, r.RES_XSCALE->value) + 1) / 2;
      shadow_floats(PL, view.world_to_ndc_f);
      const vertex3d at = PL * vertex3d(key_light_position[0], key_light_position[1], key_light_position[2]);
      light1_radial[0] = float(at.x), light1_radial[1] = float(at.y), light1_radial[2] = float(at.z);
      light1_radial[3] = key_light_position[3];
      for (int h = 0; h < hemispheres; ++h) {
        if (h == 1) key_light_position[3] = -key_light_position[3], light1_radial[3] = -light1_radial[3];
        target(0, opaque_light[h]);
        glEnable(GL_DEPTH_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Seen from a directional or point light, the opaque map keeps the faces
        // turned to the light: the light meets a closed surface on one of them
        // first. (Folded about a light at a landmark, faces keep no such turn.)
        glCullFace(GL_BACK);
        draw_class(true, true, landmark, landmark ? seen_from::anywhere : seen_from::light);
        if (!any_translucent) continue;
        target(light_colour[h], translucent_light[h]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glClear(GL_COLOR_BUFFER_BIT);
        draw_class(false, false, landmark);
      }
      if (key_light_position[3] < 0) key_light_position[3] = -key_light_position[3];
      if (light1_radial[3] < 0) light1_radial[3] = -light1_radial[3];
    }
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, half_width, half_height);
  }

  const bool perspective = view.view_angle > 0;
  const occlusion_plan o =
      plan_occlusion(view.extent, view.eye_distance, range, view.zoom, r.RES_XSCALE->value, perspective);
  const float spacing = o.spacing / 2, scale_depth = float(o.scale_depth);
  // The occlusion goes to red, or to the alpha of a shadow's result.
  auto occlusion_mask = [&](GLuint into) {
    const bool alpha = into == shadow_result[0] || into == shadow_result[1];
    glColorMask(!alpha, GL_FALSE, GL_FALSE, alpha);
  };
  auto occlusion_pass = [&](GLuint into, GLuint a, GLuint b, float stage, float p1, float p2, float p3) {
    occlusion_mask(into);
    target(into);
    draw_pixel_texture(a, false, b, 0, stage, 0, p1, p2, p3);
  };
  // An occlusion stage drawn in the same pass as a shadow stage: its textures (units
  // 1 and 2), its three parameters, and the texture it draws into beside the
  // shadow's, none where it ends in the alpha of the shadow's.
  struct occlusion_partner {
    float stage;
    GLuint a, b, into;
    float p[3];
  };
  // Stage 2 reads the class's eye depth and the light's maps; stages 3 and 4 the
  // texture on unit 6 over `width` texels. False when a pass with a partner could
  // not be drawn (its program could not be built): nothing was drawn.
  auto shadow_pass = [&](int c, GLuint into, GLuint from, float stage, int width,
                         const occlusion_partner *with = nullptr) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    target(into);
    const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    const bool two_targets = with && with->into;
    if (two_targets) {
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, with->into, 0);
      glDrawBuffers(2, both);
    }
    if (stage == 2) {
      shadow_floats(eye_to_light, view.world_to_ndc_f);
      bind_shadow_unit(2, opaque_light[0]);
      bind_shadow_unit(3, translucent_light[0]);
      bind_shadow_unit(6, light_colour[0]);
      if (landmark) {
        bind_shadow_unit(4, opaque_light[1]);
        bind_shadow_unit(5, translucent_light[1]);
        bind_shadow_unit(7, light_colour[1]);
      }
    } else {
      view.world_to_ndc_f[0] = float(width);
      bind_shadow_unit(6, from);
    }
    glActiveTexture(GL_TEXTURE0);
    const bool drawn =
        with
            ? draw_pixel_texture(with->a, false, with->b, stage, with->stage, 0, float(c), landmark ? 1 : 0, 0, with->p)
            : draw_pixel_texture(stage == 2 ? eye[c] : 0, false, 0, stage, 0, 0, float(c), landmark ? 1 : 0, 0);
    if (two_targets) {
      glDrawBuffers(1, both);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, 0, 0);
    }
    for (int unit = 2; unit <= 7; ++unit)
      bind_shadow_unit(unit, 0);
    glActiveTexture(GL_TEXTURE0);
    return drawn;
  };
  const bool occlusion_blur = o.repeats > 0;
  if (usable) {
    // Where a class has both effects, each step draws the shadow's stage and the
    // occlusion's in one pass, which reads what both need once: the driver then
    // works through three passes a class rather than six, each ending in a stop.
    // 2. The eye distance, and the light reaching the eye's points.
    for (int c = 0; c < 2; ++c) {
      const occlusion_partner first{1, eye[c], 0, distance[c], {perspective ? 1.f : 0.f, 0, 0}};
      if (occlusion_result[c] && shadow_result[c] && shadow_pass(c, shadow_result[c], 0, 2, 0, &first)) continue;
      if (occlusion_result[c]) occlusion_pass(distance[c], 0, eye[c], 1, perspective ? 1 : 0, 0, 0);
      if (shadow_result[c]) shadow_pass(c, shadow_result[c], 0, 2, 0);
    }
    // 3. Both blurred across the rows ...
    for (int c = 0; c < 2; ++c) {
      const occlusion_partner across_rows{
          3, distance[c], distance[c], across[c], {o.depth_range, scale_depth, spacing}};
      if (occlusion_result[c] && occlusion_blur && shadow_result[c] && blur > 0 &&
          shadow_pass(c, shadow_across[c], shadow_result[c], 3, blur, &across_rows))
        continue;
      if (occlusion_result[c] && occlusion_blur)
        occlusion_pass(across[c], distance[c], distance[c], 3, o.depth_range, scale_depth, spacing);
      if (shadow_result[c] && blur > 0) shadow_pass(c, shadow_across[c], shadow_result[c], 3, blur);
    }
    // 4. ... and along them, the occlusion following from the blurred distance
    // against the pixel's own.
    occlusion_unit = o.unit;
    for (int c = 0; c < 2; ++c) {
      const occlusion_partner along{occlusion_blur ? 4.f : 5.f,
                                    occlusion_blur ? across[c] : distance[c],
                                    distance[c],
                                    0,
                                    {o.depth_range, scale_depth, spacing}};
      if (occlusion_result[c] && shadow_result[c] && blur > 0 &&
          shadow_pass(c, shadow_result[c], shadow_across[c], 4, blur, &along))
        continue;
      // The shadow first: the occlusion may go to its alpha.
      if (shadow_result[c] && blur > 0) shadow_pass(c, shadow_result[c], shadow_across[c], 4, blur);
      if (occlusion_result[c])
        occlusion_pass(occlusion_result[c], occlusion_blur ? across[c] : distance[c], distance[c],
                       occlusion_blur ? 4 : 5, o.depth_range, scale_depth, spacing);
    }
    if (occlusion_result[0] && occlusion_result[1]) {
      // The opaque surfaces take the stronger occlusion of the two.
      target(occlusion_result[0]);
      occlusion_mask(occlusion_result[0]);
      glBlendEquation(GL_MAX);
      glBlendFunc(GL_ONE, GL_ONE);
      glEnable(GL_BLEND);
      draw_pixel_texture(occlusion_result[1], false, 0, 0, 0, 0, 0, 0, 0);
      glDisable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_ONE, GL_ZERO);
    }
    *opaque_occlusion = occlusion_result[0];
    *translucent_occlusion = occlusion_result[1];
    *opaque_shadow = shadow_result[0];
    *translucent_shadow = shadow_result[1];
    for (int c = 0; c < 2; ++c)
      occlusion_result[c] = shadow_result[c] = 0;
  }
  glViewport(port[0], port[1], port[2], port[3]);
  shadow_floats(view.world_to_ndc, view.world_to_ndc_f);

  // 5. Clean-up: the results not handed back go back with the work textures.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDeleteFramebuffers(1, &fbo);
  for (GLuint t : made)
    give_back_texture(t, usable);
  for (int c = 0; c < 2; ++c)
    give_back_effect_textures(shadow_result[c], occlusion_result[c], usable);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

void outline_canvas::give_back_effect_textures(GLuint shadow, GLuint occlusion, bool keep) {
  if (occlusion != shadow) give_back_texture(occlusion, keep);
  give_back_texture(shadow, keep);
}
