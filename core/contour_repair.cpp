// Contour repair for surface construction: crossings are not cut apart, the
// vertex shared by two neighbouring crossed segments is pulled a little past
// the crossings so both disappear, and duplicate contours are emptied.

#include "core/contour.h"

#include <cmath>
#include <vector>

namespace {

struct crossing {
  size_t a; // start vertex of the segment on the first contour
  size_t b; // start vertex of the segment on the second (or the same) contour
  vertex2d x;
};

// Pulls v towards x and 5 % beyond it.
void move_past(vertex2d &v, vertex2d x) { v = x * 1.05 - v * 0.05; }

// Whether every vertex of one contour lies within 0.05 pixel of a vertex of
// the other, both ways: only then is one of them a copy to drop.
bool same_vertices(const contour &p, const contour &q) {
  if (p.vertices.size() != q.vertices.size()) return false;
  constexpr double near2 = 0.05 * 0.05;
  auto covered = [](const contour &from, const contour &by) {
    for (const vertex2d &v : from.vertices) {
      bool hit = false;
      for (const vertex2d &w : by.vertices)
        if ((v - w).length2() < near2) {
          hit = true;
          break;
        }
      if (!hit) return false;
    }
    return true;
  };
  return covered(p, q) && covered(q, p);
}

// Number of segments of a contour, the closing one included when closed.
size_t segment_count(const contour &c) {
  const size_t n = c.vertices.size();
  if (n < 2) return 0;
  return c.closed ? n : n - 1;
}

} // namespace

int contour::make_simple() {
  const size_t n = vertices.size();
  if (n < 4) return 0;
  std::vector<crossing> records;
  for (size_t a = 0; a + 3 <= n; ++a)
    for (size_t c = a + 2; c < n; ++c) {
      if (c == n - 1 && !closed) continue;
      const size_t c_end = c == n - 1 ? 0 : c + 1;
      vertex2d x;
      if (segment_intersection(vertices[a], vertices[a + 1], vertices[c], vertices[c_end], &x))
        records.push_back({a, c, x});
    }
  bool changed = !records.empty();

  // Resolve from the last crossing backwards: a pair on neighbouring segments
  // moves the vertex those segments share; a lone crossing between segments
  // two apart moves the vertex between them.
  const long wrap = static_cast<long>(n) - 1;
  while (!records.empty()) {
    if (records.size() >= 2) {
      const crossing r1 = records[records.size() - 2], r2 = records.back();
      const long da = static_cast<long>(r2.a) - static_cast<long>(r1.a);
      const long dc = static_cast<long>(r2.b) - static_cast<long>(r1.b);
      const vertex2d m = (r1.x + r2.x) * 0.5;
      const bool da0 = da == 0, da1 = da == 1, daw = closed && da == wrap;
      const bool dc0 = dc == 0, dc1 = dc == 1, dcw = closed && dc == wrap;
      bool matched = true;
      if (da0 && dc1)
        move_past(vertices[r2.b], m);
      else if (da0 && dcw)
        move_past(vertices[r1.b], m);
      else if (da1 && dc0)
        move_past(vertices[r2.a], m);
      else if (daw && dc0)
        move_past(vertices[r1.a], m);
      else if (da1 && dc1)
        move_past(vertices[r2.a], m), move_past(vertices[r2.b], m);
      else if (da1 && dcw)
        move_past(vertices[r2.a], m), move_past(vertices[r1.b], m);
      else if (daw && dc1)
        move_past(vertices[r1.a], m), move_past(vertices[r2.b], m);
      else if (daw && dcw)
        move_past(vertices[r1.a], m), move_past(vertices[r1.b], m);
      else
        matched = false;
      if (matched) {
        records.resize(records.size() - 2);
        continue;
      }
    }
    const crossing r = records.back();
    if (r.b - r.a == 2)
      move_past(vertices[r.b], r.x);
    else if (closed && r.b - r.a == n - 2)
      move_past(vertices[r.a], r.x);
    else
      break;
    records.pop_back();
  }

  // Collinear vertices are pulled past their nearer neighbour; later tests
  // see the earlier moves.
  for (size_t i = 0; i < n; ++i) {
    if (!closed && (i == 0 || i == n - 1)) continue;
    const vertex2d prev = vertices[i == 0 ? n - 1 : i - 1];
    const vertex2d next = vertices[i == n - 1 ? 0 : i + 1];
    vertex2d &p = vertices[i];
    if (std::fabs((prev - p).cross(next - p)) < 0.0001) {
      move_past(p, (next - p).length2() > (prev - p).length2() ? prev : next);
      changed = true;
    }
  }
  return (changed ? 1 : 0) + (records.empty() ? 0 : 2);
}

