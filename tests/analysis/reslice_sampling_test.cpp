// What a reslice image shows: nearest and linear sampling between frames,
// holes, masked and label data, thick compounding, coarse sampling steps,
// Doppler classes, cropping to a surface and a cancelled windowing.

#include "reslice_fixture.h"
#include "support/scripted_port.h"

#include "core/long_progress.h"
#include "surface/surface_interp.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

class reslice_sampling : public reslice_fixture {
protected:
  // 64 x 64 frames of 0.1 cm pixels at the given heights, frame f uniform v[f].
  static void uniform_stack(const std::vector<float> &z, const std::vector<int> &v) {
    add_stack(64, 64, 0.1, z, [&](int f, int, int) { return v[(size_t)f]; });
  }
  // Plane 0, w x h pixels, parallel to the frames at height z over their middle.
  static void level_plane(double z, bool linear, long w = 16, long h = 16) {
    plane(0).set_reslice_linear(linear);
    plane(0).set_reslice_width(w);
    plane(0).set_reslice_height(h);
    plane(0).set_reslice_plane_position({0, 0, 1}, {3.2, 3.2, z}, {0, 1, 0}, false);
  }
  // A thick average built under a clock that always runs late, and the level
  // a slab's mean shows (both with the progress tests below).
  static std::vector<unsigned char> clocked_average(scripted_port &port, double centre, double half);
  static double shown_mean(double centre, double half, int K, int first, int last);
  // The value every pixel has, or -1 when they differ.
  static int uniform_value(const std::vector<unsigned char> &image) {
    if (image.empty()) return -2;
    for (unsigned char p : image)
      if (p != image[0]) return -1;
    return image[0];
  }
};

TEST_F(reslice_sampling, between_frames) {
  struct sampling_case {
    const char *name;
    std::vector<float> z;
    std::vector<int> v;
    double plane_z;
    bool linear;
    int want;
  };
  const sampling_case cases[] = {
      {"linear, a quarter of the way", {0, 0.5f}, {100, 200}, 0.125, true, 125},
      {"linear, half way", {0, 0.5f}, {100, 200}, 0.25, true, 150},
      {"nearest, nearer frame", {0, 0.5f}, {100, 200}, 0.375, false, 200},
      {"nearest, a tie takes the lower index", {0, 0.5f}, {100, 200}, 0.25, false, 100},
      {"nearest, a tie with the frames listed downwards", {0.5f, 0}, {100, 200}, 0.25, false, 100},
      {"linear, frames on one side only", {0, 0.5f}, {100, 200}, -0.125, true, 0},
      {"nearest, beyond the end within the slab", {0, 0.5f}, {100, 200}, -0.125, false, 100},
      {"a jump over an eighth of the width is a hole (linear)", {0, 1}, {100, 200}, 0.5, true, 0},
      {"a jump over an eighth of the width is a hole (nearest)", {0, 2}, {100, 200}, 1.0, false, 0},
      {"a 0 pixel shows as 1", {0, 0.5f}, {0, 0}, 0.125, false, 1},
  };
  for (const sampling_case &c : cases) {
    SCOPED_TRACE(c.name);
    bufp->clear(0, 0);
    uniform_stack(c.z, c.v);
    reslice_internals engine(0);
    level_plane(c.plane_z, c.linear);
    EXPECT_EQ(uniform_value(image_of(engine)), c.want);
  }
}

TEST_F(reslice_sampling, masked_and_label_data_drop_zero_pixels) {
  uniform_stack({0, 0.5f}, {0, 200});
  reslice_internals engine(0);
  level_plane(0.125, false);
  EXPECT_EQ(uniform_value(image_of(engine)), 1);
  res->RES_MASKED_DATA->write(1);
  EXPECT_EQ(uniform_value(image_of(engine)), 0);
  res->RES_MASKED_DATA->write(0);
  res->RES_CMAP_LABELS->write(true);
  EXPECT_EQ(uniform_value(image_of(engine)), 0);
  // Labels never blend: the linear setting gives way to the nearest frame.
  level_plane(0.375, true);
  EXPECT_EQ(uniform_value(image_of(engine)), 200);
}

