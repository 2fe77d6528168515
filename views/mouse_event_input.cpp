/*
 * Turns one wxMouseEvent into the plain mouse_input record the views' mouse logic works on: first
 * the kind, then the button that changed, then the held buttons, pointer position and modifiers.
 */
#include "views/mouse_event_input.h"

#include <wx/event.h>

mouse_input mouse_input_of(const wxMouseEvent &event) {
  mouse_input in;
  if (event.ButtonDown())
    in.kind = mouse_kind::press;
  else if (event.ButtonDClick())
    in.kind = mouse_kind::double_click;
  else if (event.ButtonUp())
    in.kind = mouse_kind::release;
  else if (event.GetEventType() == wxEVT_MOTION)
    in.kind = mouse_kind::motion;
  else if (event.GetEventType() == wxEVT_MOUSEWHEEL)
    in.kind = mouse_kind::wheel;
  else if (event.Entering())
    in.kind = mouse_kind::enter;
  else if (event.Leaving())
    in.kind = mouse_kind::leave;
  // GetButton names the button that changed, so motion, enter and leave give none and in.button
  // keeps its default even in a drag. The held buttons come from the flags below.
  switch (event.GetButton()) {
  case wxMOUSE_BTN_LEFT:
    in.button = left_button;
    break;
  case wxMOUSE_BTN_MIDDLE:
    in.button = middle_button;
    break;
  case wxMOUSE_BTN_RIGHT:
    in.button = right_button;
    break;
  case wxMOUSE_BTN_AUX1:
    in.button = aux1_button;
    break;
  case wxMOUSE_BTN_AUX2:
    in.button = aux2_button;
    break;
  default:
    break;
  }
  in.left = event.LeftIsDown();
  in.middle = event.MiddleIsDown();
  in.right = event.RightIsDown();
  in.aux1 = event.Aux1IsDown();
  in.aux2 = event.Aux2IsDown();
  in.x = event.GetX();
  in.y = event.GetY();
  in.control = event.ControlDown();
  in.shift = event.ShiftDown();
  in.alt = event.AltDown();
  in.meta = event.MetaDown();
  // A horizontal wheel keeps the kind wheel, but its rotation stays at the default, so it does not
  // count as a vertical turn.
  if (in.kind == mouse_kind::wheel && event.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL) {
    in.wheel_rotation = event.GetWheelRotation();
    in.wheel_delta = event.GetWheelDelta();
  }
  return in;
}
