#pragma once
// Meshes made by hand for the plane cuts, and the test's own account of where
// a plane crosses them: which edges change side, and where.

#include "surface/surf_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

struct test_mesh {
  std::vector<point_t> points;
  std::vector<triangle_t> triangles;

  int64_t add(vertex3d p) {
    point_t q;
    q.pos = p;
    q.normal = p.norm();
    points.push_back(q);
    return static_cast<int64_t>(points.size()) - 1;
  }
  void tri(int64_t a, int64_t b, int64_t c) { triangles.push_back({{a, b, c}, 0}); }

  // The same mesh with its triangles in another order and each one's corners
  // turned round (orientation kept).
  void shuffle(unsigned seed) {
    std::mt19937 rng(seed);
    std::shuffle(triangles.begin(), triangles.end(), rng);
    for (triangle_t &t : triangles)
      std::rotate(t.v, t.v + rng() % 3, t.v + 3);
  }
};

// An icosahedron split `levels` times, on a sphere of radius r about the origin.
inline test_mesh icosphere(int levels, double r) {
  test_mesh m;
  const double g = (1 + std::sqrt(5.0)) / 2;
  const double corners[12][3] = {{-1, g, 0},  {1, g, 0},  {-1, -g, 0}, {1, -g, 0}, {0, -1, g},  {0, 1, g},
                                 {0, -1, -g}, {0, 1, -g}, {g, 0, -1},  {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
  for (const auto &c : corners)
    m.add(vertex3d(c[0], c[1], c[2]).norm() * r);
  std::vector<std::array<int64_t, 3>> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                               {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                               {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                               {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (int l = 0; l < levels; ++l) {
    std::map<std::pair<int64_t, int64_t>, int64_t> middle;
    auto mid = [&](int64_t a, int64_t b) {
      const auto key = std::minmax(a, b);
      auto it = middle.find(key);
      if (it != middle.end()) return it->second;
      const int64_t i = m.add((m.points[a].pos + m.points[b].pos).norm() * r);
      middle.emplace(key, i);
      return i;
    };
    std::vector<std::array<int64_t, 3>> finer;
    for (const auto &f : faces) {
      const int64_t a = mid(f[0], f[1]), b = mid(f[1], f[2]), c = mid(f[2], f[0]);
      finer.push_back({f[0], a, c});
      finer.push_back({f[1], b, a});
      finer.push_back({f[2], c, b});
      finer.push_back({a, b, c});
    }
    faces.swap(finer);
  }
  for (const auto &f : faces)
    m.tri(f[0], f[1], f[2]);
  return m;
}

// A latitude-longitude sphere of radius r (lat rings a hemisphere, lon points a
// ring), or with full false only its northern half, open at the equator. With
// seam, each ring repeats its first point as a separate last vertex, as mesh
// files with texture seams do.
inline test_mesh uv_mesh(int lon, int lat, bool full, bool seam, double r) {
  test_mesh m;
  std::vector<double> lats;
  for (int j = full ? 1 - lat : 0; j < lat; ++j)
    lats.push_back(M_PI / 2 * j / lat);
  const int per = lon + (seam ? 1 : 0);
  for (double t : lats)
    for (int i = 0; i < per; ++i) {
      const double p = 2 * M_PI * (i % lon) / lon;
      m.add(vertex3d(std::cos(t) * std::cos(p), std::cos(t) * std::sin(p), std::sin(t)) * r);
    }
  auto at = [&](size_t ring, int i) { return static_cast<int64_t>(ring * per + (seam ? i : i % lon)); };
  for (size_t k = 0; k + 1 < lats.size(); ++k)
    for (int i = 0; i < lon; ++i) {
      m.tri(at(k, i), at(k, i + 1), at(k + 1, i + 1));
      m.tri(at(k, i), at(k + 1, i + 1), at(k + 1, i));
    }
  const int64_t north = m.add(vertex3d(0, 0, r));
  for (int i = 0; i < lon; ++i)
    m.tri(at(lats.size() - 1, i), at(lats.size() - 1, i + 1), north);
  if (full) {
    const int64_t south = m.add(vertex3d(0, 0, -r));
    for (int i = 0; i < lon; ++i)
      m.tri(south, at(0, i + 1), at(0, i));
  }
  return m;
}

// The box x0..x1, y0..y1, -h..h (cm), two triangles a face.
inline test_mesh box(double x0, double x1, double y0, double y1, double h) {
  test_mesh m;
  for (int i = 0; i < 8; ++i)
    m.add(vertex3d(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? h : -h));
  const int64_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto &f : faces) {
    m.tri(f[0], f[1], f[2]);
    m.tri(f[0], f[2], f[3]);
  }
  return m;
}

// Where a plane (normal . p + constant = 0, positive side strictly above 0)
// crosses a mesh, worked out edge by edge: each edge once, its ends welded by
// position so that seam copies count as one vertex.
struct edge_crossing {
  vertex3d at;
  bool boundary = false; // the edge belongs to one triangle only
};

inline std::vector<edge_crossing> crossed_edges(const test_mesh &m, vertex3d normal, double constant) {
  std::map<std::tuple<double, double, double>, int64_t> first;
  std::vector<int64_t> weld(m.points.size());
  for (size_t i = 0; i < m.points.size(); ++i) {
    const vertex3d p = m.points[i].pos;
    weld[i] = first.emplace(std::make_tuple(p.x, p.y, p.z), (int64_t)i).first->second;
  }
  std::map<std::pair<int64_t, int64_t>, int> uses;
  for (const triangle_t &t : m.triangles)
    for (int k = 0; k < 3; ++k)
      ++uses[std::minmax(weld[t.v[k]], weld[t.v[(k + 1) % 3]])];
  std::vector<edge_crossing> out;
  for (const auto &[edge, n] : uses) {
    const vertex3d a = m.points[edge.first].pos, b = m.points[edge.second].pos;
    const double sa = normal.dot(a) + constant, sb = normal.dot(b) + constant;
    if ((sa > 0) == (sb > 0)) continue;
    out.push_back({a + (b - a) * (sa / (sa - sb)), n == 1});
  }
  return out;
}
