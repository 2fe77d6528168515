// The arithmetic of moving around the 3D view: the wheel, the drags, the
// arrows and the numbers typed into the key dialogs.

#include "view3d/logic/outline_navigation.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <cmath>
#include <limits>

TEST(outline_navigation, wheel_notches_are_capped_at_ten_either_way) {
  EXPECT_DOUBLE_EQ(wheel_notches(120, 120), 1);
  EXPECT_DOUBLE_EQ(wheel_notches(-240, 120), -2);
  EXPECT_DOUBLE_EQ(wheel_notches(60, 0), 0.5); // no delta: the usual notch
  // 120000 / 120 is 1000 notches, cut to 10. The cap bounds what one event can do in the zoom and
  // scale steps that take notches.
  EXPECT_DOUBLE_EQ(wheel_notches(120000, 120), 10);
  EXPECT_DOUBLE_EQ(wheel_notches(-120000, 1), -10);
}

TEST(outline_navigation, scroll_zoom_is_used_within_1_to_100) {
  EXPECT_EQ(usable_scroll_zoom(5), 5);
  EXPECT_EQ(usable_scroll_zoom(0), 1);
  EXPECT_EQ(usable_scroll_zoom(-40), 1);
  EXPECT_EQ(usable_scroll_zoom(1e9), 100);
  // NaN compares false with everything, so a clamp written only as comparisons could let it
  // through. It has to come out as the lowest usable value.
  EXPECT_EQ(usable_scroll_zoom(std::nan("")), 1);
}

TEST(outline_navigation, a_notch_back_undoes_a_notch_forward) {
  EXPECT_DOUBLE_EQ(wheel_zoom(2, 1, 5), 2.1);
  // Going back divides by 1.05, giving about 1.905, where multiplying by 0.95 would give 1.9. Only
  // the division is the exact inverse of the forward step, which the round trip below relies on.
  EXPECT_DOUBLE_EQ(wheel_zoom(2, -1, 5), 2 / 1.05);
  EXPECT_NEAR(wheel_zoom(wheel_zoom(3.7, 1, 5), -1, 5), 3.7, 1e-12);
  // The strongest event stays finite and positive both ways.
  for (double n : {10.0, -10.0}) {
    // 1e9 is used as 100 percent, so one notch forward doubles the zoom. A backward step that
    // multiplied by 1 - 100/100 would reach zero here, and no later notch could bring the zoom
    // back.
    const double z = wheel_zoom(1, n, usable_scroll_zoom(1e9));
    EXPECT_TRUE(std::isfinite(z) && z > 0) << n;
  }
}

TEST(outline_navigation, shift_wheel_moves_the_angle_within_0_to_90) {
  // A notch forward lowers the angle by the percentage taken as degrees. Half a notch at 5 gives
  // 30 - 2.5 = 27.5, rounded to 28, and ten notches back at 100 give 1010, held at 90.
  struct row {
    long angle;
    double notches, percent;
    long expected;
  } rows[] = {{30, 1, 5, 25}, {30, -1, 5, 35}, {0, 1, 5, 0}, {90, -1, 5, 90}, {30, 0.5, 5, 28}, {10, -10, 100, 90}};
  for (const row &r : rows)
    EXPECT_EQ(wheel_view_angle(r.angle, r.notches, r.percent), r.expected) << r.angle << " " << r.notches;
}

TEST(outline_navigation, control_wheel_scales_the_model_about_five_percent_a_notch) {
  EXPECT_DOUBLE_EQ(wheel_model_scale(1), 1 / 0.95);
  EXPECT_DOUBLE_EQ(wheel_model_scale(-1), 1 / 1.05);
  // The three values fit 1 / (1 - 0.05 n): ten notches give 1 / 0.5 = 2. The divisor would reach
  // zero at 20 notches, so this step depends on the cap of ten.
  EXPECT_DOUBLE_EQ(wheel_model_scale(10), 2);
}

TEST(outline_navigation, zoom_drag_doubles_right_and_halves_left) {
  // The last two arguments are the x of the press and the current x. A move of 100 to the right
  // doubles the zoom held at the press, and 100 to the left halves it.
  EXPECT_DOUBLE_EQ(drag_zoom(3, 200, 300), 6);
  EXPECT_DOUBLE_EQ(drag_zoom(3, 200, 100), 1.5);
  EXPECT_DOUBLE_EQ(drag_zoom(3, 200, 200), 3);
}