TEST_F(reslice_sampling, thick_planes_compound_their_slices) {
  std::vector<float> z;
  for (int k = -30; k <= 30; ++k)
    z.push_back(0.1f * (float)k);
  struct thick_case {
    const char *name;
    int v;
    double half;
    reslice_compounding_t compound;
    int want;
  };
  // h = 0.25 cm with 0.1 cm steps: K = 3, seven slices.
  const thick_case cases[] = {
      {"average", 100, 0.25, RESLICE_AVERAGE, 100},
      {"average of a thicker slab", 250, 2.0, RESLICE_AVERAGE, 250},
      {"maximum", 100, 0.25, RESLICE_MAXIMUM, 100},
      {"minimum", 100, 0.25, RESLICE_MINIMUM, 100},
  };
  for (const thick_case &c : cases) {
    SCOPED_TRACE(c.name);
    bufp->clear(0, 0);
    add_stack(64, 64, 0.1, z, [&](int, int, int) { return c.v; });
    reslice_internals engine(0);
    level_plane(0.05, true);
    plane(0).set_reslice_slice_half_thickness(c.half);
    plane(0).set_reslice_compound(c.compound);
    EXPECT_EQ(uniform_value(image_of(engine)), c.want);
  }
}

// A thick average is the mean of its slices' samples, whatever the frame
// size: frames whose values climb with their height, a slab over several of
// them, against the mean of what each slice takes (linear: the value at its
// height; nearest: the nearest frame's).
TEST_F(reslice_sampling, a_thick_average_is_the_mean_of_the_slab) {
  struct slab_case {
    int side;
    bool linear;
    double centre, half;
  };
  const slab_case cases[] = {{64, true, 0.52, 0.25},
                             {64, false, 0.52, 0.25},
                             {512, true, 0.62, 0.4},
                             {512, false, 0.62, 0.4},
                             {64, true, 0.43, 0.05}};
  for (const slab_case &c : cases) {
    SCOPED_TRACE(std::to_string(c.side) + (c.linear ? " linear" : " nearest") + " half " + std::to_string(c.half));
    bufp->clear(0, 0);
    std::vector<float> z;
    for (int f = 0; f <= 12; ++f)
      z.push_back(0.1f * (float)f);
    auto value = [](int f) { return 40 + 12 * f; };
    add_stack(c.side, c.side, 0.1, z, [&](int f, int, int) { return value(f); });
    reslice_internals engine(0);
    plane(0).set_reslice_linear(c.linear);
    plane(0).set_reslice_width(16);
    plane(0).set_reslice_height(16);
    plane(0).set_reslice_plane_position({0, 0, 1}, {0.05 * c.side, 0.05 * c.side, c.centre}, {0, 1, 0}, false);
    plane(0).set_reslice_compound(RESLICE_AVERAGE);
    plane(0).set_reslice_slice_half_thickness(c.half);
    // K = trunc(half / 0.1) + 1 slices each side, half / K apart.
    const int K = (int)(c.half / 0.1) + 1;
    double sum = 0;
    for (int k = -K; k <= K; ++k) {
      const double at = (c.centre + k * c.half / K) / 0.1;
      sum += c.linear ? 40 + 12 * at : value((int)std::lround(at));
    }
    const double mean = sum / (2 * K + 1);
    const int got = uniform_value(image_of(engine));
    std::printf("%d x %d frames, %s, half thickness %.2f cm: slab mean %.2f, average shown %d\n", c.side, c.side,
                c.linear ? "linear" : "nearest", c.half, mean, got);
    EXPECT_NEAR(got, mean, 1.0) << "the slab's mean";
  }
}

TEST_F(reslice_sampling, thick_maximum_and_minimum_pick_the_extreme_slice) {
  std::vector<float> z;
  for (int k = 0; k <= 10; ++k)
    z.push_back(0.1f * (float)k);
  add_stack(64, 64, 0.1, z, [](int f, int, int) { return 10 + 10 * f; });
  reslice_internals engine(0);
  level_plane(0.5, false);
  plane(0).set_reslice_slice_half_thickness(0.2); // slices 0.3 to 0.7 cm
  EXPECT_EQ(uniform_value(image_of(engine)), 80);
  plane(0).set_reslice_compound(RESLICE_MINIMUM);
  EXPECT_EQ(uniform_value(image_of(engine)), 40);
}

