// The per-vertex measures' queries, their colouring (colour indices, hole
// filling and smoothing) and the outliers of folded or distant layers.

#include "cut_meshes.h"
#include "surface_fixture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr double none = 1e10;

std::unique_ptr<double[]> array_of(const std::vector<double> &v) {
  std::unique_ptr<double[]> a(new double[v.size()]);
  std::copy(v.begin(), v.end(), a.get());
  return a;
}
std::vector<double> values_of(const double *a, size_t n) { return std::vector<double>(a, a + n); }

class measures_test : public surface_fixture {
protected:
  std::unique_ptr<surface_interp> sphere(int levels, double r = 1.0) {
    const test_mesh m = icosphere(levels, r);
    return surface_of(m.points, m.triangles);
  }
  // Every vertex measured: thickness t mm, error e, offset 0.
  static void measure_all(surface_interp &s, double t, double e) {
    const size_t n = (size_t)s.get_surf()->np;
    s.vertex_thickness = array_of(std::vector<double>(n, t));
    s.vertex_thickness_error = array_of(std::vector<double>(n, e));
    s.vertex_offset = array_of(std::vector<double>(n, 0.0));
  }
  std::vector<uint8_t> greys(surface_interp &s) {
    std::vector<uint8_t> g;
    for (int64_t i = 0; i < s.get_surf()->np; ++i)
      g.push_back(s.get_surf()->points[i].grey);
    return g;
  }
  // The vertices sharing a triangle with v.
  std::set<int64_t> ring(surface_interp &s, int64_t v) {
    std::set<int64_t> r;
    const surf_t &m = *s.get_surf();
    for (int64_t t = 0; t < m.nt; ++t)
      if (std::count(m.triangles[t].v, m.triangles[t].v + 3, v))
        for (int64_t w : m.triangles[t].v)
          if (w != v) r.insert(w);
    return r;
  }
  void no_outlier_tests() {
    res->RES_THICKNESS_OUTLIER_REJECT->write(90);
    res->RES_THICKNESS_DISTANCE_REJECT->write(40);
  }
};

TEST_F(measures_test, fwhm_correction_and_averages_and_the_pending_flag) {
  auto s = sphere(0); // 12 vertices
  const size_t n = 12;
  struct fwhm_case {
    bool pending;
    bool triangles;
    std::vector<double> thick, density;
  } cases[] = {{true, true, {0.1, 50, 0.375}, {1300, 100, 1300}},
               {false, true, {100, 50, 300}, {300, 100, 500}},
               {true, false, {100, 50, 300}, {300, 100, 500}}};
  for (const fwhm_case &c : cases) {
    std::vector<double> t(n, 0.0), d(n, 0.0), e(n, none);
    t[0] = 100, t[1] = 50, t[2] = 300, d[0] = 300, d[1] = 100, d[2] = 500, e[0] = 0.1, e[2] = 0.2;
    s->vertex_thickness = array_of(t);
    s->vertex_density = array_of(d);
    s->vertex_thickness_error = array_of(e);
    s->fwhm_pending = c.pending;
    EXPECT_EQ(s->have_thickness(), !c.pending);
    EXPECT_EQ(s->have_density(), !c.pending);
    const int64_t nt = s->get_surf()->nt;
    if (!c.triangles) s->get_surf()->nt = 0;
    s->correct_fwhm_thickness(1300);
    s->get_surf()->nt = nt;
    EXPECT_EQ(values_of(s->vertex_thickness.get(), 3), c.thick);
    EXPECT_EQ(values_of(s->vertex_density.get(), 3), c.density);
    EXPECT_EQ(s->fwhm_pending, c.pending && !c.triangles);
  }

  // Averages skip errors of 1e10 and of 0 or less.
  const double values[] = {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0};
  struct average_case {
    std::vector<double> errors;
    double sum, weight;
  } averages[] = {{{0.5, none, 0, -1, 0.25, none, none, none, none, none, none, none}, 84, 20},
                  {std::vector<double>(n, none), 0, 0},
                  {std::vector<double>(n, 0.0), 0, 0}};
  for (const average_case &c : averages) {
    double sum = 7, weight = 7;
    EXPECT_TRUE(s->calc_average_thickness(values, c.errors.data(), sum, weight));
    EXPECT_DOUBLE_EQ(sum, c.sum);
    EXPECT_DOUBLE_EQ(weight, c.weight);
  }
  double sum = 7, weight = 7;
  EXPECT_FALSE(s->calc_average_thickness(nullptr, averages[0].errors.data(), sum, weight));
  EXPECT_FALSE(s->calc_average_thickness(values, nullptr, sum, weight));
  EXPECT_EQ(sum, 7);
}

