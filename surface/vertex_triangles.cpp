/*
 * Counts the corners naming each vertex, sums the counts into offsets, then writes each triangle's
 * number into its vertices' slots.
 */
#include "surface/vertex_triangles.h"

vertex_triangles::vertex_triangles(const surf_t &s) : start_(static_cast<size_t>(s.np) + 1, 0) {
  if (!s.triangles) return;
  for (int64_t t = 0; t < s.nt; ++t)
    for (int64_t v : s.triangles[t].v)
      ++start_[v + 1];
  for (int64_t v = 0; v < s.np; ++v)
    start_[v + 1] += start_[v];
  list_.resize(static_cast<size_t>(start_[s.np]));
  // A moving copy, because start_ must keep its offsets.
  std::vector<int64_t> next(start_.begin(), start_.end() - 1);
  for (int64_t t = 0; t < s.nt; ++t)
    for (int64_t v : s.triangles[t].v)
      list_[next[v]++] = t;
}
