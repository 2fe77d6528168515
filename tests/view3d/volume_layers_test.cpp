// Layers of the volume's data texture: reduction and smoothing, the masks and
// labels written by surface runs and coverage, the per-level boxes and the
// visible box they give with a transfer function.

#include "core/objects.h"
#include "view3d/logic/volume_layers.h"
#include "view3d/logic/volume_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

TEST(volume_layers, every_skip_th_column_is_taken_and_missing_slices_read_zero) {
  std::vector<unsigned char> row(1000);
  for (int i = 0; i < 1000; ++i)
    row[size_t(i)] = (unsigned char)(i % 251);
  const long n = reduced_size(1000, 3);
  ASSERT_EQ(n, 334);
  std::vector<unsigned char> out(static_cast<size_t>(n));
  reduce_layer({row.data()}, 0, 1000, 3, {1.0}, n, 1, out.data());
  EXPECT_EQ(out[333], 999 % 251);
  EXPECT_EQ(out[1], 3);
  reduce_layer({nullptr}, 0, 1000, 3, {1.0}, n, 1, out.data());
  EXPECT_EQ(out[333], 0);
}

TEST(volume_layers, smoothing_averages_neighbouring_slices_by_their_weights) {
  const unsigned char a[4] = {0, 0, 0, 0}, b[4] = {100, 100, 100, 100}, c[4] = {200, 200, 200, 200};
  const std::vector<double> w = smoothing_weights(1, 2);
  unsigned char out[4];
  reduce_layer({a, b, c}, 1, 2, 1, w, 2, 2, out);
  EXPECT_EQ(out[0], 100); // symmetric weights around the middle slice
  reduce_layer({a, b, c}, 0, 2, 1, w, 2, 2, out);
  // Slice 0 has no slice before it: (0·1 + 100·w) / (1 + w).
  EXPECT_EQ(out[0], int(100 * w[2] / (w[1] + w[2]) + 0.5));
}

TEST(volume_layers, masks_and_labels_start_hidden_and_runs_reveal_the_inside) {
  const unsigned char reduced[4] = {10, 20, 30, 40};
  struct row {
    layer_mode mode;
    bool invert;
    std::vector<unsigned char> start, after; // after a run over texels 1 and 2 of a 4 × 1 layer
  };
  using M = layer_mode;
  for (const row &r : {
           row{M::one_channel, false, {0, 0, 0, 0}, {0, 20, 30, 0}},
           row{M::one_channel, true, {10, 20, 30, 40}, {10, 0, 0, 40}},
           row{M::alpha_mask, false, {10, 255, 20, 255, 30, 255, 40, 255}, {10, 255, 20, 0, 30, 0, 40, 255}},
           row{M::alpha_mask, true, {10, 0, 20, 0, 30, 0, 40, 0}, {10, 0, 20, 255, 30, 255, 40, 0}},
           row{M::object_colours, false, {10, 0, 20, 0, 30, 0, 40, 0}, {10, 0, 20, 3, 30, 3, 40, 0}},
       }) {
    std::vector<unsigned char> out(r.start.size());
    start_masked_layer(reduced, 4, r.mode, r.invert, out.data());
    EXPECT_EQ(out, r.start) << int(r.mode) << r.invert;
    apply_inside_runs({{1, 2}}, 4, 1, reduced, r.mode, r.invert, 2, out.data());
    EXPECT_EQ(out, r.after) << int(r.mode) << r.invert;
  }
  unsigned char two[4];
  const unsigned char data[2] = {0, 7};
  unmasked_two_channel(data, 2, two);
  EXPECT_EQ(std::vector<unsigned char>(two, two + 4), (std::vector<unsigned char>{0, 255, 7, 0}));
}

