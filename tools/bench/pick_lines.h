#pragma once
// The lines the picking benchmarks shoot at a mesh and how they compare the
// peer's hits with ours: lines from 6 cm out through points near the centre,
// written for the peer's script, which reads the mesh and the lines first.

#include "core/geometry.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// Python that reads the mesh (first %s) and the lines (second %s) as `mesh`
// and `ends` (one row of near point and far point per line).
#define PICK_LINES_PY                                                                                                  \
  "import time\n"                                                                                                      \
  "import numpy as np\n"                                                                                               \
  "from vtkmodules.vtkIOLegacy import vtkPolyDataReader\n"                                                             \
  "reader = vtkPolyDataReader()\n"                                                                                     \
  "reader.SetFileName(\"%s\")\n"                                                                                       \
  "reader.Update()\n"                                                                                                  \
  "mesh = reader.GetOutput()\n"                                                                                        \
  "ends = np.fromfile(\"%s\", dtype=np.float64).reshape(-1, 6)\n"

// n lines, each its near point 6 cm out (z scaled by z_scale before it is put
// there) and a far point within `spread` of the centre, as six doubles.
inline std::vector<double> pick_lines(int n, unsigned seed, double z_scale, double spread) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::vector<double> ends;
  for (int i = 0; i < n; ++i) {
    vertex3d a;
    do
      a = vertex3d(unit(rng), unit(rng), unit(rng) * z_scale);
    while (a.length2() < 0.01 || a.length2() > 1);
    a = a.norm() * 6.0;
    const vertex3d b(unit(rng) * spread, unit(rng) * spread, unit(rng) * spread);
    ends.insert(ends.end(), {a.x, a.y, a.z, b.x, b.y, b.z});
  }
  return ends;
}

inline void write_doubles(const std::string &path, const std::vector<double> &v) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(v.data()), v.size() * sizeof(double));
}

// The peer's answers, four doubles a line (found, x, y, z), against ours: on
// how many lines hit or miss agree, and the largest distance between hits.
struct hit_agreement {
  int agree = 0;
  double worst = 0;
};
inline hit_agreement compare_hits(const std::string &path, const std::vector<char> &found,
                                  const std::vector<vertex3d> &ours) {
  const size_t n = found.size();
  std::vector<double> hits(4 * n);
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char *>(hits.data()), hits.size() * sizeof(double));
  hit_agreement a;
  for (size_t i = 0; i < n; ++i) {
    if ((hits[4 * i] != 0) != (found[i] != 0)) continue;
    ++a.agree;
    if (found[i])
      a.worst = std::max(a.worst, (ours[i] - vertex3d(hits[4 * i + 1], hits[4 * i + 2], hits[4 * i + 3])).length());
  }
  return a;
}
