// Sampling the laid lines: bicubic values in the frame or between the frames of
// the stack, the lines aligned on the central one and averaged, then the
// estimator.

#include "analysis/thickness.h"

#include "core/dynabuf.h"
#include "core/no_value.h"
#include "volume/bicubic.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

using stored_values::none;
constexpr long max_samples = 100000;
// Pixels between the lines beside the central one whose differences give the
// noise: bicubic interpolation reads two pixels either side, so lines three
// pixels apart share hardly any (one column, at its smallest weight).
constexpr double side_gap = 3;

// The frames' pixels (read once per measurement) and, for sampling between
// frames, where each frame lies against the measured one: on a plain stack
// their signed distances from the measured frame (NaN for a frame without a
// pose, so that a sample needing it is invalid), on any other the measured
// frame's coordinates in each frame. A place outside the image data (off the
// frame, beyond the stack, needing a frame without a pose or an image, or
// whose interpolation reaches a pixel outside the scanned field) reads as
// NaN, apart from a value that is merely invalid.
struct frame_reader {
  const thickness &t;
  long frames;
  std::vector<const unsigned short *> p16;
  std::vector<const unsigned char *> p8;
  std::vector<double> distance;
  std::vector<frame_step> steps; // empty on a plain stack
  std::vector<char> posed;

