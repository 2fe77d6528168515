/*
 * Measures a spine from its landmarks and writes the result as a table. measure_spine reads the
 * vertebrae, builds a patient frame (centre, lateral, axial, dorsal) in spine_state, and expresses
 * each fully marked vertebra as rotations and offsets in that frame. Those offsets feed find_cobb,
 * which picks two end rows, selected or automatic, and gets the angle from cobb_angle. Positions
 * are in cm and are multiplied by 10 wherever mm are needed. spine_table_text does no measuring:
 * it prints the values it is handed, so they must come from the same landmarks.
 */
#include "app/logic/spine_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int rows = spine_vertebra_count;

struct vertebra {
  bool marked = false;
  vertex3d L, S, R, P;
};

vertebra read_vertebra(const landmarks &marks, int v) {
  vertebra out;
  landmarks::const_iterator l, s, r;
  // A vertebra counts as marked only with all three landmarks; with one missing it is returned
  // unmarked and its points are not to be used.
  if (!marks.find(0, v, &l) || !marks.find(1, v, &s) || !marks.find(2, v, &r)) return out;
  out = {true, l->position, s->position, r->position, vertebra_centre(l->position, s->position, r->position)};
  return out;
}

double degrees(double radians) { return radians * 180 / M_PI; }

// The rotation of w about `axis` away from the lateral axis X.
double turn_about(const vertex3d &w, const vertex3d &axis, const vertex3d &X) {
  // The part of w along the axis is removed first, so a tilt towards the axis does not affect the
  // angle. The arcsine limits the result to -90 to 90 degrees, and the clamp keeps rounding from
  // pushing its argument out of range.
  const vertex3d in_plane = (w - axis * w.dot(axis)).norm();
  return degrees(std::asin(std::clamp(in_plane.cross(X).dot(axis), -1.0, 1.0)));
}

// The run of consecutive fully marked rows that holds rows `first` to `last`.
bool run_holding(const vertebra (&v)[rows], int first, int last, int *lo, int *hi) {
  for (int r = first; r <= last; ++r)
    if (!v[r].marked) return false;
  *lo = first, *hi = last;
  while (*lo > 0 && v[*lo - 1].marked)
    --*lo;
  while (*hi < rows - 1 && v[*hi + 1].marked)
    ++*hi;
  // A single row is not a run, since the construction needs two different ends.
  return *hi > *lo;
}

// The Cobb construction over one run of rows lo to hi.
struct cobb_curve {
  int lo, hi;
  // These point to the caller's arrays, indexed by row and not from lo; the curve must not outlive
  // them.
  const double *a, *l, *o; // axial position, lateral and dorsal offset (mm) by row
  double dev[rows] = {};

  // False when the run's ends share their axial position.
  bool build() {
    const double span = a[hi] - a[lo];
    if (span == 0) return false;
    for (int v = lo; v <= hi; ++v) {
      // Subtracts the straight line between the run's end rows, so dev is 0 at both ends. With
      // ends at axial 0 and 100 mm and lateral 0 and 10 mm, a row at 40 mm with lateral 9 mm has t
      // = 0.4 and deviates by 5 mm.
      const double t = (a[v] - a[lo]) / span;
      dev[v] = l[v] - (1 - t) * l[lo] - t * l[hi];
    }
    return true;
  }
  // The signed slope of the deviation at row k; none for a zero axial step.
  std::optional<double> slope(int k) const {
    // Reads both neighbours, so k must lie strictly between lo and hi; the callers see to that.
    const double step = a[k + 1] - a[k - 1];
    if (step == 0) return std::nullopt;
    return (dev[k + 1] - dev[k - 1]) / step;
  }
};

const char *const not_able = "Not able to calculate Cobb angle";

// The angle between the end rows f (upper) and g (lower); none where the
// construction divides by zero.
std::optional<double> cobb_angle(const cobb_curve &c, int f, int g, const vertebra (&v)[rows], spine_state &s) {
  const std::optional<double> mf = c.slope(f), sg = c.slope(g);
  if (!mf || !sg) return std::nullopt;
  const double mg = std::fabs(*sg), sum = mg + std::fabs(*mf);
  if (sum == 0) return std::nullopt;
  // Places the vertex where lines leaving both ends at their slopes reach the same lateral
  // deviation. The 0.1 turns mm into cm. For ends 100 mm apart with slopes of size 0.3 at f and
  // 0.2 at g, h is 10 * 0.2 / 0.5 = 4 cm, and 0.3 * 4 equals 0.2 * 6.
  const double h = (c.a[g] - c.a[f]) * 0.1 * mg / sum;
  // The factor 0.05 is half the dorsal difference, turned from mm into cm.
  const vertex3d Q = v[f].P + s.axial * h + s.lateral * (*mf * h) + s.dorsal * (0.05 * (c.o[g] - c.o[f]));
  // The dorsal part is dropped so that the angle is measured in the coronal plane.
  auto coronal = [&](vertex3d e) { return e - s.dorsal * e.dot(s.dorsal); };
  const vertex3d e1 = coronal(v[f].P - Q), e2 = coronal(v[g].P - Q);
  if (e1.length() == 0 || e2.length() == 0) return std::nullopt;
  s.cobb_vertex = Q;
  // The angle at Q between the directions to the two ends is 180 degrees for a straight spine, so
  // its supplement is reported.
  return 180 - degrees(std::acos(std::clamp(e1.norm().dot(e2.norm()), -1.0, 1.0)));
}

