// The exact meshes of a few small constructions, pinned by a checksum over
// every point (position, normal, state, grey) and every triangle (indices and
// type) in stored order. Reorganising how the construction holds its grid or
// shares its work over threads must leave these bit for bit as they are.

#include "surface_fixture.h"

#include "core/ordered_workers.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

constexpr double pinned_px = 0.02; // cm per pixel

// FNV-1a over the bytes of each field (never over padding).
struct checksum {
  uint64_t h = 1469598103934665603ull;
  template <class T> void add(const T &v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    for (unsigned char c : b)
      h = (h ^ c) * 1099511628211ull;
  }
};

uint64_t mesh_checksum(const surf_t &s) {
  checksum c;
  for (int64_t i = 0; i < s.np; ++i) {
    const point_t &p = s.points[i];
    for (double v : {p.pos.x, p.pos.y, p.pos.z, p.normal.x, p.normal.y, p.normal.z})
      c.add(v);
    c.add(p.state);
    c.add(p.grey);
  }
  for (int64_t t = 0; t < s.nt; ++t) {
    for (int64_t v : s.triangles[t].v)
      c.add(v);
    c.add(s.triangles[t].type);
  }
  return c.h;
}

class pinned : public surface_fixture {
public:
  // Parallel frames 0.05 cm apart; cut(z) gives the contours at height z (cm).
  void stack(int count, const std::function<std::vector<contour>(double)> &cut) {
    scales(pinned_px, 0.05);
    for (int i = 0; i < count; ++i) {
      const double z = -0.05 * (count - 1) / 2 + 0.05 * i;
      const int f = add_frame({0, 0, float(z), 0, 0, 0});
      for (const contour &c : cut(z))
        object().insert_at_frame(f, c);
    }
  }
  void sphere() {
    stack(21,
          [](double z) { return std::vector<contour>{circle(64, 64, std::sqrt(0.5 * 0.5 - z * z) / pinned_px, 64)}; });
  }
  // The sphere between two frames without contours, which the cover closes on.
  void framed_sphere() {
    add_frame({0, 0, -0.55f, 0, 0, 0});
    sphere();
    add_frame({0, 0, 0.55f, 0, 0, 0});
  }
  // Two discs that approach each other and fuse: branching, ridges and valleys.
  // They overlap in the first six frames, whose maps are rebuilt by crossing
  // parity.
  void fusing_discs() {
    stack(13, [](double z) {
      const double gap = 6 + 40 * z, r = 9 - 8 * z * z;
      return std::vector<contour>{circle(64 - gap - r * 0.3, 60, r, 48), circle(64 + gap + r * 0.3, 66, r, 48)};
    });
  }
  void annulus() {
    stack(11, [](double z) {
      const double w = std::sqrt(0.3 * 0.3 - z * z);
      return std::vector<contour>{circle(64, 64, (0.7 + w) / pinned_px, 96), circle(64, 64, (0.7 - w) / pinned_px, 64)};
    });
  }
  // Frames turning about the world y axis beside a 0.5 cm sphere.
  void sweep() {
    scales(pinned_px, 0.0);
    for (int k = -8; k <= 8; ++k) {
      const double t = geometry::to_radians(3.0 * k);
      const int f = add_frame({0, -1, 0, 0, float(3.0 * k), 0});
      const double w = std::sqrt(0.5 * 0.5 - std::pow(1.0 * std::sin(t), 2));
      object().insert_at_frame(f, circle(1.0 * std::cos(t) / pinned_px, 1.0 / pinned_px, w / pinned_px, 64));
    }
  }
};

struct pin_case {
  const char *name;
  void (pinned::*solid)();
  int step, smooth, prioritise;
  bool cover;
  int64_t np, nt;
  uint64_t sum;
};

void PrintTo(const pin_case &k, std::ostream *os) { *os << k.name; }

class pinned_mesh : public pinned, public ::testing::WithParamInterface<pin_case> {};

TEST_P(pinned_mesh, is_unchanged) {
  const pin_case &k = GetParam();
  (this->*k.solid)();
  auto s = build(k.step, k.smooth, k.prioritise, k.cover);
  const surf_t &m = *s->get_surf();
  EXPECT_EQ(m.np, k.np);
  EXPECT_EQ(m.nt, k.nt);
  EXPECT_EQ(mesh_checksum(m), k.sum) << std::hex << "0x" << mesh_checksum(m) << std::dec << ", " << m.np << ", "
                                     << m.nt;
}

