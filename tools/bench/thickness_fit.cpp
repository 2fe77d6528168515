// Cortical thickness fits on profiles of known thickness (5000 unless an
// argument gives the number), made at run time by the committed ground-truth
// script: the layer-model fit on every core and on one, and
// scipy.optimize.least_squares(method='lm') on the same file in one
// /usr/bin/python3 process per run, with the same parameters free: first with
// the cortical density known (blur, outer and inner density and both edges
// fitted), then with the point spread known (the three densities and both
// edges fitted). scipy starts every profile from the first guess our fit took
// from it (the edge search's edges, the profile's lowest and highest values,
// a blur of one sample). The sides alternate, five pairs or more; the medians
// of fits per second and of the per-pair speed ratios print beside both sides'
// thickness errors against the truth, overall and per band of true thickness.
//
// Arguments (optional): profiles, pairs (at least 5).

#include "bench_common.h"
#include "core/usable_cpus.h"
#include "run_python.h"

#include "analysis/thickness.h"
#include "core/ordered_workers.h"
#include "tests/support/thickness_truth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

struct fit_result {
  long status = 10;
  double thickness_mm = 0;
  layer_params start;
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
  r.start = t.fit_start;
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

// Overall error against the truth of the fits that succeeded: mean, RMS and
// the number failed.
struct error_summary {
  double mean = 0, rms = 0;
  long failed = 0;
};
error_summary summarise(const truth_set &set, const std::vector<double> &thick, const std::vector<bool> &ok) {
  error_summary e;
  long n = 0;
  for (size_t i = 0; i < set.profiles.size(); ++i) {
    if (!ok[i]) {
      ++e.failed;
      continue;
    }
    const double d = thick[i] - set.profiles[i].thickness_mm;
    e.mean += d, e.rms += d * d, ++n;
  }
  if (n) e.mean /= n, e.rms = std::sqrt(e.rms / n);
  return e;
}

// The starts file: per profile, in order, ours' first guess (sigma a b c x0 x1).
void write_starts(const std::string &path, const std::vector<fit_result> &fits) {
  std::ofstream out(path);
  out.precision(17);
  for (const fit_result &f : fits)
    out << f.start.sigma << ' ' << f.start.a << ' ' << f.start.b << ' ' << f.start.c << ' ' << f.start.x0 << ' '
        << f.start.x1 << '\n';
}

const char *const scipy_py = R"(
import sys, time
import numpy as np
from scipy.optimize import least_squares
from scipy.special import ndtr
path, starts_path, density_known = sys.argv[1], sys.argv[2], sys.argv[3] == '1'
with open(path) as f:
    n, spacing, point = f.readline().split()
    n, spacing, point = int(n), float(spacing), float(point)
    rows = [np.array(l.split(), dtype=float) for l in f]
starts = np.loadtxt(starts_path, ndmin=2)
x = np.arange(n, dtype=float)
out = []
t0 = time.perf_counter()
for r, g in zip(rows, starts):
    T, fwhm, a, b, c, x0 = r[:6]
    y = r[6:]
    sigma0, a0, b0, c0, e00, e10 = g
    if density_known:
        def res(p):
            s, A, C, e0, e1 = p
            return A + (b - A) * ndtr((x - e0) / s) + (C - b) * ndtr((x - e1) / s) - y
        start = [sigma0, a0, c0, e00, e10]
    else:
        s = fwhm / 2.3548 / spacing
        def res(p):
            A, B, C, e0, e1 = p
            return A + (B - A) * ndtr((x - e0) / s) + (C - B) * ndtr((x - e1) / s) - y
        start = [a0, b0, c0, e00, e10]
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

bool run_scipy(const bench_dir &dir, const std::string &file, const std::string &starts, bool density_known,
               double *secs, std::vector<double> *thick, std::vector<bool> *ok) {
  std::string out;
  if (!run_python(std::string("import sys\nsys.argv = ['x', '") + file + "', '" + starts + "', '" +
                      (density_known ? "1" : "0") + "']\n" + scipy_py,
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

int main(int argc, char **argv) {
  const long profile_count = std::max(100L, argc > 1 ? std::atol(argv[1]) : 5000L);
  const int pairs = std::max(5, argc > 2 ? std::atoi(argv[2]) : 5);
  bench_dir dir("kel_thickness_bench");
  const std::string file = dir / "profiles.txt", starts = dir / "starts.txt";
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
  const unsigned cores = usable_cpus();
  std::printf("layer-model fits of %ld profiles of %ld samples; %u cores; %d pairs\n", profile_count, set.samples,
              cores, pairs);
  print_load_average("at start");
  for (bool density_known : {true, false}) {
    std::printf("%s:\n", density_known ? "cortical density known" : "point spread known");
    std::vector<fit_result> all, one;
    std::vector<double> rate_all, rate_one, rate_py, ratio_all, ratio_one;
    std::vector<double> py_thick;
    std::vector<bool> py_ok;
    bool same = true, py = true;
    for (int k = 0; k < pairs; ++k) {
      const double t_all = fit_all(set, density_known, cores, &all);
      const double t_one = fit_all(set, density_known, 1, &one);
      for (size_t i = 0; i < all.size(); ++i)
        same = same && all[i].status == one[i].status &&
               std::memcmp(&all[i].thickness_mm, &one[i].thickness_mm, sizeof(double)) == 0;
      rate_all.push_back(profile_count / t_all);
      rate_one.push_back(profile_count / t_one);
      if (k == 0) write_starts(starts, all);
      double t_py = -1;
      py = py && run_scipy(dir, file, starts, density_known, &t_py, &py_thick, &py_ok) && py_thick.size() == all.size();
      if (!py) continue;
      rate_py.push_back(profile_count / t_py);
      ratio_all.push_back(t_py / t_all);
      ratio_one.push_back(t_py / t_one);
    }
    std::vector<double> ours(all.size());
    std::vector<bool> ours_ok(all.size());
    for (size_t i = 0; i < all.size(); ++i)
      ours[i] = all[i].thickness_mm, ours_ok[i] = all[i].status <= 3;
    const error_summary eo = summarise(set, ours, ours_ok);
    std::printf("  kelmorant all cores %10.0f fits/s (median)   thickness error %+.4f mm, RMS %.4f mm, failed %ld\n",
                median_of(rate_all), eo.mean, eo.rms, eo.failed);
    std::printf("  kelmorant one core  %10.0f fits/s (median)   (results %s on any thread)\n", median_of(rate_one),
                same ? "bit-identical" : "DIFFER");
    if (py) {
      const error_summary es = summarise(set, py_thick, py_ok);
      std::printf("  scipy lm, our start %10.0f fits/s (median)   thickness error %+.4f mm, RMS %.4f mm, failed %ld\n",
                  median_of(rate_py), es.mean, es.rms, es.failed);
      const auto [a_lo, a_hi] = std::minmax_element(ratio_all.begin(), ratio_all.end());
      const auto [o_lo, o_hi] = std::minmax_element(ratio_one.begin(), ratio_one.end());
      std::printf("  scipy time / ours: all cores median %.1f x (pairs %.1f-%.1f), one core median %.1f x (pairs "
                  "%.1f-%.1f)\n",
                  median_of(ratio_all), *a_lo, *a_hi, median_of(ratio_one), *o_lo, *o_hi);
    } else {
      std::printf("  scipy could not run\n");
    }
    print_bands("kelmorant", set, ours, ours_ok);
    if (py) print_bands("scipy", set, py_thick, py_ok);
    std::fflush(stdout);
  }
  print_load_average("at end");
  return 0;
}
