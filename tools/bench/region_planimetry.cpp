// Region maps and planimetric volumes at the sizes of real work: the map of a
// 4000-vertex contour on a 512 x 512 frame (surface construction maps every
// contoured frame), and the volumes of 200 objects of 300 contour sets (the
// Draw page measures every object after a load). No peer ratio: no tool at
// hand maps polygons to a signed-distance band around their boundary, and a
// distance transform of a pixel mask is other work.

#include "bench_common.h"

#include "core/contour.h"
#include "core/planimetry.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// A wobbly closed outline around (cx, cy) so the band is not a plain circle.
contour outline(int vertices, double cx, double cy, double radius, double wobble, int lobes) {
  contour c;
  c.closed = true;
  c.vertices.reserve(static_cast<size_t>(vertices));
  for (int i = 0; i < vertices; ++i) {
    const double t = 2.0 * M_PI * i / vertices;
    const double r = radius * (1.0 + wobble * std::sin(lobes * t));
    c.vertices.emplace_back(cx + r * std::cos(t), cy + r * std::sin(t));
  }
  return c;
}

void bench_region_map() {
  contour_set set;
  set.frame = 0;
  set.contours = {outline(4000, 256, 256, 200, 0.12, 7), outline(400, 256, 256, 60, 0.2, 3)};
  constexpr int repeats = 200;
  const auto t0 = bench_clock::now();
  long inside = 0;
  for (int i = 0; i < repeats; ++i) {
    auto map = set.region(1, false);
    inside += map[static_cast<size_t>(set.height / 2) * set.width + set.width / 4] > 0;
  }
  const double ours = seconds_since(t0) / repeats;
  std::printf("region map, 4000 + 400 vertices, %d x %d box: %.3f ms per map (area %.0f px, fault %d, check %ld)\n",
              set.width, set.height, 1e3 * ours, set.area, set.fault_x, inside);
}

void bench_planimetry() {
  constexpr int objects = 200, frames = 300;
  std::vector<std::array<float, 6>> poses(frames);
  std::vector<const float *> pointers(frames);
  for (int f = 0; f < frames; ++f) {
    // A sweep that turns slowly, as a tracked probe does.
    poses[f] = {0.1f * f, 0.02f * f, 0.05f * f, 0.2f * f, 0.1f * f, 0.0f};
    pointers[f] = poses[f].data();
  }
  std::vector<contour_object> table(objects);
  for (int o = 0; o < objects; ++o)
    for (int f = 0; f < frames; ++f)
      table[o].insert_at_frame(f, outline(64, 100 + o % 20, 120 + f % 30, 20 + o % 10 + 0.05 * f, 0.1, 3));
  planimetry_frames setup;
  setup.poses = pointers;
  setup.xscale = setup.yscale = 0.05;

  auto run = [&](const char *what) {
    const auto t0 = bench_clock::now();
    double total = 0.0;
    for (contour_object &o : table)
      total += planimetry_volume(&o, setup);
    const double s = seconds_since(t0);
    std::printf("planimetry, %d objects x %d sets, %s: %.3f ms (%.2f us per object, total %.3f cm^3)\n", objects,
                frames, what, 1e3 * s, 1e6 * s / objects, total);
  };
  run("sets unmeasured");
  run("sets measured");
}

} // namespace

int main() {
  bench_region_map();
  bench_planimetry();
  return 0;
}
