// Phantom calibration: landmarks to pairs of ends, discs sampled along the
// phantom, a least-squares line per phantom model.

#include "analysis/bmd_calibration.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Takes landmarks in and gives scale and offset out: calibrate_bmd turns the landmarks into
// positions in frames, pairs these as phantom ends, picks the phantom class from the squared
// length of the first pair, sums pixel values over discs at that class's sample points and fits
// the means against known densities. The order of the sample points ties the steps together, since
// fit_phantom gives a mean its density by index. A step that fails yields a result with ok false
// and a refusal; refusals from fit_phantom begin with this text, those from the pairing do not.
const char *const bmd_not_possible = "Calibration is not possible: ";

namespace {

const char *const outside_notice = "one of the landmarks is outside the CT data";
const char *const rod_outside_notice = "one of the rods is outside the CT data";
const char *const no_scale_notice = "the inserts' mean values give no positive scale";

// Frames further out than any data could hold stay representable: an absurd
// z from a crafted file must not overflow the conversion.
long nearest_frame(double z) {
  const double far = 0x1p52;
  // The negated comparison is also true for a NaN, which so becomes 2^52, a frame number past any
  // data, instead of reaching the cast.
  if (!(z < far)) z = far;
  if (!(z > -far)) z = -far;
  // The cast truncates towards zero, so the half is added away from zero: 2.5 gives 3 and -0.5
  // gives -1.
  return z > 0 ? (long)(z + 0.5) : (long)(z - 0.5);
}

bool frame_mapping(const bmd_frames &frames) {
  // Each frame index must have a slot in poses, though the slot may be null. The cast to long
  // comes before the subtraction, so no frames at all gives -1 and not a huge unsigned number.
  return !frames.poses.empty() && (long)frames.pixels.size() - 1 < (long)frames.poses.size();
}

// Sample points of one frame's pair of ends.
std::vector<vertex2d> sample_points(phantom_class kind, vertex2d A, vertex2d B) {
  const vertex2d d = B - A;
  // A vector at right angles to d, as long as d times c. The two cases turn opposite ways, so for
  // a sloping or level phantom the side is that of larger y whichever end was marked first;
  // swapping A and B leaves the curve of inserts where it was.
  auto side = [&](double c) { return d.x > 0 ? vertex2d(-d.y, d.x) * c : vertex2d(d.y, -d.x) * c; };
  switch (kind) {
  case phantom_class::six_insert: {
    const vertex2d s = side(1.0 / 173);
    return {A, A + d * 0.2 + s * 4, A + d * 0.4 + s * 6, A + d * 0.6 + s * 6, A + d * 0.8 + s * 4, B};
  }
  case phantom_class::five_insert: {
    const vertex2d s = side(1.0 / 148);
    return {A, A + d * 0.25 + s * 3, A + d * 0.5 + s * 5, A + d * 0.75 + s * 3, B};
  }
  case phantom_class::three_point:
    // The last two points lie half a length beyond B and beyond A: ends at x = 0 and x = 10 give
    // 15 and -5. fit_phantom reads one of them as water when the three rods are not a
    // water-in-the-middle phantom.
    return {A, (A + B) * 0.5, B, B * 1.5 - A * 0.5, A * 1.5 - B * 0.5};
  case phantom_class::old_three_rod:
    return {A, (A + B) * 0.5, B};
  case phantom_class::two_insert:
    break;
  }
  return {A, B};
}

// In cm^2: disc radii of 0.6 cm and 0.5 cm.
double squared_radius(phantom_class kind) {
  return kind == phantom_class::old_three_rod || kind == phantom_class::two_insert ? 0.36 : 0.25;
}

// Can be fewer than sample_points returns: the two outer points of three_point may fall off the
// image, and fit_phantom checks the one it uses by itself.
size_t points_needed(phantom_class kind) {
  switch (kind) {
  case phantom_class::six_insert:
    return 6;
  case phantom_class::five_insert:
    return 5;
  case phantom_class::three_point:
  case phantom_class::old_three_rod:
    return 3;
  case phantom_class::two_insert:
    break;
  }
  return 2;
}

struct line_fit {
  double slope = 0, intercept = 0;
};

// The x values must not all be equal, or the slope divides by zero; the density lists in
// fit_phantom meet this. For x = 150, 75, 0 and y = 160, 85, 10 the slope is 11250 / 11250 = 1 and
// the intercept (255 - 225) / 3 = 10.
line_fit least_squares(const std::vector<double> &x, const std::vector<double> &y) {
  const double n = (double)x.size();
  double sx = 0, sy = 0, sxy = 0, sxx = 0;
  for (size_t k = 0; k < x.size(); ++k)
    sx += x[k], sy += y[k], sxy += x[k] * y[k], sxx += x[k] * x[k];
  line_fit f;
  f.slope = (sxy - sx * sy / n) / (sxx - sx * sx / n);
  f.intercept = (sy - f.slope * sx) / n;
  return f;
}

wxString insert_line(const wxString &name, double mean, double equation) {
  return wxString::Format("Mean CT value for %s is %.2lf HU, equation gives %.2lf HU", name, mean, equation);
}

bmd_result refused(const char *why) {
  bmd_result r;
  r.refusal = wxString(bmd_not_possible) + why;
  return r;
}

} // namespace