const pin_case cases[] = {
    {"sphere_step1", &pinned::sphere, 1, 0, 0, false, 6862, 13720, 0x77ddd4d3094acb1eull},
    {"sphere_step2_smoothed", &pinned::sphere, 2, 2, 0, false, 1461, 2918, 0xee2afda46f0dd775ull},
    {"sphere_covered", &pinned::framed_sphere, 1, 0, 0, true, 6862, 13720, 0xb568ba94181f9925ull},
    {"sphere_body_priority", &pinned::sphere, 1, 0, 1, false, 6859, 13714, 0x4c69b860e928d3cbull},
    {"fusing_discs_step1", &pinned::fusing_discs, 1, 0, 0, false, 4278, 8232, 0x2bfc5c38d7d312d1ull},
    {"fusing_discs_both_priorities", &pinned::fusing_discs, 1, 0, 3, false, 4242, 8172, 0xc56577c37cee6b83ull},
    {"annulus_step2", &pinned::annulus, 2, 0, 0, false, 4106, 7444, 0x5911af2cf13b8b5full},
    {"annulus_hole_priority", &pinned::annulus, 1, 0, 2, false, 17829, 34130, 0x101b0b975d5aa118ull},
    {"sweep_step1", &pinned::sweep, 1, 0, 0, false, 7121, 13918, 0xf2fd2ce084c5f629ull},
    {"sweep_body_priority", &pinned::sweep, 2, 0, 1, false, 1493, 2818, 0xf58384ea1a167959ull},
};

INSTANTIATE_TEST_SUITE_P(constructions, pinned_mesh, ::testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A grid large enough to be shared out over threads gives the mesh of one
// thread, whether each slice's map is transformed on the constructing thread
// (small maps) or ahead on another one while the slice before is
// triangulated (large maps).
struct threads_case {
  const char *name;
  double radius; // cm
  int step;
};

class pinned_threads : public pinned, public ::testing::WithParamInterface<threads_case> {};

TEST_P(pinned_threads, threads_change_nothing) {
  const double r = GetParam().radius, c = r / pinned_px + 10;
  stack(31, [&](double z) { return std::vector<contour>{circle(c, c, std::sqrt(r * r - z * z) / pinned_px, 128)}; });
  const unsigned saved = load_threads;
  std::vector<uint64_t> sums;
  for (unsigned threads : {1u, 4u, 8u}) {
    load_threads = threads;
    for (int prioritise : {0, 1}) {
      auto s = build(GetParam().step, 0, prioritise);
      ASSERT_GT(s->get_surf()->nt, 1000);
      sums.push_back(mesh_checksum(*s->get_surf()));
    }
  }
  load_threads = saved;
  for (size_t k = 2; k < sums.size(); ++k)
    EXPECT_EQ(sums[k], sums[k % 2]) << k;
  EXPECT_NE(sums[0], sums[1]); // priority moves the nodes
}

// A large frame whose contours overlap is repaired, and warned about, on the
// constructing thread, also when its map was rasterised ahead on another
// while an earlier slice was triangulated: one thread or several give the
// same warnings and the same mesh.
TEST_F(pinned, repaired_large_frame_builds_alike_on_any_threads) {
  const double r = 3.0, c = r / pinned_px + 10;
  stack(9, [&](double z) {
    std::vector<contour> cut{circle(c, c, std::sqrt(r * r - z * z) / pinned_px, 128)};
    if (std::fabs(z) < 1e-9) cut.push_back(circle(c + r / pinned_px, c, 40, 48)); // across the outline
    return cut;
  });
  const std::vector<contour_set> faulty = object().sets; // the repair changes them
  const unsigned saved = load_threads;
  std::vector<uint64_t> sums;
  std::vector<std::vector<std::string>> warnings;
  for (unsigned threads : {1u, 4u}) {
    object().sets = faulty;
    res->RES_LANDMARKS->read(nullptr)->clear(); // a frame's landmark is made once
    load_threads = threads;
    log_capture log;
    auto s = build(1);
    ASSERT_GT(s->get_surf()->nt, 1000);
    sums.push_back(mesh_checksum(*s->get_surf()));
    warnings.emplace_back();
    for (const captured_log &e : log.entries())
      warnings.back().push_back(e.text);
  }
  load_threads = saved;
  ASSERT_FALSE(warnings[0].empty());
  EXPECT_NE(warnings[0][0].find("frame 4 "), std::string::npos) << warnings[0][0];
  EXPECT_EQ(warnings[1], warnings[0]);
  EXPECT_EQ(sums[1], sums[0]);
}

INSTANTIATE_TEST_SUITE_P(maps, pinned_threads,
                         ::testing::Values(threads_case{"small_maps", 1.2, 1}, threads_case{"large_maps", 3.0, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