TEST_F(reslice_sampling, coarse_steps_copy_their_samples) {
  // A ramp across the frame: every column of the image differs.
  add_stack(64, 64, 0.1, {0, 0.1f}, [](int, int x, int y) { return 1 + x + y; });
  reslice_internals engine(-1);
  reslice_info &p = *engine.info;
  p.set_reslice_width(23);
  p.set_reslice_height(17);
  p.set_reslice_plane_position({0, 0, 1}, {3.2, 3.2, 0.05}, {0, 1, 0}, false);
  for (int step : {2, 3}) {
    SCOPED_TRACE(step);
    engine.override_xy_res(step);
    const std::vector<unsigned char> im = image_of(engine);
    ASSERT_EQ(im.size(), 23u * 17u);
    auto at = [&](long x, long y) { return im[(size_t)(y * 23 + x)]; };
    // Each pixel copies the sample of its block, the block's first pixel.
    for (long y = 0; y < 17; ++y)
      for (long x = 0; x < 23; ++x)
        ASSERT_EQ(at(x, y), at(x - x % step, y - y % step)) << x << ", " << y;
    // The samples themselves still differ from column to column.
    EXPECT_NE(at(0, 0), at(step, 0));
  }
  // An even step samples at the corner shared by the four pixels of each
  // block: their mean.
  engine.override_xy_res(1);
  const std::vector<unsigned char> fine = image_of(engine);
  engine.override_xy_res(2);
  const std::vector<unsigned char> coarse = image_of(engine);
  EXPECT_NEAR(coarse[2], (fine[2] + fine[3] + fine[23 + 2] + fine[23 + 3]) / 4.0, 1.0);
}

// Ramps along the frames' columns and rows, resliced linearly by a plane
// lying on the frames: at a step of N every pixel of an N x N block shows the
// sample at the block's centre, so the image agrees with the plane's geometry
// at every step, odd or even, across columns and rows alike.
TEST_F(reslice_sampling, coarse_samples_lie_at_the_centres_of_their_blocks) {
  struct ramp_case {
    const char *name;
    double per_column, per_row; // grey levels per frame pixel
  };
  const ramp_case ramps[] = {{"column ramp", 4, 0}, {"row ramp", 0, 4}};
  for (const ramp_case &ramp : ramps) {
    SCOPED_TRACE(ramp.name);
    bufp->clear(0, 0);
    // The grey level at frame pixel coordinates (x, y), pixel (i, j)'s centre
    // lying at (i + 0.5, j + 0.5).
    auto level = [&](double x, double y) { return 12 + ramp.per_column * (x - 0.5) + ramp.per_row * (y - 0.5); };
    add_stack(48, 48, 0.1, {0, 0.1f}, [&](int, int x, int y) { return (int)level(x + 0.5, y + 0.5); });
    reslice_internals engine(-1);
    reslice_info &p = *engine.info;
    p.set_reslice_linear(true);
    p.set_reslice_width(23);
    p.set_reslice_height(21);
    p.set_reslice_plane_position({0, 0, 1}, {2.4, 2.4, 0.05}, {0, 1, 0}, false);
    for (int step = 1; step <= 5; ++step) {
      SCOPED_TRACE(step);
      engine.override_xy_res(step);
      const std::vector<unsigned char> im = image_of(engine);
      ASSERT_EQ(im.size(), 23u * 21u);
      for (long y = 0; y < 21; ++y)
        for (long x = 0; x < 23; ++x) {
          vertex3d centre;
          p.reslice_to_world((double)(x - x % step) + step / 2.0, (double)(y - y % step) + step / 2.0, 0, &centre);
          ASSERT_NEAR(im[(size_t)(y * 23 + x)], level(centre.x / 0.1, centre.y / 0.1), 0.51) << x << ", " << y;
        }
    }
  }
}

TEST_F(reslice_sampling, doppler_classes_never_blend) {
  res->RES_BUF_DOPPLER->write(true);
  struct doppler_case {
    const char *name;
    int v0, v1, want;
  };
  const doppler_case cases[] = {
      {"grey and flow: the heavier side", 100, 200, 100},
      {"two flows of one direction blend", 130, 150, 135},
      {"two flow directions: the heavier side", 150, 250, 150},
  };
  for (const doppler_case &c : cases) {
    SCOPED_TRACE(c.name);
    bufp->clear(0, 0);
    uniform_stack({0, 0.5f}, {c.v0, c.v1});
    reslice_internals engine(0);
    level_plane(0.125, true);
    EXPECT_EQ(uniform_value(image_of(engine)), c.want);
  }
}

