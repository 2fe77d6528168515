// Compounding image data onto a surface: frames stand upright (roll 90) at
// world y = 0 and y = 1, so that a frame's rows run up the world z axis and a
// vertex normal along z samples down a column. Each frame is 16 x 40 pixels
// of 0.125 cm with a bright band on rows 20 to 22.

#include "surface_fixture.h"

#include "core/long_progress.h"
#include "core/ordered_workers.h"
#include "support/log_capture.h"
#include "support/scripted_port.h"
#include "volume/dicom_utility.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr long W = 16, H = 40;
constexpr double px = 0.125;

// The world point of frame pixel (column, row) at distance y of the frames' plane.
vertex3d pixel(double column, double row, double y) { return {column * px, y, row * px}; }

// A port that keeps every progress call, to read ranges and positions.
struct progress_port final : ui_port {
  struct call {
    char kind; // 'b' begin, 'u' update, 'e' end
    int value;
    wxString text;
  };
  std::vector<call> calls;
  int cancel_at_update = -1; // the update (counted from 1) the user cancels in
  int updates = 0;

  int question(const wxString &, const wxString &, bool) override { return wxYES; }
  bool confirm(const wxString &, const wxString &) override { return true; }
  void message(const wxString &, const wxString &) override {}
  void progress_begin(const wxString &title, const wxString &message, int maximum, bool) override {
    calls.push_back({'b', maximum, title + "|" + message});
  }
  bool progress_update(int value, const wxString &message) override {
    calls.push_back({'u', value, message});
    return ++updates != cancel_at_update;
  }
  bool progress_pulse(const wxString &message) override { return progress_update(-1, message); }
  void progress_resume() override {}
  void progress_end() override { calls.push_back({'e', 0, ""}); }
  int choice(const wxString &, const wxString &, const wxArrayString &, int initial) override { return initial; }
  wxString file_chooser(const wxString &, const wxString &, const wxString &, const wxString &, bool, int *) override {
    return "";
  }
  wxString dir_chooser(const wxString &, const wxString &) override { return ""; }
};

// A clock that moves on by `tick` microseconds every time it is read.
int64_t fake_now = 0, tick = 0;
int64_t fake_clock() {
  const int64_t t = fake_now;
  fake_now += tick;
  return t;
}

class compounding : public surface_fixture {
protected:
  void SetUp() override {
    surface_fixture::SetUp();
    scales(px, 0);
    res->RES_BUF_WIDTH->write(W);
    res->RES_BUF_HEIGHT->write(H);
    object().name = "Femur";
    saved_clock = long_progress::clock_us;
  }
  void TearDown() override {
    long_progress::clock_us = saved_clock;
    dicom_utility::clear_dicom();
    surface_fixture::TearDown();
  }

  // An upright frame at world y with background grey `bg` and band grey `band`.
  void add_upright(double y, unsigned char bg, unsigned char band) {
    const int f = add_frame({0.f, float(y), 0.f, 0.f, 0.f, 90.f});
    unsigned char *pixels = new unsigned char[W * H];
    for (long r = 0; r < H; ++r)
      for (long c = 0; c < W; ++c)
        pixels[r * W + c] = r >= 20 && r <= 22 ? band : bg;
    bufp->images[f] = cip_t(pixels, nullptr, W * H);
  }

  // A surface of these vertices (no triangles are needed), every grey `old`.
  std::unique_ptr<surface_interp> vertices(const std::vector<point_t> &pts, double depth, int rule, uint8_t old = 7) {
    auto s = std::make_unique<surface_interp>(1, 0, 0, false, 0, nullptr, from_mesh, -1);
    s->fill_direct(pts, {});
    for (int64_t i = 0; i < s->get_surf()->np; ++i)
      s->get_surf()->points[i].grey = old;
    s->compound_depth = depth;
    s->compound_type = rule;
    return s;
  }

  static point_t vertex(vertex3d p, vertex3d n) {
    point_t q;
    q.pos = p;
    q.normal = n;
    return q;
  }

  static std::vector<int> greys(surface_interp &s) {
    std::vector<int> g;
    for (int64_t i = 0; i < s.get_surf()->np; ++i)
      g.push_back(s.get_surf()->points[i].grey);
    return g;
  }