TEST_F(measures_test, colour_index_of_each_kind_and_unit) {
  no_outlier_tests();
  auto s = sphere(0);
  struct index_case {
    const char *units;
    long kind;
    double value, thick, error;
    uint8_t grey;
    double shown;
  } cases[] = {
      {"HU", 0, 4.1, 4.1, 0.1, 255, 4.1}, {"HU", 0, 0.01, 0.01, 0.1, 1, 0.01}, {"HU", 0, 0, 0, 0.1, 0, 0},
      {"HU", 0, 2, 2, none, 0, 0},        {"HU", 9, -4, 2, 0.1, 1, -4},        {"HU", 9, 0, 2, 0.1, 127, 0},
      {"HU", 9, 4, 2, 0.1, 255, 4},       {"HU", 9, -6, 2, 0.1, 1, -6},        {"HU", 2, 1000, 2, 0.1, 127, 1000},
      {"HU", 2, -50, 2, 0.1, 1, -50},     {"GY", 2, 10, 2, 0.1, 127, 10},      {"HU", 1, 1000, 2, 0.1, 63, 2000},
      {"GY", 1, 10, 2, 0.1, 63, 20},      {"HU", 3, 2, 2, 0.1, 127, 2},        {"HU", 3, 0, 2, 0.1, 0, 0},
  };
  for (const index_case &c : cases) {
    res->RES_DICOM_UNITS->write(c.units);
    measure_all(*s, c.thick, c.error);
    for (std::unique_ptr<double[]> *a : {&s->vertex_density, &s->vertex_blur, &s->vertex_offset})
      *a = array_of(std::vector<double>(12, c.value));
    s->vertex_blur_error = array_of(std::vector<double>(12, c.error));
    s->colour_thickness(c.kind, nullptr, nullptr, nullptr);
    EXPECT_EQ(s->get_surf()->points[5].grey, c.grey) << c.units << " kind " << c.kind << " value " << c.value;
    EXPECT_DOUBLE_EQ(s->vertex_shown_value[5], c.shown) << c.units << " kind " << c.kind << " value " << c.value;
    EXPECT_EQ(s->shown_kind, c.kind);
  }
}

TEST_F(measures_test, a_missing_measure_or_estimation_results_are_not_coloured) {
  auto s = sphere(0);
  measure_all(*s, 2, 0.1);
  s->colour_thickness(0, nullptr, nullptr, nullptr);
  ASSERT_TRUE(s->measure_shown());
  EXPECT_EQ(s->get_surf()->points[0].grey, 127);
  for (long kind : {4L, 6L, 12L}) { // no endocortical or gap arrays; no such kind
    double x = 1, *vals = &x, *offs = &x, *errs = &x;
    s->colour_thickness(kind, &vals, &offs, &errs);
    EXPECT_EQ(vals, nullptr);
    EXPECT_EQ(offs, nullptr);
    EXPECT_EQ(errs, nullptr);
    EXPECT_EQ(greys(*s), std::vector<uint8_t>(12, 0));
    EXPECT_FALSE(s->measure_shown());
    EXPECT_EQ(s->shown_kind, 0);
  }
  s->colour_thickness(0, nullptr, nullptr, nullptr);
  s->fwhm_pending = true;
  s->colour_thickness(0, nullptr, nullptr, nullptr);
  EXPECT_FALSE(s->measure_shown());
  EXPECT_EQ(greys(*s), std::vector<uint8_t>(12, 0));
}

TEST_F(measures_test, without_smoothing_only_errors_are_handed_out_with_outliers_at_none) {
  res->RES_THICKNESS_OUTLIER_REJECT->write(90);
  res->RES_THICKNESS_DISTANCE_REJECT->write(39); // 0.39 cm at 0.01 cm pixels
  auto s = sphere(2);
  const size_t n = (size_t)s->get_surf()->np;
  measure_all(*s, 2, 0.1);
  s->vertex_offset[5] = 10; // 1 cm from the surface
  s->vertex_offset[6] = 3;
  double *vals = nullptr, *offs = nullptr, *errs = nullptr;
  s->colour_thickness(0, &vals, &offs, &errs);
  EXPECT_EQ(vals, nullptr);
  EXPECT_EQ(offs, nullptr);
  ASSERT_NE(errs, nullptr);
  std::vector<double> want(n, 0.1);
  want[5] = none;
  EXPECT_EQ(values_of(errs, n), want);
  delete[] errs;
  EXPECT_EQ(s->get_surf()->points[5].grey, 0);
  EXPECT_EQ(s->get_surf()->points[6].grey, 127);
}

