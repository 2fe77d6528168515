// Volume rendering in the 3D view: the data of the frames shown as a lit,
// semi-transparent volume. One call per paint, after the opaque scene: it picks
// the off-screen resolution, builds the data texture and the maps when they are
// missing or stale, copies the window's depth so that opaque surfaces hide what
// lies behind them, draws the slices and composites them into the window.

#include "view3d/outline_volume.h"
#include "analysis/reslice_internals.h"
#include "core/dynabuf.h"
#include "core/scope_exit.h"
#include "resources/res_catalogue.h"
#include "view3d/logic/volume_setup.h"
#include "view3d/outline_canvas.h"
#include "view3d/shader.h"
#include "views/gl_clear.h"

#include <wx/log.h>

#include <chrono>
#include <memory>

volume_render_state &volume_state() {
  static volume_render_state state;
  return state;
}

namespace {

void delete_texture(GLuint *t) {
  if (*t && glIsTexture(*t)) glDeleteTextures(1, t);
  *t = 0;
}

GLenum depth_attachment(GLenum format) {
  return format == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
}

// The source of the data and where it lies: a regular stack of frames, or the
// private reslice plane that covers freehand frames.
bool place_source(volume_render_state &src, reslice_internals *engine, const matrix16d &calibration) {
  const resource_t &r = *res;
  src.nz = r.RES_BUF_FRAMES->value;
  if (!engine) {
    if (bufp->positions.empty() || !bufp->positions[0]) return false;
    src.nx = r.RES_BUF_WIDTH->value;
    src.ny = r.RES_BUF_HEIGHT->value;
    src.dx = r.RES_XSCALE->value;
    src.dy = r.RES_YSCALE->value;
    src.dz = r.RES_ZSCALE->value;
    src.V = matrix16d().forward(bufp->positioncp(0).get()) * calibration;
    return true;
  }
  const reslice_info &p = *engine->info;
  if (!p.located || p.width < 2 || p.height < 2) return false;
  src.nx = p.width;
  src.ny = p.height;
  src.dx = src.dy = r.RES_XSCALE->value;
  src.dz = (p.upper_offset - p.lower_offset) / double(src.nz - 1);
  if (src.dz == 0) return false;
  const vertex3d x = p.up.cross(p.normal), y = p.up, z = p.normal;
  // Slice k lies where the plane's offset is upper − k·dz.
  const vertex3d origin = p.centre - x * (double(src.nx / 2) * src.dx) - y * (double(src.ny / 2) * src.dy) +
                          z * (p.offset - p.upper_offset);
  src.V = matrix16d();
  src.V.set_x(x).set_y(y).set_z(z).set_t(origin);
  return true;
}

} // namespace

