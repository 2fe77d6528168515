// Target points and the closest-point search of the shape model beside
// numpy and scipy: the offset table from its rule, the grid's cell size and
// search range slider, closest points against brute force and cKDTree, the
// search range, and target points taken from an object's contours.

#include "fit_fixture.h"

#include "support/log_capture.h"

#include <random>

namespace {

// Checks the grid search that gives each model vertex its closest target point, and the making of
// target points from contours. Setting targets builds the grid, resets the search range and runs a
// search, so a model must be installed beforehand; page.range counts slider steps, and
// search_range_scale converts them to millimetres. Results lie in model_object as an index and a
// squared distance, where 1e10 stands for nothing found. Reference answers come from the peer, fed
// through binary files.
class targets_test : public fit_fixture {
protected:
  // Frames 0 and 1 at z = 0 and 1 cm (the second without a pose when asked),
  // 1 mm pixels, and a model with its two landmarks.
  void frames(bool second_posed = true) {
    scales(0.1, 0);
    add_frame({0, 0, 0, 0, 0, 0});
    add_frame({0, 0, 1, 0, 0, 0});
    // An empty pointer is what marks a frame as having no pose; the frame itself stays in the
    // list.
    if (!second_posed) bufp->positions[1] = counted_array_ptr<float>();
    std::vector<vertex3d> p;
    std::vector<ssm_triangle_t> t;
    ellipsoid(10, 10, 10, 6, 8, &p, &t);
    install_mesh(p, t);
  }
};

TEST_F(targets_test, the_offset_table_is_the_list_its_rule_builds) {
  std::istringstream expected = peer("hash_lut");
  size_t count = 0;
  std::vector<double> distinct;
  int64_t dx, dy, dz;
  double d;
  while (expected >> dx >> dy >> dz >> d) {
    // Stops before reading past the end of the table if the peer's list is longer.
    ASSERT_LT(count, hash_lut_size);
    const hash_lut_t &h = hash_lut[count++];
    EXPECT_EQ(h.dx, dx);
    EXPECT_EQ(h.dy, dy);
    EXPECT_EQ(h.dz, dz);
    EXPECT_EQ(h.min_dist, d) << count;
    // Counts runs of equal distances, which is the number of distinct values only because the
    // table is ordered by distance. A table out of order would give more than 43.
    if (distinct.empty() || distinct.back() != h.min_dist) distinct.push_back(h.min_dist);
  }
  EXPECT_EQ(count, 2501u);
  EXPECT_EQ(distinct.size(), 43u);
  // The distance is the gap between cells, in cells. The 27 offsets of -1 to 1 touch the centre
  // cell and have none, so entry 27 is the first with a gap: an offset of -2 leaves one whole cell
  // between. For (8, 1, 1) the gap is 7.
  const hash_lut_t r27 = hash_lut[27], last = hash_lut[2500];
  EXPECT_EQ((std::vector<double>{double(r27.dx), double(r27.dy), double(r27.dz), r27.min_dist}),
            (std::vector<double>{-2, -1, -1, 1.0}));
  EXPECT_EQ((std::vector<double>{double(last.dx), double(last.dy), double(last.dz), last.min_dist}),
            (std::vector<double>{8, 1, 1, 7.0}));
}

// The cell is a hundredth of the largest extent, and the longest range works out at √50, or about
// 7.07, cells. For 50 mm that is 0.5 × 7.07 × 100 = 353 steps after truncation, and for 200 mm it
// is 2 × 7.07 × 10 = 141.
TEST_F(targets_test, the_grid_sets_its_cell_and_the_search_range_slider_by_the_target_extent) {
  const struct {
    double extent, cell;
    const char *label;
    double scale;
    int maximum;
  } cases[] = {{50, 0.5, "Search range (x0.01 mm)", 100, 353}, {200, 2, "Search range (x0.1 mm)", 10, 141}};
  for (const auto &c : cases) {
    // Above both expected maxima, so the final check shows that setting targets really moved the
    // slider.
    page.range = 1000;
    set_targets({{0, 0, 0}, {c.extent, c.extent / 2, 3}}, {{}, {}});
    const fit_model &f = model();
    EXPECT_DOUBLE_EQ(f.grid_cell, c.cell);
    EXPECT_EQ(page.range_label, c.label);
    EXPECT_DOUBLE_EQ(f.search_range_scale, c.scale);
    EXPECT_EQ(page.range_max, c.maximum);
    EXPECT_EQ(page.range, c.maximum); // new targets set the range to its maximum
  }
}

TEST_F(targets_test, closest_points_equal_brute_force_with_the_normal_test) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1, 1);
  auto unit = [&] { return vertex3d(u(rng), u(rng), u(rng)).norm(); };
  std::vector<vertex3d> points, normals, model_points;
  for (int i = 0; i < 400; ++i) {
    points.push_back(vertex3d(u(rng), u(rng), u(rng)) * 10.0);
    normals.push_back(unit());
  }
  // Model points are strewn within 0.6 mm per axis of a target, so that many have a partner in
  // range before the registration moves them.
  for (int i = 0; i < 300; ++i)
    model_points.push_back(points[size_t(i) % points.size()] + vertex3d(u(rng), u(rng), u(rng)) * 0.6);
  fit_model &f = install_mesh(model_points, {});
  for (auto &n : f.model_object.warped_normals)
    n = unit();
  f.registration.forward(0.5, -0.2, 0.3, 10, -5, 3);
  for (bool both : {true, false}) {
    SCOPED_TRACE(both ? "&both" : "&out");
    // Zero normals switch the normal test off, and the peer receives the same zeros, so both
    // passes compare like with like.
    set_targets(points, both ? std::vector<vertex3d>(points.size()) : normals);
    // The cast truncates to a whole slider step, so the range never exceeds seven cells.
    page.range = int(7 * f.grid_cell * f.search_range_scale); // within the seven cells the walk reaches
    f.find_closest_hr_points();
    const double r = f.search_range_mm();
    std::vector<double> t, v;
    for (size_t i = 0; i < points.size(); ++i)
      for (const vertex3d &q : {points[i], both ? vertex3d() : normals[i]})
        t.insert(t.end(), {q.x, q.y, q.z});
    // Normals are directions, so the translation is removed before they are rotated, and norm()
    // takes out any scale in the block.
    matrix16d R0 = f.registration;
    R0.set_t(vertex3d());
    for (size_t i = 0; i < model_points.size(); ++i)
      for (const vertex3d &q : {f.registration * model_points[i], (R0 * f.model_object.warped_normals[i]).norm()})
        v.insert(v.end(), {q.x, q.y, q.z});
    write_doubles(temp("t.bin"), t);
    write_doubles(temp("v.bin"), v);
    std::istringstream expect = peer("closest " + temp("t.bin") + " " + temp("v.bin") + " " + num(r));
    int found = 0;
    for (size_t i = 0; i < model_points.size(); ++i) {
      long index;
      double d2;
      ASSERT_TRUE(expect >> index >> d2);
      // Beyond the range the walk may stop before the closest point or keep
      // it; the fit ignores both alike.
      if (!(d2 < r * r)) {
        if (f.model_object.closest_dist_sq[i] != 1e10) {
          EXPECT_EQ(f.model_object.closest_index[i], index) << i;
          EXPECT_NEAR(f.model_object.closest_dist_sq[i], d2, 1e-9) << i;
        }
        continue;
      }
      ++found;
      EXPECT_EQ(f.model_object.closest_index[i], index) << i;
      EXPECT_NEAR(f.model_object.closest_dist_sq[i], d2, 1e-9) << i;
    }
    // Without this, a search range that excluded nearly everything would let the loop pass with
    // hardly a comparison made.
    EXPECT_GT(found, 100);
  }
}

