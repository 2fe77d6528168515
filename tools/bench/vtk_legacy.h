#pragma once
// Meshes for VTK's side of a benchmark: a surface written as a legacy binary
// ".vtk" polydata file (big-endian points, triangles and point normals) that
// vtkPolyDataReader reads, and a bumpy sphere of a chosen size to write.

#include "surface/surf_mesh.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace vtk_legacy {

template <class T> void put_big(std::ofstream &out, T v) {
  unsigned char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  if constexpr (std::endian::native == std::endian::little)
    for (size_t i = 0; i < sizeof(T) / 2; ++i)
      std::swap(b[i], b[sizeof(T) - 1 - i]);
  out.write(reinterpret_cast<const char *>(b), sizeof(T));
}

// False when the file could not be written.
inline bool write_polydata(const std::string &path, const surf_t &s) {
  std::ofstream out(path, std::ios::binary);
  out << "# vtk DataFile Version 3.0\nkelmorant bench mesh\nBINARY\nDATASET POLYDATA\n";
  out << "POINTS " << s.np << " double\n";
  for (int64_t i = 0; i < s.np; ++i)
    for (double c : {s.points[i].pos.x, s.points[i].pos.y, s.points[i].pos.z})
      put_big(out, c);
  out << "\nPOLYGONS " << s.nt << " " << 4 * s.nt << "\n";
  for (int64_t t = 0; t < s.nt; ++t) {
    put_big<int32_t>(out, 3);
    for (int64_t v : s.triangles[t].v)
      put_big<int32_t>(out, (int32_t)v);
  }
  out << "\nPOINT_DATA " << s.np << "\nNORMALS normals double\n";
  for (int64_t i = 0; i < s.np; ++i)
    for (double c : {s.points[i].normal.x, s.points[i].normal.y, s.points[i].normal.z})
      put_big(out, c);
  out << "\n";
  return bool(out);
}

// A sphere of radius r about c with gentle bumps, `rings` rings of `around`
// vertices between two poles: 2 x rings x around triangles, normals from the
// centre outwards.
inline void bumpy_sphere(vertex3d c, double r, int rings, int around, std::vector<point_t> *points,
                         std::vector<triangle_t> *triangles) {
  auto at = [&](double theta, double phi) {
    const vertex3d d(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
    point_t p;
    p.pos = c + d * (r * (1 + 0.04 * std::sin(5 * theta) * std::cos(7 * phi)));
    p.normal = d;
    return p;
  };
  points->clear();
  triangles->clear();
  points->push_back(at(0, 0));
  for (int i = 1; i <= rings; ++i)
    for (int j = 0; j < around; ++j)
      points->push_back(at(M_PI * i / (rings + 1), 2 * M_PI * j / around));
  points->push_back(at(M_PI, 0));
  const int64_t south = (int64_t)points->size() - 1;
  auto ring = [&](int i, int j) { return (int64_t)1 + (int64_t)(i - 1) * around + (j % around); };
  for (int j = 0; j < around; ++j)
    triangles->push_back({{0, ring(1, j), ring(1, j + 1)}, 0});
  for (int i = 1; i < rings; ++i)
    for (int j = 0; j < around; ++j) {
      triangles->push_back({{ring(i, j), ring(i + 1, j), ring(i + 1, j + 1)}, 0});
      triangles->push_back({{ring(i, j), ring(i + 1, j + 1), ring(i, j + 1)}, 0});
    }
  for (int j = 0; j < around; ++j)
    triangles->push_back({{south, ring(rings, j + 1), ring(rings, j)}, 0});
}

} // namespace vtk_legacy