std::vector<bmd_entry> bmd_landmark_entries(const std::vector<landmark_t> &marks, const bmd_frames &frames,
                                            const bmd_setup &setup) {
  const bool mapping = frame_mapping(frames);
  const size_t most = mapping ? 4 : 2;
  matrix16d to_image;
  if (mapping) {
    const double *c = setup.calibration;
    to_image.inverse(c[0], c[1], c[2], c[3], c[4], c[5]);
  }
  std::vector<bmd_entry> entries;
  for (const landmark_t &m : marks) {
    if (m.kind == LMARK_2D) {
      entries.push_back({nearest_frame(m.position.z), {m.position.x / setup.xscale, m.position.y / setup.yscale}});
    } else if (mapping) {
      // One landmark can add several entries when neighbouring frame planes pass close to it, so
      // the limit is tested inside this loop as well as after each landmark.
      for (size_t f = 0; f < frames.pixels.size() && entries.size() < most; ++f) {
        if (!frames.poses[f]) continue;
        matrix16d from_world;
        from_world.inverse(frames.poses[f]);
        // The inverted pose takes the point from the world into the frame, the inverted
        // calibration from there into the image, so q.z is its distance from the image plane.
        const vertex3d q = (to_image * from_world) * m.position;
        if (std::fabs(q.z) < 0.5 * std::fabs(setup.xscale))
          entries.push_back({(long)f, {q.x / setup.xscale, q.y / setup.yscale}});
      }
    }
    if (entries.size() >= most) break;
  }
  return entries;
}

bool bmd_choose_pairs(const std::vector<bmd_entry> &e, bmd_pairs *p, wxString *notice) {
  if (e.size() == 4) {
    const vertex2d d1 = e[1].at - e[0].at, d2 = e[3].at - e[2].at;
    // A positive dot product means both pairs run the same way along the phantom, so a1 and a2
    // mark the same end. Written as a negation, the test also refuses a NaN.
    if (e[0].frame != e[1].frame || e[2].frame != e[3].frame || !(d1.x * d2.x + d1.y * d2.y > 0)) {
      *notice = "The first two landmarks should be at either end of the phantom in one frame and the next two at "
                "the same ends of the phantom in another frame.";
      return false;
    }
    *p = {e[0].frame, e[2].frame, e[0].at, e[1].at, e[2].at, e[3].at};
    // sample_phantom walks upwards from f0 to f1, so the earlier pair must come first.
    if (p->f1 < p->f0) *p = {e[2].frame, e[0].frame, e[2].at, e[3].at, e[0].at, e[1].at};
    return true;
  }
  if (e.size() == 2) {
    if (e[0].frame != e[1].frame) {
      *notice = "The two landmarks should be in the same frame, one at either end of the phantom.";
      return false;
    }
    *p = {e[0].frame, e[0].frame, e[0].at, e[1].at, e[0].at, e[1].at};
    return true;
  }
  *notice = "To calibrate for BMD, you need to position two landmarks in the phantom rods / compartments, one at "
            "each end of the phantom, in the same frame. Ideally you should also locate two further landmarks at the "
            "same ends of the phantom in another frame.";
  return false;
}

// The limits are squared lengths of 14, 8, 6 and 4.2 cm. Ends 10 cm apart give 100, a five_insert;
// a length exactly on a limit falls to the shorter class.
phantom_class classify_phantom(double L2) {
  if (L2 > 196) return phantom_class::six_insert;
  if (L2 > 64) return phantom_class::five_insert;
  if (L2 > 36) return phantom_class::three_point;
  if (L2 > 17.64) return phantom_class::old_three_rod;
  return phantom_class::two_insert;
}

