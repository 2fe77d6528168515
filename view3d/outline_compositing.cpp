// Whole-window texture passes of the 3D view: the one quad every screen-space
// program draws through, and the depth-of-field blur that ends a paint.

#include "resources/res_catalogue.h"
#include "view3d/logic/screen_effects.h"
#include "view3d/outline_canvas.h"
#include "view3d/shader.h"

#include <wx/log.h>

#include <string>
#include <vector>

namespace {

// Each screen-space stage runs in a program built for it alone: a driver that works
// through both sides of every branch would run all the stages per pixel.
std::string stage_symbol(float stage) { return "STAGE " + std::to_string(int(stage)); }

} // namespace

// The quad is given in clip coordinates, so it fills whatever viewport and framebuffer the caller
// has bound; neither is changed here. Program 12 copies, 13 runs the radiant stages, 14 the
// occlusion stages and 22 the focus blur. On return units 1 and 2 are unbound if they were used,
// unit 0 is active and the depth test is as it was found.
bool outline_canvas::draw_pixel_texture(unsigned texture_a, bool composite, unsigned texture_b, float radiant_stage,
                                        float occlusion_stage, float focus_pass, float p1, float p2, float p3,
                                        const float *occlusion_p) {
  // Both stages count as a pair only when occlusion_p is given. Radiant stage 1 with occlusion
  // stage 1 and a null occlusion_p fails this test, adds up to 2 on the next line and returns
  // false.
  const bool pair = radiant_stage > 0 && occlusion_stage > 0 && focus_pass <= 0 && occlusion_p;
  if (!pair && (radiant_stage > 0) + (occlusion_stage > 0) + (focus_pass > 0) > 1) return false;
  // Only the radiant branch passes this on; in a focus pass p2 is the step between samples and the
  // value goes unused.
  const float radial = p2 > 0 ? 1 : 0;
  std::vector<std::string> radiant_symbols;
  if (radiant_stage > 0) {
    radiant_symbols = {stage_symbol(radiant_stage)};
    // The light's kind is fixed too where the stage reads the light's maps.
    if (radiant_stage == 2) radiant_symbols.push_back(depth_program_symbols(radial > 0)[0]);
    // A blur of a few texels runs unrolled; the width follows the zoom, so wider
    // ones share the general loop rather than each building a program.
    const int width = int(view.world_to_ndc_f[0] + 0.5f);
    // Adding 0.5 before the cut to int rounds to the nearest width: 2.6 gives BLUR_WIDTH 3, while
    // 4.5 gives 5 and takes the general loop.
    if (radiant_stage > 2 && width >= 1 && width <= 4) radiant_symbols.push_back("BLUR_WIDTH " + std::to_string(width));
  }
  if (pair) {
    // Without the program that runs both stages nothing is drawn: the caller draws
    // them one after the other.
    radiant_symbols.push_back("OCCLUSION_" + stage_symbol(occlusion_stage));
    // Tested before the buffer is made and the light model or depth test is touched, so this
    // return has nothing to undo.
    if (!shaders->use_symbols(13, radiant_symbols)) return false;
  }
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  GLuint quad_buffer = 0;
  glGenBuffers(1, &quad_buffer);
  float update_rgba = 0, update_depth = 0;
  if (texture_a) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, texture_a);
    // 0 leaves the colour alone, 1 copies it and 2 composites it; without texture_a it stays 0.
    update_rgba = composite ? 2 : 1;
  }
  const bool copy = !(radiant_stage > 0 || occlusion_stage > 0 || focus_pass > 0);
  const GLboolean depth_test = glIsEnabled(GL_DEPTH_TEST);
  glDisable(GL_DEPTH_TEST);
  if (texture_b) {
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, texture_b);
    if (copy) {
      update_depth = 1;
      // OpenGL writes no depth while the depth test is disabled, so a depth copy needs it on. The
      // stages only sample texture_b and keep it off.
      glEnable(GL_DEPTH_TEST);
    }
  }
  glActiveTexture(GL_TEXTURE0);
  static const float corners[8] = {-1, 1, 1, 1, -1, -1, 1, -1};
  glBindBuffer(GL_ARRAY_BUFFER, quad_buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);

  const resource_t &r = *res;
  const float proj33 = float(view.projection[10]), proj34 = float(view.projection[14]);
  if (copy) {
    // The size comes from the viewport in force, not from view.viewport, so a copy into a target
    // of another size still gets the right one.
    GLint port[4];
    glGetIntegerv(GL_VIEWPORT, port);
    const float size[2] = {float(port[2]), float(port[3])};
    shaders->start(12, 0, {size, &update_rgba, &update_depth});
  } else if (radiant_stage > 0) {
    if (!pair) shaders->use_built_for(13, radiant_symbols);
    // Exactly one of the two entries is 0.005: the first when p1 is 0, the second otherwise.
    const float tolerance[2] = {p1 == 0 ? 0.005f : 0.f, p1 == 0 ? 0.f : 0.005f};
    std::vector<const float *> list = {&radiant_stage, &proj33, &proj34,  view.world_to_ndc_f,
                                       light1_radial,  &radial, tolerance};
    // The occlusion values follow the radiant ones in the order program 14 takes them: its three
    // parameters, then occlusion_unit.
    if (pair) list.insert(list.end(), {&occlusion_p[0], &occlusion_p[1], &occlusion_p[2], &occlusion_unit});
    shaders->start(13, 0, list);
  } else if (occlusion_stage > 0) {
    shaders->use_built_for(14, {stage_symbol(occlusion_stage)});
    shaders->start(14, 0, {&occlusion_stage, &proj33, &proj34, &p1, &p2, &p3, &occlusion_unit});
  } else {
    const float zscale = float(effect_focus_range(r.RES_FOCUS_RANGE->value) * 50);
    shaders->start(22, 0, {&p1, &p2, &zscale, &p3});
  }
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  shaders->stop();
  // Two-sided lighting is switched on whatever it was at entry, unlike the depth test, which is
  // put back to the state read earlier.
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (texture_a) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  if (texture_b) {
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  if (depth_test)
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
  glDeleteBuffers(1, &quad_buffer);
  return true;
}

