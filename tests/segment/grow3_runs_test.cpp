// Growing through the frames without bridging: the runs along the rows leave
// the very bytes the waves leave, on random and structured volumes, with and
// without a seed, in-plane diagonals, the edge rule, barriers and marks
// already in the state, and the distance limit; on one thread and on eight.

#include "analysis/grassfire.h"
#include "segment3_support.h"
#include "support/scripted_port.h"
#include "support/store_fixture.h"
#include "volume/colour_tables.h"

#include <functional>
#include <random>

namespace {

class grow3_runs_test : public catalogue_fixture {
protected:
  void TearDown() override {
    grassfire::threads = 0;
    catalogue_fixture::TearDown();
  }
};

// Smoothed noise: each voxel the mean of a 3 x 3 x 3 box of uniform noise,
// stretched back to the full range, so that what passes forms blobs and
// tunnels rather than single voxels.
volume_image smooth_noise(int w, int h, int f, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<int> raw((size_t)w * h * f);
  for (int &v : raw)
    v = (int)(rng() % 256);
  volume_image v(w, h, f);
  for (int z = 0; z < f; ++z)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int sum = 0, n = 0;
        for (int dz = -1; dz <= 1; ++dz)
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const int a = x + dx, b = y + dy, c = z + dz;
              if (a < 0 || b < 0 || c < 0 || a >= w || b >= h || c >= f) continue;
              sum += raw[((size_t)c * h + b) * w + a], ++n;
            }
        v.at(x, y, z) = (unsigned char)std::clamp(128 + (sum / n - 128) * 3, 0, 255);
      }
  return v;
}

volume_image white_noise(int w, int h, int f, unsigned seed) {
  std::mt19937 rng(seed);
  volume_image v(w, h, f);
  for (unsigned char &p : v.px)
    p = (unsigned char)(rng() % 256);
  return v;
}

// Nested shells with holes punched through them at alternating sides, and a
// comb of thin plates: long winding paths, rows that end and start again.
volume_image shells_and_comb(int w, int h, int f) {
  volume_image v(w, h, f);
  for (int r = 3; r < 16; r += 3)
    v.ball(w / 3.0, h / 2.0, f / 2.0, r, r + 1.2, 200);
  for (int r = 3; r < 16; r += 3) {
    const int x = (r / 3) % 2 ? w / 3 + r : w / 3 - r - 1;
    v.box(std::max(x - 1, 0), h / 2 - 1, f / 2 - 1, std::min(x + 1, w - 1), h / 2 + 1, f / 2 + 1, 0);
  }
  for (int x = w / 2 + 4; x < w - 1; x += 3)
    v.box(x, 1, 1, x, h - 2, f - 2, 220);
  v.box(w / 2 + 4, 1, f / 2, w - 2, h - 2, f / 2, 220);
  // A diagonal staircase only the in-plane diagonals climb.
  for (int k = 0; k < std::min(w, h) / 2; ++k)
    v.at(k, k, 1) = 240;
  return v;
}

// Barriers and marks already in the state: a wall of barrier voxels with a
// gap, and scattered marks on unburnt voxels, which both sides must keep.
void barriers_and_marks(std::vector<unsigned char> &state, const volume_image &v, unsigned seed) {
  for (int f = 0; f < v.frames; ++f)
    for (int y = 0; y < v.h; ++y)
      if (y < v.h / 2 - 2 || y > v.h / 2 + 2) state[v.index(v.w / 2, y, f)] = 4;
  std::mt19937 rng(seed);
  for (unsigned char &s : state)
    if (rng() % 7 == 0) s = (unsigned char)(s | (8u << (rng() % 5)));
}

struct grow_case {
  const char *name;
  std::function<volume_image()> make;
  long lo, hi; // threshold
  bool connected, diagonals;
  int64_t edge = 0;    // edge rule
  bool preset = false; // barriers and marks in the state
  double limit_cm = 0; // distance limit, 0 for none
};