bmd_samples sample_phantom(const bmd_pairs &p, phantom_class kind, const bmd_frames &frames, const bmd_setup &setup) {
  const size_t points = sample_points(kind, p.a1, p.b1).size();
  bmd_samples out{std::vector<long>(points, 0), std::vector<double>(points, 0.0)};
  // The squared radius in pixels: 0.25 cm^2 with pixels of 0.05 cm gives 0.25 / 0.0025 = 100, a
  // reach of 10 pixels.
  const double limit = squared_radius(kind) / (setup.xscale * setup.yscale);
  const double reach = std::sqrt(std::fabs(limit));
  const long W = frames.width, H = frames.height;
  // Frames outside the data add nothing, however far apart the pairs are.
  const long first = std::max(p.f0, 0L), last = std::min(p.f1, (long)frames.pixels.size() - 1);
  for (long f = first; f <= last; ++f) {
    if (!frames.pixels[(size_t)f]) continue;
    const unsigned short *pixels = frames.pixels[(size_t)f];
    // The ends move in a straight line between the marked frames: with f0 = 10 and f1 = 20, frame
    // 15 has v = 0.5. A single frame would give 0 / 0, hence the separate case.
    const double v = p.f1 == p.f0 ? 0.0 : (double)(f - p.f0) / (double)(p.f1 - p.f0);
    const vertex2d A = p.a1 * (1 - v) + p.a2 * v, B = p.b1 * (1 - v) + p.b2 * v;
    const std::vector<vertex2d> P = sample_points(kind, A, B);
    for (size_t k = 0; k < P.size(); ++k) {
      // Positions start at the corner of the first pixel, so pixel (x, y) is
      // centred on (x + 0.5, y + 0.5): the disc takes the pixels whose centres
      // lie within the radius. Only pixels within its bounding box can.
      const long x0 = std::max(0L, (long)std::floor(P[k].x - 0.5 - reach)),
                 x1 = std::min(W - 1, (long)std::ceil(P[k].x - 0.5 + reach));
      const long y0 = std::max(0L, (long)std::floor(P[k].y - 0.5 - reach)),
                 y1 = std::min(H - 1, (long)std::ceil(P[k].y - 0.5 + reach));
      long n = 0;
      double s = 0;
      for (long y = y0; y <= y1; ++y)
        for (long x = x0; x <= x1; ++x) {
          const double dx = (double)x + 0.5 - P[k].x, dy = (double)y + 0.5 - P[k].y;
          if (dx * dx + dy * dy < limit) {
            ++n;
            s += pixels[x + y * W] * setup.multiplier + setup.offset;
          }
        }
      // Counts and sums run on over the frames, so the mean weighs each pixel equally, and a disc
      // cut by the image edge in one frame counts for less there.
      out.count[k] += n;
      out.sum[k] += s;
    }
  }
  return out;
}

