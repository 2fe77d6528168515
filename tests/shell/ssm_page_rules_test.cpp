/*
 * Checks the rules behind shape model fitting: slider limits, load messages, the registration
 * loop, list selection and overwrite questions. The loop is driven through three callbacks, for
 * the limit, the progress update and the step, so lambdas that count calls can stand in for the
 * real work.
 */
#include "app/logic/ssm_page_rules.h"

#include <gtest/gtest.h>

namespace {

// The radius is 5 * hint / flexibility, so 4 with a hint of 2 gives 2.5. Flexibility 0 would
// divide by zero and must give a radius of 0 instead.
TEST(ssm_page_rules, the_sphere_radius_is_five_hints_over_the_flexibility) {
  const struct {
    int flexibility;
    double hint, radius;
  } cases[] = {{0, 1.0, 0.0}, {0, 3.0, 0.0}, {1, 1.0, 5.0}, {10, 1.0, 0.5}, {4, 2.0, 2.5}};
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(lad_sphere_radius(c.flexibility, c.hint), c.radius) << c.flexibility << " " << c.hint;
}

// Type 0 takes its maximum from the number of modes passed in; type 1 ignores that number and
// stops at 10.
TEST(ssm_page_rules, the_flexibility_slider_follows_the_registration_type) {
  const flexibility_setup ssm = flexibility_for(0, 7), lad = flexibility_for(1, 7);
  EXPECT_EQ(ssm.label, "Number of SSM modes:");
  EXPECT_EQ(ssm.maximum, 7);
  EXPECT_EQ(lad.label, "Nonrigid flexibility:");
  EXPECT_EQ(lad.maximum, 10);
}

// Only the last extension is cut, and dots in a folder name do not count. Any load result but 0
// here replaces the name by "none".
TEST(ssm_page_rules, a_load_shows_the_model_name_or_none_with_a_warning) {
  const struct {
    int result;
    const char *path, *label, *warning;
  } cases[] = {
      {0, "/data/models/femur.ply", "femur", ""},
      {0, "/data/a.b/knee.v2.ply", "knee.v2", ""},
      {1, "/data/models/femur.ply", "none", "Could not parse ply file\nShape model cleared"},
      {2, "/data/models/femur.ply", "none", "Could not parse ssm file\nShape model cleared"},
  };
  for (const auto &c : cases) {
    const model_load_outcome o = model_load_result(c.result, c.path);
    EXPECT_EQ(o.label, c.label) << c.result;
    EXPECT_EQ(o.warning, c.warning) << c.result;
  }
}

// The update runs before its step with a zero-based index, so a full run never shows "Iteration 10
// of 10", and a refused update leaves that step undone.
TEST(ssm_page_rules, a_registration_counts_from_zero_and_a_cancel_keeps_the_steps_run) {
  std::vector<wxString> texts;
  int steps = 0;
  const int run = run_registration([] { return 10; },
                                   [&](int i, int n) {
                                     texts.push_back(iteration_text(i, n));
                                     return true;
                                   },
                                   [&] { ++steps; });
  EXPECT_EQ(run, 10);
  EXPECT_EQ(steps, 10);
  ASSERT_EQ(texts.size(), 10u);
  EXPECT_EQ(texts.front(), "Iteration 0 of 10");
  EXPECT_EQ(texts.back(), "Iteration 9 of 10");

  // The user cancels at the fourth update: three steps stay run.
  steps = 0;
  int updates = 0;
  EXPECT_EQ(run_registration([] { return 10; }, [&](int, int) { return ++updates <= 3; }, [&] { ++steps; }), 3);
  EXPECT_EQ(steps, 3);

  // The count is read again before every step: lowered during the run, it ends it there.
  int limit = 10;
  steps = 0;
  EXPECT_EQ(run_registration([&] { return limit; }, [](int, int) { return true; },
                             [&] {
                               // Lowered to 4 inside the second step, the limit still allows the
                               // third and fourth.
                               if (++steps == 2) limit = 4;
                             }),
            4);
}

// A selection outside 0 to count - 1 falls back to the first entry, or to -1 when the list is
// empty.
TEST(ssm_page_rules, a_refilled_list_keeps_its_selection_while_valid) {
  const struct {
    int selected, count, kept;
  } cases[] = {{3, 5, 3}, {4, 5, 4}, {5, 5, 0}, {7, 2, 0}, {-1, 4, 0}, {0, 0, -1}};
  for (const auto &c : cases)
    EXPECT_EQ(kept_selection(c.selected, c.count), c.kept) << c.selected << " of " << c.count;
}

// The objects are numbered 0 to 199, so first + count may reach 200 but not pass it: 197 + 3 fits,
// 198 + 3 does not.
TEST(ssm_page_rules, sub_structures_stay_within_the_users_objects) {
  const struct {
    int first, count;
    bool fits;
  } cases[] = {{0, 3, true}, {197, 3, true}, {198, 3, false}, {199, 1, true}, {199, 2, false}, {198, 0, true}};
  for (const auto &c : cases)
    EXPECT_EQ(substructures_fit(c.first, c.count), c.fits) << c.first << " + " << c.count;
}

TEST(ssm_page_rules, the_overwrite_questions_name_the_objects) {
  EXPECT_EQ(map_surface_question("Femur"), "Fitted shape model will be stored in object:\nFemur\nThis object is not "
                                           "empty.\nSelect OK to proceed and overwrite.");
  EXPECT_EQ(substructure_question({"A", "B"}), "Interpolated sub-structure will be stored in objects:\nA\nB\nNot all "
                                               "of these objects are empty.\nSelect OK to proceed and overwrite.");
}

} // namespace
