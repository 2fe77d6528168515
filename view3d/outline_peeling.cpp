// Translucent surfaces and planes blended in true depth order, pixel by pixel:
// each layer keeps the nearest fragments behind the one before, and the layers
// are accumulated front to back and laid over the view.

#include "resources/res_catalogue.h"
#include "view3d/logic/screen_effects.h"
#include "view3d/outline_canvas.h"
#include "volume/colour_tables.h"

#include <wx/log.h>

namespace {

// Leaves the chosen unit active. Code that expects unit 0 must select it again, as depth_peel does
// after its binds.
void bind_unit(int unit, GLuint texture) {
  glActiveTexture(GLenum(GL_TEXTURE0 + unit));
  glBindTexture(GL_TEXTURE_2D, texture);
}

// One failure per run is reported; later paints fall back quietly.
void warn_once(const char *message, GLenum error) {
  static bool user_warned = false;
  if (user_warned) return;
  user_warned = true;
  wxLogError(message, int(error));
}

} // namespace

// Peels the translucent surfaces and planes into off-screen textures and lays the result over the
// window. A false return means the caller must draw them another way; it comes before any layer is
// drawn. The slots and colours arrays must each hold count entries.
bool outline_canvas::depth_peel(int *slots, float (*colours)[4], long count, unsigned translucent_shadow,
                                unsigned translucent_occlusion, bool alternate_faces) {
  if (!view.use_shaders) return false;
  // Empties errors left by earlier calls, so that the checks below report this pass alone. The
  // limit of 64 stops the loop if the context goes on returning errors.
  for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
  }
  const GLenum scene_format = window_depth_format();
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glActiveTexture(GL_TEXTURE0);
  GLuint accumulator = take_screen_texture(GL_RGBA8, GL_NEAREST), layer = take_screen_texture(GL_RGBA8, GL_NEAREST);
  GLuint scene = take_screen_texture(scene_format, GL_NEAREST);
  GLuint A = take_screen_texture(GL_DEPTH_COMPONENT32F, GL_NEAREST),
         B = take_screen_texture(GL_DEPTH_COMPONENT32F, GL_NEAREST),
         C = take_screen_texture(GL_DEPTH_COMPONENT32F, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  const GLuint made[] = {accumulator, layer, scene, A, B, C};
  // Shared by the failing and the successful ways out: the framebuffer is deleted in either case,
  // and keep is handed on with each texture.
  auto release = [&](bool keep) {
    glDeleteFramebuffers(1, &fbo);
    for (GLuint t : made)
      give_back_texture(t, keep);
  };
  if (const GLenum error = gl->get_error(); error != GL_NO_ERROR) {
    release(false);
    warn_once("Not enough graphics memory for depth peeling (error %i).\nCorrect translucency not available.", error);
    return false;
  }
  const gl_viewport &v = view.viewport;
  // A combined depth and stencil format has to be attached at the combined point, not at the depth
  // one.
  const GLenum depth_attachment =
      scene_format == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, depth_attachment, GL_TEXTURE_2D, scene, 0);
  // Copies the depth of what is already in the window, so that layers can be compared with it. A
  // depth blit needs matching formats and nearest filtering, which is why an error is looked for
  // straight afterwards.
  glBlitFramebuffer(v.x, v.y, v.x + v.width, v.y + v.height, v.x, v.y, v.x + v.width, v.y + v.height,
                    GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  if (const GLenum error = gl->get_error(); error != GL_NO_ERROR) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    release(false);
    warn_once("Depth buffer format not matched in depth peeling (error %i).\nCorrect translucency not available.",
              error);
    return false;
  }
  // Detached because the layers read this texture, and reading a texture that is also being drawn
  // to is undefined.
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, depth_attachment, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  if (translucent_shadow) bind_unit(3, translucent_shadow);
  if (translucent_occlusion) bind_unit(4, translucent_occlusion);
  glActiveTexture(GL_TEXTURE0);

  // Front to back: the destination alpha is the light still let through.
  glBlendFuncSeparate(GL_DST_ALPHA, GL_ONE, GL_DST_ALPHA, GL_ZERO);
  // An alpha of 1 means that all light still gets through. Two layers that each pass half leave
  // 0.5 and then 0.25, so later layers add less and less.
  glClearColor(0, 0, 0, 1);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, C, 0);
  glDepthFunc(GL_LESS);
  // Fills C with 0, the nearest possible depth, so that nothing lies in front of it. The clear
  // depth then returns to 1 for the layers' own clears.
  glClearDepth(0);
  glClear(GL_DEPTH_BUFFER_BIT);
  glClearDepth(1);

  const resource_t &r = *res;
  auto texture_of = [&](peel_texture t) -> GLuint {
    switch (t) {
    case peel_texture::depth_a:
      return A;
    case peel_texture::depth_b:
      return B;
    case peel_texture::depth_c:
      return C;
    case peel_texture::accumulator:
      return accumulator;
    case peel_texture::layer:
      return layer;
    case peel_texture::none:
      break;
    }
    return 0;
  };
  // A layer with no fragment ends the peeling: every layer after it would be
  // empty too, and each costs a pass over the translucent geometry.
  GLuint drawn_query = 0;
  glGenQueries(1, &drawn_query);
  layers_peeled = 0;
  for (int i = 0; i < effect_translucent_layers(r.RES_TRANSLUCENT_LAYERS->value); ++i) {
    const peel_targets t = peel_layer(i);
    // Unit 1 holds the window's depth and unit 2 the previous layer's, the two bounds between
    // which a layer's fragments lie.
    bind_unit(1, scene);
    bind_unit(2, texture_of(t.previous));
    glActiveTexture(GL_TEXTURE0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_of(t.depth), 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_of(t.colour), 0);
    // Within a layer the depth test picks one fragment for a pixel, so it must replace what is
    // there instead of blending.
    glDisable(GL_BLEND);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (drawn_query) glBeginQuery(GL_SAMPLES_PASSED, drawn_query);
    // A view ray enters and leaves one closed surface by turns: its first, third, ...
    // fragments lie on faces turned to the eye, the others on faces turned away.
    if (alternate_faces) {
      glEnable(GL_CULL_FACE);
      glCullFace(i % 2 == 0 ? GL_BACK : GL_FRONT);
    }
    // Surfaces with alpha 0 or 1 are passed over: the first would show nothing and the second is
    // not translucent.
    for (long k = 0; k < count; ++k)
      if (colours[k][3] > 0 && colours[k][3] < 1)
        draw_surface(unsigned(slots[k]), colours[k], true, translucent_shadow != 0,
                     occlusion_read(translucent_shadow, translucent_occlusion), false, false);
    if (alternate_faces) {
      glDisable(GL_CULL_FACE);
      glCullFace(GL_BACK);
    }
    // Opaque planes stay out of the peeling; the frame's image also needs outlines to be switched
    // on.
    if (r.RES_RESLICE_OPACITY->value < 1) {
      if (r.RES_SEE_OUTLINES->value) display_current_frame(r.RES_BUF_CURRENT_FRAME->value, true);
      for (int k = 0; k < outline_reslice_planes; ++k)
        display_reslice_plane(k, true);
    }
    peeling_done = true;
    glEnable(GL_BLEND);
    if (drawn_query) {
      glEndQuery(GL_SAMPLES_PASSED);
      // Starts at 1 so that a query that returns nothing counts as a layer with fragments and does
      // not end the loop. Reading the result waits for the layer's drawing to finish.
      GLuint samples = 1;
      glGetQueryObjectuiv(drawn_query, GL_QUERY_RESULT, &samples);
      if (samples == 0) break;
    }
    ++layers_peeled;
    // Layers after the first are blended into the accumulator here. Depth is detached, so the
    // full-screen draw is not depth tested and the layer's depths stay intact for the next one.
    if (i > 0) {
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, accumulator, 0);
      draw_pixel_texture(layer, false, 0, 0, 0, 0, 0, 0, 0);
    }
  }
  if (drawn_query) glDeleteQueries(1, &drawn_query);
  // Puts back the depth function, clear depth and clear colour that the rest of the painting uses.
  glDepthFunc(GL_LEQUAL);
  glClearDepth(1);
  unsigned char rgb[3];
  background_rgb(rgb);
  glClearColor(rgb[0] / 255.f, rgb[1] / 255.f, rgb[2] / 255.f, 0);

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The source colour is added whole and the view is dimmed by its alpha: 0.75 leaves a quarter of
  // what was there.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  draw_pixel_texture(accumulator, true, A, 0, 0, 0, 0, 0, 0);
  glBlendFunc(GL_ONE, GL_ZERO);
  // Unbinds the depth textures before release hands them back, ending on unit 0.
  bind_unit(2, 0);
  bind_unit(1, 0);
  glActiveTexture(GL_TEXTURE0);
  release(true);
  return true;
}
