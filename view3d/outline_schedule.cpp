// When the 3D view renders while it shows the volume: settings changes wait for
// their burst to end and are drawn by one render; an uncovered window shows the
// last picture again; and the volume's render reports progress with Cancel,
// drawn in batches of slices that each end with the work done, so that the event
// thread is never held for long without the dialog.

#include "view3d/outline_canvas.h"

#include "core/long_progress.h"
#include "core/ui_port.h"
#include "resources/res_catalogue.h"
#include "view3d/outline_volume.h"
#include "views/gl_paint_guard.h"

#include <algorithm>
#include <utility>

namespace {

// The progress clock, which tests run by hand.
int64_t now_us() { return long_progress::clock_us(); }

} // namespace

// A drag (RES_DYNAMIC_VOLUME) renders as soon as its events are handled, quickly
// and at a lower quality; steps wait for their burst to end.
void outline_canvas::repaint() {
  if (view.volume_active)
    schedule_render(!res->RES_DYNAMIC_VOLUME->value);
  else
    window_port::repaint();
}

void outline_canvas::refresh() {
  if (view.volume_active)
    schedule_render(false);
  else
    window_port::refresh();
}

void outline_canvas::schedule_render(bool settle) {
  schedule.change(now_us(), settle);
  arm_render_timer();
}

void outline_canvas::arm_render_timer() {
  const int64_t due = schedule.due();
  if (due < 0) {
    render_timer.Stop();
    return;
  }
  const int64_t wait_ms = (due - now_us() + 999) / 1000;
  render_timer.StartOnce(int(std::clamp<int64_t>(wait_ms, 1, render_schedule::longest_wait_us / 1000)));
}

void outline_canvas::on_render_timer() {
  if (schedule.start(now_us())) {
    // Another canvas painting keeps this render out: it is tried again.
    if (!paint(true) && IsShownOnScreen()) schedule.change(now_us(), false);
    schedule.finish();
  }
  arm_render_timer();
}

void outline_canvas::keep_picture() {
  const int w = view.client_width, h = view.client_height;
  while (glGetError() != GL_NO_ERROR) {
  }
  if (!kept_fbo || w != kept_width || h != kept_height) {
    if (kept_fbo) {
      glDeleteFramebuffers(1, &kept_fbo);
      glDeleteRenderbuffers(1, &kept_colour);
    }
    glGenFramebuffers(1, &kept_fbo);
    glGenRenderbuffers(1, &kept_colour);
    glBindRenderbuffer(GL_RENDERBUFFER, kept_colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, kept_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, kept_colour);
    kept_width = w;
    kept_height = h;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, kept_fbo);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // A picture that could not be kept is rendered again when next uncovered.
  kept_valid = glGetError() == GL_NO_ERROR;
}

bool outline_canvas::show_kept_picture() {
  if (!kept_valid || kept_width != view.client_width || kept_height != view.client_height) return false;
  // Another canvas painting: this window is asked to paint again when it ends.
  if (!begin_gl_paint(this)) return true;
  if (!IsShownOnScreen() || !context->IsOK() || !SetCurrent(*context)) {
    end_gl_paint();
    return false;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, kept_fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDrawBuffer(GL_BACK);
  glBlitFramebuffer(0, 0, kept_width, kept_height, 0, 0, kept_width, kept_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glFlush();
  SwapBuffers();
  end_gl_paint();
  return true;
}

void outline_canvas::render_volume_pass() {
  if (view.volume_cancelled) return;
  volume_render_state &st = volume_state();
  // Taken before the render: a change let through meanwhile marks them again.
  const bool texture = std::exchange(view.need_volume_texture, false);
  const bool maps = std::exchange(view.need_volume_maps, false);
  render_pace pace(now_us());
  long batch = 4, in_batch = 0;
  int64_t batch_start = now_us();
  st.cancelled = false;
  // A drag's render is drawn whole at its lower quality, with no dialog: a modal
  // dialog would take the pointer from the view, and with it the release that
  // ends the drag.
  const bool dragging = res->RES_DYNAMIC_VOLUME->value;
  view.coarse_volume = dragging;
  if (!dragging)
    st.between_slices = [&](double done) {
      if (++in_batch < batch) return true;
      // The driver may hold the slices queued: a batch ends with them drawn.
      glFinish();
      const int64_t t = now_us();
      batch = render_pace::next_batch(in_batch, t - batch_start);
      in_batch = 0;
      bool go_on = true;
      const int percent = std::clamp(int(done * 100), 0, 100);
      const wxString message = wxString::Format("Rendering the volume, %i%% done.", percent);
      switch (pace.at(t)) {
      case render_pace::report::none:
        break;
      case render_pace::report::open:
        ui().progress_begin("Rendering the volume", message, 100, true);
        [[fallthrough]];
      case render_pace::report::update:
        go_on = ui().progress_update(percent, message);
        SetCurrent(*context);
        break;
      }
      batch_start = now_us();
      return go_on;
    };
  volume_render(texture, maps, false);
  st.between_slices = nullptr;
  if (pace.shown()) ui().progress_end();
  if (st.cancelled) view.volume_cancelled = true;
}