// Walking away from the apex by `step`, the last row at which the deviation keeps
// getting steeper; -1 when the first step is not steeper. False for a zero step.
bool steepest_end(const cobb_curve &c, int apex, int step, int *end) {
  std::optional<double> k_slope = c.slope(apex);
  if (!k_slope) return false;
  double previous = std::fabs(*k_slope);
  *end = -1;
  // The run's end rows are left out because slope needs a neighbour on both sides. With absolute
  // slopes 0.05 at the apex, then 0.2, 0.3 and 0.25, the walk stops at the second row from the
  // apex; an equal slope also stops it.
  for (int k = apex + step; k > c.lo && k < c.hi; k += step) {
    k_slope = c.slope(k);
    if (!k_slope) return false;
    if (std::fabs(*k_slope) <= previous) break;
    *end = k;
    previous = std::fabs(*k_slope);
  }
  return true;
}

wxString cobb_text(const std::optional<double> &angle, const char *label, spine_state &s) {
  if (!angle) {
    // Clearing both ends keeps the state from naming end rows for an angle that was not found.
    s.cobb_upper = s.cobb_lower = -1;
    return not_able;
  }
  return wxString::Format("Cobb angle is %.1f deg %s", *angle, label);
}

// The two selected rows usable as manual ends: inside 1..20 with both neighbours
// fully marked; upper above lower.
void manual_ends(const std::vector<int> &selected, const vertebra (&v)[rows], spine_state &s) {
  if (selected.size() != 2) return;
  auto usable = [&](int r) { return r >= 1 && r <= rows - 2 && v[r - 1].marked && v[r].marked && v[r + 1].marked; };
  // The rows are checked one by one, so a single usable row sets just its own end and find_cobb
  // does not take the manual route.
  if (usable(selected[0])) s.cobb_upper = selected[0];
  if (usable(selected[1])) s.cobb_lower = selected[1];
  if (s.cobb_upper >= 0 && s.cobb_lower >= 0 && s.cobb_lower < s.cobb_upper) std::swap(s.cobb_upper, s.cobb_lower);
}

wxString find_cobb(const std::vector<int> &selected, const vertebra (&v)[rows], const double *a, const double *l,
                   const double *o, spine_state &s) {
  s.cobb_upper = s.cobb_lower = -1;
  manual_ends(selected, v, s);
  const bool manual = s.cobb_upper >= 0 && s.cobb_lower >= 0;
  int lo = 0;
  while (lo < rows && !v[lo].marked)
    ++lo;
  int hi = lo;
  while (hi + 1 < rows && v[hi + 1].marked)
    ++hi;
  // Six consecutive marked rows are the least for the automatic search, which looks at the first
  // run from the top and no other.
  const bool long_run = lo < rows && hi - lo >= 5;
  const char *label = long_run ? "(auto)" : "(manual)";
  if (manual) {
    // The ends take their slopes from the run that holds them both.
    cobb_curve c{0, 0, a, l, o};
    if (!run_holding(v, s.cobb_upper, s.cobb_lower, &c.lo, &c.hi) || !c.build())
      return cobb_text(std::nullopt, label, s);
    return cobb_text(cobb_angle(c, s.cobb_upper, s.cobb_lower, v, s), label, s);
  }
  if (!long_run) return not_able;
  cobb_curve c{lo, hi, a, l, o};
  if (!c.build()) return cobb_text(std::nullopt, label, s);
  int apex = -1;
  double largest = 0;
  for (int r = lo; r <= hi; ++r)
    if (std::fabs(c.dev[r]) > largest) largest = std::fabs(c.dev[r]), apex = r;
  // A curve without any deviation leaves apex at -1 and ends here too. On equal deviations the
  // strict comparison above keeps the upper row.
  if (apex <= lo || apex >= hi) return not_able;
  if (!steepest_end(c, apex, 1, &s.cobb_lower)) return cobb_text(std::nullopt, label, s);
  if (apex - 1 <= lo) return not_able;
  if (!steepest_end(c, apex, -1, &s.cobb_upper)) return cobb_text(std::nullopt, label, s);
  // -1 means that the slope did not grow on the first step away from the apex, or that there was
  // no inner row to step to.
  if (s.cobb_upper < 0 || s.cobb_lower < 0) return not_able;
  return cobb_text(cobb_angle(c, s.cobb_upper, s.cobb_lower, v, s), label, s);
}

} // namespace

