// A surface's cut as contours: the crossing segment of every cut triangle,
// chained end to end through the mesh edges they share. The views draw them,
// the object table measures them and imports turn them into object contours.

#include "surface/surf_plane_cut.h"
#include "surface/surface_interp.h"

#include <algorithm>

namespace {

// Ends this close count as one point where the edge keys do not tell (a rim
// point and its cap copy are two vertices at one place).
bool same_place(vertex2d a, vertex2d b) { return (a - b).length2() < 1e-15; }

// The segments not yet taken into a contour, searched in list order.
class segment_pool {
public:
  explicit segment_pool(std::vector<int_segment_t> s) : segs(std::move(s)), taken(segs.size(), 0) {}

  bool done() const { return used >= segs.size(); }
  // The first segment not taken, or the list's length.
  size_t first() {
    while (head < segs.size() && taken[head])
      ++head;
    return head;
  }
  // The first segment not taken with an end on edge key (its first end tested
  // before its second); *second tells which end.
  bool find_key(int64_t key, size_t *at, bool *second) {
    for (size_t j = first(); j < segs.size(); ++j) {
      if (taken[j]) continue;
      if (segs[j].first_key == key || segs[j].second_key == key) {
        *at = j;
        *second = segs[j].first_key != key;
        return true;
      }
    }
    return false;
  }
  // The same for an end at place p.
  bool find_place(vertex2d p, size_t *at, bool *second) {
    for (size_t j = first(); j < segs.size(); ++j) {
      if (taken[j]) continue;
      if (same_place(segs[j].first, p) || same_place(segs[j].second, p)) {
        *at = j;
        *second = !same_place(segs[j].first, p);
        return true;
      }
    }
    return false;
  }
  const int_segment_t &take(size_t j) {
    taken[j] = 1;
    ++used;
    return segs[j];
  }
  // Once an eighth of the list is taken, the rest moves up so that searches
  // do not wade through taken segments.
  void compact() {
    if (used <= segs.size() / 8 || done()) return;
    std::vector<int_segment_t> rest;
    rest.reserve(segs.size() - used);
    for (size_t j = 0; j < segs.size(); ++j)
      if (!taken[j]) rest.push_back(segs[j]);
    segs = std::move(rest);
    taken.assign(segs.size(), 0);
    used = 0;
    head = 0;
  }

private:
  std::vector<int_segment_t> segs;
  std::vector<char> taken;
  size_t used = 0, head = 0;
};

// Where a contour is heading: the free end of its last segment and that end's edge.
struct contour_end {
  vertex2d at;
  int64_t key = 0;
};

// Takes segment j, met at its first or second end: the met end is appended to
// points, the other end becomes the contour's end.
void follow(segment_pool &pool, size_t j, bool second, std::vector<vertex2d> &points, contour_end &end) {
  const int_segment_t &s = pool.take(j);
  points.push_back(second ? s.second : s.first);
  end = second ? contour_end{s.first, s.first_key} : contour_end{s.second, s.second_key};
}

// The segments that lead away backwards from a contour's start on edge key
// start, as the points to put before it.
std::vector<vertex2d> extend_backward(segment_pool &pool, int64_t start) {
  std::vector<vertex2d> back;
  contour_end end{{}, start};
  bool found = false;
  size_t j;
  bool second;
  while (pool.find_key(end.key, &j, &second)) {
    // The segment met at the start edge adds nothing: that point opens the contour.
    follow(pool, j, second, back, end);
    if (!found) back.pop_back();
    found = true;
  }
  if (found) back.push_back(end.at);
  std::reverse(back.begin(), back.end());
  return back;
}

// Chains one contour from the first segment not yet taken.
contour chain_one(segment_pool &pool) {
  contour c;
  const int_segment_t &s = pool.take(pool.first());
  c.vertices.push_back(s.first);
  const int64_t start = s.first_key;
  contour_end end{s.second, s.second_key};
  size_t j;
  bool second;
  for (;;) {
    if (pool.find_key(end.key, &j, &second)) {
      follow(pool, j, second, c.vertices, end);
      continue;
    }
    if (end.key == start) {
      c.closed = true;
      return c;
    }
    if (pool.find_place(end.at, &j, &second)) {
      follow(pool, j, second, c.vertices, end);
      continue;
    }
    if (same_place(c.vertices.front(), end.at)) {
      c.closed = true;
      return c;
    }
    c.vertices.push_back(end.at);
    std::vector<vertex2d> back = extend_backward(pool, start);
    c.vertices.insert(c.vertices.begin(), back.begin(), back.end());
    return c;
  }
}

} // namespace

void chain_segments(std::vector<int_segment_t> segments, double tolerance, contour_set *out) {
  segment_pool pool(std::move(segments));
  while (!pool.done()) {
    contour c = chain_one(pool);
    c.simplify(tolerance);
    // Two points make a line only where the cut is open.
    if (c.vertices.size() > 2 || (!c.closed && c.vertices.size() == 2)) out->contours.push_back(std::move(c));
    pool.compact();
  }
}

std::unique_ptr<contour_set> surface_interp::intersection_contour(int frame, reslice_info *plane, int step,
                                                                  double plane_constant, double tolerance) const {
  auto out = std::make_unique<contour_set>();
  cut_plane cut;
  if (!find_cut_plane(frame, plane, &cut)) return out;
  if (plane) cut.constant = plane_constant;
  step = std::max(step, 1);
  plane_crossings c = cut_triangles(surf, cut.normal, cut.constant);
  cut.to_pixels(c.points);
  std::vector<int_segment_t> segments(c.points.size() / 2);
  for (size_t k = 0; k < segments.size(); ++k) {
    const vertex3d &a = c.points[2 * k], &b = c.points[2 * k + 1];
    segments[k] = {vertex2d(a.x / step, a.y / step), vertex2d(b.x / step, b.y / step), c.keys[2 * k],
                   c.keys[2 * k + 1]};
  }
  chain_segments(std::move(segments), tolerance, out.get());
  return out;
}