// Asks the window's own framebuffer for its depth and stencil sizes, because a depth blit fails
// unless both sides have the same format. Framebuffer 0 stays bound for drawing afterwards, so
// callers must bind their own target after this call.
GLenum outline_canvas::window_depth_format() {
  GLint stencil = 0, depth = 0, type = GL_NONE;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                        &stencil);
  // A failing stencil query counts as no stencil.
  if (glGetError() != GL_NO_ERROR) stencil = 0;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth);
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, &type);
  // Empties the error queue so that a caller checking for errors after its blit does not see those
  // of these queries.
  while (glGetError() != GL_NO_ERROR) {
  }
  switch (depth_copy_format(stencil, depth, type == GL_FLOAT)) {
  case depth_format::depth24_stencil8:
    return GL_DEPTH24_STENCIL8;
  case depth_format::depth16:
    return GL_DEPTH_COMPONENT16;
  case depth_format::depth24:
    return GL_DEPTH_COMPONENT24;
  case depth_format::depth32f:
    return GL_DEPTH_COMPONENT32F;
  case depth_format::depth32:
    break;
  }
  return GL_DEPTH_COMPONENT32;
}

// No texels are uploaded, yet glTexImage2D still rejects a format and type that do not suit the
// internal format, so each depth format needs its own pair. Formats not listed, such as GL_RGBA8,
// keep RGBA bytes.
GLuint outline_canvas::make_screen_texture(GLenum internal_format, GLenum filter, int width, int height) {
  GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE;
  switch (internal_format) {
  case GL_DEPTH24_STENCIL8:
    format = GL_DEPTH_STENCIL, type = GL_UNSIGNED_INT_24_8;
    break;
  case GL_DEPTH_COMPONENT16:
  case GL_DEPTH_COMPONENT24:
  case GL_DEPTH_COMPONENT32:
    format = GL_DEPTH_COMPONENT, type = GL_UNSIGNED_INT;
    break;
  case GL_DEPTH_COMPONENT32F:
    format = GL_DEPTH_COMPONENT, type = GL_FLOAT;
    break;
  case GL_R32F:
    format = GL_RED, type = GL_FLOAT;
    break;
  case GL_RGBA32F:
    type = GL_FLOAT;
    break;
  case GL_RGB8:
    format = GL_RGB;
    break;
  default:
    break;
  }
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  // The default minifying filter expects mipmaps; with level 0 alone the texture would be
  // incomplete and could not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(filter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Only a negative size stands for the viewport's. The storage starts with undefined content, and
  // a failed allocation shows only as a GL error for the caller to check.
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal_format), width < 0 ? view.viewport.width : width,
               height < 0 ? view.viewport.height : height, 0, format, type, nullptr);
  return t;
}