TEST_F(measures_test, one_smoothing_level_fills_holes_ring_by_ring_and_smooths_nothing) {
  no_outlier_tests();
  res->RES_THICKNESS_SMOOTH->write(1);
  auto s = sphere(3);
  const size_t n = (size_t)s->get_surf()->np;
  measure_all(*s, 2, 0.1);
  // A hole two rings wide round vertex 0, and one vertex of another value.
  std::set<int64_t> hole = ring(*s, 0), outer;
  for (int64_t v : hole)
    for (int64_t w : ring(*s, v))
      outer.insert(w);
  hole.insert(outer.begin(), outer.end());
  hole.insert(0);
  for (int64_t v : hole)
    s->vertex_thickness_error[v] = none;
  // The odd vertex lies opposite the hole.
  int64_t odd = 0;
  const surf_t &m = *s->get_surf();
  for (int64_t i = 0; i < m.np; ++i)
    if (m.points[i].pos.dot(m.points[0].pos) < m.points[odd].pos.dot(m.points[0].pos)) odd = i;
  s->vertex_thickness[odd] = 3;
  double *vals = nullptr, *offs = nullptr, *errs = nullptr;
  s->colour_thickness(0, &vals, &offs, &errs);
  ASSERT_NE(vals, nullptr);
  ASSERT_NE(offs, nullptr);
  ASSERT_NE(errs, nullptr);
  for (size_t i = 0; i < n; ++i) {
    EXPECT_NE(s->get_surf()->points[i].grey, 0) << i;
    EXPECT_LT(errs[i], none) << i;
    if ((int64_t)i != odd) {
      EXPECT_NEAR(vals[i], 2, 1e-12) << i;
    }
  }
  // No smoothing pass: the odd vertex keeps its own value.
  EXPECT_EQ(vals[odd], 3);
  EXPECT_EQ(s->vertex_shown_value[odd], 3);
  EXPECT_EQ(errs[odd], 0.1);
  EXPECT_EQ(values_of(offs, n), std::vector<double>(n, 0.0));
  delete[] vals;
  delete[] offs;
  delete[] errs;
}

TEST_F(measures_test, with_fill_share_zero_a_valid_vertex_next_to_a_hole_loses_its_value) {
  no_outlier_tests();
  res->RES_THICKNESS_SMOOTH->write(2);
  res->RES_THICKNESS_SMOOTH_FILL->write(0);
  auto s = sphere(2);
  measure_all(*s, 2, 0.1);
  // Two neighbouring holes: each sees the other missing, so neither is filled.
  const int64_t a = 0, b = *ring(*s, 0).begin();
  s->vertex_thickness_error[a] = s->vertex_thickness_error[b] = none;
  double *errs = nullptr;
  s->colour_thickness(0, nullptr, nullptr, &errs);
  ASSERT_NE(errs, nullptr);
  EXPECT_EQ(errs[a], none);
  EXPECT_EQ(errs[b], none);
  for (int64_t v : ring(*s, a)) {
    EXPECT_EQ(s->get_surf()->points[v].grey, 0) << v;
    EXPECT_EQ(errs[v], none) << v;
  }
  const int64_t far = s->get_surf()->np - 1;
  ASSERT_FALSE(ring(*s, a).count(far) || ring(*s, b).count(far));
  EXPECT_EQ(s->get_surf()->points[far].grey, 127);
  EXPECT_LT(errs[far], 0.1); // smoothed: weights added up
  delete[] errs;
}

TEST_F(measures_test, layer_surfaces_are_never_smoothed_by_thickness_or_gaps) {
  no_outlier_tests();
  res->RES_THICKNESS_SMOOTH->write(3);
  auto s = sphere(2);
  const size_t n = (size_t)s->get_surf()->np;
  measure_all(*s, 2, 0.1);
  s->vertex_thickness_error[0] = none;
  for (std::unique_ptr<double[]> *a : {&s->vertex_outer_gap, &s->vertex_inner_gap, &s->vertex_blur})
    *a = array_of(std::vector<double>(n, 1.0));
  for (std::unique_ptr<double[]> *a : {&s->vertex_outer_gap_error, &s->vertex_inner_gap_error, &s->vertex_blur_error})
    *a = array_of(std::vector<double>(n, 0.1)), (*a)[0] = none;
  s->assoc_object_no = 2; // a cortical layer of object 2's surface
  struct layer_case {
    long kind;
    bool smoothed;
  } cases[] = {{0, false}, {6, false}, {8, false}, {3, true}};
  for (const layer_case &c : cases) {
    double *vals = nullptr, *offs = nullptr, *errs = nullptr;
    s->colour_thickness(c.kind, &vals, &offs, &errs);
    EXPECT_EQ(vals != nullptr, c.smoothed) << c.kind;
    ASSERT_NE(errs, nullptr);
    EXPECT_EQ(errs[0] == none, !c.smoothed) << c.kind; // a hole stays a hole unless filled
    EXPECT_EQ(s->get_surf()->points[0].grey == 0, !c.smoothed) << c.kind;
    delete[] vals;
    delete[] offs;
    delete[] errs;
  }
}

