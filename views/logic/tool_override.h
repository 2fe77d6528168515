#pragma once
// The tool a middle or right button selects for its gesture: RES_MOUSE_MIDDLE_OVERRIDE
// or RES_MOUSE_RIGHT_OVERRIDE at the press, the tool before it again at the
// release or when the pointer leaves the view. A press while an override holds
// does not override again.

#include "views/logic/mouse_input.h"

struct tool_override {
  // The tool to select again, numbered from 1; -1 when no override holds.
  long original_tool = -1;

  // `pressed`: the event counts as a press for the view. set_tool(n) selects
  // tool n - 1 and returns the previous tool plus one, or -1 when it refused.
  template <class SetTool> void follow(const mouse_input &e, bool pressed, SetTool set_tool);
};

long middle_override_tool();
long right_override_tool();

template <class SetTool> void tool_override::follow(const mouse_input &e, bool pressed, SetTool set_tool) {
  if (e.ends_gesture() && original_tool != -1) {
    set_tool(original_tool);
    original_tool = -1;
  }
  if (pressed && original_tool == -1) {
    if (e.button == middle_button)
      original_tool = set_tool(middle_override_tool());
    else if (e.button == right_button)
      original_tool = set_tool(right_override_tool());
  }
}