// A disc of radius 1 cm about (3.2, 3.2), from z -0.5 to 0.5: 48-sided prism.
std::unique_ptr<surface_interp> disc() {
  std::vector<point_t> pts;
  std::vector<triangle_t> tris;
  const int n = 48;
  auto add = [&](vertex3d p) {
    point_t q;
    q.pos = p;
    q.normal = vertex3d(p.x - 3.2, p.y - 3.2, 0).norm();
    pts.push_back(q);
    return (int64_t)pts.size() - 1;
  };
  const int64_t bottom = add({3.2, 3.2, -0.5}), top = add({3.2, 3.2, 0.5});
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    add({3.2 + std::cos(a), 3.2 + std::sin(a), -0.5});
    add({3.2 + std::cos(a), 3.2 + std::sin(a), 0.5});
  }
  for (int i = 0; i < n; ++i) {
    const int64_t b0 = 2 + 2 * i, t0 = b0 + 1, b1 = 2 + 2 * ((i + 1) % n), t1 = b1 + 1;
    tris.push_back({{b0, b1, t1}, 0});
    tris.push_back({{b0, t1, t0}, 0});
    tris.push_back({{bottom, b1, b0}, 0});
    tris.push_back({{top, t0, t1}, 0});
  }
  auto s = std::make_unique<surface_interp>(1, 0, 0, false, 2, nullptr, from_mesh, -1);
  s->fill_direct(pts, tris);
  return s;
}

TEST_F(reslice_sampling, a_crop_surface_empties_the_outside) {
  uniform_stack({0, 0.5f}, {100, 200});
  reslice_internals engine(0);
  level_plane(0.125, true, 40, 40);
  res->RES_SURFACE->value[2] = disc().release();
  document_objects.free_surface = [](surface_interp *s) { delete s; };
  plane(0).set_reslice_surface(2);
  std::vector<unsigned char> im = image_of(engine);
  ASSERT_EQ(im.size(), 1600u);
  EXPECT_EQ(im[20 * 40 + 20], 125); // the middle, inside
  EXPECT_EQ(im[0], 0);              // a corner, outside
  long inside = std::count(im.begin(), im.end(), 125);
  EXPECT_NEAR(inside, M_PI * 100, 40); // the disc's area in pixels
  plane(0).set_reslice_invert_crop(true);
  im = image_of(engine);
  EXPECT_EQ(im[20 * 40 + 20], 0);
  EXPECT_EQ(im[0], 125);
  // Every object's surface; a plane away from the disc shows nothing.
  plane(0).set_reslice_invert_crop(false);
  plane(0).set_reslice_surface(-2);
  EXPECT_EQ(image_of(engine)[20 * 40 + 20], 125);
  plane(0).set_reslice_plane_cent({3.2, 3.2, 0.45}, false);
  plane(0).set_reslice_surface(5); // an object without a surface: no cropping
  EXPECT_EQ(image_of(engine)[0], 190);
}

// Sampled every few pixels, a sample stands for its block and lies at the
// block's centre: the crop keeps a block when that centre lies inside the
// surface. Its rows are exact; along a row each crossing is rounded to the
// nearest block, half a block at most.
TEST_F(reslice_sampling, a_crop_at_a_coarse_step_keeps_the_blocks_whose_centres_lie_inside) {
  uniform_stack({0, 0.5f}, {100, 200});
  // A plane of the engine's own, whose step can be set, centred off the disc's
  // axis so that no sampled row runs exactly through the prism's corners.
  reslice_internals engine(-1);
  reslice_info &p = *engine.info;
  p.set_reslice_linear(true);
  p.set_reslice_width(40);
  p.set_reslice_height(40);
  p.set_reslice_plane_position({0, 0, 1}, {3.237, 3.171, 0.125}, {0, 1, 0}, false);
  res->RES_SURFACE->value[2] = disc().release();
  document_objects.free_surface = [](surface_interp *s) { delete s; };
  p.set_reslice_surface(2);
  const double inner = std::cos(M_PI / 48); // cm: the 48-gon's inside radius
  vertex3d o, along_row, along_column;
  p.reslice_to_world(0, 0, 0, &o);
  p.reslice_to_world(1, 0, 0, &along_row);
  p.reslice_to_world(0, 1, 0, &along_column);
  const double pixel = (along_row - o).length();
  const vertex3d u = (along_row - o) / pixel, v = (along_column - o) / pixel, middle(3.2, 3.2, 0.125);
  const double slack = 0.1 * pixel;
  for (int step = 1; step <= 4; ++step) {
    SCOPED_TRACE(step);
    engine.override_xy_res(step);
    const double rounding = step / 2.0 * pixel;
    const std::vector<unsigned char> im = image_of(engine);
    ASSERT_EQ(im.size(), 1600u);
    long judged = 0;
    for (long y = 0; y + step <= 40; ++y)
      for (long x = 0; x + step <= 40; ++x) {
        vertex3d centre;
        p.reslice_to_world((double)(x - x % step) + step / 2.0, (double)(y - y % step) + step / 2.0, 0, &centre);
        const double across = std::fabs((centre - middle).dot(u)), down = std::fabs((centre - middle).dot(v));
        // Half the chord of the disc's inside and outside radius along the block's row.
        const auto half_chord = [&](double radius) {
          return down < radius ? std::sqrt(radius * radius - down * down) : -1.0;
        };
        if (across < half_chord(inner - slack) - rounding - slack) {
          EXPECT_EQ(im[(size_t)(y * 40 + x)], 125) << x << ", " << y;
          ++judged;
        } else if (down > 1 + slack || across > half_chord(1 + slack) + rounding + slack) {
          EXPECT_EQ(im[(size_t)(y * 40 + x)], 0) << x << ", " << y;
          ++judged;
        }
      }
    EXPECT_GT(judged, 800); // most blocks lie clear of the edge
  }
}