TEST_F(grow3_runs_test, runs_leave_the_bytes_the_waves_leave) {
  const grow_case cases[] = {
      {"smooth noise, 30 % pass", [] { return smooth_noise(48, 40, 14, 1); }, 150, 0, true, false},
      {"smooth noise, 55 % pass", [] { return smooth_noise(48, 40, 14, 2); }, 120, 0, true, false},
      {"smooth noise, diagonals", [] { return smooth_noise(48, 40, 14, 3); }, 150, 0, true, true},
      {"smooth noise, a band passes", [] { return smooth_noise(40, 48, 12, 4); }, 100, 170, true, false},
      {"smooth noise, no seed", [] { return smooth_noise(48, 40, 14, 5); }, 150, 0, false, false},
      {"smooth noise, no seed, diagonals", [] { return smooth_noise(48, 40, 14, 6); }, 150, 0, false, true},
      {"white noise near percolation", [] { return white_noise(50, 44, 16, 7); }, 175, 0, true, false},
      {"white noise, diagonals", [] { return white_noise(50, 44, 16, 8); }, 185, 0, true, true},
      {"shells and comb", [] { return shells_and_comb(56, 40, 20); }, 127, 0, true, false},
      {"shells and comb, diagonals", [] { return shells_and_comb(56, 40, 20); }, 127, 0, true, true},
      {"shells and comb, no seed", [] { return shells_and_comb(56, 40, 20); }, 127, 0, false, true},
      {"edge rule", [] { return smooth_noise(48, 40, 12, 9); }, 140, 0, true, false, 40},
      {"edge rule, no seed", [] { return smooth_noise(48, 40, 12, 10); }, 140, 0, false, false, -40},
      {"barriers and marks", [] { return smooth_noise(48, 40, 14, 11); }, 120, 0, true, false, 0, true},
      {"barriers and marks, diagonals", [] { return smooth_noise(48, 40, 14, 12); }, 120, 0, true, true, 0, true},
      {"barriers and marks, no seed", [] { return smooth_noise(48, 40, 14, 13); }, 120, 0, false, false, 0, true},
      {"distance limit", [] { return smooth_noise(48, 40, 14, 14); }, 120, 0, true, false, 0, false, 1.4},
      {"distance limit, diagonals, marks", [] { return smooth_noise(48, 40, 14, 15); }, 120, 0, true, true, 0, true,
       1.6},
      {"distance limit, no seed", [] { return smooth_noise(48, 40, 14, 16); }, 120, 0, false, false, 0, false, 1.2},
      {"one slice", [] { return smooth_noise(64, 64, 1, 17); }, 130, 0, true, true},
      {"one column", [] { return smooth_noise(1, 40, 30, 18); }, 120, 0, true, false},
  };
  for (const grow_case &c : cases) {
    SCOPED_TRACE(c.name);
    volume_image v = c.make();
    set_frame_and_threshold(v.w, v.h, c.lo, c.hi);
    colourmap->edge_threshold = c.edge;
    apply({.connected = c.connected, .ridges = c.diagonals});
    set_run(v, 0);
    grassfire::cancelled = false;
    std::vector<unsigned char> start(v.px.size(), 0);
    if (c.preset) barriers_and_marks(start, v, 19);
    // The seed: the first unburnt passing voxel from the middle on that has
    // such a neighbour.
    std::vector<unsigned char *> t = v.table();
    vertex3s seed{(int16_t)(v.w / 2), (int16_t)(v.h / 2), (int16_t)(v.frames / 2)};
    for (size_t i = 0; i < v.px.size(); ++i) {
      const size_t j = (v.px.size() / 2 + i) % v.px.size();
      const int x = (int)(j % v.w), y = (int)(j / v.w % v.h), f = (int)(j / v.w / v.h);
      auto open = [&](int a, int b) {
        return a < v.w && b < v.h && (start[v.index(a, b, f)] & 7) == 0 && grassfire::thresholded(t[f], a, b);
      };
      if (open(x, y) && (open(x + 1, y) || open(x, y + 1))) {
        seed = {(int16_t)x, (int16_t)y, (int16_t)f};
        break;
      }
    }
    std::unique_ptr<grassfire::slice_limit> limit;
    if (c.limit_cm > 0) {
      limit = std::make_unique<grassfire::slice_limit>();
      limit->xscale = limit->yscale = 0.1;
      limit->limit2 = c.limit_cm * c.limit_cm;
      for (int f = 0; f < v.frames; ++f) {
        matrix16d pose;
        pose.forward(0.05 * f, 0, 0.15 * f, 10.0 * f, 0, 0);
        limit->pose.push_back(pose);
        limit->has_pose.push_back(f != v.frames / 2 + 2); // one slice without a pose
      }
      limit->seed = limit->pose[seed.z] * vertex3d(seed.x * 0.1, seed.y * 0.1, 0.0);
    }

    std::vector<unsigned char> waves = start;
    ASSERT_TRUE(grassfire::grow3_waves(waves.data(), t.data(), seed, c.connected, limit.get()));
    long grown = 0;
    for (unsigned char s : waves)
      grown += (s & 7) == 2;
    ASSERT_GT(grown, 1) << "a case that grows nothing tests nothing";
    for (const unsigned threads : {1u, 8u}) {
      SCOPED_TRACE(threads);
      grassfire::threads = threads;
      std::vector<unsigned char> runs = start;
      ASSERT_TRUE(grassfire::grow3_runs(runs.data(), t.data(), seed, c.connected, limit.get()));
      size_t first_difference = runs.size();
      for (size_t i = 0; i < runs.size() && first_difference == runs.size(); ++i)
        if (runs[i] != waves[i]) first_difference = i;
      EXPECT_EQ(first_difference, runs.size())
          << "voxel " << first_difference << ": runs " << (int)runs[first_difference % runs.size()] << ", waves "
          << (int)waves[first_difference % runs.size()] << "; " << grown << " grown by the waves";
    }
  }
}

