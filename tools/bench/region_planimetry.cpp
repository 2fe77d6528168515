// Region maps and planimetric volumes at the sizes of real work: the map of a
// 4000-vertex contour on a 512 x 512 frame (surface construction maps every
// contoured frame), and the volumes of 200 objects of 300 contour sets (the
// Draw page measures every object after a load). The signed distance of the
// same region by scipy's exact distance transform is timed for comparison.

#include "core/contour.h"
#include "core/planimetry.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t0) {
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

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

// Times scipy's signed Euclidean distance of the same inside mask; a negative
// result when the peer cannot run.
double peer_distance_seconds(const std::vector<unsigned char> &mask, int width, int height, int repeats) {
  char dir_template[] = "/tmp/kel_bench_regionXXXXXX";
  const char *dir = mkdtemp(dir_template);
  if (!dir) return -1.0;
  const std::string raw = std::string(dir) + "/mask.raw", out = std::string(dir) + "/seconds.txt";
  if (FILE *f = std::fopen(raw.c_str(), "wb")) {
    std::fwrite(mask.data(), 1, mask.size(), f);
    std::fclose(f);
  }
  const std::string cmd = "/usr/bin/python3 -c \"import numpy as n, time, scipy.ndimage as s\n"
                          "m = n.fromfile('" +
                          raw + "', n.uint8).reshape(" + std::to_string(height) + "," + std::to_string(width) +
                          ").astype(bool)\n"
                          "t = time.perf_counter()\n"
                          "for i in range(" +
                          std::to_string(repeats) +
                          "): d = s.distance_transform_edt(m) - "
                          "s.distance_transform_edt(~m)\n"
                          "open('" +
                          out + "', 'w').write(str(time.perf_counter() - t))\" 2>/dev/null";
  double seconds = -1.0;
  if (std::system(cmd.c_str()) == 0)
    if (FILE *f = std::fopen(out.c_str(), "r")) {
      if (std::fscanf(f, "%lf", &seconds) != 1) seconds = -1.0;
      std::fclose(f);
    }
  std::remove(raw.c_str());
  std::remove(out.c_str());
  rmdir(dir);
  return seconds;
}

void bench_region_map() {
  contour_set set;
  set.frame = 0;
  set.contours = {outline(4000, 256, 256, 200, 0.12, 7), outline(400, 256, 256, 60, 0.2, 3)};
  constexpr int repeats = 200;
  const auto t0 = clock_type::now();
  long inside = 0;
  for (int i = 0; i < repeats; ++i) {
    auto map = set.region(1, false);
    inside += map[static_cast<size_t>(set.height / 2) * set.width + set.width / 4] > 0;
  }
  const double ours = seconds_since(t0) / repeats;
  std::printf("region map, 4000 + 400 vertices, %d x %d box: %.3f ms per map (area %.0f px, fault %d, check %ld)\n",
              set.width, set.height, 1e3 * ours, set.area, set.fault_x, inside);

  auto map = set.region(1, false);
  std::vector<unsigned char> mask(static_cast<size_t>(set.width) * set.height);
  for (size_t i = 0; i < mask.size(); ++i)
    mask[i] = map[i] > 0;
  constexpr int peer_repeats = 20;
  const double peer = peer_distance_seconds(mask, set.width, set.height, peer_repeats);
  if (peer > 0)
    std::printf("  scipy distance_transform_edt (inside and outside) on the same mask: %.3f ms, ratio %.2f\n",
                1e3 * peer / peer_repeats, ours / (peer / peer_repeats));
  else
    std::printf("  scipy peer not available\n");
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
    const auto t0 = clock_type::now();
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