spine_measures measure_spine(const landmarks &marks, const std::vector<int> &selected_rows, spine_state &s) {
  spine_measures m;
  vertebra v[rows];
  for (int r = 0; r < rows; ++r)
    v[r] = read_vertebra(marks, r);
  s.frame_valid = true;

  landmarks::const_iterator left, right, upper;
  // Row -1 holds the reference landmarks: sides 0 and 2 give the centre and lateral axis, side 1
  // the upper point.
  if (marks.find(0, -1, &left) && marks.find(2, -1, &right)) {
    s.centre = (left->position + right->position) * 0.5;
    s.lateral = (right->position - left->position).norm();
    m.lateral_text = "Using left/right references";
  } else {
    // Without references the lowest marked vertebra gives the centre, while the axial fallback
    // below searches from the top, so the axis spans as much of the spine as is marked.
    int r = rows - 1;
    while (r >= 0 && !v[r].marked)
      --r;
    if (r >= 0) {
      s.centre = v[r].P;
      s.lateral = (v[r].R - v[r].L).norm();
      m.lateral_text = wxString("Using ") + spine_vertebrae[r] + " as lateral and centre reference";
    } else {
      m.lateral_text = "No left/right reference";
      s.frame_valid = false;
    }
  }
  if (marks.find(1, -1, &upper)) {
    // Needs the centre and lateral axis set above, so the two steps cannot change places.
    s.axial = (upper->position - s.centre).norm();
    s.dorsal = s.axial.cross(s.lateral);
    m.axial_text = "Using centre reference";
  } else {
    int r = 0;
    while (r < rows && !v[r].marked)
      ++r;
    if (r < rows) {
      s.axial = (v[r].P - s.centre).norm();
      s.dorsal = s.axial.cross(s.lateral);
      m.axial_text = wxString("Using ") + spine_vertebrae[r] + " as axial reference";
    } else {
      m.axial_text = "No centre reference";
      s.frame_valid = false;
    }
  }
  // Without a frame the measures stay at their defaults apart from the two texts, and the Cobb
  // ends in s keep their earlier values.
  if (!s.frame_valid) return m;

  double axial_mm[rows] = {}, lateral_mm[rows] = {}, dorsal_mm[rows] = {};
  for (int r = 0; r < rows; ++r) {
    // Unmarked rows keep zeros in the arrays, which is why find_cobb goes by the marked flags and
    // not by the numbers.
    if (!v[r].marked) continue;
    m.marked[r] = true;
    const vertex3d w = v[r].R - v[r].L, d = v[r].P - s.centre;
    m.values[r][0] = turn_about(w, s.axial, s.lateral);
    m.values[r][1] = turn_about(w, s.dorsal, s.lateral);
    m.values[r][2] = lateral_mm[r] = 10 * d.dot(s.lateral);
    m.values[r][3] = dorsal_mm[r] = 10 * d.dot(s.dorsal);
    axial_mm[r] = 10 * d.dot(s.axial);
  }
  m.cobb_text = find_cobb(selected_rows, v, axial_mm, lateral_mm, dorsal_mm, s);
  return m;
}

namespace {

std::string coordinates(const landmarks &marks, int side, int vertebra, bool *found) {
  landmarks::const_iterator it;
  // The flag is cleared but never set here, so one missing side marks the whole row; the caller
  // sets it to true before each row.
  if (!marks.find(side, vertebra, &it)) {
    *found = false;
    return ", 0.0, 0.0, 0.0";
  }
  char text[200];
  std::snprintf(text, sizeof text, ", %.8lf, %.8lf, %.8lf", it->position.x * 10, it->position.y * 10,
                it->position.z * 10);
  return text;
}

} // namespace

std::string spine_table_text(const landmarks &marks, const double (&values)[spine_vertebra_count][4]) {
  std::string out = "Vertebra";
  for (const char *side : spine_landmarks)
    for (const char *axis : {" x (mm)", " y (mm)", " z (mm)"})
      out += std::string(", ") + side + axis;
  out += ", Axial rotation (deg), Coronal rotation (deg), Lateral offset (mm), dorsal offset (mm), Valid?\n";
  bool all = true;
  out += "Reference";
  for (int side = 0; side < spine_side_count; ++side)
    out += coordinates(marks, side, -1, &all);
  out += all ? ", 0.0, 0.0, 0.0, 0.0, 1\n" : ", 0.0, 0.0, 0.0, 0.0, 0\n";
  for (int r = 0; r < rows; ++r) {
    all = true;
    out += spine_vertebrae[r];
    for (int side = 0; side < spine_side_count; ++side)
      out += coordinates(marks, side, r, &all);
    // A partly marked vertebra still shows the coordinates it has, but gets zeros for its measures
    // and 0 under "Valid?".
    if (all) {
      char text[200];
      std::snprintf(text, sizeof text, ", %.8lf, %.8lf, %.8lf, %.8lf, 1\n", values[r][0], values[r][1], values[r][2],
                    values[r][3]);
      out += text;
    } else {
      out += ", 0.0, 0.0, 0.0, 0.0, 0\n";
    }
  }
  return out;
}
