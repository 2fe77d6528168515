// Surface construction from contours at the sizes of real work: a 4 cm sphere
// contoured on 200 frames of 512 x 512 pixels (grid steps 1, 2 and 4) and a
// 60-frame freehand sweep past a 1.5 cm sphere. VTK's flying edges and mass
// properties run in the same program on the sphere's voxel mask at the same
// spacing; each side is timed in-process, the peer without reading its input.

#include "bench_common.h"
#include "bench_document.h"
#include "run_python.h"

#include "surface/surface_interp.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr double pixel = 0.01, spacing = 0.02, radius = 2.0, centre = 256.0;
constexpr int frames = 199; // heights -1.98 .. 1.98 cm

double height(int f) { return -1.98 + spacing * f; }

contour circle(double cx, double cy, double r) {
  contour c;
  c.closed = true;
  const int n = std::max(32, static_cast<int>(2 * M_PI * r / 2)); // about 2 pixels a side
  for (int i = 0; i < n; ++i)
    c.vertices.emplace_back(cx + r * std::cos(2 * M_PI * i / n), cy + r * std::sin(2 * M_PI * i / n));
  return c;
}

double mesh_area(surface_interp &s) {
  const surf_t &m = *s.get_surf();
  double a = 0;
  for (int64_t t = 0; t < m.nt; ++t) {
    const vertex3d p0 = m.points[m.triangles[t].v[0]].pos, p1 = m.points[m.triangles[t].v[1]].pos,
                   p2 = m.points[m.triangles[t].v[2]].pos;
    a += 0.5 * (p1 - p0).cross(p2 - p0).length();
  }
  return a;
}

// Seconds of the best of three constructions.
double timed_build(int step, std::unique_ptr<surface_interp> *out) {
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    const auto t0 = bench_clock::now();
    auto s = std::make_unique<surface_interp>(step, 0, 0, false, 0, nullptr, from_contours, -1);
    best = std::min(best, seconds_since(t0));
    *out = std::move(s);
  }
  return best;
}

const char *vtk_script = R"(
import sys, time
import numpy as np
from vtkmodules.vtkFiltersCore import vtkFlyingEdges3D, vtkMassProperties
nx, ny, nz = 512, 512, %d
mask = np.fromfile(sys.argv[1] if len(sys.argv) > 1 else "%s", dtype=np.uint8).reshape(nz, ny, nx)
best = 1e30
for run in range(3):
    t0 = time.perf_counter()
    img = volume_image(mask, (%g, %g, %g))
    fe = vtkFlyingEdges3D()
    fe.SetInputData(img)
    fe.SetValue(0, 0.5)
    fe.ComputeNormalsOn()
    mp = vtkMassProperties()
    mp.SetInputConnection(fe.GetOutputPort())
    mp.Update()
    best = min(best, time.perf_counter() - t0)
print(best, mp.GetVolume(), mp.GetSurfaceArea(), fe.GetOutput().GetNumberOfPolys())
)";

} // namespace

int main() {
  bench_document document(frames + 2);
  bench_dir dir("kel_bench_surface");

  // The sphere on parallel frames.
  res->RES_XSCALE->write(pixel);
  res->RES_YSCALE->write(pixel);
  res->RES_ZSCALE->write(spacing);
  for (int f = 0; f < frames; ++f) {
    const double z = height(f);
    bench_add_frame({0, 0, float(z), 0, 0, 0}, circle(centre, centre, std::sqrt(radius * radius - z * z) / pixel));
  }
  const double z0 = height(0), z1 = height(frames - 1);
  const double truth = M_PI * (radius * radius * (z1 - z0) - (z1 * z1 * z1 - z0 * z0 * z0) / 3);
  const double truth_area = 2 * M_PI * radius * (z1 - z0) + M_PI * (2 * radius * radius - z0 * z0 - z1 * z1);
  double ours_step1 = -1, ours_area_error = 0;
  for (int step : {1, 2, 4}) {
    std::unique_ptr<surface_interp> s;
    const double t = timed_build(step, &s);
    const double area = mesh_area(*s);
    std::printf("sphere 4 cm, %d frames of 512^2, step %d: %.3f s, %lld triangles, volume error %+.3f %%, area error "
                "%+.3f %%\n",
                frames, step, t, (long long)s->get_surf()->nt, 100 * (s->volume - truth) / truth,
                100 * (area - truth_area) / truth_area);
    if (step == 1) ours_step1 = t, ours_area_error = std::fabs(area - truth_area) / truth_area;
  }

  // The same sphere as a voxel mask: voxel centres at the frames' pixel centres.
  {
    std::vector<unsigned char> mask(size_t(512) * 512 * frames);
    for (int f = 0; f < frames; ++f)
      for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
          const double dx = (x + 0.5 - centre) * pixel, dy = (y + 0.5 - centre) * pixel, z = height(f);
          mask[(size_t(f) * 512 + y) * 512 + x] = dx * dx + dy * dy + z * z <= radius * radius;
        }
    std::ofstream(dir / "mask.raw", std::ios::binary).write(reinterpret_cast<const char *>(mask.data()), mask.size());
    char script[4096];
    std::snprintf(script, sizeof script, vtk_script, frames, (dir / "mask.raw").c_str(), pixel, pixel, spacing);
    const std::string program = vtk_volume_py + std::string(script);
    std::string out;
    double vt = -1, vv = 0, va = 0, vp = 0;
    if (run_python(program, dir.path, &out) && std::sscanf(out.c_str(), "%lf %lf %lf %lf", &vt, &vv, &va, &vp) == 4) {
      // Flying edges closes the mask half a frame beyond its last slices: its truth is the whole sphere.
      const double full = 4.0 / 3 * M_PI * radius * radius * radius, full_area = 4 * M_PI * radius * radius;
      std::printf("VTK flying edges + mass properties on the mask: %.3f s, %.0f triangles, volume error %+.3f %%, "
                  "area error %+.3f %%\n",
                  vt, vp, 100 * (vv - full) / full, 100 * (va - full_area) / full_area);
      print_row("sphere surface, step 1 vs flying edges", ours_step1, "VTK", vt);
      std::printf("area error ratio (VTK / ours): %.2f\n", (std::fabs(va - full_area) / full_area) / ours_area_error);
    } else {
      print_row("sphere surface, step 1 vs flying edges", ours_step1, "VTK", -1);
    }
  }

  // A freehand sweep: 60 frames turning about an axis 2 cm from the centre of a 1.5 cm sphere.
  bench_reset_document();
  res->RES_ZSCALE->write(0.0);
  const double r = 1.5, offset = 2.0, last = 48.0;
  for (int k = 0; k < 60; ++k) {
    const double el = -last + 2 * last * k / 59, t = el * M_PI / 180;
    const double w = std::sqrt(r * r - std::pow(offset * std::sin(t), 2));
    bench_add_frame({0, -3, 0, 0, float(el), 0}, circle(offset * std::cos(t) / pixel, 3.0 / pixel, w / pixel));
  }
  const double m = std::sin(last * M_PI / 180);
  const double sweep_truth = 2 * M_PI * offset * (r * r * m - offset * offset * m * m * m / 3);
  for (int step : {1, 2}) {
    std::unique_ptr<surface_interp> s;
    const double t = timed_build(step, &s);
    std::printf("freehand sweep, 60 frames, step %d: %.3f s, %lld triangles, volume error %+.3f %%\n", step, t,
                (long long)s->get_surf()->nt, 100 * (s->volume - sweep_truth) / sweep_truth);
  }
  return 0;
}