TEST(volume_layers, coverage_writes_partial_masks_and_far_texels_count_by_inversion) {
  EXPECT_EQ(distance_coverage(-3, false), 1);
  EXPECT_EQ(distance_coverage(3, false), 0);
  EXPECT_DOUBLE_EQ(distance_coverage(0.25, true), 0.25);
  EXPECT_DOUBLE_EQ(distance_coverage(-0.9, true), 1);

  unsigned char t[2] = {80, 255};
  apply_coverage(1, 80, layer_mode::alpha_mask, false, t);
  EXPECT_EQ(t[1], 0);
  t[1] = 0;
  apply_coverage(0.5, 80, layer_mode::alpha_mask, true, t);
  EXPECT_EQ(t[1], 128);
  unsigned char v[1] = {0};
  apply_coverage(0.5, 80, layer_mode::one_channel, false, v);
  EXPECT_EQ(v[0], 40);
  v[0] = 80;
  apply_coverage(1, 80, layer_mode::one_channel, true, v);
  EXPECT_EQ(v[0], 0);
}

TEST(volume_layers, a_distance_map_covers_texels_by_their_distance_inside) {
  // Twelfths of a texel: two texels out, half a texel out, a texel in; the map
  // starts one texel left of the layer.
  const int16_t map[4] = {0, -24, -6, 12};
  const unsigned char reduced[3] = {90, 90, 90};
  unsigned char mask[6] = {90, 255, 90, 255, 90, 255};
  apply_distance_map(map, -1, 0, 4, 1, 3, 1, reduced, layer_mode::alpha_mask, false, 0, mask);
  EXPECT_EQ(std::vector<unsigned char>(mask, mask + 6), (std::vector<unsigned char>{90, 255, 90, 128, 90, 0}));
  unsigned char labels[6] = {90, 0, 90, 0, 90, 0};
  apply_distance_map(map, -1, 0, 4, 1, 3, 1, reduced, layer_mode::object_colours, false, 4, labels);
  EXPECT_EQ(std::vector<unsigned char>(labels, labels + 6), (std::vector<unsigned char>{90, 0, 90, 0, 90, 5}));
}

TEST(volume_layers, level_boxes_grow_by_a_texel_and_scale_to_the_texture) {
  level_boxes b;
  b.reset(4, 4, 3);
  // Level 9 at texel (1, 2) of layers 1 and 2; level 5 only in layer 0.
  unsigned char layer[16] = {};
  layer[2 * 4 + 1] = 9;
  b.add_layer(layer, 4, 4, 1, false, false);
  b.add_layer(layer, 4, 4, 2, false, false);
  unsigned char first[16] = {};
  first[0] = 5;
  b.add_layer(first, 4, 4, 0, false, false);
  b.normalise(4, 4, 3);
  EXPECT_EQ(b.lo[9], vertex3d(0, 1 / 3.0, 0));
  EXPECT_EQ(b.hi[9], vertex3d(2 / 3.0, 1, 1));
  // A level that never occurs keeps an empty box.
  EXPECT_GT(b.lo[77].x, b.hi[77].x);

  // A hidden voxel of an alpha mask counts as level 0.
  level_boxes m;
  m.reset(2, 1, 2);
  const unsigned char hidden[4] = {9, 255, 9, 0};
  m.add_layer(hidden, 2, 1, 1, true, true);
  EXPECT_EQ(m.hi[0].x, 0);
  EXPECT_EQ(m.lo[9].x, 1);
}

TEST(volume_layers, an_axis_of_one_texel_divides_by_one) {
  level_boxes b;
  b.reset(1, 3, 2);
  const unsigned char layer[3] = {4, 4, 4};
  b.add_layer(layer, 1, 3, 1, false, false);
  b.normalise(1, 3, 2);
  EXPECT_TRUE(std::isfinite(b.lo[4].x));
  EXPECT_EQ(b.lo[4].x, 0);
  EXPECT_EQ(b.hi[4].x, 0);
  EXPECT_EQ(b.hi[4].z, 1);
}