TEST_F(targets_test, closest_points_among_a_million_targets_equal_ckdtree) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0, 200);
  std::vector<vertex3d> points(1000000);
  std::vector<double> t;
  t.reserve(points.size() * 3);
  for (vertex3d &p : points) {
    p = vertex3d(u(rng), u(rng), u(rng));
    t.insert(t.end(), {p.x, p.y, p.z});
  }
  std::vector<vertex3d> model_points(3000);
  std::vector<double> v;
  for (vertex3d &p : model_points) {
    p = vertex3d(u(rng), u(rng), u(rng));
    v.insert(v.end(), {p.x, p.y, p.z});
  }
  // The model goes in before the targets because set_targets itself runs the search; no other call
  // here starts one. The registration stays the identity, so the peer can be given the raw model
  // points.
  fit_model &f = install_mesh(model_points, {});
  set_targets(points, std::vector<vertex3d>(points.size()));
  write_doubles(temp("big_t.bin"), t);
  write_doubles(temp("big_v.bin"), v);
  std::istringstream expect =
      peer("kdtree " + temp("big_t.bin") + " " + temp("big_v.bin") + " " + num(f.search_range_mm()));
  for (size_t i = 0; i < model_points.size(); ++i) {
    long index;
    double d2;
    ASSERT_TRUE(expect >> index >> d2);
    // A million targets in a cube of 200 mm make 0.125 per cubic millimetre, so a vertex without a
    // neighbour in range would be a fault in the set-up, not a case to skip.
    ASSERT_GE(index, 0);
    EXPECT_EQ(f.model_object.closest_index[i], index) << i;
    EXPECT_NEAR(f.model_object.closest_dist_sq[i], d2, 1e-9) << i;
  }
}