bmd_result fit_phantom(phantom_class kind, const bmd_samples &samples, double cortical_value) {
  for (size_t k = 0; k < points_needed(kind); ++k)
    if (samples.count[k] == 0) return refused(outside_notice);
  std::vector<double> m(samples.count.size(), 0.0);
  for (size_t k = 0; k < m.size(); ++k)
    m[k] = samples.count[k] ? samples.mean(k) : 0.0;

  bmd_result r;
  std::vector<double> x, y;
  std::vector<wxString> names;
  const char *summary = "HA-equivalent density for %.2lf HU is %.2lf mg/cc";
  const double *water = nullptr;
  bool solid = false;
  static const double solid_k2hpo4[5] = {375.8, 157.0, 58.9, -53.4, -51.8};
  static const double solid_water[5] = {923.2, 1119.5, 1103.6, 1057.0, 1012.2};
  switch (kind) {
  case phantom_class::six_insert:
    // The user may mark either end first. The densest insert is the brightest, so a brighter far
    // end means the means must be reversed to match the densities below.
    if (m[5] > m[0]) std::swap(m[0], m[5]), std::swap(m[1], m[4]), std::swap(m[2], m[3]);
    r.model = "QRM-BDC 6 insert HA";
    x = {800, 600, 400, 200, 100, 0};
    y = m;
    names = {"800 mg HA", "600 mg HA", "400 mg HA", "200 mg HA", "100 mg HA", "0 mg HA"};
    break;
  case phantom_class::five_insert: {
    if (m[4] > m[0]) std::swap(m[0], m[4]), std::swap(m[1], m[3]);
    // Has to come before the ratio below, which divides by this difference.
    if (m[0] == m[3]) return refused(no_scale_notice);
    names = {"E", "D", "C", "B", "A"};
    // How far the middle insert stands above the fourth, as a share of the range. Densities of
    // 200, 100, 50 and 0 on a line give 50 / 200 = 0.25, liquid; the solid tables at slope 1 give
    // 158.9 / 295.4 = 0.54.
    if ((m[2] - m[3]) / (m[0] - m[3]) > 0.35) {
      r.model = "Mindways Solid K2HPO4";
      solid = true;
      water = solid_water;
      for (size_t k = 0; k < 5; ++k)
        x.push_back(solid_k2hpo4[k]), y.push_back(m[k] - solid_water[k]);
      summary = "K2HPO4-equivalent density for %.2lf HU is %.2lf mg/cc";
    } else {
      r.model = "Mindways Liquid K2HPO4";
      x = {200, 100, 50, 0};
      y = {m[0], m[1], m[2], m[3]};
      names.resize(4);
      summary = "Liquid-derived K2HPO4-equivalent density for %.2lf HU is %.2lf mg/cc";
    }
    break;
  }
  case phantom_class::three_point:
    // A middle darker than both ends is water between two inserts. Otherwise the rods are taken as
    // 200, 100 and 50, and water is read beyond the weakest one.
    if (m[0] > m[1] && m[2] > m[1]) {
      if (m[2] > m[0]) std::swap(m[0], m[2]);
      r.model = "QRM-BDC 3 insert HA";
      x = {200, 0, 100};
      y = {m[0], m[1], m[2]};
      names = {"200 mg HA", "water", "100 mg HA"};
    } else {
      size_t water_point = 3;
      // Point 3 lies beyond B and point 4 beyond A. If A is the dim end, water is on its side:
      // means 55, 105, 205 are turned to 205, 105, 55 and water comes from point 4.
      if (m[2] > m[0]) std::swap(m[0], m[2]), water_point = 4;
      if (samples.count[water_point] == 0) return refused(rod_outside_notice);
      r.model = "Image Analysis HA";
      x = {200, 100, 50, 0};
      y = {m[0], m[1], m[2], m[water_point]};
      names = {"200 mg HA", "100 mg HA", "50 mg HA", "water"};
    }
    break;
  case phantom_class::old_three_rod:
    if (m[2] > m[0]) std::swap(m[0], m[2]);
    r.model = "Old (?) Image Analysis HA";
    x = {150, 75, 0};
    y = {m[0], m[1], m[2]};
    names = {"150 mg HA", "75 mg HA", "water"};
    break;
  case phantom_class::two_insert: {
    r.model = "Siemens Osteo HA";
    const double low = std::min(m[0], m[1]), high = std::max(m[0], m[1]);
    // Two points need no fit: means of 260 and 0 give a scale of 1.3 and an offset of 0. No insert
    // notes are written for this class.
    r.scale = (high - low) / 200;
    r.offset = low;
    r.store_before_summary = true;
    y = {high, low};
    break;
  }
  }
  r.means = y;
  if (kind != phantom_class::two_insert) {
    const line_fit f = least_squares(x, y);
    // Only the stored scale and offset take the solid phantom's corrections; the insert notes
    // below compare the means with the uncorrected line.
    r.scale = solid ? f.slope - 0.2174 : f.slope;
    r.offset = solid ? f.intercept + 999.6 : f.intercept;
    for (size_t k = 0; k < x.size(); ++k) {
      const double mean = water ? y[k] + water[k] : y[k];
      const double equation = f.slope * x[k] + (water ? water[k] : 0.0) + f.intercept;
      r.insert_notes.push_back(insert_line(names[k], mean, equation));
    }
    // y has the water values taken off for the solid phantom, so the plain means are put back for
    // the caller.
    if (water) r.means = m;
  }
  // Also refuses a NaN scale, and keeps the division below from a zero. The refusal is a new
  // result, so the model and notes gathered so far are dropped.
  if (!(r.scale > 0) || !std::isfinite(r.offset)) return refused(no_scale_notice);
  r.summary = wxString::Format(summary, cortical_value, (cortical_value - r.offset) / r.scale);
  r.ok = true;
  return r;
}

bmd_result calibrate_bmd(const std::vector<landmark_t> &marks, const bmd_frames &frames, const bmd_setup &setup) {
  bmd_pairs pairs;
  wxString notice;
  if (!bmd_choose_pairs(bmd_landmark_entries(marks, frames, setup), &pairs, &notice)) {
    bmd_result r;
    r.refusal = notice;
    return r;
  }
  const vertex2d d = pairs.b1 - pairs.a1;
  // Only the first pair decides the class. Ends 200 pixels apart with 0.05 cm pixels give 40000 *
  // 0.0025 = 100 cm^2.
  const phantom_class kind = classify_phantom((d.x * d.x + d.y * d.y) * setup.xscale * setup.yscale);
  return fit_phantom(kind, sample_phantom(pairs, kind, frames, setup), setup.cortical_value);
}