  frame_reader(const thickness &rec, long measured, bool grid) : t(rec) {
    const thickness_settings &s = rec.settings;
    frames = std::min<long>(s.buf_frames, (long)bufp->images.size());
    p16.assign((size_t)frames, nullptr);
    p8.assign((size_t)frames, nullptr);
    for (long f = 0; f < frames; ++f) {
      const cip_t &im = bufp->images[(size_t)f];
      if (!im.ptr) continue;
      if (im.ptr->pixels16 && !s.eight_bit) {
        p16[(size_t)f] = im.ptr->pixels16;
      } else {
        im.update();
        p8[(size_t)f] = im.ptr->pixels;
      }
    }
    if (!grid) return;
    std::shared_ptr<const posed_stack> stack = s.stack;
    if (!stack || (long)stack->posed.size() < frames)
      stack = std::make_shared<const posed_stack>(
          place_frames(loaded_poses(frames), matrix16d(), s.xscale, s.yscale, s.buf_width, s.buf_height));
    if (!stack->straight) {
      // A sheared stack (a tilted gantry) or turned frames: a point lies
      // elsewhere across each frame than across the measured one.
      steps.assign((size_t)frames, frame_step());
      posed.assign((size_t)frames, 0);
      if (!stack->posed[(size_t)measured]) return;
      for (long f = 0; f < frames; ++f)
        if (stack->posed[(size_t)f]) posed[(size_t)f] = 1, steps[(size_t)f] = step_between(*stack, measured, f);
      return;
    }
    distance.assign((size_t)frames, NAN);
    const float *here = bufp->pose_of(measured);
    if (!here) return;
    for (long f = 0; f < frames; ++f) {
      const float *pose = bufp->pose_of(f);
      if (!pose) continue;
      const double dx = pose[0] - here[0], dy = pose[1] - here[1], dz = pose[2] - here[2];
      const double dd = std::sqrt(dx * dx + dy * dy + dz * dz);
      distance[(size_t)f] = f < measured ? -dd : dd;
    }
  }
  double in_frame(long f, double x, double y) const {
    if (f < 0 || f >= frames) return NAN;
    const double fx = std::floor(x), fy = std::floor(y);
    if (!(std::fabs(fx) < 1e9 && std::fabs(fy) < 1e9)) return NAN;
    const long c = (long)fx, r = (long)fy;
    const thickness_settings &s = t.settings;
    if (p16[(size_t)f])
      return bicubic_value(p16[(size_t)f], s.buf_width, s.buf_height, c, r, x - fx, y - fy, s.hum, s.hub, NAN,
                           s.has_padding ? &s.padding : nullptr);
    if (p8[(size_t)f])
      return bicubic_value(p8[(size_t)f], s.buf_width, s.buf_height, c, r, x - fx, y - fy, s.hum, s.hub, NAN);
    return NAN;
  }
  // The value at (x, y) and height h (cm) over the measured frame, between
  // the two frames around it: on a plain stack (no steps), and on any other.
  double between_on_normal(long measured, double x, double y, double h) const {
    const auto d = [&](long k) { return distance[(size_t)k]; };
    return walk(
        measured, [&](long k) { return !std::isnan(d(k)); }, [&](long k) { return h < d(k); },
        [&](long k) { return h > d(k); }, [&](long f) { return d(f + 1) == d(f); },
        [&](long f) { return (h - d(f)) / (d(f + 1) - d(f)); }, [&](long k) { return in_frame(k, x, y); });
  }
  double between_posed(long measured, double x, double y, double h) const {
    const auto height = [&](long k) { return steps[(size_t)k].height(x, y, h); };
    return walk(
        measured, [&](long k) { return posed[(size_t)k] != 0; }, [&](long k) { return height(k) < 0; },
        [&](long k) { return height(k) > 0; }, [&](long f) { return height(f) == height(f + 1); },
        [&](long f) {
          const double above = height(f);
          return above / (above - height(f + 1));
        },
        [&](long k) {
          const frame_step &s = steps[(size_t)k];
          return in_frame(k, s.column(x, y, h), s.row(x, y, h));
        });
  }
  // The search for the pair of frames around a point, given whether frame k
  // has a pose, whether the point lies below or above frame k (frame numbers
  // grow upwards), whether frames f and f + 1 meet at the point, the point's
  // place between frames f and f + 1 (0 on f, 1 on f + 1), and frame k's
  // value there.
  template <class Posed, class Below, class Above, class Meet, class Place, class Value>
  double walk(long measured, Posed posed_at, Below below, Above above, Meet meet, Place place, Value value) const {
    const double inv = t.settings.invalid;
    if (frames < 2) return NAN;
    long f = measured < frames - 1 ? measured : measured - 1;
    if (!posed_at(f) || !posed_at(f + 1)) return NAN;
    // The walk stops before a frame without a pose; a height past it is then
    // outside the pair and invalid, unless it lies on the last posed frame
    // within the tolerance below (as a line one frame spacing away does when
    // rounding puts it a hair beyond).
    while (below(f) && f > 0 && posed_at(f - 1))
      --f;
    while (above(f + 1) && f + 1 < frames - 1 && posed_at(f + 2))
      ++f;
    if (meet(f)) return inv;
    double w = place(f);
    if (below(f) || above(f + 1)) {
      if (std::fabs(w) <= 0.05)
        w = 0;
      else if (std::fabs(w - 1) <= 0.05)
        w = 1;
      else
        return NAN;
    }
    if (w == 0) return value(f);
    if (w == 1) return value(f + 1);
    const double v0 = value(f), v1 = value(f + 1);
    if (std::isnan(v0) || std::isnan(v1)) return NAN;
    if (!(v0 > inv && v1 > inv)) return inv;
    return w * v1 + (1 - w) * v0;
  }
};

