// The picking tools' decisions on plain values: the crossing counter, curve
// names, the Thickness page's gap and frame, the sweep's square, and the
// crossing list of one line through two nested spheres.

#include "interaction_fixture.h"

#include "resources/curve_names.h"
#include "support/posed_frames.h"

namespace {

// GoogleTest does not allow TEST and TEST_F to share a suite name, so the cases that need the
// fixture get a suite of their own.
class outline_picking_test : public interaction_fixture {};

} // namespace

TEST(outline_picking, a_modified_press_steps_on_and_a_plain_one_goes_back) {
  EXPECT_EQ(next_hit_cycle(0, true), 1);
  EXPECT_EQ(next_hit_cycle(3, true), 4);
  EXPECT_EQ(next_hit_cycle(3, false), 0);
  // The counter grows without limit and wraps on the number of crossings: 5 modulo 4 picks index
  // 1.
  EXPECT_EQ(chosen_crossing(5, 4), 1u);
  EXPECT_EQ(chosen_crossing(0, 1), 0u);
}

TEST(outline_picking, the_gap_is_from_the_nearest_crossing_to_the_next_beyond) {
  // Distances are in mm and the gap in cm. For -3, -1, 4 the nearest to zero is -1 and the next
  // beyond is 4, so the gap is 5 mm, or 0.5. With nothing beyond, the gap is 0.
  struct row {
    std::vector<double> distances;
    double gap;
  } rows[] = {{{}, 0}, {{0}, 0}, {{0, 20}, 2}, {{-3, -1, 4}, 0.5}, {{-5, -2, -1}, 0}, {{2, 2}, 0}};
  for (const row &r : rows)
    EXPECT_DOUBLE_EQ(thickness_gap(r.distances), r.gap) << r.distances.size();
}

TEST(outline_picking, the_sweep_square_is_centred_or_spans_both_points) {
  const sweep_square a = square_of(10, 20, -1, -1, 6);
  EXPECT_EQ(a.x, 10);
  EXPECT_EQ(a.y, 20);
  EXPECT_EQ(a.half, 3);
  // The centre is the midpoint, and half is the longer span halved plus half the size: 20 / 2 + 3
  // = 13. The -1, -1 above means there is no second point.
  const sweep_square b = square_of(10, 20, 30, 25, 6);
  EXPECT_EQ(b.x, 20);
  EXPECT_EQ(b.y, 22.5);
  EXPECT_EQ(b.half, 13);
  // The square b covers x from 7 to 33. The first line stays at x 5 or less, so it is beside it;
  // the second has both ends outside yet crosses the square, so testing its end points alone would
  // not do.
  const std::vector<vertex3d> left{{0, 0, 0}, {5, 50, 0}}, across{{0, 0, 0}, {50, 50, 0}};
  EXPECT_TRUE(beside_square(left, b));
  EXPECT_FALSE(beside_square(across, b));
}

TEST_F(outline_picking_test, curve_names_take_the_first_number_free_on_the_object) {
  curve_set curves;
  EXPECT_EQ(next_curve_name(curves, 0), "Curve 0");
  for (auto [name, object] : {std::pair{"Curve 0", 0}, {"Curve 2", 0}, {"Curve 1", 1}}) {
    curve c;
    c.name = name;
    c.object = object;
    curves.push_back(c);
  }
  // Object 0 holds 0 and 2, so the gap at 1 is filled. The "Curve 1" of object 1 does not count
  // against it.
  EXPECT_EQ(next_curve_name(curves, 0), "Curve 1");
  EXPECT_EQ(next_curve_name(curves, 1), "Curve 0");
}

TEST_F(outline_picking_test, the_measuring_frame_passes_over_frames_without_a_pose) {
  load_posed_frames(10, 10, {{0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {0, 0, 2, 0, 0, 0}});
  // Frame 1, only 0.1 away, loses its pose. Frame 0 at 0.9 then beats frame 2 at 1.1.
  bufp->positions[1] = counted_array_ptr<float>();
  const measure_frame f = nearest_frame(vertex3d(0, 0, 0.9), matrix16d());
  EXPECT_EQ(f.frame, 0);
  EXPECT_NEAR((f.to_frame * vertex3d(0, 0, 0.9)).z, 0.9, 1e-6);
  bufp->positions[0] = bufp->positions[2] = counted_array_ptr<float>();
  EXPECT_EQ(nearest_frame(vertex3d(0, 0, 0.9), matrix16d()).frame, -1);
}

TEST_F(outline_picking_test, the_crossing_list_holds_every_crossing_once_nearest_first) {
  add_surface(0, icosphere(3, 1));
  add_surface(1, icosphere(3, 0.5));
  add_surface(2, icosphere(3, 0.25), 0); // invisible
  const crossing_list c = crossings_under(vertex3d(0.01, 0.02, 3), vertex3d(0.01, 0.02, -3));
  ASSERT_EQ(c.size(), 4u);
  // From z = 3 the spheres are met at z = 1, 0.5, -0.5 and -1, which is 20, 25, 35 and 40 mm on.
  const double expected[] = {20, 25, 35, 40};
  const int objects[] = {0, 1, 1, 0};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(c.distances[i], expected[i], 0.1) << i;
    EXPECT_EQ(c.objects[i], objects[i]) << i;
    EXPECT_TRUE(c.texts[i].StartsWith(wxString::Format("Object %d (", objects[i]))) << c.texts[i];
    EXPECT_NEAR(c.normals[i].length(), 1, 1e-9);
  }
  // Towards the far point distances are positive; behind the near point negative.
  const crossing_list back = crossings_under(vertex3d(0.01, 0.02, 0), vertex3d(0.01, 0.02, -3));
  ASSERT_EQ(back.size(), 4u);
  EXPECT_NEAR(back.distances[0], -10, 0.1);
  EXPECT_NEAR(back.distances[3], 10, 0.1);
}
