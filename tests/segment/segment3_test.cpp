// Growing through the frames: the voxels grown against skimage's flood, the
// filling against scipy's, labelling into objects, the frames and objects a
// click reaches, the per-frame fallback, bridging and sheet marks, and
// cancelling at every pulse.

#include "analysis/grassfire.h"
#include "core/landmark.h"
#include "resources/object_bookkeeping.h"
#include "resources/planimetry_volume.h"
#include "segment3_support.h"
#include "support/log_capture.h"
#include "support/scripted_port.h"
#include "support/store_fixture.h"
#include "support/undo_walk.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <set>

namespace {

class segment3_test : public catalogue_fixture {
protected:
  void SetUp() override {
    catalogue_fixture::SetUp();
    saved_alloc = grassfire::allocate_state;
    saved_clock = grassfire::clock_us;
  }
  void TearDown() override {
    grassfire::allocate_state = saved_alloc;
    grassfire::clock_us = saved_clock;
    catalogue_fixture::TearDown();
  }
  unsigned char *(*saved_alloc)(std::size_t) = nullptr;
  int64_t (*saved_clock)() = nullptr;

  static void settings(const segment_settings &s, long objects = 1, long step = 1) {
    apply(s);
    res->RES_SEGMENT_OBJECTS->write_no_changeprocs(objects);
    res->RES_SEGMENT_FRAME->write_no_changeprocs(step);
    base_res_t::make_pending_writes_happen();
  }
  // The blobs and a part along the frame's first column, grown into five
  // objects from object 3 with the seed in that part (5, 0, 22): no outline is
  // traced along the first column, so the seed's label yields no contours, and
  // the next object moves down.
  static void grow_with_a_gap_from_object_3();
  static contour_object &object(long i) { return res->RES_OBJECT->value[i]; }
  static std::vector<int> frames_of(long i) {
    std::vector<int> out;
    for (const contour_set &s : object(i).sets)
      out.push_back(s.frame);
    return out;
  }
  // Codes of the state at the given voxels.
  static std::vector<int> codes_at(const std::vector<unsigned char> &state, const volume_image &v,
                                   std::initializer_list<vertex3s> at) {
    std::vector<int> out;
    for (const vertex3s p : at)
      out.push_back(state[v.index(p.x, p.y, p.z)]);
    return out;
  }
};

// A clock that moves a fifth of a second at every reading: every stopwatch
// check touches the progress.
int64_t fast_clock() {
  static int64_t t = 0;
  return t += 200000;
}

std::size_t allocations = 0;
unsigned char *counting_alloc(std::size_t bytes) {
  ++allocations;
  return new (std::nothrow) unsigned char[bytes];
}
// Refuses anything larger than one frame: the state volume fails, the 2D
// runs' state images do not.
unsigned char *no_volume(std::size_t bytes) {
  return bytes > 64 * 64 ? nullptr : new (std::nothrow) unsigned char[bytes];
}

TEST_F(segment3_test, growing_and_filling_match_skimage_and_scipy) {
  volume_image v(64, 64, 20);
  v.px = read_raw("volume_noise.raw");
  ASSERT_EQ(v.px.size(), 64u * 64 * 20);
  int sx = -1, sy = -1, sf = -1;
  std::ifstream(std::string(KEL_TEST_DATA) + "/segment3/volume_noise_seed.txt") >> sx >> sy >> sf;
  ASSERT_GE(sf, 0);
  set_frame_and_threshold(64, 64, 127, 0);
  struct fill_case {
    const char *name;
    long type;
    const char *expected;
  };
  const fill_case cases[] = {{"All: skimage flood, connectivity 1", 0, "volume_noise_flood.raw"},
                             {"Body at strength 0: scipy binary_fill_holes", 2, "volume_noise_body.raw"}};
  for (const fill_case &c : cases) {
    SCOPED_TRACE(c.name);
    settings({.type = c.type, .strength = 0});
    long n = 1;
    const std::vector<unsigned char> state = run_volume(v, {(int16_t)sx, (int16_t)sy, (int16_t)sf}, 0, n);
    const std::vector<unsigned char> want = read_raw(c.expected);
    ASSERT_EQ(want.size(), state.size());
    long differ = 0, grown = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      differ += (state[i] == 2) != (want[i] != 0);
      grown += state[i] == 2;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(grown, 1000);
  }
}

TEST_F(segment3_test, a_shell_is_filled_by_body_and_only_its_inside_kept_by_holes) {
  volume_image v(40, 40, 30);
  v.ball(20, 20, 15, 8, 10, 200);
  set_frame_and_threshold(v.w, v.h, 127, 0);
  const vertex3s seed{30, 20, 15}; // on the shell
  struct shell_case {
    long type, strength;
    int centre, shell, outside;
  };
  const shell_case cases[] = {{0, 0, 0, 2, 0}, {2, 0, 2, 2, 0}, {2, 50, 2, 2, 0}, {1, 50, 2, 0, 0}};
  for (const shell_case &c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " strength " + std::to_string(c.strength));
    settings({.type = c.type, .strength = c.strength});
    long n = 1;
    const std::vector<unsigned char> state = run_volume(v, seed, 0, n);
    EXPECT_EQ(codes_at(state, v, {{20, 20, 15}, {30, 20, 15}, {2, 2, 2}}),
              (std::vector<int>{c.centre, c.shell, c.outside}));
  }
}

