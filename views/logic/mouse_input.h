#pragma once
// One mouse event of a view as plain values: what happened, which button, the
// buttons and modifier keys held, the pointer and the wheel. The canvases fill
// it from the toolkit's event; the views' mouse logic reads nothing else.

enum class mouse_kind { press, release, double_click, motion, wheel, enter, leave, other };
enum mouse_button : int { no_button = 0, left_button, middle_button, right_button, aux1_button, aux2_button };

struct mouse_input {
  mouse_kind kind = mouse_kind::other;
  int button = no_button; // the button pressed, released or double-clicked
  // Buttons held once the event has happened.
  bool left = false, middle = false, right = false, aux1 = false, aux2 = false;
  int x = 0, y = 0; // window pixels, y down from the top edge
  int wheel_rotation = 0, wheel_delta = 120;
  // Modifier keys held.
  bool control = false, shift = false, alt = false, meta = false;
  bool any_modifier() const { return control || shift || alt || meta; }

  // A double click counts as a press: it is the second press of the click.
  bool is_press() const { return kind == mouse_kind::press || kind == mouse_kind::double_click; }
  bool is_release() const { return kind == mouse_kind::release; }
  bool any_held() const { return left || middle || right || aux1 || aux2; }
  // A gesture ends when none of the three main buttons is held any more.
  bool main_held() const { return left || middle || right; }
  // Motion with a button held: a gesture goes on.
  bool dragging() const { return kind == mouse_kind::motion && any_held(); }
  // A release or leaving the view: the end of a tool's gesture.
  bool ends_gesture() const { return is_release() || kind == mouse_kind::leave; }
  // The end of a stroke or a vertex drag: no main button held any more, or leaving.
  bool ends_stroke() const { return (is_release() && !main_held()) || kind == mouse_kind::leave; }
};
