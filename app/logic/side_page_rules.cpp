/*
 * Stateless rules for focus and wheel: the caller keeps the last focus_source, updates it through
 * after_input at each event, and passes it to scroll_to_focused_child when a control takes the
 * focus.
 */
#include "app/logic/side_page_rules.h"

focus_source after_input(focus_source last, input_kind event) {
  switch (event) {
  case input_kind::pointer_button:
    return focus_source::pointer;
  case input_kind::key:
    return focus_source::keyboard;
  case input_kind::other:
    break;
  }
  return last;
}

bool scroll_to_focused_child(focus_source last, bool button_held) {
  return !button_held && last != focus_source::pointer;
}

bool page_takes_wheel(wheel_control control) {
  switch (control) {
  case wheel_control::choice:
  case wheel_control::slider:
  case wheel_control::spin:
    return true;
  case wheel_control::other:
    break;
  }
  return false;
}
