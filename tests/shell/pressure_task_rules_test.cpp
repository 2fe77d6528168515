/*
 * Checks the rules of the pressure task page: which buttons can be used, how movements are worded,
 * and the question asked before unsaved data is overwritten.
 */
#include "app/logic/pressure_task_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(pressure_task_rules, the_buttons_in_the_idle_and_proposal_states) {
  const struct {
    long frames;
    bool recorded, pos_done, pressure_done, held;
    // A held proposal leaves only accept and reject, even when both corrections are already done.
    // Otherwise a correction can be started if there are frames with recorded positions and that
    // same correction has not been done.
    pressure_buttons expected; // correct positions, correct pressure, accept, reject
  } cases[] = {
      {10, true, false, false, false, {true, true, false, false}},    // idle, nothing corrected
      {10, true, true, false, false, {false, true, false, false}},    // positions corrected
      {10, true, false, true, false, {true, false, false, false}},    // pressure corrected
      {10, true, true, true, false, {false, false, false, false}},    // both corrected
      {0, true, false, false, false, {false, false, false, false}},   // no frames
      {10, false, false, false, false, {false, false, false, false}}, // no recorded positions
      {10, true, false, false, true, {false, false, true, true}},     // proposal held
      {10, true, true, true, true, {false, false, true, true}},
  };
  for (const auto &c : cases) {
    const pressure_buttons b = pressure_button_states(c.frames, c.recorded, c.pos_done, c.pressure_done, c.held);
    SCOPED_TRACE(testing::Message() << c.frames << c.recorded << c.pos_done << c.pressure_done << c.held);
    EXPECT_EQ(b.correct_positions, c.expected.correct_positions);
    EXPECT_EQ(b.correct_pressure, c.expected.correct_pressure);
    EXPECT_EQ(b.accept, c.expected.accept);
    EXPECT_EQ(b.reject, c.expected.reject);
  }
}

TEST(pressure_task_rules, movements_show_in_millimetres_pressure_first) {
  // The distances arrive in centimetres, so 0.125 becomes 1.25 mm and 0.0333 is rounded to 0.33
  // mm. Without a pressure correction the third argument is ignored, here 3.0, and the second line
  // is a single space.
  const auto positions = movement_lines(false, 0.125, 3.0);
  EXPECT_EQ(positions.first, "1.25 mm due to position correction");
  EXPECT_EQ(positions.second, " ");
  const auto both = movement_lines(true, 0.125, 0.0333);
  EXPECT_EQ(both.first, "0.33 mm due to pressure correction");
  EXPECT_EQ(both.second, "1.25 mm due to position correction");
}

TEST(pressure_task_rules, the_unsaved_question_lists_the_groups) {
  // The group lines come ready-made, each with its own dash and newline, and stand between the
  // fixed sentences.
  EXPECT_EQ(unsaved_correction_question(" - Contours\n - Landmarks\n"),
            "The current file has not been completely saved. Accepting\na correction will permanently overwrite the "
            "current data.\nThere are unsaved changes for:\n\n - Contours\n - Landmarks\n\nSelect OK to continue "
            "with the correction");
}

} // namespace
