// Thickness mapping over a 163842-vertex icosphere on a blurred sphere shell
// (radius 20 mm, cortex 2 mm, blur sigma 0.6 mm, 0.5 mm voxels, 16-bit posed
// frames made here): vertices per second on every core and on one thread, at
// W = 0 and W = 2, lines in the frame and through the frames. The profiles the
// mapping wrote to its line-data file are then fitted by
// scipy.optimize.least_squares(method='lm') in one /usr/bin/python3 process
// (the same erf layer model, cortical density known), and its rate is set
// beside ours.

#include "bench_common.h"
#include "bench_document.h"
#include "core/usable_cpus.h"
#include "run_python.h"

#include "analysis/surface_mapping.h"
#include "analysis/thickness.h"
#include "surface/surface_interp.h"
#include "tests/support/shell_phantom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

namespace {

constexpr long samples = 60;       // per profile in the line-data file
constexpr long scipy_count = 4000; // profiles scipy fits (its rate is per profile)

void map(surface_interp &s) {
  s.calc_thickness(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr, nullptr);
}

double median_error(const surface_interp &s) {
  std::vector<double> e;
  for (int64_t i = 0; i < s.surf.np; ++i)
    if (s.vertex_thickness_error[i] != 1e10) e.push_back(std::fabs(s.vertex_thickness[i] - 2.0));
  if (e.empty()) return 1e10;
  std::nth_element(e.begin(), e.begin() + (long)e.size() / 2, e.end());
  return e[e.size() / 2];
}

const char *const scipy_py = R"(
import sys, time
import numpy as np
from scipy.optimize import least_squares
from scipy.special import ndtr
path, n, count, b = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
data = np.fromfile(path, dtype=np.float64)
rows = data[: (len(data) // n) * n].reshape(-1, n)[:count]
x = np.arange(n, dtype=float)
L = n / 3.0
t0 = time.perf_counter()
ok = 0
for y in rows:
    lo = y.min()
    def res(p):
        s, A, C, e0, e1 = p
        return A + (b - A) * ndtr((x - e0) / s) + (C - b) * ndtr((x - e1) / s) - y
    try:
        fit = least_squares(res, [1.0, lo, lo, L, L + 4], method='lm', xtol=1e-8, ftol=1e-8)
        ok += fit.status > 0
    except Exception:
        pass
print(time.perf_counter() - t0, len(rows), ok)
)";

} // namespace

int main(int argc, char **argv) {
  // A smaller icosphere (fewer splits) for a quick look: thickness_map 5
  const int levels = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 7) : 7;
  // Before the catalogue, which makes the surfaces' and the fit's records through them.
  install_surface_record();
  install_thickness_record();
  bench_document doc(200);
  bench_dir dir("kel_thickness_map_bench");
  shell_phantom p;
  p.load();
  res->RES_THICKNESS_B->write(1200.0);
  res->RES_THICKNESS_OUTPUT_DATA->write(samples);
  const unsigned cores = usable_cpus();
  auto s = p.surface(levels);
  std::printf("Thickness mapping, %ld vertices, %u cores\n", (long)s->surf.np, cores);
  for (bool in_frame : {true, false})
    for (long W : {0L, 2L}) {
      res->RES_THICKNESS_IN_FRAME->write(in_frame);
      res->RES_THICKNESS_WIDTH->write(W);
      res->RES_ASCII_FILENAME->write(wxFileName());
      double rate[2] = {};
      for (int k = 0; k < 2; ++k) {
        mapping_threads = k == 0 ? 0 : 1;
        const auto t0 = bench_clock::now();
        map(*s);
        rate[k] = (double)s->surf.np / seconds_since(t0);
      }
      std::printf("  %-16s W=%ld: %9.0f vertices/s all cores (100k in %.2f s), %8.0f one thread, median "
                  "|error| %.3f mm\n",
                  in_frame ? "in frame" : "through frames", W, rate[0], 100000 / rate[0], rate[1], median_error(*s));
    }
  // The peer on the profiles our mapping sampled (in frame, W = 0).
  const std::string data = dir / "scan.dat";
  std::remove((dir / "scan_line_data.bin").c_str());
  res->RES_THICKNESS_IN_FRAME->write(true);
  res->RES_THICKNESS_WIDTH->write(0L);
  res->RES_ASCII_FILENAME->write(wxFileName(data));
  mapping_threads = 0;
  const auto t0 = bench_clock::now();
  map(*s);
  const double ours = (double)s->surf.np / seconds_since(t0);
  std::string out;
  if (!run_python(std::string("import sys\nsys.argv = ['x', '") + (dir / "scan_line_data.bin") + "', '" +
                      std::to_string(samples) + "', '" + std::to_string(scipy_count) + "', '1200']\n" + scipy_py,
                  dir.path, &out)) {
    std::printf("scipy did not run\n");
    return 1;
  }
  std::istringstream in(out);
  double secs = 0;
  long fitted = 0, ok = 0;
  in >> secs >> fitted >> ok;
  const double scipy_rate = fitted / std::max(secs, 1e-9);
  std::printf("  scipy least_squares(lm) on %ld of the written profiles: %.0f profiles/s (%ld converged); ours "
              "%.0f vertices/s all cores: %.1f x scipy\n",
              fitted, scipy_rate, ok, ours, ours / scipy_rate);
  return 0;
}
