#pragma once
// What a scrolled side page does when one of its controls takes the focus. The
// toolkit would scroll that control into view; when a click gave the focus the
// page would then move under the pointer before the button is released, and
// the click would be lost or end on another control. The cause is read from
// the input events as they arrive: by the time the focus is handled, a short
// click's button may already be up again.

// The kind of an input event, as far as the focus is concerned.
enum class input_kind { other, pointer_button, key };

// The source of the last input that could have moved the focus.
enum class focus_source { none, pointer, keyboard };

focus_source after_input(focus_source last, input_kind event);

// Whether the page brings a control that took the focus into view: not while a
// button is held, nor when the pointer gave the focus.
bool scroll_to_focused_child(focus_source last, bool button_held);

// The kind of a page's control under the wheel.
enum class wheel_control { choice, slider, spin, other };

// Whether the wheel over this control scrolls its page instead. The toolkit
// would step a choice's selection, a slider's or a spin control's value under
// the wheel: a user scrolling down the page would change whichever of them
// passed under the pointer without noticing.
bool page_takes_wheel(wheel_control control);
