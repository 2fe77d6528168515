// The triangle hash on a bumpy 2 cm sphere of about 200 000 triangles: its
// build, 1 000 000 nearest-point queries and 100 000 lines listing every
// crossing. VTK's static cell locator (nearest points) and OBB tree (line
// crossings) answer in the same run from the mesh written as a legacy .vtk
// file, and a brute-force scan over every triangle answers a sample. VTK is
// driven from Python one query at a time, so it answers a sample too; the
// rows compare time per query scaled to the full counts.

#include "bench_common.h"
#include "bench_document.h"
#include "closest_point.h"
#include "run_python.h"
#include "vtk_legacy.h"

#include "surface/surface_hash.h"
#include "surface/surface_interp.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

namespace {

// VTK gets a tenth of the nearest-point queries but all the lines, so its line time is scaled by 1
// and the two crossing counts cover the same lines. The VTK and brute-force counts must not exceed
// ours, as both samples are taken from the front of our arrays.
constexpr int nearest_queries = 1000000, crossing_lines = 100000;
constexpr int vtk_nearest = 100000, vtk_lines = 100000, brute_sample = 1000;

// A printf format: mesh path, points path and count, line-ends path and count, in that order; a
// literal percent sign would have to be doubled. FindClosestPoint returns a squared distance, so
// its root is summed to give a mean comparable with ours. The six numbers printed at the end are
// read back by position in main.
const char *vtk_script = R"(
import time
import numpy as np
from vtkmodules.vtkIOLegacy import vtkPolyDataReader
from vtkmodules.vtkCommonDataModel import vtkStaticCellLocator
from vtkmodules.vtkFiltersGeneral import vtkOBBTree
from vtkmodules.vtkCommonCore import reference, vtkPoints
reader = vtkPolyDataReader()
reader.SetFileName("%s")
reader.Update()
mesh = reader.GetOutput()
pts = np.fromfile("%s", dtype=np.float64).reshape(-1, 3)[:%d]
ends = np.fromfile("%s", dtype=np.float64).reshape(-1, 6)[:%d]
t0 = time.perf_counter()
loc = vtkStaticCellLocator(); loc.SetDataSet(mesh); loc.BuildLocator()
loc_build = time.perf_counter() - t0
c = [0.0, 0.0, 0.0]; cid = reference(0); sub = reference(0); d2 = reference(0.0)
t0 = time.perf_counter()
total = 0.0
for p in pts.tolist():
    loc.FindClosestPoint(p, c, cid, sub, d2)
    total += d2.get() ** 0.5
near_time = time.perf_counter() - t0
t0 = time.perf_counter()
tree = vtkOBBTree(); tree.SetDataSet(mesh); tree.BuildLocator()
tree_build = time.perf_counter() - t0
out = vtkPoints()
t0 = time.perf_counter()
crossings = 0
for e in ends.tolist():
    tree.IntersectWithLine(e[0:3], e[3:6], out, None)
    crossings += out.GetNumberOfPoints()
line_time = time.perf_counter() - t0
print(loc_build, near_time, tree_build, line_time, total / len(pts), crossings)
)";

} // namespace