// The nearest target is 0.5 mm from vertex 0. Half the range, about 0.35 mm, misses it, and the
// full 0.7 mm finds it at a squared distance of 0.25. Narrowing again keeps both the stored range
// and the result, so users of the result must apply the current range themselves.
TEST_F(targets_test, only_a_wider_search_range_searches_again) {
  fit_model &f = install_mesh({{0, 0, 0}, {5, 0, 0}}, {});
  set_targets({{0, 0, 0.5}, {10, 10, 10}}, {{}, {}}); // range 0 to 0.7 mm
  page.range = page.range_max / 2;
  f.find_closest_hr_points();
  const double narrow = f.model_object.closest_range_sq;
  EXPECT_NEAR(narrow, std::pow(f.search_range_mm(), 2) + 1e-8, 1e-12);
  EXPECT_EQ(f.model_object.closest_dist_sq[0], 1e10);
  page.range = page.range_max;
  f.new_search_range();
  const double wide = f.model_object.closest_range_sq;
  EXPECT_NEAR(wide, std::pow(f.search_range_mm(), 2) + 1e-8, 1e-12);
  EXPECT_NEAR(f.model_object.closest_dist_sq[0], 0.25, 1e-12);
  page.range = page.range_max / 2;
  f.new_search_range();
  EXPECT_EQ(f.model_object.closest_range_sq, wide);
  EXPECT_NEAR(f.model_object.closest_dist_sq[0], 0.25, 1e-12);
}

// Converting a double that is out of range, or NaN, to an integer is undefined in C++, so such
// vertices have to be turned away before a cell index is computed. The first vertex, 0.1 mm from a
// target, shows that the search still works beside them.
TEST_F(targets_test, far_and_undefined_vertices_find_nothing) {
  const double nan = std::nan("");
  fit_model &f = install_mesh({{2.1, 2, 2}, {1e6, 0, 0}, {-1e300, 1e300, 0}, {nan, 0, 0}, {0, nan, nan}}, {});
  set_targets({{0, 0, 0}, {2, 2, 2}, {4, 0, 1}}, std::vector<vertex3d>(3));
  EXPECT_NEAR(f.model_object.closest_dist_sq[0], 0.01, 1e-12);
  for (size_t v = 1; v < 5; ++v)
    EXPECT_EQ(f.model_object.closest_dist_sq[v], 1e10) << v;
}