  int64_t (*saved_clock)();
};

const vertex3d up(0, 0, 1);

// Each case: one vertex, a depth, and the greys of rules 0 (maximum),
// 1 (minimum) and 2 (mean of the non-zero samples).
struct sample_case {
  const char *name;
  vertex3d pos, normal;
  double depth;
  int max, min, mean;
};

TEST_F(compounding, maximum_minimum_and_mean_along_the_normal) {
  add_upright(0.0, 50, 200);
  add_upright(1.0, 30, 100);
  // Depth 1.25 cm is ten pixels: eleven samples from the vertex outwards.
  const sample_case cases[] = {
      // rows 15..25 of frame 0: 8 x 50 and 3 x 200, mean 1000 / 11
      {"nearest frame 0", pixel(5, 15, 0.25), up, 1.25, 200, 50, 90},
      // frame 1 is nearer: 8 x 30 and 3 x 100, mean 540 / 11
      {"nearest frame 1", pixel(5, 15, 0.75), up, 1.25, 100, 30, 49},
      // the vertex lies inside the frame, so its normal need not be unit
      {"normal of length 3", pixel(5, 15, 0.0), up * 3, 1.25, 200, 50, 90},
      // further than the depth from every frame: no sample is covered
      {"no covering frame", pixel(5, 15, 5.0), up, 1.25, 0, 0, 0},
      // rows 35..45: rows 40 and beyond lie outside the frame
      {"partly off the frame", pixel(5, 35, 0.0), up, 1.25, 50, 0, 50},
      // outwards from row 25 the band is missed, inwards it is met
      {"outwards", pixel(5, 25, 0.0), up, 1.25, 50, 50, 50},
      {"negative depth samples inwards", pixel(5, 25, 0.0), up, -1.25, 200, 50, 90},
      {"zero normal samples at the vertex", pixel(5, 21, 0.0), vertex3d(), 1.25, 200, 200, 200},
      {"zero normal off every frame", pixel(5, 21, 3.0), vertex3d(), 1.25, 0, 0, 0},
      // across the frames on row 21: samples at y 0.0625 to 0.5625 in steps
      // of 0.125, the first four nearest frame 0, the last nearest frame 1
      {"each sample from its nearest frame", pixel(5, 21, 0.0625), vertex3d(0, 1, 0), 0.5, 200, 100, 180},
      // a single sample (depth below one pixel) at the vertex
      {"depth below a pixel", pixel(5, 21, 0.0), up, 0.1, 200, 200, 200},
  };
  for (const sample_case &c : cases) {
    SCOPED_TRACE(c.name);
    const int want[3] = {c.max, c.min, c.mean};
    for (int rule = 0; rule < 3; ++rule) {
      auto s = vertices({vertex(c.pos, c.normal)}, c.depth, rule);
      s->colour_points();
      EXPECT_EQ(greys(*s), std::vector<int>{want[rule]}) << "rule " << rule;
    }
  }
}

// A frame of numpy's random greys and vertices in the right or lower half of
// their pixels: every sample reads the pixel that contains it (the frame's
// origin is the corner of its first pixel), as numpy's readout of the same
// points gives, for one sample at the vertex and for eleven along the normal.
TEST_F(compounding, each_sample_reads_the_pixel_that_contains_it) {
  std::ifstream frame_in(std::string(KEL_TEST_DATA) + "/surface/compound_frame.txt");
  const int f = add_frame({0.f, 0.f, 0.f, 0.f, 0.f, 90.f});
  unsigned char *pixels = new unsigned char[W * H];
  bufp->images[f] = cip_t(pixels, nullptr, W * H);
  for (long i = 0; i < W * H; ++i) {
    int grey = -1;
    frame_in >> grey;
    pixels[i] = (unsigned char)grey;
  }
  ASSERT_TRUE(frame_in);
  std::ifstream in(std::string(KEL_TEST_DATA) + "/surface/compound_vertices.txt");
  struct read_vertex {
    vertex3d pos, normal;
    double depth;
    int want[3];
  };
  std::vector<read_vertex> all;
  read_vertex v;
  while (in >> v.pos.x >> v.pos.y >> v.pos.z >> v.normal.x >> v.normal.y >> v.normal.z >> v.depth >> v.want[0] >>
         v.want[1] >> v.want[2])
    all.push_back(v);
  ASSERT_EQ(all.size(), 96u);
  for (int rule = 0; rule < 3; ++rule) {
    SCOPED_TRACE(rule);
    long wrong = 0;
    for (size_t i = 0; i < all.size(); ++i) {
      auto s = vertices({vertex(all[i].pos, all[i].normal)}, all[i].depth, rule);
      s->colour_points();
      const int got = greys(*s)[0];
      if (got != all[i].want[rule]) {
        ++wrong;
        ADD_FAILURE() << "vertex " << i << " at pixel (" << all[i].pos.x / px << ", " << all[i].pos.z / px << ") depth "
                      << all[i].depth << ": grey " << got << ", numpy " << all[i].want[rule];
      }
    }
    std::printf("rule %d: %ld of %zu vertices differ from numpy's readout\n", rule, wrong, all.size());
  }
}

