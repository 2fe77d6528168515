#pragma once
// Independent checks of a mesh: closure, orientation after the volume's
// exchange rule, Euler characteristic and area.

#include "surface/surf_mesh.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

struct mesh_report {
  bool closed = true;   // every edge in exactly two triangles
  bool oriented = true; // the two uses of every edge run opposite ways
  int64_t euler = 0;    // V - E + F
  double area = 0.0;    // cm^2
  int64_t edges = 0;
};

// Rim points and their cap copies are separate vertices at one place (the
// cap keeps its own normals): vertices at one position count as one.
inline std::vector<int64_t> weld(const surf_t &s) {
  std::map<std::tuple<double, double, double>, int64_t> first;
  std::vector<int64_t> to(static_cast<size_t>(s.np));
  for (int64_t i = 0; i < s.np; ++i) {
    const vertex3d p = s.points[i].pos;
    to[i] = first.emplace(std::make_tuple(p.x, p.y, p.z), i).first->second;
  }
  return to;
}

// orientation_sum decides which side triangles are exchanged, as the volume does.
inline mesh_report check_mesh(const surf_t &s, int64_t orientation_sum) {
  mesh_report r;
  const std::vector<int64_t> to = weld(s);
  int64_t vertices = 0;
  for (int64_t i = 0; i < s.np; ++i)
    vertices += to[i] == i;
  std::vector<std::pair<int64_t, int64_t>> directed;
  directed.reserve(static_cast<size_t>(s.nt) * 3);
  for (int64_t t = 0; t < s.nt; ++t) {
    const triangle_t &tri = s.triangles[t];
    int64_t a = to[tri.v[0]], b = to[tri.v[1]], c = to[tri.v[2]];
    const bool exchange =
        tri.type == 2 || (tri.type == 1 && orientation_sum > 0) || (tri.type == 0 && orientation_sum <= 0);
    if (exchange) std::swap(b, c);
    directed.push_back({a, b});
    directed.push_back({b, c});
    directed.push_back({c, a});
    const vertex3d pa = s.points[a].pos, pb = s.points[b].pos, pc = s.points[c].pos;
    r.area += 0.5 * (pb - pa).cross(pc - pa).length();
  }
  std::vector<std::pair<int64_t, int64_t>> undirected;
  undirected.reserve(directed.size());
  for (auto [a, b] : directed)
    undirected.push_back({std::min(a, b), std::max(a, b)});
  std::sort(undirected.begin(), undirected.end());
  std::sort(directed.begin(), directed.end());
  for (size_t i = 0; i < undirected.size();) {
    size_t k = i;
    while (k < undirected.size() && undirected[k] == undirected[i])
      ++k;
    if (k - i != 2) r.closed = false;
    ++r.edges;
    i = k;
  }
  for (size_t i = 1; i < directed.size(); ++i)
    if (directed[i] == directed[i - 1]) r.oriented = false;
  r.euler = vertices - r.edges + s.nt;
  return r;
}