int64_t fake_now = 0;
int64_t fake_clock() { return fake_now += 300000; }

TEST_F(reslice_sampling, cancelling_the_windowing_keeps_the_frames_windowed_so_far) {
  // Eight 16-bit frames 0.1 cm apart, seen edge-on by a plane across them.
  add_stack16(64, 64, 0.1, {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f}, [](int f) { return 1000 + 100 * f; });
  scripted_port port;
  port.cancel_after = 1; // frame 0's update goes through, frame 1's cancels
  ui_port *old = set_ui_port(&port);
  const auto old_clock = long_progress::clock_us;
  long_progress::clock_us = fake_clock;
  // Image x along the stack (z), 0.1 cm a pixel: column 20 + f is frame f.
  plane(0).set_reslice_width(40);
  plane(0).set_reslice_height(8);
  plane(0).set_reslice_linear(false);
  plane(0).set_reslice_plane_position({0, 1, 0}, {3.2, 3.2, -0.05}, {1, 0, 0}, true);
  reslice_internals engine(0);
  long_progress::clock_us = old_clock;
  set_ui_port(old);
  ASSERT_EQ(port.progress_titles, std::vector<wxString>{"Windowing 16-bit data"});
  EXPECT_EQ(port.progress_messages.front(), "Currently windowing/filtering frame 0 of 8.");
  const std::vector<unsigned char> im = image_of(engine);
  ASSERT_EQ(im.size(), 320u);
  const int row = 4 * 40;
  EXPECT_NE(im[row + 20], 0); // frame 0
  EXPECT_NE(im[row + 21], 0); // frame 1
  EXPECT_EQ(im[row + 22], 0); // frame 2 never took part
  EXPECT_EQ(im[row + 27], 0);
  EXPECT_EQ(bufp->images[3].ptr->pixels, nullptr);
}

// A thick average at height `centre` of 16-bit frames 0.1 cm apart holding
// 1000 + 20 f, so that a sample at height z is 1000 + 200 z, each progress
// check finding that its time has passed; reported to `port`. (16-bit frames
// read as they are, so no windowing pass reports progress first.)
std::vector<unsigned char> reslice_sampling::clocked_average(scripted_port &port, double centre, double half) {
  std::vector<float> z;
  for (int f = 0; f <= 40; ++f)
    z.push_back(0.1f * (float)f);
  res->RES_DICOM_WIN_CENTRE->write(1200);
  res->RES_DICOM_WIN_WIDTH->write(400);
  add_stack16(64, 64, 0.1, z, [](int f) { return 1000 + 20 * f; });
  ui_port *old = set_ui_port(&port);
  const auto old_clock = long_progress::clock_us;
  long_progress::clock_us = fake_clock;
  plane(0).set_reslice_width(16);
  plane(0).set_reslice_height(16);
  plane(0).set_reslice_plane_position({0, 0, 1}, {3.2, 3.2, centre}, {0, 1, 0}, false);
  plane(0).set_reslice_compound(RESLICE_AVERAGE);
  plane(0).set_reslice_slice_half_thickness(half);
  reslice_internals engine(0);
  std::vector<unsigned char> im = image_of(engine);
  long_progress::clock_us = old_clock;
  set_ui_port(old);
  return im;
}

