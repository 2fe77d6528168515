// The mouse dialog: the tools the middle and right buttons select while pressed, the
// selection range, the arrow keys' steps and the wheel's zoom step. All are preferences
// the views read when they use them; the controls show the values read at start-up and
// change only by the user's hand.

#include "app/control_ids.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "ui/config_dialogs.h"

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/slider.h>

#include <algorithm>

void MainFrame::build_mouse_dialog() {
  if (!small) small = new small_dialog_controls;
  small_dialog_controls &s = *small;
  dialog_builder b(this, mouse_dialog);
  auto tool_row = [&b](const char *label, int id, long tool) {
    wxSizer *r = b.row();
    b.label(r, label);
    return b.choice(r, id, {"none", "drag", "select", "mark", "draw", "measure", "erase", "zoom"}, 40,
                    tool >= 0 && tool <= 7 ? (int)tool : wxNOT_FOUND);
  };
  auto step_row = [&b](const char *label, int id, long value, int hi) {
    wxSizer *r = b.row();
    b.label(r, label);
    return b.slider(r, id, (int)std::clamp(value, 1L, (long)hi), 1, hi, 60, 1, true);
  };
  s.middle_override =
      tool_row("Middle button tool override:", ID_MIDDLE_MOUSE_OR, res->RES_MOUSE_MIDDLE_OVERRIDE->read(nullptr));
  s.right_override =
      tool_row("Right button tool override:", ID_RIGHT_MOUSE_OR, res->RES_MOUSE_RIGHT_OVERRIDE->read(nullptr));
  s.sensitivity =
      step_row("Mouse selection range:", ID_MOUSE_SENSITIVITY, res->RES_MOUSE_SENSITIVITY->read(nullptr), 50);
  s.rotation = step_row("Cursor rotation (deg):", ID_CURSOR_ROTATION, res->RES_CURSOR_ROTATION->read(nullptr), 90);
  s.movement = step_row("Cursor move (pixels):", ID_CURSOR_MOVEMENT, res->RES_CURSOR_MOVEMENT->read(nullptr), 100);
  s.scroll_zoom = step_row("Scroll zoom (centile):", ID_SCROLL_ZOOM, res->RES_SCROLL_ZOOM->read(nullptr), 100);
}

void MainFrame::OnMiddleMouseOR(wxCommandEvent &event) {
  if (event.GetSelection() >= 0) res->RES_MOUSE_MIDDLE_OVERRIDE->write((long)event.GetSelection());
}

void MainFrame::OnRightMouseOR(wxCommandEvent &event) {
  if (event.GetSelection() >= 0) res->RES_MOUSE_RIGHT_OVERRIDE->write((long)event.GetSelection());
}

void MainFrame::OnMouseSensitivity(wxScrollEvent &event) {
  res->RES_MOUSE_SENSITIVITY->write((long)event.GetPosition());
}
void MainFrame::OnCursorRotation(wxScrollEvent &event) { res->RES_CURSOR_ROTATION->write((long)event.GetPosition()); }
void MainFrame::OnCursorMovement(wxScrollEvent &event) { res->RES_CURSOR_MOVEMENT->write((long)event.GetPosition()); }
void MainFrame::OnScrollZoom(wxScrollEvent &event) { res->RES_SCROLL_ZOOM->write((long)event.GetPosition()); }