TEST(volume_layers, the_visible_box_covers_opaque_levels_beyond_the_first_layer) {
  level_boxes b;
  b.reset(4, 4, 4);
  for (int v = 0; v < 256; ++v)
    b.lo[v] = vertex3d(0.25, 0.25, 0.25), b.hi[v] = vertex3d(0.5, 0.5, 0.5);
  b.lo[200] = vertex3d(0.1, 0.2, 0.3), b.hi[200] = vertex3d(0.9, 0.8, 0.7);
  b.hi[100] = vertex3d(1, 1, 0); // only in the first layer
  std::vector<float> rgba(256 * 4, 0.f);
  vertex3d lo, hi;
  visible_box(rgba.data(), b, &lo, &hi);
  EXPECT_EQ(lo, hi); // all-zero opacities: empty
  rgba[4 * 200 + 3] = 1;
  rgba[4 * 100 + 3] = 1;
  visible_box(rgba.data(), b, &lo, &hi);
  EXPECT_EQ(lo, vertex3d(0.1, 0.2, 0.3));
  EXPECT_EQ(hi, vertex3d(0.9, 0.8, 0.7));
}

TEST(volume_layers, object_maps_are_white_at_zero_then_the_objects) {
  auto objects = std::make_unique<contour_object[]>(200);
  const colour_t colours[3] = {colour_t(255, 0, 0), colour_t(0, 255, 0), colour_t(0, 0, 255)};
  for (int i = 0; i < 3; ++i)
    objects[size_t(i)].colour = colours[i], objects[size_t(i)].opacity = 0.25 * (i + 1);
  std::vector<float> rgba(256 * 4, -1.f), material(256 * 3, -1.f);
  create_object_maps(objects.get(), rgba.data(), material.data());
  EXPECT_EQ(std::vector<float>(rgba.begin(), rgba.begin() + 4), (std::vector<float>{1, 1, 1, 1}));
  for (int i = 0; i < 3; ++i) {
    const float *t = &rgba[size_t(4 * (i + 1))];
    EXPECT_FLOAT_EQ(t[0], colours[i].Red() / 255.f);
    EXPECT_FLOAT_EQ(t[1], colours[i].Green() / 255.f);
    EXPECT_FLOAT_EQ(t[2], colours[i].Blue() / 255.f);
    EXPECT_FLOAT_EQ(t[3], float(0.25 * (i + 1)));
  }
  EXPECT_EQ(rgba[4 * 201], -1.f); // beyond the objects the transfer function stays
}

namespace {

// A sphere, or its cap above z = c.z (an open surface): the nearest point of p;
// none for the cap when p lies below it (its nearest point is on the open rim,
// which the surface hash does not count).
mask_hit sphere_nearest(const vertex3d &p, double reach, const vertex3d &c, double radius, bool cap) {
  mask_hit h;
  const vertex3d d = p - c;
  if ((cap && d.z < 0) || d.length() == 0) return h;
  const vertex3d n = d / d.length();
  const double distance = std::fabs(d.length() - radius);
  if (distance > reach) return h;
  h.d = distance;
  h.point = c + n * radius;
  h.normal = n;
  return h;
}

// Distance masking of one layer against a lookup of every texel with the same
// nearest-point search: the texels whose coverage differs, and the lookups the
// masking made.
struct masking_check {
  int differ = 0, lookups = 0;
};
masking_check check_masking(long nx, long ny, const vertex3d &origin, const vertex3d &step_x, const vertex3d &step_y,
                            double texel, double reach, bool antialias, bool invert, bool closed,
                            const std::function<mask_hit(const vertex3d &, double)> &surface) {
  const share_out serial = [](long count, const std::function<void(long)> &work) {
    for (long i = 0; i < count; ++i)
      work(i);
  };
  masking_check result;
  const mask_nearest nearest = [&](const vertex3d &p, double within) {
    ++result.lookups;
    return surface(p, within);
  };
  std::vector<float> fast(size_t(nx * ny));
  distance_layer_coverage(nx, ny, origin, step_x, step_y, texel, reach, antialias, invert, closed, nearest, serial,
                          fast.data());
  for (long j = 0; j < ny; ++j)
    for (long i = 0; i < nx; ++i) {
      const vertex3d p = origin + step_x * double(i) + step_y * double(j);
      const mask_hit h = surface(p, reach);
      double q = invert ? 0 : 1;
      if (h.d < 1e10) {
        double delta = h.d / texel;
        if ((p - h.point).dot(h.normal) < 0) delta = -delta;
        q = distance_coverage(delta, antialias);
      }
      result.differ += std::fabs(fast[size_t(j * nx + i)] - float(q)) > 1e-6f;
    }
  return result;
}

} // namespace