TEST_F(compounding, any_rule_but_0_and_2_takes_the_minimum) {
  add_upright(0.0, 50, 200);
  for (int rule : {1, 3, -4}) {
    auto s = vertices({vertex(pixel(5, 15, 0.0), up), vertex(pixel(5, 35, 0.0), up)}, 1.25, rule);
    s->colour_points();
    EXPECT_EQ(greys(*s), (std::vector<int>{50, 0})) << rule;
  }
}

TEST_F(compounding, every_core_gives_what_one_gives) {
  // Vertices scattered through and around two frames, normals every way,
  // every rule: the greys do not depend on how many threads sample them.
  add_upright(0.0, 50, 200);
  add_upright(0.5, 30, 100);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<point_t> pts;
  for (int i = 0; i < 5000; ++i)
    pts.push_back(vertex(pixel(8 + 9 * u(rng), 20 + 22 * u(rng), 0.25 + 0.6 * u(rng)), {u(rng), u(rng), u(rng)}));
  const unsigned saved = load_threads;
  for (int rule = 0; rule < 3; ++rule) {
    std::vector<int> first;
    for (unsigned threads : {1u, 2u, 8u}) {
      load_threads = threads;
      auto s = vertices(pts, 0.75, rule);
      s->colour_points();
      if (threads == 1) {
        first = greys(*s);
        if (rule != 0) continue;
        // The scatter reaches covered, uncovered and banded samples alike.
        EXPECT_GT(std::count(first.begin(), first.end(), 0), 100);
        EXPECT_GT(std::count_if(first.begin(), first.end(), [](int g) { return g >= 100; }), 100);
      } else {
        EXPECT_EQ(greys(*s), first) << "rule " << rule << ", " << threads << " threads";
      }
    }
  }
  load_threads = saved;
}

TEST_F(compounding, nothing_changes_without_a_depth_with_thickness_results_or_without_positions) {
  add_upright(0.0, 50, 200);
  struct row {
    const char *name;
    double depth;
    bool thickness, positions;
  };
  const row rows[] = {{"depth 0", 0.0, false, true},
                      {"thickness results", 1.25, true, true},
                      {"no recorded positions", 1.25, false, false},
                      {"everything in place", 1.25, false, true}};
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    res->RES_POS_REC->write(r.positions);
    auto s = vertices({vertex(pixel(5, 15, 0.0), up)}, r.depth, 0);
    if (r.thickness) s->vertex_thickness_error = std::make_unique<double[]>(1);
    s->colour_points();
    EXPECT_EQ(greys(*s), std::vector<int>{r.depth != 0 && !r.thickness && r.positions ? 200 : 7});
  }
}