// How much the noise of samples k apart has in common (k = 0, 1, ...; 1 at
// 0), from a series of noise (NaN where none) whose standard deviation is
// `spread`. Neighbouring samples share it by the middle of their
// differences (which the noise alone spreads by twice the unshared part of
// its variance), so that the few samples where an edge crossed the lines
// unevenly do not decide it; samples farther apart by a Gaussian through
// that, which keeps every weighing of the samples' noise a variance (a
// share measured at each distance on its own need not).
std::vector<double> sample_correlation(const std::vector<double> &noise, double spread) {
  const long n = (long)noise.size();
  std::vector<double> differences;
  for (long i = 0; i + 1 < n; ++i)
    if (!std::isnan(noise[(size_t)i]) && !std::isnan(noise[(size_t)(i + 1)]))
      differences.push_back(std::fabs(noise[(size_t)i] - noise[(size_t)(i + 1)]));
  std::vector<double> rho{1.0};
  if (differences.empty() || !(spread > 0)) return rho;
  std::nth_element(differences.begin(), differences.begin() + (long)differences.size() / 2, differences.end());
  const double apart = 1.4826 * differences[differences.size() / 2];
  const double next = std::min(1 - apart * apart / (2 * spread * spread), 0.99);
  for (long k = 1; next > 0 && k < n; ++k) {
    const double r = std::pow(next, (double)(k * k));
    if (r < 0.01) break;
    rho.push_back(r);
  }
  return rho;
}

// Samples along a line of `length` cm.
long sample_count(const thickness_settings &s, double length) {
  double spacing = (s.xscale + s.yscale) / 2;
  if (s.zscale != 0 && std::fabs(s.zscale) < spacing) spacing = std::fabs(s.zscale);
  long n;
  if (s.output_data > 0) {
    n = std::min(s.output_data, max_samples);
  } else {
    const double want = std::ceil(length / (0.5 * spacing));
    n = want < (double)max_samples ? (long)want : max_samples;
  }
  return std::max(n, 50L);
}

// The noise of one line's samples: four lines beside the central one, at one
// and two gaps to either side across it (so that no two share a pixel),
// combined so that the structure along the line cancels wherever it changes
// across the line no faster than a parabola; what is left is their noise.
side_noise measure_side_noise(const thickness &t, const frame_reader &reader, long frame_index, long n) {
  const double inv = t.settings.invalid;
  const vertex2d S = t.line_start[0], E = t.line_end[0];
  const double dx = E.x - S.x, dy = E.y - S.y, across = std::hypot(dx, dy);
  const vertex2d side = across > 1e-9 ? vertex2d(-dy / across, dx / across) : vertex2d(1, 0);
  const double zs = t.in_frame ? 0 : t.line_start_z[0], ze = t.in_frame ? 0 : t.line_end_z[0];
  const auto value = [&](double x, double y, double tau) {
    if (t.in_frame) return reader.in_frame(frame_index, x, y);
    const double h = zs + (ze - zs) * tau;
    return reader.steps.empty() ? reader.between_on_normal(frame_index, x, y, h)
                                : reader.between_posed(frame_index, x, y, h);
  };
  // Per sample the combination (NaN where a line holds no value), whose
  // values a few samples apart share what the interpolation lets them share
  // of the pixels' noise.
  std::vector<double> combined((size_t)n, NAN);
  std::vector<double> spread;
  spread.reserve((size_t)n);
  for (long i = 0; i < n; ++i) {
    const double tau = n > 1 ? (double)i / (double)(n - 1) : 0;
    const double x = S.x + dx * tau - 0.5, y = S.y + dy * tau - 0.5;
    double v[4];
    bool held = true;
    for (int j = 0; j < 4; ++j) {
      const double o = side_gap * (j < 2 ? j - 2 : j - 1); // -2, -1, 1, 2 gaps
      v[j] = value(x + o * side.x, y + o * side.y, tau);
      held = held && v[j] > inv;
    }
    // Weights -1, 2, -2, 1 sum to 0 against a constant, a slope and a
    // parabola across the line; their squares to 10.
    if (!held) continue;
    combined[(size_t)i] = (-v[0] + 2 * v[1] - 2 * v[2] + v[3]) / std::sqrt(10.0);
    spread.push_back(std::fabs(combined[(size_t)i]));
  }
  // The middle of them: where an edge crosses the lines unevenly (a corner,
  // a small structure, a thick cortex curving away over the lines' span) a
  // few samples differ by more than noise.
  side_noise noise;
  noise.measured = true;
  if ((long)spread.size() < n / 2 || spread.empty()) return noise;
  std::nth_element(spread.begin(), spread.begin() + (long)spread.size() / 2, spread.end());
  noise.one_line = 1.4826 * spread[spread.size() / 2];
  noise.correlation = sample_correlation(combined, noise.one_line);
  return noise;
}

} // namespace