TEST(outline_navigation, angle_drag_counts_from_the_angle_at_the_press) {
  EXPECT_EQ(drag_view_angle(30, 100, 130), 40);
  // Three pixels make a degree, so 2 / 3 is dropped in both directions. Rounding down instead
  // would turn the leftward case below into 29.
  EXPECT_EQ(drag_view_angle(30, 100, 102), 30); // truncated toward zero
  EXPECT_EQ(drag_view_angle(30, 100, 98), 30);
  // -100 / 3 truncates to -33, and 30 - 33 = -3 is held at 0. In the next case 300 / 3 = 100 would
  // give 180, held at 90.
  EXPECT_EQ(drag_view_angle(30, 100, 0), 0);
  EXPECT_EQ(drag_view_angle(80, 100, 400), 90);
}

TEST(outline_navigation, a_click_fits_the_scene_to_the_smaller_side) {
  // The smaller side is 300 pixels, and 300 * 0.02 = 6 cm just holds the 6 cm scene, so the zoom
  // is 1. Below, the 200 pixel side holds 4 cm, hence 4 / 6.
  EXPECT_DOUBLE_EQ(click_fit_zoom(400, 300, 0.02, 6), 1);
  EXPECT_DOUBLE_EQ(click_fit_zoom(200, 300, 0.02, 6), 200 * 0.02 / 6);
}

TEST(outline_navigation, a_left_drag_right_turns_about_the_screen_vertical) {
  matrix16d view; // looking down -z, centre 20 cm ahead
  view.forward(0, 0, -20);
  // The drag of 100 turns the view by 100 degrees, one per pixel. The 20 matches the distance set
  // by forward() above, which puts the pivot on the centre of the view and lets the last two
  // checks hold.
  const matrix16d turned = dragged_view(view, 20, 100, 0, true, false);
  vertex3d z, x;
  view_rows(turned, &z, &x);
  const double a = geometry::to_radians(100);
  // View x turned by 100 degrees about y: (cos a, 0, sin a) as a row.
  EXPECT_NEAR(x.x, std::cos(a), 1e-12);
  EXPECT_NEAR(x.y, 0, 1e-12);
  // The absolute value leaves the sign of the turn open; only its size is checked here.
  EXPECT_NEAR(std::fabs(x.z), std::sin(a), 1e-12);
  EXPECT_NEAR(z.y, 0, 1e-12);
  // The centre of the view stays where it is.
  const vertex3d centre = turned * vertex3d(0, 0, 0);
  EXPECT_NEAR(centre.z, -20, 1e-9);
  EXPECT_NEAR(centre.x, 0, 1e-9);
}

TEST(outline_navigation, a_middle_drag_twists_about_the_line_of_sight_and_both_buttons_do_both) {
  const matrix16d view;
  vertex3d z, x;
  view_rows(dragged_view(view, 10, 30, 0, false, true), &z, &x);
  EXPECT_NEAR(z.z, 1, 1e-12);
  EXPECT_NEAR(x.x, std::cos(geometry::to_radians(30)), 1e-12);
  view_rows(dragged_view(view, 10, 30, 0, true, true), &z, &x);
  // cos 30 is about 0.866, just under 0.9. A twist alone would leave z.z at 1, so this passes only
  // if the turn about the vertical took effect as well.
  EXPECT_LT(z.z, 0.9);
  EXPECT_LT(x.x, 0.9);
  // A drag left (dx + dy < 0) twists the other way.
  vertex3d z1, x1, z2, x2;
  view_rows(dragged_view(view, 10, 30, 0, false, true), &z1, &x1);
  view_rows(dragged_view(view, 10, -30, 0, false, true), &z2, &x2);
  // x.y is compared because the sine changes sign with the direction, while x.x, a cosine, is the
  // same both ways. The next check rules out two zeros passing as opposites.
  EXPECT_NEAR(x2.y, -x1.y, 1e-12);
  EXPECT_NEAR(std::fabs(x1.y), std::sin(geometry::to_radians(30)), 1e-12);
}

TEST(outline_navigation, panning_keeps_the_offset_within_the_scene) {
  // The offset falls by the distance dragged, 50 - 20 = 30, and stays between 0 and 500 - 300 =
  // 200. A scene smaller than the window, as in the last case, has no room to pan and gives 0.
  EXPECT_EQ(panned_offset(50, 20, 500, 300), 30);
  EXPECT_EQ(panned_offset(50, 80, 500, 300), 0);
  EXPECT_EQ(panned_offset(150, -100, 500, 300), 200);
  EXPECT_EQ(panned_offset(10, 2.7, 500, 300), 7);
  EXPECT_EQ(panned_offset(10, 5, 200, 300), 0);
}