TEST_F(targets_test, contour_points_gain_points_on_long_edges_and_close_open_contours) {
  frames();
  contour c;
  // Edges of 15 pixels are cut into three parts of 5, adding two points each, and the closing edge
  // of 21.2 into four of 5.3, adding three. With the three vertices that makes ten points, whether
  // the contour is marked closed or not.
  c.vertices = {{0, 0}, {15, 0}, {15, 15}}; // 2.5 × 6 pixels, then 15 and 21.2
  for (bool closed : {true, false}) {
    c.closed = closed;
    // The earlier contour is removed, so the second pass starts from an empty object and sees only
    // the open one.
    object(3).sets.clear();
    object(3).insert_at_frame(0, c);
    model().points_from_object(3);
    const std::vector<vertex3d> &p = model().target_object.rigid_points;
    ASSERT_EQ(p.size(), 10u);
    EXPECT_EQ(model().target_object.n_points, 10);
    const vertex3d expected[] = {{10, 10, 0}, {5, 5, 0},  {0, 0, 0},  {0, 0, 0},   {5, 0, 0},
                                 {10, 0, 0},  {15, 0, 0}, {15, 5, 0}, {15, 10, 0}, {15, 15, 0}};
    // The closing edge of 21.2 pixels gains three points before the first.
    const vertex3d first_three[] = {{11.25, 11.25, 0}, {7.5, 7.5, 0}, {3.75, 3.75, 0}};
    for (int k = 0; k < 3; ++k)
      EXPECT_LT((p[size_t(k)] - first_three[k]).length(), 1e-9) << k;
    for (int k = 3; k < 10; ++k)
      EXPECT_LT((p[size_t(k)] - expected[k]).length(), 1e-9) << k;
  }
}

TEST_F(targets_test, inside_reverses_the_outside_normals_and_both_gives_none) {
  frames();
  object(2).insert_at_frame(0, circle(0, 0, 40, 64));
  object(2).insert_at_frame(1, circle(5, 0, 20, 32));
  std::vector<std::vector<vertex3d>> normals;
  // The order decides the indices below: normals[0] and normals[1] belong to the two opposite
  // sides, and normals[2] to side 0, which takes both and so has zero normals.
  for (int side : {2, 1, 0}) {
    page.side = side;
    model().points_from_object(2);
    normals.push_back(model().target_object.warped_normals);
  }
  // 64 and 32 vertices: both circles have edges of about 3.9 pixels, too short to gain points.
  ASSERT_EQ(normals[0].size(), 96u);
  for (size_t i = 0; i < normals[0].size(); ++i) {
    EXPECT_NEAR(normals[0][i].length(), 1, 1e-12);
    EXPECT_LT((normals[0][i] + normals[1][i]).length(), 1e-12) << i;
    EXPECT_EQ(normals[2][i], vertex3d()) << i;
  }
}

TEST_F(targets_test, a_frame_without_a_pose_gives_no_points) {
  frames(false);
  object(1).insert_at_frame(1, circle(0, 0, 10, 16));
  model().points_from_object(1);
  EXPECT_EQ(model().target_object.n_points, 0);
  object(1).insert_at_frame(0, circle(0, 0, 10, 16));
  // Frame 1 still holds its contour, so the 16 points come from frame 0 alone; a frame without a
  // pose is skipped and does not stop the others.
  model().points_from_object(1);
  EXPECT_EQ(model().target_object.n_points, 16);
}

TEST_F(targets_test, without_a_model_no_points_are_taken) {
  frames();
  model().target_object.rigid_points = {{1, 2, 3}};
  model().target_object.n_points = 1;
  // An empty landmark list counts as no model loaded, even with the mesh still installed. The one
  // target point set above must survive the refusal.
  model().landmarks.clear();
  object(1).insert_at_frame(0, circle(0, 0, 10, 8));
  log_capture log;
  model().points_from_object(1);
  EXPECT_TRUE(log.has(wxLOG_Warning, "First load a shape model\n")) << log.dump();
  EXPECT_EQ(model().target_object.n_points, 1);
}

} // namespace
