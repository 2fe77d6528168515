// Smoothed surfaces at the sizes of real work. A bumpy ellipsoid (10 cm
// long) contoured on 100 frames of 512 x 512 pixels is built at grid steps 2
// and 1 with the highest smoothing level (24 normal passes, 30 smoothing
// iterations); VTK makes the same kind of result from the object's label
// volume with discrete flying edges, the windowed-sinc filter (30
// iterations), normals and mass properties. Then a 500 000-vertex mesh is
// smoothed 30 times, beside the windowed-sinc filter alone on the same mesh.
// Each side is timed in-process, the peer without reading its input.

#include "bench_common.h"
#include "bench_document.h"
#include "run_python.h"
#include "vtk_legacy.h"

#include "core/ordered_workers.h"
#include "surface/surface_interp.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int side = 512, frames = 100;
constexpr double pixel = 0.02, spacing = 0.1, centre = side / 2.0;
constexpr double semi_x = 3.6, semi_y = 2.8, semi_z = 5.0;

double height(int f) { return -4.95 + spacing * f; }

// The object's outline at height z: its distance from the axis at angle t (cm).
double outline(double t, double z) {
  const double s = std::sqrt(std::max(0.0, 1 - z * z / (semi_z * semi_z)));
  const double ct = std::cos(t) / (semi_x * s), st = std::sin(t) / (semi_y * s);
  return (1 + 0.06 * std::sin(5 * t + 2 * z)) / std::sqrt(ct * ct + st * st);
}

contour outline_contour(double z) {
  contour c;
  c.closed = true;
  const int n = 720; // about one vertex every 2 pixels at the widest
  for (int i = 0; i < n; ++i) {
    const double t = 2 * M_PI * i / n, r = outline(t, z) / pixel;
    c.vertices.emplace_back(centre + r * std::cos(t), centre + r * std::sin(t));
  }
  return c;
}

const char *object_script = R"(
import time
import numpy as np
from vtkmodules.vtkFiltersGeneral import vtkDiscreteFlyingEdges3D
from vtkmodules.vtkFiltersCore import vtkWindowedSincPolyDataFilter, vtkPolyDataNormals, vtkMassProperties
labels = np.fromfile("%s", dtype=np.uint8).reshape(%d, %d, %d)
best = 1e30
for run in range(3):
    t0 = time.perf_counter()
    img = volume_image(labels, (%g, %g, %g), (%g, %g, %g))
    fe = vtkDiscreteFlyingEdges3D()
    fe.SetInputData(img)
    fe.SetValue(0, 1)
    ws = vtkWindowedSincPolyDataFilter()
    ws.SetInputConnection(fe.GetOutputPort())
    ws.SetNumberOfIterations(30)
    ws.NormalizeCoordinatesOn()
    nm = vtkPolyDataNormals()
    nm.SetInputConnection(ws.GetOutputPort())
    nm.SplittingOff()
    mp = vtkMassProperties()
    mp.SetInputConnection(nm.GetOutputPort())
    mp.Update()
    best = min(best, time.perf_counter() - t0)
print(best, mp.GetVolume(), nm.GetOutput().GetNumberOfPolys())
)";

const char *mesh_script = R"(
import time
from vtkmodules.vtkIOLegacy import vtkPolyDataReader
from vtkmodules.vtkFiltersCore import vtkWindowedSincPolyDataFilter
r = vtkPolyDataReader()
r.SetFileName("%s")
r.Update()
mesh = r.GetOutput()
best = 1e30
for run in range(3):
    ws = vtkWindowedSincPolyDataFilter()
    ws.SetInputData(mesh)
    ws.SetNumberOfIterations(30)
    ws.NormalizeCoordinatesOn()
    t0 = time.perf_counter()
    ws.Update()
    best = min(best, time.perf_counter() - t0)
print(best, ws.GetOutput().GetNumberOfPoints())
)";