// Copies the window's colour and depth into textures, then runs the blur passes between the colour
// copy, an intermediate image and the window. A focus range of 0 turns the effect off.
void outline_canvas::depth_of_field() {
  const resource_t &r = *res;
  const double range = effect_focus_range(r.RES_FOCUS_RANGE->value);
  if (!view.use_shaders || range == 0) return;
  const float c = focus_centre_depth(view.view_angle, view.projection, view.eye_distance);
  const float z = focus_depth(r.RES_FOCUS_DEPTH->value, c);
  const float radius = focus_radius(view.client_height, range, z);

  // Must come before the framebuffer is bound for drawing below, since the query rebinds
  // framebuffer 0.
  const GLenum depth_format = window_depth_format();
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glActiveTexture(GL_TEXTURE0);
  GLuint colour_copy = take_screen_texture(GL_RGBA8, GL_LINEAR);
  GLuint depth_copy = take_screen_texture(depth_format, GL_NEAREST);
  const gl_viewport &v = view.viewport;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_copy, 0);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER,
                         depth_format == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                         GL_TEXTURE_2D, depth_copy, 0);
  // The viewport's corner moves to the texture's origin: with x 10 and width 800, columns 10 to
  // 810 land on 0 to 800. A blit that includes depth must use GL_NEAREST.
  glBlitFramebuffer(v.x, v.y, v.x + v.width, v.y + v.height, 0, 0, v.width, v.height,
                    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  // One check covers the texture allocations, the attachments and the blit. The textures may lack
  // storage, so they are not kept for reuse.
  if (const GLenum error = gl->get_error(); error != GL_NO_ERROR) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    give_back_texture(colour_copy, false);
    give_back_texture(depth_copy, false);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Static, so the message appears once per run and not at every paint; the blur is still tried
    // each time.
    static bool user_warned = false;
    if (!user_warned) {
      user_warned = true;
      wxLogError("Depth buffer format not matched in depth-of-field (error %i).\nCorrect focal point simulation not "
                 "available.",
                 int(error));
    }
    return;
  }
  // Each pass must replace its target's pixels, not blend with them or be rejected by the depth
  // already there.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  GLuint intermediate = 0;
  for (const blur_pass &p : focus_passes(radius)) {
    GLuint target = 0;
    if (p.target == blur_image::intermediate) {
      // Taken only when a pass first writes to it, so a pass that reads it has to come later in
      // the list.
      if (!intermediate) intermediate = take_screen_texture(GL_RGBA8, GL_LINEAR);
      target = intermediate;
    } else if (p.target == blur_image::colour_copy) {
      target = colour_copy;
    }
    if (target) {
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
      // The draw samples depth_copy, so it must not stay attached to the framebuffer being drawn
      // to. Both attachment points are cleared because the packed format also occupies the stencil
      // one.
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    } else {
      // Any other target is the window itself, which is how the blurred picture gets back on
      // screen.
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    const GLuint source = p.source == blur_image::intermediate ? intermediate : colour_copy;
    draw_pixel_texture(source, false, depth_copy, 0, 0, 1, p.width, p.increment, z);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  give_back_texture(intermediate);
  // Both are enabled outright, not restored, so whatever draws next finds them on.
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glDeleteFramebuffers(1, &fbo);
  give_back_texture(colour_copy);
  give_back_texture(depth_copy);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}