TEST_F(segment3_test, holes_keep_only_the_inside_of_a_closed_shell) {
  volume_image v(40, 40, 30);
  v.ball(20, 20, 15, 8, 10, 200);
  set_frame_and_threshold(v.w, v.h, 127, 0);
  settings({.type = 1, .strength = 0});
  long n = 1;
  const std::vector<unsigned char> state = run_volume(v, {30, 20, 15}, 0, n);
  long wrong = 0;
  for (int f = 0; f < v.frames; ++f)
    for (int y = 0; y < v.h; ++y)
      for (int x = 0; x < v.w; ++x) {
        const double d2 = (x - 20.0) * (x - 20.0) + (y - 20.0) * (y - 20.0) + (f - 15.0) * (f - 15.0);
        wrong += (state[v.index(x, y, f)] == 2) != (d2 < 64);
      }
  EXPECT_EQ(wrong, 0);
}

// Regions on the volume's outer faces, filled as they stand: a hole whose wall
// is a face (the outermost columns, rows or slices) is a hole, as scipy's
// binary_fill_holes finds, and a slot open through a side face is not. The
// outside comes in through the side faces only, so scipy fills with the
// slices beyond the first and last closed, and a cup open through the last
// slice is filled.
TEST_F(segment3_test, holes_walled_by_the_volume_faces_are_filled_as_scipy_fills_them) {
  for (const char *name : {"border_shapes3", "border_blobs3"}) {
    SCOPED_TRACE(name);
    volume_image v(24, 20, 12);
    const std::vector<unsigned char> region = read_raw(std::string(name) + ".raw");
    const std::vector<unsigned char> filled = read_raw(std::string(name) + "_fill.raw");
    ASSERT_EQ(region.size(), v.px.size());
    ASSERT_EQ(filled.size(), v.px.size());
    for (size_t i = 0; i < region.size(); ++i)
      v.px[i] = region[i] ? 255 : 0;
    set_frame_and_threshold(v.w, v.h, 127, 0);
    struct fill_case {
      const char *name;
      long type;
      bool (*keeps)(bool region, bool filled);
    };
    const fill_case cases[] = {{"Body", 2, [](bool, bool filled) { return filled; }},
                               {"Holes", 1, [](bool region, bool filled) { return filled && !region; }}};
    for (const fill_case &c : cases) {
      SCOPED_TRACE(c.name);
      settings({.type = c.type, .strength = 0});
      set_run(v, 0);
      std::vector<unsigned char> state(region.size());
      for (size_t i = 0; i < state.size(); ++i)
        state[i] = region[i] ? 2 : 0;
      std::vector<unsigned char *> t = v.table();
      grassfire::get_extents3(state.data());
      grassfire::fill_in_holes3(state.data(), t.data());
      std::string differ;
      long count = 0;
      for (int f = 0; f < v.frames; ++f)
        for (int y = 0; y < v.h; ++y)
          for (int x = 0; x < v.w; ++x) {
            const size_t i = v.index(x, y, f);
            if ((state[i] == 2) == c.keeps(region[i], filled[i])) continue;
            if (++count <= 12)
              differ += "(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(f) +
                        (state[i] == 2 ? " extra) " : " missing) ");
          }
      EXPECT_EQ(count, 0) << differ;
    }
  }
}

// The squared distance of voxel (x, y) from the axis through (c, c).
double r2(int x, int y, double c) { return (x - c) * (x - c) + (y - c) * (y - c); }