// The entry chooses the runs only without bridging: with a jump threshold the
// waves bridge the gap slice, without one neither side crosses it.
TEST_F(grow3_runs_test, growing_uses_the_runs_only_without_a_jump) {
  volume_image v(20, 20, 9);
  v.box(2, 2, 1, 17, 17, 3, 200);
  v.box(2, 2, 5, 17, 17, 7, 200);
  v.box(2, 2, 4, 17, 17, 4, 60); // fails the threshold
  set_frame_and_threshold(v.w, v.h, 127, 0);
  apply({});
  std::vector<unsigned char *> t = v.table();
  for (const long jump : {0L, 3L}) {
    SCOPED_TRACE(jump);
    set_run(v, jump);
    std::vector<unsigned char> a(v.px.size()), b(v.px.size());
    ASSERT_TRUE(grassfire::grow3(a.data(), t.data(), {8, 8, 2}, true, nullptr));
    ASSERT_TRUE(grassfire::grow3_waves(b.data(), t.data(), {8, 8, 2}, true, nullptr));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[v.index(8, 8, 6)], jump ? 2 : 0);
  }
}

// The box of what was grown, found slice by slice on several threads, is the
// box a plain pass over the volume finds, and the bytes are the same.
TEST_F(grow3_runs_test, the_box_of_the_grown_voxels_does_not_depend_on_the_threads) {
  struct box_case {
    const char *name;
    int w, h, f;
    int percent; // of voxels holding something
  };
  const box_case cases[] = {{"empty", 30, 20, 9, 0},   {"one voxel", 30, 20, 9, -1}, {"sparse", 37, 21, 11, 1},
                            {"dense", 40, 33, 12, 40}, {"one slice", 50, 40, 1, 3},  {"narrow rows", 7, 30, 15, 2}};
  for (const box_case &c : cases) {
    SCOPED_TRACE(c.name);
    volume_image v(c.w, c.h, c.f);
    set_run(v, 0);
    std::mt19937 rng(23);
    std::vector<unsigned char> start(v.px.size(), 0);
    // Codes 1, 2 and 4 with or without marks, and marks alone.
    const unsigned char kinds[] = {1, 2, 4, 2 | 64, 4 | 128, 8, 32 | 16, 1 | 8};
    for (unsigned char &s : start)
      if (c.percent > 0 && (int)(rng() % 100) < c.percent) s = kinds[rng() % 8];
    if (c.percent < 0) start[v.index(c.w - 3, 4, c.f - 1)] = 2 | 32;
    // The plain pass.
    std::vector<unsigned char> plain = start;
    long box[6] = {c.w, -1, c.h, -1, c.f, -1};
    for (int f = 0; f < c.f; ++f)
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
          unsigned char &b = plain[v.index(x, y, f)];
          if (b == 0) continue;
          b &= 7;
          if (b == 4) {
            b = 0;
            continue;
          }
          box[0] = std::min<long>(box[0], x), box[1] = std::max<long>(box[1], x);
          box[2] = std::min<long>(box[2], y), box[3] = std::max<long>(box[3], y);
          box[4] = std::min<long>(box[4], f), box[5] = std::max<long>(box[5], f);
        }
    const long want[6] = {std::max(box[0] - 2, 0L), std::min(box[1] + 2, (long)c.w - 1),
                          std::max(box[2] - 2, 0L), std::min(box[3] + 2, (long)c.h - 1),
                          std::max(box[4] - 2, 0L), std::min(box[5] + 2, (long)c.f - 1)};
    for (const unsigned threads : {1u, 3u, 8u}) {
      SCOPED_TRACE(threads);
      grassfire::threads = threads;
      std::vector<unsigned char> state = start;
      grassfire::get_extents3(state.data());
      const long got[6] = {grassfire::xmin, grassfire::xmax, grassfire::ymin,
                           grassfire::ymax, grassfire::fmin, grassfire::fmax};
      EXPECT_EQ(std::vector<long>(got, got + 6), std::vector<long>(want, want + 6));
      EXPECT_EQ(state, plain);
    }
  }
}