// Our queries run first on arrays in memory; the same arrays are then dumped to files, so VTK
// answers identical points and lines whatever the random generator produced.
int main() {
  bench_document document(1);
  bench_dir dir("kel_bench_hash");
  std::vector<point_t> points;
  std::vector<triangle_t> triangles;
  // About 2 x 316 x 316 = 199 712 triangles.
  vtk_legacy::bumpy_sphere(vertex3d(0, 0, 0), 2.0, 316, 316, &points, &triangles);
  auto s = std::make_unique<surface_interp>(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  s->fill_direct(points, triangles);
  // Borrowed from s and used until the mesh is written out below, so s has to stay alive that
  // long.
  surf_t *mesh = s->get_surf();
  std::printf("mesh: %lld points, %lld triangles\n", (long long)mesh->np, (long long)mesh->nt);

  double build = 1e30;
  std::unique_ptr<surface_hash> hash;
  // From the second run on, the assignment also frees the previous hash inside the timed span; the
  // first run has none to free. The last hash built serves the queries below.
  for (int run = 0; run < 3; ++run) {
    const auto t0 = bench_clock::now();
    hash = std::make_unique<surface_hash>(mesh, true);
    build = std::min(build, seconds_since(t0));
  }
  std::printf("hash: %lld cells (%lld x %lld x %lld), built in %.3f s\n", (long long)hash->cell_count,
              (long long)hash->nx, (long long)hash->ny, (long long)hash->nz, build);

  // Points within 3 mm of the surface, where volume masking and thickness ask.
  std::mt19937 rng(3);
  // A normalised random vector gives the direction and depth the distance from the centre, 0.3 cm
  // either side of the nominal radius of 2.
  std::uniform_real_distribution<double> unit(-1, 1), depth(1.7, 2.3);
  std::vector<double> pts;
  for (int i = 0; i < nearest_queries; ++i) {
    const vertex3d p = vertex3d(unit(rng), unit(rng), unit(rng)).norm() * depth(rng);
    // Flat x, y, z triples: point i starts at pts[3 * i], the layout the script restores with
    // reshape(-1, 3).
    pts.insert(pts.end(), {p.x, p.y, p.z});
  }
  // Lines through the sphere near its surface, 3.6 cm long (the thickness
  // line's reach of 1.8 cm on each side).
  res->RES_THICKNESS_LINE->write(1.8);
  // Six doubles per line, one end and then the other. The 1.8 used for the ends has to match the
  // preference written above, or the two sides would be given segments of different length.
  std::vector<double> ends;
  for (int i = 0; i < crossing_lines; ++i) {
    const vertex3d a = vertex3d(unit(rng), unit(rng), unit(rng)).norm() * depth(rng);
    const vertex3d u = vertex3d(unit(rng), unit(rng), unit(rng)).norm();
    const vertex3d p0 = a - u * 1.8, p1 = a + u * 1.8;
    ends.insert(ends.end(), {p0.x, p0.y, p0.z, p1.x, p1.y, p1.z});
  }

  double near_time = 0, near_sum = 0;
  {
    const auto t0 = bench_clock::now();
    for (int i = 0; i < nearest_queries; ++i) {
      double d;
      vertex3d at, n;
      // Summing the distances gives the printed mean, a check against VTK's, though VTK's mean
      // covers only the first 100 000 points.
      hash->surface_nearest({pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]}, {}, 0, 1.0, d, at, n, false);
      near_sum += d;
    }
    near_time = seconds_since(t0);
  }
  double line_time = 0;
  long crossings = 0;
  {
    // Kept outside the loop so that clearing them retains their capacity, and the timing isn't
    // dominated by allocation. Clearing before each call makes d.size() the count for that line
    // alone.
    std::vector<double> d;
    std::vector<vertex3d> x;
    const auto t0 = bench_clock::now();
    for (int i = 0; i < crossing_lines; ++i) {
      const double *e = &ends[6 * i];
      const vertex3d p0(e[0], e[1], e[2]), p1(e[3], e[4], e[5]);
      d.clear();
      x.clear();
      // The hash takes the middle of the line and one end, while VTK takes both ends. The middle
      // of a - 1.8u and a + 1.8u is a again, up to rounding.
      hash->surface_intersection((p0 + p1) * 0.5, p1, d, x);
      crossings += long(d.size());
    }
    line_time = seconds_since(t0);
  }
  std::printf("kelmorant: %d nearest points in %.3f s (mean distance %.5f cm), %d lines in %.3f s (%ld crossings)\n",
              nearest_queries, near_time, near_sum / nearest_queries, crossing_lines, line_time, crossings);

  // Brute force: every triangle for each of a sample of points.
  double brute_time = 0;
  {
    const auto t0 = bench_clock::now();
    double sink = 0;
    for (int i = 0; i < brute_sample; ++i) {
      const vertex3d p(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]);
      sink += brute_nearest(*mesh, p);
    }
    brute_time = seconds_since(t0);
    // The hash repeats the same 1000 points after the clock has been read, so both means cover one
    // set and can be compared digit by digit.
    double ours = 0;
    for (int i = 0; i < brute_sample; ++i) {
      double d;
      vertex3d at, n;
      hash->surface_nearest({pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]}, {}, 0, 1.0, d, at, n, false);
      ours += d;
    }
    std::printf("brute force: %d points in %.3f s, mean distance %.9f cm (hash %.9f cm)\n", brute_sample, brute_time,
                sink / brute_sample, ours / brute_sample);
  }
  // The scan time is multiplied by 1 000 000 / 1000: 2 s for the sample becomes 2000 s. The
  // product with the double comes first, so no integer division takes place.
  print_row("nearest points vs brute-force scan (per 1M)", near_time, "scan",
            brute_time * nearest_queries / brute_sample);

  vtk_legacy::write_polydata(dir / "mesh.vtk", *mesh);
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before Python opens it. All points are written; the script cuts the array to its own
  // count.
  std::ofstream(dir / "pts.raw", std::ios::binary)
      .write(reinterpret_cast<const char *>(pts.data()), pts.size() * sizeof(double));
  std::ofstream(dir / "ends.raw", std::ios::binary)
      .write(reinterpret_cast<const char *>(ends.data()), ends.size() * sizeof(double));
  std::vector<char> script(8192);
  // snprintf cuts off what doesn't fit, so the buffer must hold the whole script with its paths
  // filled in.
  std::snprintf(script.data(), script.size(), vtk_script, (dir / "mesh.vtk").c_str(), (dir / "pts.raw").c_str(),
                vtk_nearest, (dir / "ends.raw").c_str(), vtk_lines);
  std::string out;
  double loc_build = -1, vtk_near = -1, tree_build = -1, vtk_line = -1, vtk_mean = 0;
  long vtk_crossings = 0;
  // All six values must parse before any is used; a failed run or a partial line goes to the else
  // branch.
  if (run_python(script.data(), dir.path, &out) &&
      std::sscanf(out.c_str(), "%lf %lf %lf %lf %lf %ld", &loc_build, &vtk_near, &tree_build, &vtk_line, &vtk_mean,
                  &vtk_crossings) == 6) {
    std::printf("VTK: cell locator built in %.3f s, %d nearest points in %.3f s (mean distance %.5f cm); OBB tree "
                "built in %.3f s, %d lines in %.3f s (%ld crossings)\n",
                loc_build, vtk_nearest, vtk_near, vtk_mean, tree_build, vtk_lines, vtk_line, vtk_crossings);
    print_row("hash build vs static cell locator build", build, "VTK", loc_build);
    print_row("hash build vs OBB tree build", build, "VTK", tree_build);
    // Scaled by 1 000 000 / 100 000, so 1.5 s measured is shown as 15 s.
    print_row("1M nearest points vs cell locator (scaled)", near_time, "VTK", vtk_near * nearest_queries / vtk_nearest);
    print_row("100k all-crossing lines vs OBB tree", line_time, "VTK", vtk_line * crossing_lines / vtk_lines);
  } else {
    // Shows whatever the script printed, then gives our time with -1 in place of VTK's.
    std::fputs(out.c_str(), stdout);
    print_row("1M nearest points vs cell locator", near_time, "VTK", -1);
  }
  return 0;
}