TEST_F(compounding, a_frame_without_pose_or_pixels_changes_nothing) {
  add_upright(0.0, 50, 200);
  add_upright(1.0, 30, 100);
  for (int what = 0; what < 3; ++what) {
    SCOPED_TRACE(what);
    if (what == 0) bufp->positions[1] = counted_array_ptr<float>();
    if (what == 1) bufp->images[1] = cip_t();
    if (what == 2) bufp->images[1] = cip_t(new unsigned char[W * H - 1](), nullptr, W *H - 1); // too small
    auto s = vertices({vertex(pixel(5, 15, 0.0), up)}, 1.25, 0);
    s->colour_points();
    EXPECT_EQ(greys(*s), std::vector<int>{7});
    bufp->images.pop_back();
    bufp->positions.pop_back();
    add_upright(1.0, 30, 100);
  }
}

TEST_F(compounding, sixteen_bit_frames_are_windowed_first) {
  // Stored 1040 is the window centre (level 127), 1240 its top (255).
  set_window_dicom_proc(&dicom_utility::window_dicom);
  dicom_utility::dicom.loaded = true;
  res->RES_DICOM_HUM->write(1);
  res->RES_DICOM_HUB->write(-1000);
  res->RES_DICOM_WIN_CENTRE->write(40);
  res->RES_DICOM_WIN_WIDTH->write(400);
  const int f = add_frame({0.f, 0.f, 0.f, 0.f, 0.f, 90.f});
  unsigned short *stored = new unsigned short[W * H];
  for (long r = 0; r < H; ++r)
    for (long c = 0; c < W; ++c)
      stored[r * W + c] = r >= 20 && r <= 22 ? 1240 : 1040;
  bufp->images[f] = cip_t(nullptr, stored, 0);
  for (int rule : {0, 1}) {
    auto s = vertices({vertex(pixel(5, 15, 0.0), up)}, 1.25, rule);
    s->colour_points();
    EXPECT_EQ(greys(*s), std::vector<int>{rule == 0 ? 255 : 127}) << rule;
  }
}

TEST_F(compounding, too_many_samples_or_a_depth_that_is_no_number_are_refused) {
  add_upright(0.0, 50, 200);
  struct row {
    double depth;
    int grey;            // 7: unchanged
    const char *message; // logged as a warning, or none
  };
  // Taken depths run far off the frame: their minimum is 0.
  const row rows[] = {
      {1250.0, 0, nullptr}, // 10000 samples
      {-1250.0, 0, nullptr},
      {1250.0625, 0, nullptr}, // 10000.5 pixels: still 10000 samples
      {1250.125, 7,
       "No data compounded onto Femur: a depth of 1250.12 cm at a pixel size of 0.125 cm needs more than "
       "10000 samples per point."},
      {INFINITY, 7,
       "No data compounded onto Femur: the compounding depth (inf cm) or the pixel size (0.125 cm) is not "
       "usable."},
      {NAN, 7,
       "No data compounded onto Femur: the compounding depth (nan cm) or the pixel size (0.125 cm) is not "
       "usable."},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.depth);
    log_capture log;
    auto s = vertices({vertex(pixel(5, 15, 0.0), up)}, r.depth, 1);
    s->colour_points();
    EXPECT_EQ(greys(*s), std::vector<int>{r.grey}) << log.dump();
    if (r.message)
      EXPECT_TRUE(log.has(wxLOG_Warning, r.message)) << log.dump();
    else
      EXPECT_FALSE(log.contains("No data compounded")) << log.dump();
  }
  // A pixel size of 0 gives no usable sample count either.
  res->RES_XSCALE->write(0.0);
  log_capture log;
  auto s = vertices({vertex(pixel(5, 15, 0.0), up)}, 1.25, 0);
  s->colour_points();
  EXPECT_EQ(greys(*s), std::vector<int>{7});
  EXPECT_TRUE(log.has(wxLOG_Warning,
                      "No data compounded onto Femur: the compounding depth (1.25 cm) or the pixel size (0 cm) is not "
                      "usable."))
      << log.dump();
}

// n vertices, all at row 15 of frame 0.
std::vector<point_t> many(long n) {
  point_t p;
  p.pos = pixel(5, 15, 0.0);
  p.normal = up;
  return std::vector<point_t>((size_t)n, p);
}

class compounding_progress : public compounding {
protected:
  // colour_points over n such vertices, with a clock that reads a millisecond
  // later at every look and the port recording the dialog.
  std::unique_ptr<surface_interp> timed_run(long n) {
    long_progress::clock_us = &fake_clock;
    fake_now = 0;
    tick = 1000;
    port_guard guard(&port);
    auto s = vertices(many(n), 1.25, 0);
    s->colour_points();
    return s;
  }
  progress_port port;
};

