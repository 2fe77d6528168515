// Cutting a surface of about 500 000 triangles (a bumpy, bone-like closed
// shape, 2.5 cm across) with an oblique frame plane through its middle:
// intersection_contour (chained contours, no simplification) against VTK's
// vtkCutter + vtkStripper (segments joined into the longest polylines) on the
// same mesh, written as a legacy .vtk file, and the same plane. Each side is
// timed in-process, best of five, without reading its input. The mesh is cut
// once in its own triangle order and once shuffled, where the chaining's
// searches run longest.

#include "bench_common.h"
#include "bench_document.h"
#include "run_python.h"
#include "vtk_legacy.h"

#include "core/dynabuf.h"
#include "resources/frame_pose.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"

#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

namespace {

constexpr int lon = 708, rings = 354; // 2 x 708 x 353 + 2 x 708 = 501 264 triangles

// Radius of the shape in direction (latitude t, longitude p).
double radius(double t, double p) {
  return 1.0 + 0.18 * std::sin(3 * p) * std::cos(2 * t) + 0.06 * std::sin(11 * t + 2 * p) + 0.03 * std::cos(23 * p);
}

void make_mesh(std::vector<point_t> &pts, std::vector<triangle_t> &tris) {
  auto add = [&](double t, double p) {
    point_t q;
    const double r = radius(t, p);
    q.pos = vertex3d(r * std::cos(t) * std::cos(p), 0.8 * r * std::cos(t) * std::sin(p), 1.2 * r * std::sin(t));
    pts.push_back(q);
  };
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < lon; ++i)
      add(-M_PI / 2 + M_PI * (j + 1) / (rings + 1), 2 * M_PI * i / lon);
  auto at = [](int j, int i) { return (int64_t)j * lon + i % lon; };
  for (int j = 0; j + 1 < rings; ++j)
    for (int i = 0; i < lon; ++i) {
      tris.push_back({{at(j, i), at(j, i + 1), at(j + 1, i + 1)}, 0});
      tris.push_back({{at(j, i), at(j + 1, i + 1), at(j + 1, i)}, 0});
    }
  const int64_t south = (int64_t)pts.size();
  add(-M_PI / 2, 0);
  const int64_t north = (int64_t)pts.size();
  add(M_PI / 2, 0);
  for (int i = 0; i < lon; ++i) {
    tris.push_back({{south, at(0, i + 1), at(0, i)}, 0});
    tris.push_back({{at(rings - 1, i), at(rings - 1, i + 1), north}, 0});
  }
}

const char *vtk_script = R"(
import time
from vtkmodules.vtkIOLegacy import vtkPolyDataReader
from vtkmodules.vtkCommonDataModel import vtkPlane
from vtkmodules.vtkFiltersCore import vtkCutter, vtkStripper
reader = vtkPolyDataReader()
reader.SetFileName("%s")
reader.Update()
mesh = reader.GetOutput()
plane = vtkPlane()
plane.SetOrigin(%.17g, %.17g, %.17g)
plane.SetNormal(%.17g, %.17g, %.17g)
best = 1e30
for run in range(5):
    t0 = time.perf_counter()
    cutter = vtkCutter()
    cutter.SetInputData(mesh)
    cutter.SetCutFunction(plane)
    stripper = vtkStripper()
    stripper.SetInputConnection(cutter.GetOutputPort())
    stripper.JoinContiguousSegmentsOn()
    stripper.SetMaximumLength(1000000)
    stripper.Update()
    best = min(best, time.perf_counter() - t0)
out = stripper.GetOutput()
print(best, out.GetNumberOfLines(), out.GetNumberOfPoints(), mesh.GetNumberOfPolys())
)";

struct cut_result {
  double seconds = 1e30;
  size_t contours = 0, points = 0;
};

cut_result time_cut(const surface_interp &s, int frame) {
  cut_result r;
  for (int run = 0; run < 5; ++run) {
    const auto t0 = bench_clock::now();
    const auto set = s.intersection_contour(frame, nullptr, 1, 0.0, 0.0);
    r.seconds = std::min(r.seconds, seconds_since(t0));
    r.contours = set->contours.size();
    r.points = 0;
    for (const contour &c : set->contours)
      r.points += c.vertices.size();
  }
  return r;
}

} // namespace

int main() {
  bench_document document(2);
  bench_dir dir("kel_bench_surface_cut");

  std::vector<point_t> pts;
  std::vector<triangle_t> tris;
  make_mesh(pts, tris);

  // One frame, turned 25 degrees about z and 40 about y, its plane through
  // the middle of the shape.
  const float pose[6] = {0.013f, -0.021f, 0.017f, 25, 40, 0};
  bufp->images.emplace_back();
  bufp->positions.emplace_back(new float[6]);
  std::copy(pose, pose + 6, bufp->positions.back().get());
  res->RES_BUF_FRAMES->write(1L);
  const matrix16d to_world = frame_to_world(pose);
  const vertex3d origin = to_world.get_t(), normal = to_world.get_z().norm();

  surface_interp ordered(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  ordered.fill_direct(pts, tris);
  vtk_legacy::write_polydata(dir / "mesh.vtk", *ordered.get_surf());
  std::shuffle(tris.begin(), tris.end(), std::mt19937(7));
  surface_interp shuffled(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  shuffled.fill_direct(pts, tris);

  const cut_result a = time_cut(ordered, 0), b = time_cut(shuffled, 0);
  std::printf("mesh: %lld points, %lld triangles\n", (long long)ordered.get_surf()->np,
              (long long)ordered.get_surf()->nt);
  std::printf("kelmorant: %zu contours, %zu points (mesh order); %zu contours, %zu points (shuffled)\n", a.contours,
              a.points, b.contours, b.points);

  char script[4096];
  std::snprintf(script, sizeof script, vtk_script, (dir / "mesh.vtk").c_str(), origin.x, origin.y, origin.z, normal.x,
                normal.y, normal.z);
  std::string out;
  double vt = -1, lines = 0, points = 0, polys = 0;
  if (!run_python(script, dir.path, &out) ||
      std::sscanf(out.c_str(), "%lf %lf %lf %lf", &vt, &lines, &points, &polys) != 4)
    vt = -1;
  if (vt >= 0) std::printf("VTK: %.0f polylines, %.0f points, read %.0f triangles\n", lines, points, polys);
  print_row("plane cut, 500k triangles, mesh order", a.seconds, "VTK", vt);
  print_row("plane cut, 500k triangles, shuffled", b.seconds, "VTK", vt);
  return 0;
}