// The level that the mean of slices `first` to `last` of such a slab, K a
// side, shows under the window of centre 1200, width 400: 127 at the centre
// and 256 levels a width.
double reslice_sampling::shown_mean(double centre, double half, int K, int first, int last) {
  double sum = 0;
  for (int k = first; k <= last; ++k)
    sum += 1000 + 200 * (centre + k * half / K);
  return (sum / (last - first + 1) - 1200) * 256 / 400 + 127;
}

// A thick plane's slices are built in groups of eight (the last taking up to
// three more), its progress shown and its cancel seen between them: cancelled
// at the second group, the image is the average of the first group's slices.
TEST_F(reslice_sampling, a_cancelled_thick_average_shows_the_groups_built_so_far) {
  scripted_port port;
  port.cancel_after = 1; // the first group's update goes through, the second's cancels
  const double centre = 2.0, half = 1.6;
  const int K = (int)(half / 0.1) + 1; // 17 slices each side, 35 in all
  const std::vector<unsigned char> im = clocked_average(port, centre, half);
  ASSERT_EQ(port.progress_titles, std::vector<wxString>{"Calculating thick reslice"});
  EXPECT_EQ(port.progress_messages.back(), wxString::Format("Currently processing slice 8 of %d.", 2 * K));
  EXPECT_NEAR(uniform_value(im), shown_mean(centre, half, K, -K, -K + 7), 1.0);
}

// A slab of 17 slices is built in two groups, the one slice left over joining
// the second (so that no group reads its frames for one slice alone), and
// shows the mean of all 17.
TEST_F(reslice_sampling, a_slice_left_over_joins_the_last_group) {
  scripted_port port;
  const double centre = 2.0, half = 0.75;
  const int K = (int)(half / 0.1) + 1; // 8 slices each side, 17 in all
  const std::vector<unsigned char> im = clocked_average(port, centre, half);
  EXPECT_EQ(port.progress_values, (std::vector<int>{0, 8}));
  EXPECT_NEAR(uniform_value(im), shown_mean(centre, half, K, -K, K), 1.0);
}

} // namespace

namespace {

TEST_F(reslice_sampling, the_first_half_pixel_takes_the_edge_pixel) {
  add_stack(64, 64, 0.1, {0, 0.5f}, [](int, int x, int) { return 10 + 10 * x; });
  reslice_internals engine(0);
  // Pixel 0's centre a quarter of a pixel into the frame: (0.025, 3.2) cm.
  level_plane(0.125, true, 4, 4);
  plane(0).set_reslice_plane_cent({0.175, 3.2, 0.125}, false);
  const std::vector<unsigned char> im = image_of(engine);
  ASSERT_EQ(im.size(), 16u);
  EXPECT_EQ(im[4], 10); // never extrapolated below the edge pixel
  EXPECT_EQ(im[5], 18); // frame x 1.25: three quarters of the way from pixel 0 to pixel 1
}

} // namespace

namespace {

TEST_F(reslice_sampling, a_thick_average_of_16_bit_data_reads_the_16_bit_values) {
  // Uniform 16-bit frames of 1300 under a window of centre 1200, width 400:
  // the mean of the seven slices is 1300 too, shown as the frames' own
  // windowing shows 1300.
  std::vector<float> z;
  for (int k = -10; k <= 10; ++k)
    z.push_back(0.1f * (float)k);
  res->RES_DICOM_WIN_CENTRE->write(1200);
  res->RES_DICOM_WIN_WIDTH->write(400);
  add_stack16(64, 64, 0.1, z, [](int) { return 1300; });
  level_plane(0.05, true);
  plane(0).set_reslice_compound(RESLICE_AVERAGE);
  plane(0).set_reslice_slice_half_thickness(0.25);
  reslice_internals engine(0);
  const int shown = uniform_value(image_of(engine));
  EXPECT_EQ(bufp->images[0].ptr->pixels, nullptr); // never windowed
  dicom_utility::dicom.loaded = true;              // windowed as a loaded series is
  bufp->images[0].update();
  ASSERT_NE(bufp->images[0].ptr->pixels, nullptr);
  EXPECT_EQ(shown, bufp->images[0].ptr->pixels[0]);
}

} // namespace