// A long bone's shaft cut by the scan's first and last slices, and a cup whose
// cavity opens only through slice 0: the box's first and last frames are let
// in from their ring only, so what the region walls in there is inside, at
// any strength, while nothing beyond the wall is taken.
TEST_F(segment3_test, body_fills_the_marrow_of_a_shaft_and_a_cup_cut_by_the_end_slices) {
  struct cut_shape {
    const char *name;
    int w, h, frames;
    vertex3s seed; // on the wall
    bool (*wall)(int x, int y, int f);
    bool (*cavity)(int x, int y, int f);
  };
  const cut_shape shapes[] = {
      {"shaft of radii 18 to 25 through all 40 slices",
       60,
       60,
       40,
       {30 + 21, 30, 20},
       [](int x, int y, int) { return r2(x, y, 30) >= 18 * 18 && r2(x, y, 30) <= 25 * 25; },
       [](int x, int y, int) { return r2(x, y, 30) < 18 * 18; }},
      {"cup open through slice 0",
       32,
       32,
       18,
       {16 + 8, 16, 5},
       [](int x, int y, int f) {
         return (f <= 11 && r2(x, y, 16) >= 6 * 6 && r2(x, y, 16) <= 9 * 9) ||
                (f >= 12 && f <= 13 && r2(x, y, 16) <= 9 * 9);
       },
       [](int x, int y, int f) { return f <= 11 && r2(x, y, 16) < 6 * 6; }},
  };
  struct fill_case {
    const char *name;
    long type, strength;
    bool keeps_wall;
  };
  const fill_case cases[] = {
      {"Body at strength 0", 2, 0, true},
      {"Body at strength 50", 2, 50, true},
      {"Holes at strength 0", 1, 0, false},
      {"Holes at strength 50", 1, 50, false},
  };
  for (const cut_shape &s : shapes) {
    SCOPED_TRACE(s.name);
    volume_image v(s.w, s.h, s.frames);
    long cavity = 0;
    for (int f = 0; f < v.frames; ++f)
      for (int y = 0; y < v.h; ++y)
        for (int x = 0; x < v.w; ++x) {
          if (s.wall(x, y, f)) v.at(x, y, f) = 200;
          cavity += s.cavity(x, y, f);
        }
    ASSERT_GT(cavity, 1000);
    set_frame_and_threshold(v.w, v.h, 127, 0);
    for (const fill_case &c : cases) {
      SCOPED_TRACE(c.name);
      settings({.type = c.type, .strength = c.strength});
      long n = 1;
      const std::vector<unsigned char> state = run_volume(v, s.seed, 0, n);
      long filled = 0, wall_wrong = 0, beyond = 0;
      for (int f = 0; f < v.frames; ++f)
        for (int y = 0; y < v.h; ++y)
          for (int x = 0; x < v.w; ++x) {
            const bool kept = state[v.index(x, y, f)] == 2;
            if (s.cavity(x, y, f))
              filled += kept;
            else if (s.wall(x, y, f))
              wall_wrong += kept != c.keeps_wall;
            else
              beyond += kept;
          }
      EXPECT_EQ(filled, cavity) << "cavity voxels kept";
      EXPECT_EQ(wall_wrong, 0);
      EXPECT_EQ(beyond, 0) << "voxels beyond the wall kept";
    }
  }
}

TEST_F(segment3_test, a_sphere_gives_its_planimetric_volume) {
  volume_image v(40, 40, 32);
  const double r = 12;
  v.smooth_ball(20, 20, 16, r);
  set_frame_and_threshold(v.w, v.h, 127, 0);
  load_volume(v, 0.1, 0.1);
  settings({.type = 2, .strength = 50});
  scripted_port port;
  port_guard guard(&port);
  grassfire::segment3(16, 20, 20, 25, 0.0);
  base_res_t::make_pending_writes_happen();
  const double want = 4.0 / 3.0 * M_PI * std::pow(r * 0.1, 3);
  EXPECT_NEAR(planimetry_volume(&object(0)), want, 0.02 * want);
  EXPECT_EQ(port.progress_titles, std::vector<wxString>{"Thresholding data"});
  EXPECT_EQ(port.progress_ended, 1);
  EXPECT_EQ(grassfire::progress, nullptr);
}

TEST_F(segment3_test, the_frame_step_picks_the_frames_in_line_with_the_click) {
  volume_image v(16, 16, 10);
  v.box(4, 4, 0, 10, 10, 9, 200);
  set_frame_and_threshold(v.w, v.h, 127, 0);
  load_volume(v);
  settings({}, 1, 3);
  scripted_port port;
  port_guard guard(&port);
  grassfire::segment3(7, 1, 1, 25, 0.3); // fails the threshold
  EXPECT_TRUE(object(0).sets.empty());
  EXPECT_TRUE(port.progress_titles.empty());
  grassfire::segment3(7, 6, 6, 25, 0.3);
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(frames_of(0), (std::vector<int>{1, 4, 7}));
  EXPECT_EQ(grassfire::foff, 1);
  EXPECT_EQ(grassfire::frames, 3);
}

