#pragma once
// Cortical profiles of known thickness as tests/data/make/make_thickness_profiles.py
// writes them, and the thickness error of a fit sorted into bands of true thickness.

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct truth_profile {
  double thickness_mm = 0, fwhm_mm = 0, a = 0, b = 0, c = 0, x0_mm = 0;
  std::vector<double> samples;
};

struct truth_set {
  long samples = 0;
  double spacing_mm = 0, point_mm = 0;
  std::vector<truth_profile> profiles;
  double length_cm() const { return (samples - 1) * spacing_mm / 10; }
  double point_fraction() const { return point_mm / ((samples - 1) * spacing_mm); }
};

// Empty when the file cannot be read or a line is short.
inline truth_set read_truth_set(const std::string &path) {
  truth_set s;
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line) || !(std::istringstream(line) >> s.samples >> s.spacing_mm >> s.point_mm) ||
      s.samples < 4 || s.samples > 100000)
    return {};
  while (std::getline(in, line)) {
    std::istringstream l(line);
    truth_profile p;
    l >> p.thickness_mm >> p.fwhm_mm >> p.a >> p.b >> p.c >> p.x0_mm;
    p.samples.resize((size_t)s.samples);
    for (double &v : p.samples)
      l >> v;
    if (!l) return {};
    s.profiles.push_back(std::move(p));
  }
  return s;
}

// The bands of true thickness the errors are reported in, mm.
struct thickness_band {
  double from, to;
  std::vector<double> errors; // mm, fitted minus true, of the fits that succeeded
  long failed = 0;
  long count() const { return (long)errors.size() + failed; }
  double mean() const {
    double s = 0;
    for (double e : errors)
      s += e;
    return errors.empty() ? 0 : s / errors.size();
  }
  double sd() const {
    const double m = mean();
    double s = 0;
    for (double e : errors)
      s += (e - m) * (e - m);
    return errors.size() > 1 ? std::sqrt(s / (errors.size() - 1)) : 0;
  }
};
inline std::vector<thickness_band> thickness_bands() { return {{0.3, 1, {}, 0}, {1, 2, {}, 0}, {2, 4, {}, 0}}; }
inline thickness_band *band_of(std::vector<thickness_band> &bands, double t_mm) {
  for (thickness_band &b : bands)
    if (t_mm >= b.from && t_mm < b.to + 1e-9) return &b;
  return nullptr;
}