// A long run along the rows reports its progress and stops when the user
// cancels, as the waves do at the end of a wave.
TEST_F(grow3_runs_test, a_cancel_stops_the_runs) {
  volume_image v = white_noise(64, 64, 40, 31);
  set_frame_and_threshold(v.w, v.h, 90, 0);
  apply({});
  set_run(v, 0);
  std::vector<unsigned char *> t = v.table();
  vertex3s seed{0, 0, 0};
  while (!grassfire::thresholded(t[seed.z], seed.x, seed.y))
    ++seed.x;
  const auto saved_clock = grassfire::clock_us;
  static int64_t now = 0;
  grassfire::clock_us = [] { return now += 200000; }; // every check is due
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    scripted_port port;
    port.keep_going = !cancel;
    grassfire::progress = &port;
    grassfire::cancelled = false;
    std::vector<unsigned char> state(v.px.size());
    EXPECT_EQ(grassfire::grow3_runs(state.data(), t.data(), seed, true, nullptr), !cancel);
    grassfire::progress = nullptr;
    ASSERT_FALSE(port.progress_messages.empty());
    EXPECT_TRUE(port.progress_messages[0].StartsWith("Connected component analysis: ")) << port.progress_messages[0];
    long grown = 0;
    for (unsigned char b : state)
      grown += b == 2;
    std::vector<unsigned char> waves(v.px.size());
    grassfire::cancelled = false;
    ASSERT_TRUE(grassfire::grow3_waves(waves.data(), t.data(), seed, true, nullptr));
    long all = 0;
    for (unsigned char b : waves)
      all += b == 2;
    if (cancel)
      EXPECT_LT(grown, all);
    else
      EXPECT_EQ(state, waves);
  }
  grassfire::clock_us = saved_clock;
}

} // namespace
