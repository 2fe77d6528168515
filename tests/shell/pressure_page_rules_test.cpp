/*
 * Checks the texts of the pressure page: a status line built from the kind of correction held and
 * whether it is applied, and the label of the toggle button.
 */
#include "app/logic/pressure_page_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(pressure_page_rules, the_status_names_the_correction_and_whether_it_is_applied) {
  const struct {
    correction_kind held;
    bool applied;
    const char *status;
  } cases[] = {
      {correction_kind::none, false, "No valid correction"},
      {correction_kind::positions, false, "Position correction available"},
      {correction_kind::positions, true, "Position correction available and applied"},
      {correction_kind::with_pressure, false, "Pressure correction available"},
      {correction_kind::with_pressure, true, "Pressure correction available and applied"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(correction_status(c.held, c.applied), c.status);
  // The label names what the next click will do, so it is the opposite of the present state.
  EXPECT_EQ(pressure_toggle_label(false), " Apply correction ");
  EXPECT_EQ(pressure_toggle_label(true), " Remove correction ");
}

} // namespace