TEST_F(compounding_progress, opens_after_a_quarter_second_and_updates_every_tenth) {
  add_upright(0.0, 50, 200);
  auto s = timed_run(2000);
  // Before vertex i the clock reads (i + 1) ms: 251 ms first before vertex 250.
  // Each update restarts the watch, so 101 ms later is 101 vertices on.
  ASSERT_GE(port.calls.size(), 5u);
  EXPECT_EQ(port.calls[0].kind, 'b');
  EXPECT_EQ(port.calls[0].value, 2000);
  EXPECT_EQ(port.calls[0].text, "Compounding data onto Femur|Currently calculating point 250 of 2000.\n");
  const int positions[] = {250, 351, 452};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(port.calls[1 + k].kind, 'u');
    EXPECT_EQ(port.calls[1 + k].value, positions[k]);
    EXPECT_EQ(port.calls[1 + k].text, wxString::Format("Currently calculating point %i of 2000.", positions[k]));
  }
  EXPECT_EQ(port.calls.back().kind, 'e');
  EXPECT_EQ(std::count_if(port.calls.begin(), port.calls.end(), [](auto &c) { return c.kind == 'b'; }), 1);
  EXPECT_EQ(greys(*s), std::vector<int>(2000, 200));

  // With 800 vertices a quarter is done before 251 ms: no dialog at all.
  port.calls.clear();
  auto small = timed_run(800);
  EXPECT_TRUE(port.calls.empty());
  EXPECT_EQ(greys(*small), std::vector<int>(800, 200));
}

TEST_F(compounding_progress, a_cancel_keeps_the_values_written) {
  add_upright(0.0, 50, 200);
  const unsigned saved = load_threads;
  for (unsigned threads : {1u, 8u}) {
    SCOPED_TRACE(threads);
    load_threads = threads; // with more, later vertices were sampled ahead
    port.calls.clear();
    port.updates = 0;
    port.cancel_at_update = 2; // the update before vertex 351
    auto s = timed_run(2000);
    std::vector<int> want(2000, 7);
    std::fill(want.begin(), want.begin() + 351, 200);
    EXPECT_EQ(greys(*s), want);
    EXPECT_EQ(port.calls.back().kind, 'e');
  }
  load_threads = saved;
}

TEST_F(compounding_progress, a_large_mesh_shows_its_range_divided_by_a_power_of_ten) {
  add_upright(0.0, 50, 200);
  auto s = timed_run(100000);
  ASSERT_GE(port.calls.size(), 3u);
  EXPECT_EQ(port.calls[0].value, 10000);
  EXPECT_EQ(port.calls[0].text, "Compounding data onto Femur|Currently calculating point 250 of 100000.\n");
  EXPECT_EQ(port.calls[1].value, 25);
  EXPECT_EQ(port.calls[2].value, 35);
  EXPECT_EQ(port.calls[2].text, "Currently calculating point 351 of 100000.");
}

TEST_F(compounding, the_creator_takes_depth_and_rule_from_the_draw_page) {
  struct row {
    long type, thick;
    double xs, ys;
    double depth;
    int rule;
  };
  const row rows[] = {{-1, 8, 0.125, 0.125, 0.0, 0},
                      {0, 8, 0.125, 0.125, 1.0, 0},
                      {2, 8, 0.125, 0.25, 1.5, 2},
                      {1, -4, 0.5, 0.25, -1.5, 1}};
  for (const row &r : rows) {
    SCOPED_TRACE(r.type);
    res->RES_SURFACE_COMPOUND_TYPE->write(r.type);
    res->RES_SURFACE_COMPOUND_THICK->write(r.thick);
    res->RES_XSCALE->write(r.xs);
    res->RES_YSCALE->write(r.ys);
    auto s = vertices({}, 9.0, 9);
    s->set_compounding();
    EXPECT_EQ(s->compound_depth, r.depth);
    EXPECT_EQ(s->compound_type, r.rule);
  }
}

} // namespace
