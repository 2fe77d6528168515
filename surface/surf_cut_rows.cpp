// A surface's cut as scan-conversion row lists: per sampled row the sorted
// columns where the boundary crosses it, so that consecutive pairs bound the
// inside spans. The reslice builder crops with them and volume rendering skips
// outside samples; the mask and label exports fill theirs by pixel centres.

#include "surface/surf_plane_cut.h"
#include "surface/surface_interp.h"

#include "core/objects.h"
#include "core/reslice_info.h"
#include "resources/res_catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace {

// A column as a row list holds it; a crossing far outside every image only
// has to stay on its side.
int32_t held(double c) { return (int32_t)std::clamp(c, (double)INT32_MIN, (double)INT32_MAX); }

int32_t column(double x, int step) { return held(std::trunc(x / step + 0.5)); }

// Calls add(row, x) for every sampled row the segment p-q crosses, rows and x
// in pixels, of the count rows there are in units of step.
template <class Add> void for_row_crossings(size_t count, vertex2d p, vertex2d q, int step, Add add) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) return;
  const vertex2d &lo = p.y <= q.y ? p : q, &hi = p.y <= q.y ? q : p;
  // Only rows that exist are visited: a segment far above or below the image
  // (a plane almost edge-on to the mesh) costs nothing.
  const double last = (double)count * step - 1;
  const double first_i = std::max(std::ceil(lo.y), 0.0), last_i = std::min(std::floor(hi.y), last);
  for (double i = first_i; i <= last_i; ++i) {
    const long row = (long)i;
    if (row % step != 0) continue;
    add((size_t)(row / step), hi.y == lo.y ? (lo.x + hi.x) / 2 : lo.x + (i - lo.y) * (hi.x - lo.x) / (hi.y - lo.y));
  }
}

// Sorts every row and pairs its values: an odd row drops the second of its
// first two values that are the same crossing, or else takes the row above
// (empty for the first).
template <class T, class Same> void pair_rows(std::vector<std::vector<T>> &rows, Same same) {
  for (size_t r = 0; r < rows.size(); ++r) {
    std::vector<T> &row = rows[r];
    std::sort(row.begin(), row.end());
    if (row.size() % 2 == 0) continue;
    // A crossing counted twice where the boundary just touches the row.
    const auto twin = std::adjacent_find(row.begin(), row.end(), same);
    if (twin != row.end()) {
      row.erase(twin + 1);
      continue;
    }
    // No pairing makes sense of the row: it takes the one above.
    if (r == 0)
      row.clear();
    else
      row = rows[r - 1];
  }
}

} // namespace

void add_row_crossings(std::vector<std::vector<int32_t>> &rows, vertex2d p, vertex2d q, int step) {
  for_row_crossings(rows.size(), p, q, step, [&](size_t r, double x) { rows[r].push_back(column(x, step)); });
}

void tidy_rows(std::vector<std::vector<int32_t>> &rows) { pair_rows(rows, std::equal_to<int32_t>()); }

void centre_rows(std::vector<std::vector<double>> &rows, std::vector<std::vector<int32_t>> *runs) {
  // The shared corner of two segments comes out of each triangle's own
  // arithmetic: the same crossing to within rounding, far below a pixel.
  pair_rows(rows, [](double a, double b) { return b - a <= 1e-6; });
  runs->assign(rows.size(), {});
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t k = 0; k + 1 < rows[r].size(); k += 2) {
      // The pixels whose centres lie between the crossings: one partly
      // covered at either end would add about a pixel a row to every mask.
      const double first = std::ceil(rows[r][k]), last = std::floor(rows[r][k + 1]);
      if (first > last) continue;
      (*runs)[r].push_back(held(first));
      (*runs)[r].push_back(held(last));
    }
}