side_noise thickness::noise_at_point(const thickness_settings &s, long frame_index, vertex3d p, vertex3d n) {
  side_noise noise;
  if (lay_lines(s, frame_index, p, n, false, 0, vertex3d(), none)) {
    const frame_reader reader(*this, frame_index, !in_frame);
    noise = measure_side_noise(*this, reader, frame_index, sample_count(settings, line_length));
  }
  reset();
  return noise;
}

long thickness::solve(long frame_index) {
  const thickness_settings &s = settings;
  const long n = sample_count(s, line_length);
  const long lines = num_lines, f = lines > 1 ? 2 : 1, fn = f * n;
  prepare_arrays(n);
  std::vector<double> R((size_t)fn), B((size_t)fn), sums((size_t)n, 0.0), per_line;
  std::vector<char> off_data((size_t)fn, 0);
  std::vector<long> counts((size_t)n, 0);
  const bool keep_lines = lines > 1 && !fixed && s.threshold && s.endo_model;
  const double inv = s.invalid;
  try {
    if (keep_lines) per_line.assign((size_t)lines * (size_t)n, inv);
  } catch (const std::bad_alloc &) {
    return 10;
  }
  update_weighting_location((n - 1) * point_fraction, false);

  const frame_reader reader(*this, frame_index, !in_frame);
  const long p = 2 * line_width;
  for (long k = 0; k < lines; ++k) {
    if (!in_frame && line_start_z[(size_t)k] == -1 && line_end_z[(size_t)k] == -1) continue;
    std::vector<double> &buf = k == 0 ? R : B;
    // The line's samples, each read by read(x, y, tau). The way of reading is
    // chosen once a line, which keeps the choice out of the loop over samples.
    // The central line, which the others are aligned on, also notes where it
    // leaves the image data.
    const auto sample = [S = line_start[(size_t)k], E = line_end[(size_t)k], fn, inv, out = buf.data(),
                         off = k == 0 ? off_data.data() : nullptr](const auto &read) {
      for (long q = 0; q < fn; ++q) {
        const double tau = fn > 1 ? (double)q / (double)(fn - 1) : 0;
        const double x = S.x + (E.x - S.x) * tau - 0.5, y = S.y + (E.y - S.y) * tau - 0.5;
        const double v = read(x, y, tau);
        out[q] = std::isnan(v) || v < inv ? inv : v;
        if (off) off[q] = std::isnan(v);
      }
    };
    if (in_frame) {
      sample([&](double x, double y, double) { return reader.in_frame(frame_index, x, y); });
    } else {
      const double zs = line_start_z[(size_t)k], ze = line_end_z[(size_t)k];
      if (reader.steps.empty())
        sample([&](double x, double y, double tau) {
          return reader.between_on_normal(frame_index, x, y, zs + (ze - zs) * tau);
        });
      else
        sample([&](double x, double y, double tau) {
          return reader.between_posed(frame_index, x, y, zs + (ze - zs) * tau);
        });
    }
    if (lines == 1) {
      std::copy(R.begin(), R.begin() + n, profile.begin());
      break;
    }
    auto add = [&](long i, double v) {
      if (!(v > inv)) return;
      sums[(size_t)i] += v;
      ++counts[(size_t)i];
      if (keep_lines) per_line[(size_t)(k * n + i)] = v;
    };
    if (k == 0) {
      for (long q = 0; q < fn; q += 2)
        add(q / 2, R[(size_t)q]);
      continue;
    }
    auto cost = [&](long v) {
      double sum = 0;
      long count = 0;
      for (long j = p; j <= fn - p - 1; ++j) {
        const double r = R[(size_t)j], b = B[(size_t)(j + v)];
        if (r > inv && b > inv) sum += std::fabs(b - r) * weight[(size_t)(j / 2)], ++count;
      }
      return count ? sum / count : 0.0;
    };
    long shift = 0;
    if (p >= 2) {
      double best = cost(0);
      for (long v = 1; v <= p - 1; ++v) {
        const double cv = cost(v);
        if (!(cv < best)) break;
        best = cv, shift = v;
      }
      for (long v = -1; v >= -(p - 1); --v) {
        const double cv = cost(v);
        if (!(cv < best)) break;
        best = cv, shift = v;
      }
    }
    for (long i = 0; i < n; ++i) {
      const long q = shift + 2 * i;
      if (q >= 0 && q < fn) add(i, B[(size_t)q]);
    }
  }
  if (lines > 1)
    for (long i = 0; i < n; ++i)
      profile[(size_t)i] = counts[(size_t)i] > lines / 2 ? sums[(size_t)i] / counts[(size_t)i] : inv;
  {
    const side_noise noise = given_noise.measured ? given_noise : measure_side_noise(*this, reader, frame_index, n);
    sampled_noise = 0;
    noise_correlation.assign(1, 1.0);
    if (noise.one_line > 0) {
      long used = 0;
      for (long k = 0; k < lines; ++k)
        used += in_frame || line_start_z[(size_t)k] != -1 || line_end_z[(size_t)k] != -1;
      // Averaging over the bundle lowers it.
      sampled_noise = noise.one_line / std::sqrt((double)std::max(used, 1L));
      noise_correlation = noise.correlation;
    }
  }
  // A sample the other lines still give a value for is inside the data.
  for (long i = 0; i < n; ++i)
    outside[(size_t)i] = off_data[(size_t)(lines > 1 ? 2 * i : i)] && !(profile[(size_t)i] > inv);
  return finish_profile(keep_lines ? &per_line : nullptr);
}

