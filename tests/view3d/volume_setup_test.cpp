// Volume rendering's decisions before any drawing: texture reduction for the 3D
// texture limit and for memory with its message, smoothing weights, the render
// scale and quality, their adaptation while dragging, and the map scaling.

#include "view3d/logic/volume_setup.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(volume_setup, a_stack_beyond_the_limit_is_reduced_out_of_plane_with_one_message) {
  const texture_skips s = choose_skips(512, 512, 600, 512);
  EXPECT_EQ(s.xy_skip, 1);
  EXPECT_EQ(s.z_skip, 2);
  EXPECT_TRUE(s.for_limit);
  EXPECT_EQ(reduced_size(600, s.z_skip), 300);
  EXPECT_EQ(reduction_message(s, 512, false, 0, 0),
            "Reduced volume rendering out-of-plane resolution by x2,\ndue to maximum 3D texture width limit of 512.");

  const texture_skips fits = choose_skips(512, 512, 300, 512);
  EXPECT_EQ(fits.xy_skip, 1);
  EXPECT_EQ(fits.z_skip, 1);
  EXPECT_EQ(reduction_message(fits, 512, false, 0, 0), "");
  // Nothing fits within nine: ten is taken as it is.
  EXPECT_EQ(choose_skips(6000, 10, 10, 512).xy_skip, 10);
}

TEST(volume_setup, a_failed_allocation_reduces_the_finer_sampled_axis) {
  struct row {
    long xy, z;
    double dx, dz;
    long xy_after, z_after;
  };
  for (const row &r : {row{1, 1, 0.01, 0.05, 2, 1}, row{1, 1, 0.05, 0.01, 1, 2}, row{1, 1, 0.02, 0.02, 1, 2}}) {
    texture_skips s{r.xy, r.z, false, false};
    grow_skip_for_memory(&s, r.dx, r.dx, r.dz);
    EXPECT_EQ(s.xy_skip, r.xy_after);
    EXPECT_EQ(s.z_skip, r.z_after);
    EXPECT_TRUE(s.for_memory);
  }
  const texture_skips both{3, 2, true, true};
  EXPECT_EQ(reduction_message(both, 512, true, 0, 0),
            "Reduced volume rendering in-plane resolution by x3\nand reduced out-of-plane resolution by x2,\n"
            "due to overall memory and maximum 3D texture width limit of 512.\nThe rendering would be better if you "
            "set the image display (xy) filter to at least 2.");
  EXPECT_EQ(reduction_message({2, 1, false, true}, 512, false, 0, 0),
            "Reduced volume rendering in-plane resolution by x2,\ndue to overall graphics memory limit.");
}

TEST(volume_setup, smoothing_weights_are_gaussian_over_the_skipped_slices) {
  EXPECT_EQ(smoothing_half_width(2, false, 0), 1);
  EXPECT_EQ(smoothing_half_width(1, false, 0), 0);
  EXPECT_EQ(smoothing_half_width(3, true, 1), 0); // the display filtered already
  const std::vector<double> w = smoothing_weights(1, 2);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_DOUBLE_EQ(w[0], std::exp(-1.075 * 1.075));
  EXPECT_DOUBLE_EQ(w[1], 1);
  EXPECT_DOUBLE_EQ(w[2], std::exp(-1.075 * 1.075));
}

TEST(volume_setup, quality_zoom_and_dragging_choose_scale_steps_and_interpolation) {
  struct row {
    long quality;
    double zoom;
    bool detail, dragging;
    double last_ms;
    int interpolation;
    double k, c;
    long s;
  };
  for (const row &r : {
           row{5, 1, false, false, 0, 1, 0.5, 1, 1}, row{0, 1, false, false, 0, 1, 4, 6, 1},
           row{99, 1, false, false, 0, 1, 4, 6, 1}, row{4, 1, false, false, 0, 2, 1, 2, 1},
           row{5, 0.4, false, false, 0, 1, 1.5, 3, 1}, // r = round(2.5) = 3
           row{5, 5, false, false, 0, 1, 0.5, 1, 3},   // s = round(2.5)
           row{5, 5, true, false, 0, 1, 0.5, 1, 1},    // lines drawn keep full resolution
           row{7, 5, false, false, 0, 2, 0.5, 6, 1},   // best quality keeps it too
           row{5, 1, false, true, 300, 1, 2, 4, 2},    // f = 4 → 2, k 2, c 4, s × round(2^(2/3))
           row{5, 1, false, true, 50, 1, 0.5, 1, 1},   // fast enough: no change
           row{7, 1, false, true, 0, 1, 0.5, 1, 4},    // no time yet: coarse
           row{0, 1, false, true, 150, 1, 4, 6, 2},    // k ≥ 2: only the scale grows
           row{7, 1, false, true, 300, 1, 0.5, 1, 1},  // c/k > 3 and the interpolation take it all
       }) {
    const render_quality q = choose_render_quality(r.quality, r.zoom, r.detail, r.dragging, r.last_ms);
    EXPECT_EQ(q.interpolation, r.interpolation) << r.quality << " " << r.zoom << " " << r.last_ms;
    EXPECT_DOUBLE_EQ(q.k, r.k) << r.quality << " " << r.zoom << " " << r.last_ms;
    EXPECT_DOUBLE_EQ(q.c, r.c) << r.quality << " " << r.zoom << " " << r.last_ms;
    EXPECT_EQ(q.s, r.s) << r.quality << " " << r.zoom << " " << r.last_ms;
  }
}

TEST(volume_setup, translucency_and_reduction_scale_the_maps) {
  EXPECT_DOUBLE_EQ(translucency_factor(50), 2);
  EXPECT_DOUBLE_EQ(translucency_factor(25), 1);
  EXPECT_DOUBLE_EQ(translucency_factor(0), 0.5);
  EXPECT_DOUBLE_EQ(map_step_scale(1, 1, 512, 512), 1);
  EXPECT_NEAR(map_step_scale(2, 4, 256, 256), 1, 1e-12);
}