TEST(volume_layers, distance_masking_agrees_with_a_lookup_of_every_texel) {
  const long nx = 151, ny = 111;
  const double texel = 0.02;
  struct setting {
    vertex3d centre;
    double radius, reach;
    bool antialias, invert, cap;
  };
  const setting settings[] = {
      {{1.5, 1.1, 0.3}, 0.9, 1e10, false, false, true}, {{1.5, 1.1, 0.3}, 0.9, 1e10, true, false, true},
      {{1.5, 1.1, 0.3}, 0.9, 1e10, true, true, true},   {{1.0, 0.8, -0.2}, 0.6, 0.3, true, false, true},
      {{2.9, 2.1, 0.1}, 1.4, 0.5, false, true, true},   {{1.5, 1.1, 0.3}, 0.9, 1e10, true, false, false},
      {{1.0, 0.8, -0.2}, 0.6, 0.3, true, true, false},  {{2.9, 2.1, 0.1}, 1.4, 0.5, false, false, false},
  };
  // Layers tilted a little against the sphere, at three heights.
  for (const setting &s : settings)
    for (double z : {0.0, 0.35, 0.6}) {
      const vertex3d origin(0, 0, z), step_x(texel, 0, 0.1 * texel), step_y(0, texel, -0.05 * texel);
      const masking_check c = check_masking(
          nx, ny, origin, step_x, step_y, texel, s.reach, s.antialias, s.invert, !s.cap,
          [&](const vertex3d &p, double within) { return sphere_nearest(p, within, s.centre, s.radius, s.cap); });
      EXPECT_EQ(c.differ, 0) << s.radius << " at z " << z;
      EXPECT_LT(c.lookups, nx * ny) << "every texel was looked up";
    }
}

TEST(volume_layers, distance_masking_settles_texels_clear_of_the_surface_from_their_neighbours) {
  // A plane (no open edge) across a layer whose steps are neither square nor a
  // texel long: a texel whose distance the distances of the corners around it
  // bound clear of the surface (by more than half a texel with antialiasing) and
  // of the reach takes its coverage without a lookup.
  const long nx = 97, ny = 41;
  const double texel = 0.02;
  const vertex3d origin(0, 0, 0), step_x(1.2 * texel, 0, 0.1 * texel), step_y(0.15 * texel, 0.9 * texel, 0);
  const vertex3d normal = vertex3d(1, 0.2, 0.1).norm(), on_plane(40.3 * texel, 0, 0);
  const auto plane = [&](const vertex3d &p, double within) {
    mask_hit h;
    const double d = (p - on_plane).dot(normal);
    if (std::fabs(d) > within) return h;
    h.d = std::fabs(d);
    h.point = p - normal * d;
    h.normal = normal;
    return h;
  };
  struct setting {
    double reach;
    bool antialias, invert;
    int most_lookups; // well under what a cell needs to be filled whole
  };
  const setting settings[] = {
      {1e10, false, false, 400},
      {1e10, true, false, 450},
      {0.5, false, true, 550},
      {0.5, true, false, 620},
  };
  for (const setting &s : settings) {
    const masking_check c =
        check_masking(nx, ny, origin, step_x, step_y, texel, s.reach, s.antialias, s.invert, true, plane);
    EXPECT_EQ(c.differ, 0) << s.reach << " " << s.antialias << " " << s.invert;
    EXPECT_LE(c.lookups, s.most_lookups) << s.reach << " " << s.antialias << " " << s.invert;
  }
}
