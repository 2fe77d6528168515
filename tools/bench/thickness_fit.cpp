// Cortical thickness fits on 20000 profiles of known thickness, made at run
// time by the committed ground-truth script: the layer-model fit on every core
// and on one, and scipy.optimize.least_squares(method='lm') on the same file in
// one /usr/bin/python3 process, with the same parameters free: first with the
// cortical density known (blur, outer and inner density and both edges
// fitted), then with the point spread known (the three densities and both
// edges fitted). Prints fits per second, all cores over scipy, and the
// thickness error per band of true thickness for both sides.

#include "bench_common.h"
#include "run_python.h"

#include "analysis/thickness.h"
#include "core/ordered_workers.h"
#include "tests/support/thickness_truth.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

namespace {

constexpr long profile_count = 20000;

struct fit_result {
  long status = 10;
  double thickness_mm = 0;
};

fit_result fit_one(thickness &t, const truth_set &set, const truth_profile &p, bool density_known) {
  thickness_settings s;
  if (!density_known) {
    s.gauss = p.fwhm_mm / 2.3548 / 10;
    s.post_blur = false;
  }
  fit_result r;
  r.status =
      t.estimate(s, p.samples.data(), set.samples, set.length_cm(), set.point_fraction(), density_known ? p.b : 1e10);
  r.thickness_mm = (t.inner_edge - t.outer_edge) * 10;
  return r;
}

// Fits every profile on `threads` threads, one record per thread; returns seconds.
double fit_all(const truth_set &set, bool density_known, unsigned threads, std::vector<fit_result> *out) {
  out->assign(set.profiles.size(), {});
  const long count = (long)set.profiles.size();
  const auto t0 = bench_clock::now();
  const long per = (count + threads - 1) / threads;
  run_parallel((long)threads, threads, [&](long k) {
    thickness t;
    for (long i = k * per; i < std::min(count, (k + 1) * per); ++i)
      (*out)[(size_t)i] = fit_one(t, set, set.profiles[(size_t)i], density_known);
  });
  return seconds_since(t0);
}

void print_bands(const char *who, const truth_set &set, const std::vector<double> &thick, const std::vector<bool> &ok) {
  std::vector<thickness_band> bands = thickness_bands();
  for (size_t i = 0; i < set.profiles.size(); ++i) {
    thickness_band *b = band_of(bands, set.profiles[i].thickness_mm);
    if (!b) continue;
    if (ok[i])
      b->errors.push_back(thick[i] - set.profiles[i].thickness_mm);
    else
      ++b->failed;
  }
  for (const thickness_band &b : bands)
    std::printf("  %-9s %.1f-%.0f mm: error %+.4f ± %.4f mm, failed %ld of %ld\n", who, b.from, b.to, b.mean(), b.sd(),
                b.failed, b.count());
}

const char *const scipy_py = R"(
import sys, time
import numpy as np
from scipy.optimize import least_squares
from scipy.special import ndtr
path, density_known = sys.argv[1], sys.argv[2] == '1'
with open(path) as f:
    n, spacing, point = f.readline().split()
    n, spacing, point = int(n), float(spacing), float(point)
    rows = [np.array(l.split(), dtype=float) for l in f]
x = np.arange(n, dtype=float)
L = int(point / spacing)
out = []
t0 = time.perf_counter()
for r in rows:
    T, fwhm, a, b, c, x0 = r[:6]
    y = r[6:]
    lo, hi = y.min(), y.max()
    if density_known:
        def res(p):
            s, A, C, e0, e1 = p
            return A + (b - A) * ndtr((x - e0) / s) + (C - b) * ndtr((x - e1) / s) - y
        start = [1.0, lo, lo, L, L + 4]
    else:
        s = fwhm / 2.3548 / spacing
        def res(p):
            A, B, C, e0, e1 = p
            return A + (B - A) * ndtr((x - e0) / s) + (C - B) * ndtr((x - e1) / s) - y
        start = [lo, hi, lo, L, L + 4]
    try:
        fit = least_squares(res, start, method='lm', xtol=1e-8, ftol=1e-8)
        ok = fit.status > 0
        e0, e1 = fit.x[-2], fit.x[-1]
        out.append((1 if ok else 0, (e1 - e0) * spacing))
    except Exception:
        out.append((0, 0.0))
secs = time.perf_counter() - t0
print(secs)
for ok, t in out:
    print(ok, t)
)";

bool run_scipy(const bench_dir &dir, const std::string &file, bool density_known, double *secs,
               std::vector<double> *thick, std::vector<bool> *ok) {
  std::string out;
  if (!run_python(std::string("import sys\nsys.argv = ['x', '") + file + "', '" + (density_known ? "1" : "0") + "']\n" +
                      scipy_py,
                  dir.path, &out))
    return false;
  std::istringstream in(out);
  if (!(in >> *secs)) return false;
  thick->clear();
  ok->clear();
  int good;
  double t;
  while (in >> good >> t)
    thick->push_back(t), ok->push_back(good != 0);
  return true;
}

} // namespace

int main() {
  bench_dir dir("kel_thickness_bench");
  const std::string file = dir / "profiles.txt";
  const std::string make = "/usr/bin/python3 " +
                           quoted(std::string(KEL_SOURCE_DIR) + "/tests/data/make/make_thickness_profiles.py") + " " +
                           std::to_string(profile_count) + " 7 " + quoted(file);
  if (std::system(make.c_str()) != 0) {
    std::printf("could not make the profiles\n");
    return 1;
  }
  const truth_set set = read_truth_set(file);
  if ((long)set.profiles.size() != profile_count) {
    std::printf("could not read the profiles\n");
    return 1;
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf("layer-model fits of %ld profiles of %ld samples; %u cores\n", profile_count, set.samples, cores);
  for (bool density_known : {true, false}) {
    std::printf("%s:\n", density_known ? "cortical density known" : "point spread known");
    std::vector<fit_result> all, one;
    const double t_all = fit_all(set, density_known, cores, &all);
    const double t_one = fit_all(set, density_known, 1, &one);
    bool same = true;
    for (size_t i = 0; i < all.size(); ++i)
      same = same && all[i].status == one[i].status &&
             std::memcmp(&all[i].thickness_mm, &one[i].thickness_mm, sizeof(double)) == 0;
    double t_py = -1;
    std::vector<double> py_thick;
    std::vector<bool> py_ok;
    const bool py = run_scipy(dir, file, density_known, &t_py, &py_thick, &py_ok) && py_thick.size() == all.size();
    std::printf("  kelmorant all cores %10.0f fits/s\n", profile_count / t_all);
    std::printf("  kelmorant one core  %10.0f fits/s   (results %s on any thread)\n", profile_count / t_one,
                same ? "bit-identical" : "DIFFER");
    if (py)
      std::printf("  scipy lm            %10.0f fits/s   all cores / scipy %.1f x\n", profile_count / t_py,
                  (profile_count / t_all) / (profile_count / t_py));
    else
      std::printf("  scipy could not run\n");
    std::vector<double> ours(all.size());
    std::vector<bool> ours_ok(all.size());
    for (size_t i = 0; i < all.size(); ++i)
      ours[i] = all[i].thickness_mm, ours_ok[i] = all[i].status <= 3;
    print_bands("kelmorant", set, ours, ours_ok);
    if (py) print_bands("scipy", set, py_thick, py_ok);
    std::fflush(stdout);
  }
  return 0;
}