long thickness::finish_profile(std::vector<double> *per_line) {
  sampled = true;
  step_factor = (num_samples - 1) / line_length;
  auto clear = [&] {
    rms = thickness_error = outer_gap_error = inner_gap_error = blur_error = endo_error = density_b_error =
        density_c_error = thickness_spread = none;
  };
  clear();
  layer_model = false;
  density_given = blur_given = no_estimate;
  measured_a = measured_b = measured_c = true;
  fitted_first = 0;
  fitted_last = num_samples - 1;
  const long status = per_line                        ? binarised_estimate(*per_line)
                      : !fixed && !settings.threshold ? fit_layers()
                                                      : threshold_estimate();
  if (status > 3) {
    clear();
    refusal = fit_refusal::failed;
    return status;
  }
  // Every technique's estimate passes the same test before it counts.
  refusal = judge_thickness_fits ? check_fit() : fit_refusal::none;
  if (refusal == fit_refusal::none) return status;
  clear();
  return 10;
}

long thickness::estimate(const thickness_settings &s, const double *samples, long n, double length, double fraction,
                         double density, bool fixed_mode) {
  reset();
  settings = s;
  if (n < 4 || !(length > 0)) return 10;
  fixed = fixed_mode;
  line_length = length;
  point_fraction = fraction;
  line_width = settings.width = std::clamp(s.width, 0L, 50L);
  inner_layer = fixed || s.inner_layer;
  outer_layer = fixed || s.outer_layer;
  in_frame = true;
  normal = direction = vertex3d(1, 0, 0);
  slice_blur = 0;
  num_lines = 1;
  prepare_arrays(n);
  std::copy(samples, samples + n, profile.begin());
  fit_context.static_thickness_b = density != none ? density : s.b;
  update_weighting_location((n - 1) * fraction, false);
  const long status = finish_profile(nullptr);
  fitted = status <= 3;
  return status;
}