namespace {

using row_lists = std::vector<std::vector<int32_t>>;

// The segments where the surface crosses the plane, two ends each, in pixels
// with centres at whole numbers; with `turned` the plane's sides are swapped,
// so that points on the plane count with the other side. False when the plane
// is not available. A reslice sampled every `step` pixels takes each sample at
// the centre of its block, so there the whole numbers are the block centres.
bool cut_segments(const surf_t &surf, int frame, reslice_info *plane, double offset, bool turned, int step,
                  std::vector<vertex2d> *ends) {
  cut_plane cut;
  if (!find_cut_plane(frame, plane, &cut)) return false;
  if (plane) cut.constant = plane->offset - plane->normal.length() * offset;
  if (turned) cut.normal = -cut.normal, cut.constant = -cut.constant;
  plane_crossings c = cut_triangles(surf, cut.normal, cut.constant);
  cut.to_pixels(c.points);
  ends->clear();
  const double centre = plane ? step / 2.0 : 0.5;
  for (const vertex3d &p : c.points)
    ends->emplace_back(p.x - centre, p.y - centre);
  return true;
}

// How many rows a cut sampled every step pixels has.
size_t row_count(const reslice_info *plane, int step) {
  const long height = plane ? plane->height + 1 : res->RES_BUF_HEIGHT->read(nullptr);
  return height > 0 ? (size_t)((height - 1) / step + 1) : 0;
}

// The row lists of a surface's cut, crossings rounded to the nearest column;
// null when the plane is not available.
std::unique_ptr<row_lists> cut_rows(const surf_t &surf, int frame, reslice_info *plane, int step, double offset) {
  std::vector<vertex2d> ends;
  step = std::max(step, 1);
  if (!cut_segments(surf, frame, plane, offset, false, step, &ends)) return nullptr;
  auto rows = std::make_unique<row_lists>(row_count(plane, step));
  for (size_t k = 0; k + 1 < ends.size(); k += 2)
    add_row_crossings(*rows, ends[k], ends[k + 1], step);
  tidy_rows(*rows);
  return rows;
}

// The runs of frame pixels whose centres lie inside a surface's cut; false
// when the frame's plane is not available.
bool centre_cut_rows(const surf_t &surf, int frame, bool turned, row_lists *runs) {
  std::vector<vertex2d> ends;
  if (!cut_segments(surf, frame, nullptr, 0.0, turned, 1, &ends)) return false;
  std::vector<std::vector<double>> rows(row_count(nullptr, 1));
  for (size_t k = 0; k + 1 < ends.size(); k += 2)
    for_row_crossings(rows.size(), ends[k], ends[k + 1], 1, [&](size_t r, double x) { rows[r].push_back(x); });
  centre_rows(rows, runs);
  return true;
}

// The inclusive column pairs of both lists of a row, overlapping pairs joined.
std::vector<int32_t> joined_spans(const std::vector<int32_t> &a, const std::vector<int32_t> &b) {
  std::vector<std::pair<int32_t, int32_t>> spans;
  for (const std::vector<int32_t> *row : {&a, &b})
    for (size_t k = 0; k + 1 < row->size(); k += 2)
      spans.emplace_back((*row)[k], (*row)[k + 1]);
  std::sort(spans.begin(), spans.end());
  std::vector<int32_t> out;
  for (const auto &[first, last] : spans) {
    if (!out.empty() && first <= out.back()) {
      out.back() = std::max(out.back(), last);
      continue;
    }
    out.push_back(first);
    out.push_back(last);
  }
  return out;
}

} // namespace

std::unique_ptr<std::vector<std::vector<int32_t>>> surface_interp::intersection(int frame, reslice_info *plane,
                                                                                int step, double offset) const {
  return cut_rows(surf, frame, plane, step, offset);
}

bool surface_rows(long object, int frame, std::vector<std::vector<int32_t>> *rows) {
  if (object < 0 || object >= object_records) return false;
  const surface_interp *s = res->RES_SURFACE->read(nullptr)[object];
  if (!s) return false;
  // Points on the plane count with its negative side, so a surface that ends
  // on a frame (its end cap in the frame's plane) is cut there only when the
  // rest of it lies on the positive side. Cut from both sides, both end
  // frames are filled alike; elsewhere the two cuts are the same.
  row_lists found, turned;
  if (!centre_cut_rows(s->surf, frame, false, &found) || !centre_cut_rows(s->surf, frame, true, &turned)) return false;
  for (size_t r = 0; r < found.size(); ++r)
    found[r] = joined_spans(found[r], turned[r]);
  if (std::all_of(found.begin(), found.end(), [](const auto &row) { return row.empty(); })) return false;
  *rows = std::move(found);
  return true;
}