int contour_set::make_non_overlapping(iterator p, iterator q) {
  std::vector<vertex2d> &pv = p->vertices, &qv = q->vertices;
  const size_t n1 = pv.size(), n2 = qv.size();
  const size_t s1 = segment_count(*p), s2 = segment_count(*q);
  std::vector<crossing> records;
  for (size_t a = 0; a < s1; ++a)
    for (size_t b = 0; b < s2; ++b) {
      vertex2d x;
      if (segment_intersection(pv[a], pv[(a + 1) % n1], qv[b], qv[(b + 1) % n2], &x)) records.push_back({a, b, x});
    }

  // Two copies give one coincidence record per segment. A contour crossed as
  // often as it has vertices is only a copy when its vertices are the other's.
  if ((records.size() == n2 || records.size() == n1) && same_vertices(*p, *q)) {
    contour &gone = records.size() == n2 ? *q : *p;
    gone.vertices.clear();
    gone.concavity.clear();
    return 4;
  }
  int result = records.empty() ? 0 : 8;

  const long w1 = static_cast<long>(n1) - 1, w2 = static_cast<long>(n2) - 1;
  while (records.size() >= 2) {
    const crossing r1 = records[records.size() - 2], r2 = records.back();
    const long da = static_cast<long>(r2.a) - static_cast<long>(r1.a);
    const long db = static_cast<long>(r2.b) - static_cast<long>(r1.b);
    const vertex2d m = (r1.x + r2.x) * 0.5;
    const bool da0 = da == 0, da1 = da == 1, daw = p->closed && da == w1;
    const bool dbp1 = db == 1, dbm1 = db == -1, db0 = db == 0;
    const bool dbpw = q->closed && db == w2, dbmw = q->closed && db == -w2;
    // The vertex of q shared by the two crossed segments, when they neighbour.
    const bool b_second = dbp1 || dbmw, b_first = dbm1 || dbpw;
    bool matched = true;
    if (da0 && b_second)
      move_past(qv[r2.b], m);
    else if (da0 && b_first)
      move_past(qv[r1.b], m);
    else if (da1 && db0)
      move_past(pv[r2.a], m);
    else if (daw && db0)
      move_past(pv[r1.a], m);
    else if (da1 && b_second)
      move_past(pv[r2.a], m), move_past(qv[r2.b], m);
    else if (da1 && b_first)
      move_past(pv[r2.a], m), move_past(qv[r1.b], m);
    else if (daw && b_second)
      move_past(pv[r1.a], m), move_past(qv[r2.b], m);
    else if (daw && b_first)
      move_past(pv[r1.a], m), move_past(qv[r1.b], m);
    else
      matched = false;
    if (!matched) break;
    records.resize(records.size() - 2);
  }
  if (!records.empty()) result += 16;
  return result;
}

int contour_set::make_simple(double tol, vertex2d near) {
  std::vector<size_t> selected;
  for (size_t i = 0; i < contours.size(); ++i) {
    contour &c = contours[i];
    bool hit = tol <= 0.0;
    const size_t n = c.vertices.size();
    for (size_t v = 0; v < n && !hit; ++v) {
      const auto s = c.vertices.begin() + static_cast<long>(v);
      const auto e = v + 1 < n ? s + 1 : (c.closed ? c.vertices.begin() : c.vertices.end());
      const int where = c.close_to_segment(near, s, e, tol);
      hit = where >= 1 && where <= 3;
    }
    if (hit) selected.push_back(i);
  }
  if (selected.empty()) return 0;

  int result = 0;
  for (contour &c : contours)
    result |= c.make_simple();
  for (size_t i = 0; i < selected.size(); ++i)
    for (size_t j = i + 1; j < selected.size(); ++j)
      result |= make_non_overlapping(contours.begin() + static_cast<long>(selected[i]),
                                     contours.begin() + static_cast<long>(selected[j]));
  if (result != 0)
    for (size_t i = contours.size(); i-- > 0;)
      if (contours[i].vertices.empty()) contours.erase(contours.begin() + static_cast<long>(i));
  return result;
}