TEST(outline_navigation, arrow_keys_set_one_value_each) {
  struct row {
    int key;
    bool shift, control;
    arrow_step expected;
  } rows[] = {
      {WXK_LEFT, false, false, {0, -5, 0, 0, 0}}, {WXK_RIGHT, false, false, {0, 5, 0, 0, 0}},
      {WXK_UP, false, false, {5, 0, 0, 0, 0}},    {WXK_DOWN, false, false, {-5, 0, 0, 0, 0}},
      {WXK_LEFT, true, false, {0, 0, -5, 0, 0}},  {WXK_UP, true, false, {0, 0, 5, 0, 0}},
      {WXK_RIGHT, true, true, {0, 0, 0, 0, 2}},   {WXK_DOWN, false, true, {0, 0, 0, -2, 0}},
      {'A', false, false, {0, 0, 0, 0, 0}},
  };
  for (const row &r : rows) {
    // 5 is the step for tilt, turn and twist, 2 the step for up and right. With both modifiers
    // held Control wins, so Shift+Control+Right moves by 2 and does not twist.
    const arrow_step s = arrow_for_key(r.key, r.shift, r.control, 5, 2);
    EXPECT_EQ(s.tilt, r.expected.tilt) << r.key;
    EXPECT_EQ(s.turn, r.expected.turn) << r.key;
    EXPECT_EQ(s.twist, r.expected.twist) << r.key;
    EXPECT_EQ(s.up, r.expected.up) << r.key;
    EXPECT_EQ(s.right, r.expected.right) << r.key;
  }
  // An arrow whose own step is zero counts as no step, even when the other step is set.
  EXPECT_FALSE(arrow_for_key(WXK_LEFT, false, false, 0, 2).any());
  EXPECT_FALSE(arrow_for_key(WXK_LEFT, false, true, 5, 0).any());
}

TEST(outline_navigation, right_then_left_restores_the_view) {
  const vertex3d F(0, 0, 1), R(1, 0, 0), cg(1, 2, 3);
  const arrowed_view a = apply_arrow(F, R, cg, arrow_for_key(WXK_RIGHT, false, false, 7, 0));
  // Without this check a right arrow that did nothing would pass the round trip below.
  EXPECT_GT((a.z - F).length(), 0.1);
  const arrowed_view b = apply_arrow(a.z, a.x, cg, arrow_for_key(WXK_LEFT, false, false, 7, 0));
  EXPECT_NEAR((b.z - F).length(), 0, 1e-12);
  EXPECT_NEAR((b.x - R).length(), 0, 1e-12);
}

TEST(outline_navigation, control_arrows_move_the_centre_without_turning) {
  const vertex3d F(0, 0, 1), R(1, 0, 0), cg(1, 2, 3);
  const arrowed_view a = apply_arrow(F, R, cg, arrow_for_key(WXK_RIGHT, false, true, 7, 0.5));
  EXPECT_NEAR((a.z - F).length(), 0, 1e-12);
  EXPECT_NEAR((a.x - R).length(), 0, 1e-12);
  // The centre moves against R, 1 - 0.5 = 0.5, so the scene appears to go right. The turning step
  // of 7 must have no effect.
  EXPECT_NEAR((a.cg - vertex3d(0.5, 2, 3)).length(), 0, 1e-12);
  const arrowed_view b = apply_arrow(F, R, cg, arrow_for_key(WXK_UP, false, true, 7, 0.5));
  // Up is F x R = (0, 1, 0); the centre moves the other way, so the scene goes up.
  EXPECT_NEAR((b.cg - vertex3d(1, 1.5, 3)).length(), 0, 1e-12);
}

TEST(outline_navigation, dialog_text_needs_exactly_the_count_of_numbers_in_range) {
  using n = dialog_numbers;
  // Commas, semicolons and white space all separate, and runs of them or stray ones at the ends
  // add no empty number. A wrong count or a word is refused, while nan, inf and values beyond 1e6
  // either way are out of range; 1e6 itself is taken.
  struct row {
    const char *text;
    size_t count;
    dialog_numbers result;
  } rows[] = {{"1,2;3", 3, n::taken},          {"1 2", 3, n::refused},       {"1 nan 3", 3, n::out_of_range},
              {"1 inf 3", 3, n::out_of_range}, {" 1\t2\r\n3 ", 3, n::taken}, {"1 2 3 4", 3, n::refused},
              {"1 x 3", 3, n::refused},        {"1 0 0 0 0 1", 6, n::taken}, {"", 2, n::refused},
              {",,0.5;;0.25,", 2, n::taken},   {"1e6 -1e6", 2, n::taken},    {"1 1000001", 2, n::out_of_range}};
  for (const row &r : rows) {
    // 42 stands for the caller's old values, which must survive any text that is not taken.
    std::vector<double> v{42};
    EXPECT_EQ(parse_numbers(r.text, r.count, &v), r.result) << r.text;
    if (r.result != n::taken) EXPECT_EQ(v, std::vector<double>{42}) << r.text;
  }
  std::vector<double> v;
  // The loop checks only the result code of taken texts, so the stored values and their order are
  // checked here.
  ASSERT_EQ(parse_numbers("1,2;3", 3, &v), n::taken);
  EXPECT_EQ(v, (std::vector<double>{1, 2, 3}));
}
