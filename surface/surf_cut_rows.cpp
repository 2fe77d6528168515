// A surface's cut as scan-conversion row lists: per sampled row the sorted
// columns where the boundary crosses it, so that consecutive pairs bound the
// inside spans. The reslice builder crops with them, volume rendering skips
// outside samples and the mask and label exports fill them.

#include "surface/surf_plane_cut.h"
#include "surface/surface_interp.h"

#include "core/objects.h"
#include "core/reslice_info.h"
#include "resources/res_catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// A column as a row list holds it; a crossing far outside every image only
// has to stay on its side.
int32_t column(double x, int step) {
  const double c = std::trunc(x / step + 0.5);
  return (int32_t)std::clamp(c, (double)INT32_MIN, (double)INT32_MAX);
}

} // namespace

void add_row_crossings(std::vector<std::vector<int32_t>> &rows, vertex2d p, vertex2d q, int step) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) return;
  const vertex2d &lo = p.y <= q.y ? p : q, &hi = p.y <= q.y ? q : p;
  // Only rows that exist are visited: a segment far above or below the image
  // (a plane almost edge-on to the mesh) costs nothing.
  const double last = (double)(rows.size()) * step - 1;
  const double first_i = std::max(std::ceil(lo.y), 0.0), last_i = std::min(std::floor(hi.y), last);
  for (double i = first_i; i <= last_i; ++i) {
    const long row = (long)i;
    if (row % step != 0) continue;
    const double x = hi.y == lo.y ? (lo.x + hi.x) / 2 : lo.x + (i - lo.y) * (hi.x - lo.x) / (hi.y - lo.y);
    rows[row / step].push_back(column(x, step));
  }
}

void tidy_rows(std::vector<std::vector<int32_t>> &rows) {
  for (size_t r = 0; r < rows.size(); ++r) {
    std::vector<int32_t> &row = rows[r];
    std::sort(row.begin(), row.end());
    if (row.size() % 2 == 0) continue;
    // A crossing counted twice where the boundary just touches the row.
    const auto twin = std::adjacent_find(row.begin(), row.end());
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

namespace {

using row_lists = std::vector<std::vector<int32_t>>;

// The row lists of a surface's cut; with `turned` the plane's sides are
// swapped, so that points on the plane count with the other side. Null when
// the plane is not available.
std::unique_ptr<row_lists> cut_rows(const surf_t &surf, int frame, reslice_info *plane, int step, double offset,
                                    bool turned) {
  cut_plane cut;
  if (!find_cut_plane(frame, plane, &cut)) return nullptr;
  step = std::max(step, 1);
  const long height = plane ? plane->height + 1 : res->RES_BUF_HEIGHT->read(nullptr);
  const long count = height > 0 ? (height - 1) / step + 1 : 0;
  auto rows = std::make_unique<row_lists>(count);
  if (plane) cut.constant = plane->offset - plane->normal.length() * offset;
  if (turned) cut.normal = -cut.normal, cut.constant = -cut.constant;
  plane_crossings c = cut_triangles(surf, cut.normal, cut.constant);
  cut.to_pixels(c.points);
  for (size_t k = 0; k + 1 < c.points.size(); k += 2)
    add_row_crossings(*rows, vertex2d(c.points[k].x - 0.5, c.points[k].y - 0.5),
                      vertex2d(c.points[k + 1].x - 0.5, c.points[k + 1].y - 0.5), step);
  tidy_rows(*rows);
  return rows;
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
  return cut_rows(surf, frame, plane, step, offset, false);
}

bool surface_rows(long object, int frame, std::vector<std::vector<int32_t>> *rows) {
  if (object < 0 || object >= object_records) return false;
  const surface_interp *s = res->RES_SURFACE->read(nullptr)[object];
  if (!s) return false;
  // Points on the plane count with its negative side, so a surface that ends
  // on a frame (its end cap in the frame's plane) is cut there only when the
  // rest of it lies on the positive side. Cut from both sides, both end
  // frames are filled alike; elsewhere the two cuts are the same.
  auto found = cut_rows(s->surf, frame, nullptr, 1, 0.0, false);
  auto turned = cut_rows(s->surf, frame, nullptr, 1, 0.0, true);
  if (!found || !turned) return false;
  for (size_t r = 0; r < found->size(); ++r)
    (*found)[r] = joined_spans((*found)[r], (*turned)[r]);
  if (std::all_of(found->begin(), found->end(), [](const auto &row) { return row.empty(); })) return false;
  *rows = std::move(*found);
  return true;
}
