// A side page brings a control that took the focus into view only when the
// keyboard gave it the focus: a click, however short, leaves the page still.
// The wheel over a control that would step its value scrolls the page instead.

#include "app/logic/side_page_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(side_page_rules, the_last_button_or_key_names_the_source_of_the_focus) {
  struct source_case {
    const char *name;
    std::vector<input_kind> events;
    focus_source source;
  };
  using k = input_kind;
  const source_case cases[] = {
      {"nothing yet", {}, focus_source::none},
      {"only other events", {k::other, k::other}, focus_source::none},
      {"a press", {k::pointer_button}, focus_source::pointer},
      {"a press and its release, back to back", {k::pointer_button, k::pointer_button}, focus_source::pointer},
      {"a click, then motion", {k::pointer_button, k::pointer_button, k::other}, focus_source::pointer},
      {"a click, then the Tab key", {k::pointer_button, k::key}, focus_source::keyboard},
      {"a key, then a click", {k::key, k::pointer_button}, focus_source::pointer},
      {"a key, then other events", {k::key, k::other}, focus_source::keyboard},
  };
  for (const source_case &c : cases) {
    focus_source s = focus_source::none;
    for (input_kind e : c.events)
      s = after_input(s, e);
    EXPECT_EQ(s, c.source) << c.name;
  }
}

TEST(side_page_rules, only_the_keyboard_or_no_input_scrolls_to_the_focused_control) {
  struct scroll_case {
    focus_source source;
    bool held, scrolls;
  };
  const scroll_case cases[] = {
      {focus_source::none, false, true}, {focus_source::keyboard, false, true}, {focus_source::pointer, false, false},
      {focus_source::none, true, false}, {focus_source::keyboard, true, false}, {focus_source::pointer, true, false},
  };
  for (const scroll_case &c : cases)
    EXPECT_EQ(scroll_to_focused_child(c.source, c.held), c.scrolls) << int(c.source) << " " << c.held;
}

TEST(side_page_rules, the_page_takes_the_wheel_over_controls_that_would_step_their_value) {
  const struct {
    wheel_control control;
    bool page;
  } cases[] = {
      {wheel_control::choice, true},
      {wheel_control::slider, true},
      {wheel_control::spin, true},
      {wheel_control::other, false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(page_takes_wheel(c.control), c.page) << int(c.control);
}

} // namespace