TEST_F(segment3_test, the_distance_limit_stops_growing_and_a_frame_without_a_pose_lies_beyond_it) {
  volume_image v(16, 16, 10);
  v.box(2, 2, 0, 13, 13, 9, 200);
  set_frame_and_threshold(v.w, v.h, 127, 0);
  load_volume(v, 0.1, 0.12); // pixels of 1 mm, slices 1.2 mm apart
  bufp->positions[6] = counted_array_ptr<float>();
  struct limit_case {
    long range; // mm
    std::vector<int> frames;
  };
  // Clicked in frame 4. Without a limit no pose is read; with one, frame 6
  // lies beyond it and so does all past it; 3 mm reaches two slices down.
  const limit_case cases[] = {{0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {300, {0, 1, 2, 3, 4, 5}}, {3, {2, 3, 4, 5}}};
  scripted_port port;
  port_guard guard(&port);
  for (const limit_case &c : cases) {
    SCOPED_TRACE(c.range);
    object(0).sets.clear();
    settings({.range = c.range});
    grassfire::segment3(4, 8, 8, 0, 0.0);
    base_res_t::make_pending_writes_happen();
    EXPECT_EQ(frames_of(0), c.frames);
  }
}

TEST_F(segment3_test, too_many_columns_or_slices_are_refused_with_an_error) {
  volume_image v(16, 16, 2);
  v.box(2, 2, 0, 13, 13, 1, 200);
  set_frame_and_threshold(v.w, v.h, 127, 0);
  load_volume(v);
  constexpr long count = 32768;
  bufp->images.resize(count); // frames past the first two have no pixels
  res->RES_BUF_FRAMES->write_no_changeprocs(count);
  base_res_t::make_pending_writes_happen();
  struct refuse_case {
    long width, step;
    const char *error; // nullptr: the run goes ahead
  };
  const refuse_case cases[] = {
      {40000, 1, "Frames of 40000 x 16 pixels are too large to segment"},
      {16, 1, "32768 slices are too many to segment through the frames; use a larger frame gap"},
      {16, 2, nullptr},
  };
  for (const refuse_case &c : cases) {
    SCOPED_TRACE(c.width * 10 + c.step);
    object(0).sets.clear();
    settings({}, 1, c.step);
    res->RES_BUF_WIDTH->write_no_changeprocs(c.width);
    base_res_t::make_pending_writes_happen();
    scripted_port port;
    port_guard guard(&port);
    log_capture log;
    grassfire::segment3(0, 8, 8, 0, 0.0);
    base_res_t::make_pending_writes_happen();
    std::vector<std::string> errors;
    for (const captured_log &e : log.entries())
      if (e.level == wxLOG_Error) errors.push_back(e.text);
    EXPECT_EQ(errors, c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
    EXPECT_EQ(frames_of(0), c.error ? std::vector<int>{} : std::vector<int>{0});
    EXPECT_EQ(port.progress_titles.empty(), c.error != nullptr);
  }
}

// Three blobs over several slices and one larger blob in a single slice.
volume_image blobs() {
  volume_image v(64, 64, 20);
  v.box(2, 2, 2, 11, 11, 6, 200);    // 500 voxels
  v.box(20, 2, 2, 29, 11, 4, 200);   // 300, holds the seed
  v.box(40, 2, 2, 49, 11, 3, 200);   // 200
  v.box(2, 30, 10, 21, 49, 10, 200); // 400 in slice 10 only
  return v;
}

TEST_F(segment3_test, separate_parts_become_objects_by_size_after_the_seeds) {
  volume_image v = blobs();
  set_frame_and_threshold(v.w, v.h, 127, 0);
  settings({.connected = false});
  struct label_case {
    long wanted, used;
    std::vector<int> codes; // 500, 300 (seed), 200, single slice
  };
  const label_case cases[] = {{2, 2, {3, 2, 3, 0}}, {5, 3, {3, 2, 4, 0}}};
  for (const label_case &c : cases) {
    SCOPED_TRACE(c.wanted);
    long n = c.wanted;
    const std::vector<unsigned char> state = run_volume(v, {25, 5, 3}, 0, n);
    EXPECT_EQ(n, c.used);
    EXPECT_EQ(codes_at(state, v, {{5, 5, 4}, {25, 5, 3}, {45, 5, 2}, {10, 40, 10}}), c.codes);
  }
  // A connected run without valley tracing has one part: nothing is labelled.
  settings({});
  long n = 5;
  const std::vector<unsigned char> state = run_volume(v, {25, 5, 3}, 0, n);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(codes_at(state, v, {{25, 5, 3}, {5, 5, 4}}), (std::vector<int>{2, 0}));
}

void segment3_test::grow_with_a_gap_from_object_3() {
  volume_image v = blobs();
  v.box(0, 20, 2, 0, 25, 8, 200);
  set_frame_and_threshold(v.w, v.h, 127, 0);
  load_volume(v);
  settings({.connected = false}, 5);
  res->RES_EXPERT_MODE->write_no_changeprocs(true);
  res->CURRENT_OBJECT->write_no_changeprocs(3);
  base_res_t::make_pending_writes_happen();
}

TEST_F(segment3_test, objects_are_filled_from_the_current_one_and_packed) {
  grow_with_a_gap_from_object_3();
  landmarks &marks = *res->RES_LANDMARKS->read(nullptr);
  marks.add(vertex3d(1, 2, 3), vertex3d(0, 0, 1), 4, "on four");
  marks.add(vertex3d(1, 2, 3), vertex3d(0, 0, 1), 9, "on nine");
  curve on_four;
  on_four.object = 4;
  res->RES_CURVE->read(nullptr)->push_back(on_four);
  grassfire::segment3(5, 0, 22, 0, 0.0);
  base_res_t::make_pending_writes_happen();
  // Labels: 2 the seed's column, 3 the 500, 4 the 300, 5 the 200.
  EXPECT_EQ(frames_of(3), (std::vector<int>{2, 3, 4, 5, 6}));
  EXPECT_EQ(frames_of(4), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(frames_of(5), (std::vector<int>{2, 3}));
  EXPECT_TRUE(object(6).sets.empty());
  EXPECT_EQ(marks[0].object, 3);
  EXPECT_EQ(marks[1].object, 9);
  EXPECT_EQ((*res->RES_CURVE->read(nullptr))[0].object, 3);
}

// Growing into several objects moves the landmarks and curves of an object
// packed down with it: Undo, Redo and Undo give back each point of the
// history whatever groups are unticked after the growing.
TEST_F(segment3_test, objects_grown_and_packed_are_undone_and_redone_whatever_groups_are_unticked) {
  grow_with_a_gap_from_object_3();
  // Every slot named as a new document names it.
  clear_object(true, false, false, -1, -1, -1);
  base_res_t::make_pending_writes_happen();
  res->RES_LANDMARKS->read(nullptr)->add(vertex3d(1, 2, 3), vertex3d(0, 0, 1), 4, "on four");
  curve on_four;
  on_four.object = 4;
  on_four.name = "rim";
  res->RES_CURVE->read(nullptr)->push_back(on_four);
  res->LANDMARK->write_no_changeprocs(-1, -2, -2, -2);
  res->CURVE->write_no_changeprocs(-1, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
  const long all = res->RES_UNDO_GROUPS->read(nullptr);
  base_res_t::enable_undo();
  auto grow = [] {
    grassfire::segment3(5, 0, 22, 0, 0.0);
    base_res_t::make_pending_writes_happen();
  };
  grow();
  ASSERT_EQ(base_res_t::undo_list.size(), 1u) << "one click, one step";
  ASSERT_TRUE(base_res_t::undo());
  walk_unticked_groups(grow, 2 | 4, all);
  base_res_t::disable_undo();
}

TEST_F(segment3_test, objects_stop_at_the_last_slot_and_non_empty_ones_are_not_filled) {
  volume_image v = blobs();
  set_frame_and_threshold(v.w, v.h, 127, 0);
  load_volume(v);
  settings({.connected = false}, 5);
  res->CURRENT_OBJECT->write_no_changeprocs(198);
  base_res_t::make_pending_writes_happen();
  grassfire::segment3(3, 25, 5, 0, 0.0);
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(frames_of(198), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(frames_of(199), (std::vector<int>{2, 3, 4, 5, 6}));

  for (long o : {198, 199})
    object(o).sets.clear();
  res->CURRENT_OBJECT->write_no_changeprocs(10);
  base_res_t::make_pending_writes_happen();
  contour square;
  square.vertices = {{1, 1}, {3, 1}, {3, 3}};
  object(12).insert_at_frame(0, square);
  log_capture log;
  grassfire::segment3(3, 25, 5, 0, 0.0);
  base_res_t::make_pending_writes_happen();
  bool warned = false;
  for (const captured_log &e : log.entries())
    warned |= e.text == "Some of the additional 2 objects are not empty.\nPlacing all contours in current object.";
  EXPECT_TRUE(warned) << log.dump();
  EXPECT_EQ(frames_of(10), (std::vector<int>{2, 3, 4, 5, 6}));
  EXPECT_TRUE(object(11).sets.empty());
}

TEST_F(segment3_test, frames_are_segmented_one_by_one_without_a_volume_or_memory_for_one) {
  volume_image v = blobs();
  set_frame_and_threshold(v.w, v.h, 127, 0);
  load_volume(v);
  grassfire::clock_us = fast_clock;
  scripted_port port;
  port_guard guard(&port);
  struct fallback_case {
    const char *name;
    segment_settings s;
    unsigned char *(*alloc)(std::size_t);
    const char *warning;
  };
  const char *no_memory = "Unable to allocate enough memory for 3D segmentation.\n - switching to 2D segmentation "
                          "instead.\n\nYou could try increasing the frame gap.";
  const fallback_case cases[] = {
      {"nothing needs a volume", {.connected = false}, counting_alloc, nullptr},
      {"no memory for the volume", {}, no_volume, no_memory},
  };
  for (const fallback_case &c : cases) {
    SCOPED_TRACE(c.name);
    for (long o = 0; o < 4; ++o)
      object(o).sets.clear();
    settings(c.s);
    allocations = 0;
    grassfire::allocate_state = c.alloc;
    port.progress_messages.clear();
    log_capture log;
    grassfire::segment3(3, 25, 5, 0, 0.0);
    base_res_t::make_pending_writes_happen();
    // Every thresholded pixel of every frame, the single-slice blob included.
    EXPECT_EQ(frames_of(0), (std::vector<int>{2, 3, 4, 5, 6, 10}));
    if (c.alloc == counting_alloc) {
      EXPECT_EQ(allocations, (size_t)v.frames) << "one 2D state image per frame, no volume";
    }
    ASSERT_FALSE(port.progress_messages.empty());
    EXPECT_EQ(port.progress_messages[0], "2D segmentation: frame 0 of 20");
    bool warned = false;
    for (const captured_log &e : log.entries())
      warned |= c.warning && e.text == c.warning;
    EXPECT_EQ(warned, c.warning != nullptr) << log.dump();
  }
}

TEST_F(segment3_test, a_failing_plane_is_bridged_in_every_slice_and_one_slice_across) {
  volume_image v(20, 20, 12);
  v.box(2, 2, 1, 8, 17, 10, 200);
  v.box(10, 2, 1, 17, 17, 10, 200); // x = 9 fails between the blocks
  set_frame_and_threshold(v.w, v.h, 127, 0);
  settings({});
  long n = 1;
  std::vector<unsigned char> state = run_volume(v, {4, 8, 5}, 3, n);
  long crossed = 0;
  for (int f = 1; f <= 10; ++f)
    for (int y = 2; y <= 17; ++y)
      crossed += state[v.index(9, y, f)] == 2;
  EXPECT_EQ(crossed, 10 * 16);
  EXPECT_EQ(state[v.index(14, 8, 5)], 2);
  n = 1;
  EXPECT_EQ(run_volume(v, {4, 8, 5}, 0, n)[v.index(14, 8, 5)], 0) << "no jump, no bridge";

  // Across the slices one slice each way only: two failing slices stop it.
  volume_image stack(12, 12, 12);
  stack.box(2, 2, 0, 9, 9, 3, 200);
  stack.box(2, 2, 5, 9, 9, 6, 200);  // one failing slice (4) between
  stack.box(2, 2, 9, 9, 9, 11, 200); // two failing slices (7, 8) between
  n = 1;
  state = run_volume(stack, {5, 5, 1}, 3, n);
  EXPECT_EQ(codes_at(state, stack, {{5, 5, 4}, {5, 5, 6}, {5, 5, 7}, {5, 5, 10}}), (std::vector<int>{2, 2, 0, 0}));
}

TEST_F(segment3_test, tables_and_sheet_bounds) {
  log_capture log;
  EXPECT_TRUE(grassfire::test_vinc3_connections()) << log.dump();
  EXPECT_EQ(grassfire::sheet_limit(25), 5000.0);
  EXPECT_EQ(grassfire::sheet_limit(50), 2e9);
  EXPECT_EQ(grassfire::sheet_limit(49), 8.0 * 49 * 49);
}

TEST_F(segment3_test, a_failed_ridge_pass_leaves_its_marks_and_gives_back_its_voxels) {
  // A faint bright plate (failing the threshold) off a thresholded block,
  // touching nothing thresholded: its ridge sheet finds no landing.
  volume_image v(24, 24, 16);
  v.box(3, 3, 3, 8, 20, 12, 200);
  v.box(9, 3, 3, 20, 20, 12, 60);
  v.box(9, 3, 7, 20, 20, 7, 110); // the ridge, below the threshold of 127
  set_frame_and_threshold(v.w, v.h, 127, 0);
  settings({.ridges = true});
  // Growing alone, to read the marks before the box drops them.
  set_run(v, 25);
  std::vector<unsigned char> grown(v.px.size(), 0);
  std::vector<unsigned char *> t = v.table();
  grassfire::cancelled = false;
  grassfire::grow3(grown.data(), t.data(), {5, 10, 7}, true, nullptr);
  long sheet_marked = 0, sheet_burnt = 0, hits_rejected = 0, hits_left = 0;
  for (size_t i = 0; i < grown.size(); ++i) {
    const unsigned char b = grown[i];
    const bool passes = v.px[i] > 127;
    if (!passes && (b & grassfire::ridge_sheet)) {
      ++sheet_marked;
      sheet_burnt += (b & 7) != 0;
    }
    if (passes && (b & grassfire::ridge_rejected)) ++hits_rejected;
    if (b & grassfire::hit_mark) ++hits_left;
  }
  EXPECT_GT(sheet_marked, 0);
  EXPECT_EQ(sheet_burnt, 0) << "sheet voxels of a failed pass are back at code 0";
  EXPECT_GT(hits_rejected, 0) << "its hits carry the ridge rejection mark";
  EXPECT_EQ(hits_left, 0);
  EXPECT_EQ(grown[v.index(15, 10, 7)] & 7, 0) << "the plate is not taken";
}

// Two thresholded plates in one slice joined by a faint one: the ridge sheet
// over the faint plate lands on the far plate and carries the region there.
TEST_F(segment3_test, a_ridge_sheet_over_a_faint_plate_lands_on_the_far_one) {
  volume_image v(24, 24, 12);
  v.box(2, 1, 6, 8, 22, 6, 250);
  v.box(9, 1, 6, 14, 22, 6, 110); // below the threshold of 127
  v.box(15, 1, 6, 21, 22, 6, 250);
  set_frame_and_threshold(v.w, v.h, 127, 0);
  struct ridge_case {
    bool ridges;
    long jump;
    int faint, far;
  };
  // Ridges on with no jump threshold trace nothing.
  const ridge_case cases[] = {{false, 0, 0, 0}, {true, 0, 0, 0}, {true, 25, 2, 2}};
  for (const ridge_case &c : cases) {
    SCOPED_TRACE("ridges " + std::to_string(c.ridges) + " jump " + std::to_string(c.jump));
    settings({.ridges = c.ridges});
    set_run(v, c.jump);
    std::vector<unsigned char> state(v.px.size(), 0);
    std::vector<unsigned char *> t = v.table();
    grassfire::cancelled = false;
    ASSERT_TRUE(grassfire::grow3(state.data(), t.data(), {4, 10, 6}, true, nullptr));
    long faint = 0, far = 0, outside = 0;
    for (int f = 0; f < v.frames; ++f)
      for (int y = 0; y < v.h; ++y)
        for (int x = 0; x < v.w; ++x) {
          const int code = state[v.index(x, y, f)] & 7;
          const unsigned char value = v.at(x, y, f);
          faint += value == 110 && code == c.faint;
          far += x >= 15 && value == 250 && code == c.far;
          outside += value == 0 && code != 0;
        }
    EXPECT_EQ(faint, 6 * 22) << "every voxel of the faint plate";
    EXPECT_EQ(far, 7 * 22) << "every voxel of the far plate";
    EXPECT_EQ(outside, 0);
  }
}

// Two blocks against a failing gap plane that a patch of dark but
// thresholded voxels bridges, each block grown (the run is not connected):
// the valley sheet over the patch becomes a barrier, and the blocks fall
// apart into two objects.
TEST_F(segment3_test, a_valley_sheet_over_a_bridge_splits_the_blocks_into_objects) {
  volume_image v(24, 24, 12);
  v.box(1, 1, 0, 10, 22, 11, 250);
  v.box(11, 1, 0, 11, 22, 11, 100);  // the gap, failing
  v.box(11, 12, 1, 11, 14, 10, 140); // the bridge, passing, off the outer slices
  v.box(12, 1, 0, 22, 22, 11, 250);
  set_frame_and_threshold(v.w, v.h, 127, 0);
  struct valley_case {
    bool valleys;
    long jump;
    std::vector<int> codes; // near block, bridge, far block
  };
  const valley_case cases[] = {{false, 25, {2, 2, 2}}, {true, 0, {2, 2, 2}}, {true, 25, {2, 0, 3}}};
  for (const valley_case &c : cases) {
    SCOPED_TRACE("valleys " + std::to_string(c.valleys) + " jump " + std::to_string(c.jump));
    settings({.connected = false, .valleys = c.valleys});
    long n = 2;
    const std::vector<unsigned char> state = run_volume(v, {10, 3, 5}, c.jump, n);
    EXPECT_EQ(codes_at(state, v, {{5, 10, 5}, {11, 13, 5}, {18, 10, 5}}), c.codes);
  }
}

// Two blocks behind a failing seam two voxels wide, joined only by a bridge
// of dark but passing voxels through the seam: the valley sheet over the
// bridge turns it into a barrier, and the far block stays out of the region
// through the frames as it does in one frame.
TEST_F(segment3_test, a_valley_barrier_keeps_the_far_block_out) {
  volume_image v(64, 64, 24);
  v.box(8, 8, 2, 30, 55, 21, 200);
  v.box(33, 8, 2, 55, 55, 21, 200);
  v.box(31, 8, 2, 32, 55, 21, 100);   // the seam, failing
  v.box(31, 30, 10, 32, 31, 11, 150); // the bridge, passing
  set_frame_and_threshold(v.w, v.h, 127, 0);
  settings({.valleys = true});
  auto far_share = [&](const std::function<bool(int, int, int)> &in_region, int first, int last) {
    long far = 0, taken = 0;
    for (int f = first; f <= last; ++f)
      for (int y = 8; y <= 55; ++y)
        for (int x = 33; x <= 55; ++x) {
          ++far;
          taken += in_region(x, y, f);
        }
    return 100.0 * (double)taken / (double)far;
  };
  long n = 1;
  const std::vector<unsigned char> state = run_volume(v, {15, 30, 12}, 25, n);
  const double through_frames = far_share([&](int x, int y, int f) { return state[v.index(x, y, f)] == 2; }, 2, 21);
  EXPECT_EQ(state[v.index(15, 30, 12)], 2);
  EXPECT_EQ(state[v.index(15, 30, 3)], 2) << "the near block is grown through the frames";
  EXPECT_EQ(through_frames, 0.0) << "per cent of the far block taken through the frames";
  // The bridge's own frame alone, in 2D.
  const contour_set set = grassfire::segment(v.px.data() + v.index(0, 0, 10), 15, 30, 25, 0.0);
  const frame_image one = rasterise(set, v.w, v.h);
  EXPECT_EQ(one.at(15, 30), 255);
  EXPECT_EQ(far_share([&](int x, int y, int) { return one.at(x, y) != 0; }, 10, 10), 0.0)
      << "per cent of the far block taken in one frame";
}

TEST_F(segment3_test, cancelling_at_any_pulse_adds_nothing_from_an_unfinished_volume) {
  volume_image v(24, 24, 8);
  v.box(2, 2, 1, 9, 9, 6, 200);
  v.box(2, 2, 4, 9, 9, 4, 60); // a gap slice, bridged
  v.box(13, 2, 1, 20, 9, 3, 200);
  v.box(15, 4, 2, 17, 6, 2, 0); // a hole, filled
  set_frame_and_threshold(v.w, v.h, 127, 0);
  load_volume(v);
  grassfire::clock_us = fast_clock;
  settings({.connected = false, .type = 2, .strength = 50}, 3);
  // The whole run's pulses, uncancelled.
  scripted_port whole;
  {
    port_guard guard(&whole);
    grassfire::segment3(2, 14, 3, 3, 0.0);
    base_res_t::make_pending_writes_happen();
  }
  ASSERT_FALSE(object(0).sets.empty());
  int volume_pulses = 0;
  for (int value : whole.progress_values)
    volume_pulses += value == -1;
  ASSERT_GT(volume_pulses, 5);
  for (int cancel_at = 0; cancel_at < (int)whole.progress_values.size(); ++cancel_at) {
    SCOPED_TRACE(cancel_at);
    for (long o = 0; o < 5; ++o)
      object(o).sets.clear();
    scripted_port port;
    port.cancel_after = cancel_at;
    port_guard guard(&port);
    grassfire::segment3(2, 14, 3, 3, 0.0);
    base_res_t::make_pending_writes_happen();
    long sets = 0;
    for (long o = 0; o < 5; ++o)
      sets += (long)object(o).sets.size();
    if (cancel_at < volume_pulses)
      EXPECT_EQ(sets, 0) << "cancelled in the volume stages";
    else
      EXPECT_LE(sets, 10) << "what the slices before the cancel gave";
    EXPECT_EQ(port.progress_ended, 1);
    EXPECT_EQ(grassfire::progress, nullptr);
  }
}

} // namespace