bool outline_canvas::volume_render(bool rebuild_texture, bool rebuild_maps, bool reset) {
  volume_render_state &st = volume_state();
  if (!st.watch_started) {
    st.progress_watch.Start();
    st.watch_started = true;
  }
  if (reset) {
    for (GLuint *t : {&st.volume_texture, &st.map1_texture, &st.mat1_texture, &st.map2_texture, &st.mat2_texture})
      delete_texture(t);
    st.user_warned = false;
    return false;
  }
  const resource_t &r = *res;
  if (!shaders || !(shaders->installed >> 15 & 1)) return false;
  if (r.RES_BUF_FRAMES->value < 2 || r.RES_BUF_WIDTH->value < 2 || r.RES_BUF_HEIGHT->value < 2 || !r.RES_POS_REC->value)
    return false;

  const bool regular = r.RES_ZSCALE->value != 0;
  std::unique_ptr<reslice_internals> engine;
  if (!regular) engine = std::make_unique<reslice_internals>(-1, 0, 0);
  const long old_nx = st.nx, old_ny = st.ny, old_nz = st.nz;
  if (!place_source(st, engine.get(), view.calibration)) return false;
  const bool object_colours = r.RES_VOLUME_OBJECT_COLOURS->value && r.RES_VOLUME_SURFACE->value != -1;
  const bool alpha_mask = r.RES_VOLUME_USE_ALPHA->value && r.RES_VOLUME_SURFACE->value != -1 && !object_colours;
  const bool two_channel = object_colours || alpha_mask;
  const bool source_changed = st.volume_texture && (st.last_reslice != !regular || st.two_channel != two_channel ||
                                                    old_nx != st.nx || old_ny != st.ny || old_nz != st.nz);
  st.two_channel = two_channel;

  const render_quality q = choose_render_quality(r.RES_VOLUME_QUALITY->value, view.zoom,
                                                 lines_drawn || all_outlines_drawn || landmarks_drawn,
                                                 r.RES_DYNAMIC_VOLUME->value, last_paint_ms);
  const int W = int(view.viewport.width / q.s), H = int(view.viewport.height / q.s);
  if (W < 1 || H < 1) return false;

  const bool radiant = r.RES_RADIANT_SHADOWS->value;
  const bool opaque_drawn = surfaces_drawn || planes_drawn || lines_drawn || all_outlines_drawn || landmarks_drawn;
  volume_targets t;
  t.W = W, t.H = H;
  glGenFramebuffers(1, &t.fbo);
  const GLenum depth_format = window_depth_format();
  t.depth_attachment = depth_attachment(depth_format);
  t.colour = make_screen_texture(GL_RGBA32F, GL_LINEAR, W, H);
  for (int i = 0; i < (radiant ? 2 : 1); ++i)
    t.depth[i] = make_screen_texture(depth_format, GL_NEAREST, W, H);
  if (radiant) {
    // Half floats: the light is dimmed a little by each of hundreds of slices, and
    // eight bits would round those steps into bands.
    const int lights = 4 + (r.RES_AMBIENT_SCATTER->value ? 2 : 0) + (opaque_drawn ? 2 : 0);
    for (int i = 0; i < lights; ++i)
      t.light[i < 4 || r.RES_AMBIENT_SCATTER->value ? i : i + 2] = make_screen_texture(GL_RGBA16F, GL_LINEAR, W, H);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  // However the render ends (drawn, given up, cancelled, or left by an exception
  // from a progress report), the working targets go and the GL state the other
  // passes expect comes back.
  const scope_exit release_at_end([&] {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.colour);
    glDeleteTextures(t.depth[1] == t.depth[0] ? 1 : 2, t.depth);
    for (GLuint &l : t.light)
      if (l) glDeleteTextures(1, &l);
    restore_volume_state(radiant);
  });
  while (glGetError() != GL_NO_ERROR) {
  }
  glActiveTexture(GL_TEXTURE0);

  bool built = false;
  st.texture_seconds = st.maps_seconds = 0;
  using clock = std::chrono::steady_clock;
  if (!st.volume_texture || rebuild_texture || source_changed) {
    const clock::time_point t0 = clock::now();
    paint_timer.Pause();
    GLenum error = GL_NO_ERROR;
    const bool ok = build_volume_texture(engine.get(), &error);
    paint_timer.Resume();
    if (!ok) {
      if (!st.user_warned) {
        st.user_warned = true;
        wxLogError("Not enough graphics memory for data for volume rendering (error %i).", int(error));
      }
      return false;
    }
    built = true;
    st.texture_seconds = std::chrono::duration<double>(clock::now() - t0).count();
    if (st.cancelled) {
      // A texture with layers never written is not drawn, now or later.
      delete_texture(&st.volume_texture);
      return false;
    }
  }

  for (GLuint depth : t.depth)
    if (depth) copy_volume_depth(t.fbo, depth, depth_format, W, H, q.s);

  if (!st.map1_texture || !st.mat1_texture || (object_colours && (!st.map2_texture || !st.mat2_texture)) ||
      rebuild_maps || built) {
    const clock::time_point t0 = clock::now();
    build_volume_maps(object_colours);
    st.maps_seconds = std::chrono::duration<double>(clock::now() - t0).count();
  }
  if (const GLenum error = gl->get_error(); error != GL_NO_ERROR) {
    for (GLuint *t : {&st.volume_texture, &st.map1_texture, &st.mat1_texture})
      delete_texture(t);
    if (object_colours) {
      delete_texture(&st.map2_texture);
      delete_texture(&st.mat2_texture);
    }
    if (!st.user_warned) {
      st.user_warned = true;
      wxLogError("Not enough graphics memory for mapping for volume rendering (error %i).", int(error));
    }
    return false;
  }

  draw_volume_slices(&t, q, object_colours, opaque_drawn);
  return true;
}

void outline_canvas::copy_volume_depth(GLuint fbo, GLuint depth, GLenum depth_format, int W, int H, long s) {
  volume_render_state &st = volume_state();
  const gl_viewport &v = view.viewport;
  const GLenum attachment = depth_attachment(depth_format);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  glDrawBuffer(GL_NONE);
  if (s == 1) {
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, depth, 0);
    glBlitFramebuffer(v.x, v.y, v.x + v.width, v.y + v.height, 0, 0, W, H, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  } else {
    // A depth blit cannot scale reliably: copy at full size, then draw it smaller.
    GLuint full = make_screen_texture(depth_format, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, full, 0);
    glBlitFramebuffer(v.x, v.y, v.x + v.width, v.y + v.height, 0, 0, v.width, v.height, GL_DEPTH_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, depth, 0);
    glViewport(0, 0, W, H);
    glClear(GL_DEPTH_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    draw_pixel_texture(0, false, full, 0, 0, 0, 0, 0, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDeleteTextures(1, &full);
  }
  if (const GLenum error = gl->get_error(); error != GL_NO_ERROR) {
    // Nothing hides the volume then: it is drawn over the opaque scene.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, depth, 0);
    glViewport(0, 0, W, H);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    while (glGetError() != GL_NO_ERROR) {
    }
    if (!st.user_warned) {
      st.user_warned = true;
      wxLogWarning("Not able to blit depth buffer for volume rendering (error %i).\n - opaque surfaces will be behind "
                   "volume.",
                   int(error));
    }
  }
  // The slices read the copy as a texture, so it leaves the framebuffer.
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void outline_canvas::restore_volume_state(bool radiant_shadows) {
  clear_to_background();
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glBlendEquation(GL_FUNC_ADD);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  const GLenum targets[6] = {GL_TEXTURE_3D, GL_TEXTURE_2D, GL_TEXTURE_1D, GL_TEXTURE_1D, GL_TEXTURE_1D, GL_TEXTURE_1D};
  for (int u = 0; u < 6; ++u) {
    glActiveTexture(GLenum(GL_TEXTURE0 + u));
    glBindTexture(targets[u], 0);
  }
  for (int u = 6; radiant_shadows && u < 10; ++u) {
    glActiveTexture(GLenum(GL_TEXTURE0 + u));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  glDepthMask(GL_TRUE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(view.viewport.x, view.viewport.y, view.viewport.width, view.viewport.height);
}