// The object's label volume: voxel centres at the frames' pixel centres.
void write_labels(const std::string &path) {
  std::vector<unsigned char> labels(size_t(side) * side * frames);
  for (int f = 0; f < frames; ++f)
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const double dx = (x + 0.5 - centre) * pixel, dy = (y + 0.5 - centre) * pixel;
        labels[(size_t(f) * side + y) * side + x] = std::hypot(dx, dy) <= outline(std::atan2(dy, dx), height(f));
      }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(labels.data()), labels.size());
}

} // namespace

int main() {
  bench_document document(frames);
  bench_dir dir("kel_bench_smooth");
  std::printf("%u cores\n", load_thread_count());

  // The object, built from its contours with the highest smoothing.
  res->RES_XSCALE->write(pixel);
  res->RES_YSCALE->write(pixel);
  res->RES_ZSCALE->write(spacing);
  for (int f = 0; f < frames; ++f)
    bench_add_frame({0, 0, float(height(f)), 0, 0, 0}, outline_contour(height(f)));
  double ours[2] = {-1, -1};
  for (int k = 0; k < 2; ++k) {
    const int step = 2 - k;
    std::unique_ptr<surface_interp> s;
    double best = 1e30;
    for (int run = 0; run < 2; ++run) {
      const auto t0 = bench_clock::now();
      s = std::make_unique<surface_interp>(step, 5, 0, false, 0, nullptr, from_contours, -1);
      best = std::min(best, seconds_since(t0));
    }
    ours[k] = best;
    std::printf("object, %d frames of %d^2, step %d, smoothing 5: %.3f s, %lld triangles, volume %.4f cm3\n", frames,
                side, step, best, (long long)s->get_surf()->nt, s->volume);
  }
  write_labels(dir / "labels.raw");
  {
    char script[4096];
    std::snprintf(script, sizeof script, object_script, (dir / "labels.raw").c_str(), frames, side, side, pixel, pixel,
                  spacing, 0.5 * pixel, 0.5 * pixel, height(0));
    std::string out;
    double vt = -1, vv = 0, vp = 0;
    if (run_python(vtk_volume_py + std::string(script), dir.path, &out) &&
        std::sscanf(out.c_str(), "%lf %lf %lf", &vt, &vv, &vp) == 3)
      std::printf("VTK discrete flying edges + windowed sinc (30) + normals + mass properties: %.3f s, %.0f "
                  "triangles, volume %.4f cm3\n",
                  vt, vp, vv);
    else
      vt = -1;
    print_row("smoothed object, step 2 vs label volume", ours[0], "VTK", vt);
    print_row("smoothed object, step 1 vs label volume", ours[1], "VTK", vt);
  }

  // A 500 000-vertex mesh smoothed 30 times.
  std::vector<point_t> points;
  std::vector<triangle_t> triangles;
  vtk_legacy::bumpy_sphere(vertex3d(0, 0, 0), 2.0, 499, 1002, &points, &triangles);
  surface_interp mesh(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  mesh.fill_direct(points, triangles);
  mesh.recalc_normals();
  const std::vector<point_t> start(mesh.get_surf()->points.get(), mesh.get_surf()->points.get() + mesh.get_surf()->np);
  const std::string path = dir / "mesh.vtk";
  vtk_legacy::write_polydata(path, *mesh.get_surf());
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    std::copy(start.begin(), start.end(), mesh.get_surf()->points.get());
    const auto t0 = bench_clock::now();
    mesh.standard_smooth(30);
    best = std::min(best, seconds_since(t0));
  }
  std::printf("mesh of %lld vertices, %lld triangles, 30 smoothing iterations: %.3f s\n",
              (long long)mesh.get_surf()->np, (long long)mesh.get_surf()->nt, best);
  char script[2048];
  std::snprintf(script, sizeof script, mesh_script, path.c_str());
  std::string out;
  double vt = -1, vn = 0;
  if (!(run_python(script, dir.path, &out) && std::sscanf(out.c_str(), "%lf %lf", &vt, &vn) == 2)) vt = -1;
  print_row("smoothing 500k vertices 30 times", best, "VTK", vt);
  return 0;
}
