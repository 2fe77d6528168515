// Where a mesh ends: the vertices on open edges, and the loops those edges form.

#include "surface/surface_interp.h"

#include <algorithm>

namespace {

// Removes v from list when it is there, else appends it.
void toggle(std::vector<int64_t> &list, int64_t v) {
  const auto it = std::find(list.begin(), list.end(), v);
  if (it != list.end())
    list.erase(it);
  else
    list.push_back(v);
}

} // namespace

void surface_interp::label_edges() {
  if (!surf.points || !surf.triangles) return;
  // An edge used by an even number of triangles toggles out of both lists.
  std::vector<std::vector<int64_t>> odd(static_cast<size_t>(surf.np));
  for (int64_t t = 0; t < surf.nt; ++t) {
    const int64_t a = surf.triangles[t].v[0], b = surf.triangles[t].v[1], c = surf.triangles[t].v[2];
    toggle(odd[a], b);
    toggle(odd[a], c);
    toggle(odd[b], a);
    toggle(odd[b], c);
    toggle(odd[c], b);
    toggle(odd[c], a);
  }
  for (int64_t i = 0; i < surf.np; ++i)
    if (!odd[i].empty() && surf.points[i].state == state_ordinary) surf.points[i].state = state_boundary;
}

void surface_interp::find_edges(std::vector<std::vector<int64_t> *> &loops, bool half) const {
  for (std::vector<int64_t> *l : loops)
    delete l;
  loops.clear();
  if (!surf.points || !surf.triangles) return;
  const int64_t n = half ? surf.np / 2 : surf.np, m = half ? surf.nt / 2 : surf.nt;
  // A triangle of the first half reaching into the second half has no place
  // in one layer's lists; its edges into that half are left out.
  auto edge_point = [&](int64_t v) {
    return v < n && (surf.points[v].state == state_rim || surf.points[v].state == state_boundary);
  };
  std::vector<std::vector<int64_t>> next(static_cast<size_t>(n));
  for (int64_t t = 0; t < m; ++t) {
    const int64_t *v = surf.triangles[t].v;
    for (int e = 0; e < 3; ++e) {
      const int64_t p = v[e], q = v[(e + 1) % 3];
      if (!edge_point(p) || !edge_point(q)) continue;
      const auto back = std::find(next[q].begin(), next[q].end(), p);
      if (back != next[q].end())
        next[q].erase(back);
      else
        next[p].push_back(q);
    }
  }
  for (int64_t j = 0; j < n; ++j) {
    if (next[j].empty()) continue;
    auto *loop = new std::vector<int64_t>{j};
    int64_t d = next[j].front();
    next[j].clear();
    while (!next[d].empty()) {
      loop->push_back(d);
      const int64_t following = next[d].front();
      next[d].clear();
      d = following;
    }
    if (loop->size() >= 3)
      loops.push_back(loop);
    else
      delete loop;
  }
}
