#pragma once
// What GUI tests of the views share: letting the toolkit catch up, reading a
// canvas's just-drawn back buffer, and mouse events made as the toolkit makes
// them.

#include <wx/app.h>
#include <wx/event.h>
#include <wx/glcanvas.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <vector>

// Lets the toolkit show, lay out, paint and delete what is pending.
inline void settle_toolkit(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle(); // deletes destroyed windows
    wxMilliSleep(5);
  }
}

// Moves the system pointer to `to` (screen pixels) through the simulator and
// waits until the X server has it there before letting the toolkit take the
// motion: on a loaded machine the next move could otherwise reach the toolkit
// with this one, which then merges the two and loses the point in between.
inline void move_system_pointer(wxUIActionSimulator &sim, wxPoint to, int rounds = 2) {
  sim.MouseMove(to);
  for (int waited = 0; waited < 400 && wxGetMousePosition() != to; ++waited)
    wxMilliSleep(5);
  settle_toolkit(rounds);
}

// RGB of the canvas's w × h back buffer, bottom row first.
inline std::vector<unsigned char> back_buffer_rgb(wxGLCanvas &canvas, wxGLContext &context, int w, int h) {
  std::vector<unsigned char> rgb(3 * size_t(w) * h);
  canvas.SetCurrent(context);
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  return rgb;
}

// A mouse event of `window` at window position (x, y), y down from the top, the
// buttons held afterwards and a wheel rotation (120 a notch).
inline void send_mouse(wxWindow &window, wxEventType type, int x, int y, bool left_held, bool right_held = false,
                       int wheel = 0) {
  wxMouseEvent e(type);
  e.SetEventObject(&window);
  e.SetId(window.GetId());
  e.m_x = x;
  e.m_y = y;
  e.m_leftDown = left_held;
  e.m_rightDown = right_held;
  e.m_wheelRotation = wheel;
  e.m_wheelDelta = 120;
  e.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
  window.GetEventHandler()->ProcessEvent(e);
}