TEST_F(measures_test, folded_layers_and_small_good_islands_become_outliers) {
  res->RES_THICKNESS_DISTANCE_REJECT->write(40);
  res->RES_THICKNESS_OUTLIER_REJECT->write(75);
  auto s = sphere(4); // radius 1 cm
  const surf_t &m = *s->get_surf();
  const size_t n = (size_t)m.np;
  auto outliers = [&](long kind) {
    std::unique_ptr<bool[]> o(new bool[n]);
    s->find_outliers(o.get(), kind);
    return std::vector<bool>(o.get(), o.get() + n);
  };
  // A 2 mm cortex everywhere folds nothing.
  measure_all(*s, 2, 0.1);
  EXPECT_EQ(outliers(0), std::vector<bool>(n, false));
  // A band whose inner layer collapses onto the centre (1 cm deep): its
  // triangles have no area or stand across the mesh, so they fold.
  struct island_case {
    double band_from, band_to; // heights z of the collapsed band
    bool island_rejected;
  } cases[] = {{0.85, 0.97, true}, {0.3, 0.45, false}};
  for (const island_case &c : cases) {
    measure_all(*s, 2, 0.1);
    size_t island = 0;
    for (size_t i = 0; i < n; ++i) {
      const double z = m.points[i].pos.z;
      if (z > c.band_from && z < c.band_to) s->vertex_thickness[i] = 10;
      island += z >= c.band_to;
    }
    ASSERT_GT(island, 10u);
    s->vertex_offset.reset();
    EXPECT_EQ(outliers(0), std::vector<bool>(n, false)) << "no offsets";
    s->vertex_offset = array_of(std::vector<double>(n, 0.0));
    const std::vector<bool> got = outliers(0);
    size_t island_kept = 0;
    for (size_t i = 0; i < n; ++i) {
      const double z = m.points[i].pos.z;
      if (z >= c.band_to) {
        island_kept += !got[i];
        continue;
      }
      EXPECT_EQ(got[i], z > c.band_from) << i << " z " << z;
    }
    // A region's first vertex, on its border, starts it without joining it.
    if (c.island_rejected)
      EXPECT_LE(island_kept, 1u);
    else
      EXPECT_EQ(island_kept, island);
    // Both tests off: none.
    res->RES_THICKNESS_OUTLIER_REJECT->write(90);
    EXPECT_EQ(outliers(0), std::vector<bool>(n, false));
    res->RES_THICKNESS_OUTLIER_REJECT->write(75);
  }
}

TEST_F(measures_test, distance_tests_reject_far_layers_and_disagreeing_second_surfaces) {
  res->RES_THICKNESS_OUTLIER_REJECT->write(90);
  res->RES_THICKNESS_DISTANCE_REJECT->write(39); // 0.39 cm
  auto s = sphere(1);
  const size_t n = (size_t)s->get_surf()->np;
  measure_all(*s, 2, 0.1);
  s->vertex_offset[1] = 4;   // 0.4 cm: too far
  s->vertex_offset[2] = 3.8; // within
  s->vertex_extra = array_of(std::vector<double>(n, 4.0));
  s->vertex_extra[3] = 3.9; // 0.5 x 2 - 0 > 0.25 x 3.9
  std::unique_ptr<bool[]> o(new bool[n]);
  s->find_outliers(o.get(), 0);
  std::vector<bool> want(n, false);
  want[1] = want[3] = true;
  EXPECT_EQ(std::vector<bool>(o.get(), o.get() + n), want);
  res->RES_THICKNESS_DISTANCE_REJECT->write(40);
  s->find_outliers(o.get(), 0);
  EXPECT_EQ(std::vector<bool>(o.get(), o.get() + n), std::vector<bool>(n, false));
}

} // namespace
