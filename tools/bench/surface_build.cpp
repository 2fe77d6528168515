// Surfaces from label volumes, both sides given the same labels: a thin tube
// (4 mm across, 1 mm wall) on 200 frames of 512 x 512 voxels of 0.1 mm and a
// 4 cm sphere on 199 frames of 512 x 512, each with an empty frame at either
// end. Ours traces every frame's label into contours and builds the surface
// at step 1 (the voxel size) with the Draw page's default smoothing ("Low")
// and cover, all in this process; VTK's discrete marching cubes and discrete
// flying edges, each with mass properties, run on the same label array in a
// python process started for every pair and timed inside it, without reading
// the file. Both sides close the shape about half a frame beyond its last
// labelled frames, so both are measured against the shape the labels sample.
// The sides alternate; each row prints the medians of at least five pairs and
// both sides' area and volume errors. Last, a freehand sweep past a 1.5 cm
// sphere, built from analytic contours (no peer).
//
// Argument (optional): the number of pairs, 5 unless given (at least 5).

#include "bench_common.h"
#include "bench_document.h"
#include "run_python.h"

#include "analysis/grassfire.h"
#include "surface/surface_interp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

namespace {

constexpr int side = 512;
constexpr double centre = 256.0; // pixels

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

// A label volume: label 1 where the voxel centre lies inside the shape.
// Frame 0 and the last frame are empty, so both sides close the shape.
struct label_shape {
  const char *name;
  double pixel, spacing; // cm
  int frames;            // labelled frames
  std::function<bool(double x, double y, double z)> inside;
  double volume, area; // of the shape the labels sample
  int total() const { return frames + 2; }
  double height(int f) const { return (f - 1 - (frames - 1) / 2.0) * spacing; }
};

label_shape sphere_shape() {
  const double r = 2.0;
  label_shape s{"sphere 4 cm", 0.01, 0.02, 199, nullptr, 4.0 / 3 * M_PI * r * r * r, 4 * M_PI * r * r};
  s.inside = [r](double x, double y, double z) { return x * x + y * y + z * z <= r * r; };
  return s;
}

// Its ends lie half a frame beyond the first and last labelled frames.
label_shape tube_shape() {
  const double R = 0.2, r = 0.1, spacing = 0.01;
  const int frames = 200;
  const double length = frames * spacing;
  label_shape s{"thin tube 4 mm across, wall 1 mm",
                spacing,
                spacing,
                frames,
                nullptr,
                M_PI * (R * R - r * r) * length,
                2 * M_PI * (R + r) * length + 2 * M_PI * (R * R - r * r)};
  s.inside = [R, r](double x, double y, double) {
    const double d2 = x * x + y * y;
    return d2 <= R * R && d2 > r * r;
  };
  return s;
}

// Fills the frame buffer with the shape's labels and returns them as one
// array, frame by frame, for VTK.
std::vector<unsigned char> load_labels(const label_shape &s) {
  bench_reset_document();
  res->RES_XSCALE->write(s.pixel);
  res->RES_YSCALE->write(s.pixel);
  res->RES_ZSCALE->write(s.spacing);
  res->RES_BUF_WIDTH->write(side);
  res->RES_BUF_HEIGHT->write(side);
  res->RES_BUF_FRAMES->write(s.total());
  base_res_t::make_pending_writes_happen();
  const size_t n = size_t(side) * side;
  std::vector<unsigned char> all(n * s.total(), 0);
  for (int f = 0; f < s.total(); ++f) {
    unsigned char *px = all.data() + n * f;
    if (f >= 1 && f <= s.frames)
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
          px[size_t(y) * side + x] = s.inside((x + 0.5 - centre) * s.pixel, (y + 0.5 - centre) * s.pixel, s.height(f));
    auto *copy = new unsigned char[n];
    std::memcpy(copy, px, n);
    bufp->images.push_back(cip_t(copy, nullptr, int64_t(n)));
    bufp->positions.emplace_back(new float[6]{0, 0, float(s.height(f)), 0, 0, 0});
  }
  return all;
}

struct ours_result {
  double seconds = -1, tracing = 0, volume = 0, area = 0;
  long long triangles = 0;
};

// The label traced into object 0 on every frame, then its surface at step 1
// with smoothing "Low" and cover.
ours_result ours_run() {
  ours_result r;
  const auto t0 = bench_clock::now();
  const bool traced = grassfire::segment_label(1, 0, 0, 1, true);
  base_res_t::make_pending_writes_happen();
  r.tracing = seconds_since(t0);
  auto s = std::make_unique<surface_interp>(1, 1, 0, true, 0, nullptr, from_contours, -1);
  r.seconds = seconds_since(t0);
  if (!traced || !s->get_surf() || s->get_surf()->nt == 0) return ours_result();
  r.volume = s->volume;
  r.area = mesh_area(*s);
  r.triangles = s->get_surf()->nt;
  return r;
}

const char *vtk_script = R"(
import time
import numpy as np
from vtkmodules.vtkFiltersCore import vtkMassProperties
from vtkmodules.vtkFiltersGeneral import vtkDiscreteFlyingEdges3D, vtkDiscreteMarchingCubes
nx, ny, nz = %d, %d, %d
labels = np.fromfile("%s", dtype=np.uint8).reshape(nz, ny, nx)
for cls in (vtkDiscreteMarchingCubes, vtkDiscreteFlyingEdges3D):
    t0 = time.perf_counter()
    img = volume_image(labels, (%.17g, %.17g, %.17g))
    f = cls()
    f.SetInputData(img)
    f.SetValue(0, 1)
    f.ComputeNormalsOn()
    mp = vtkMassProperties()
    mp.SetInputConnection(f.GetOutputPort())
    mp.Update()
    print(time.perf_counter() - t0, mp.GetVolume(), mp.GetSurfaceArea(), f.GetOutput().GetNumberOfPolys())
)";

struct vtk_result {
  double seconds = -1, volume = 0, area = 0, triangles = 0;
};

// One python run: discrete marching cubes, then discrete flying edges.
bool vtk_run(const bench_dir &dir, const std::string &program, vtk_result out[2]) {
  std::string text;
  if (!run_python(program, dir.path, &text)) return false;
  const char *p = text.c_str();
  for (int k = 0; k < 2; ++k) {
    int used = 0;
    if (std::sscanf(p, "%lf %lf %lf %lf%n", &out[k].seconds, &out[k].volume, &out[k].area, &out[k].triangles, &used) !=
        4)
      return false;
    p += used;
  }
  return true;
}

double percent(double value, double truth) { return 100 * (value - truth) / truth; }

void compare(const label_shape &s, const bench_dir &dir, int pairs) {
  const std::vector<unsigned char> labels = load_labels(s);
  const std::string raw = dir / "labels.raw";
  std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char *>(labels.data()), labels.size());
  char script[4096];
  std::snprintf(script, sizeof script, vtk_script, side, side, s.total(), raw.c_str(), s.pixel, s.pixel, s.spacing);
  const std::string program = vtk_volume_py + std::string(script);

  std::vector<double> ours_t, trace_t, mc_t, fe_t, mc_ratio, fe_ratio;
  ours_result ours;
  vtk_result vtk[2];
  bool peer = true;
  for (int i = 0; i < pairs; ++i) {
    ours = ours_run();
    if (ours.seconds < 0) {
      std::printf("%s: kelmorant failed\n", s.name);
      return;
    }
    ours_t.push_back(ours.seconds);
    trace_t.push_back(ours.tracing);
    if (peer && (peer = vtk_run(dir, program, vtk))) {
      mc_t.push_back(vtk[0].seconds);
      fe_t.push_back(vtk[1].seconds);
      mc_ratio.push_back(vtk[0].seconds / ours.seconds);
      fe_ratio.push_back(vtk[1].seconds / ours.seconds);
    }
  }
  std::printf("%s, %d labelled frames of %d^2 (pixel %.3g mm, frames %.3g mm apart), %d pairs:\n", s.name, s.frames,
              side, s.pixel * 10, s.spacing * 10, pairs);
  std::printf("  kelmorant tracing + construction (step 1, smoothing Low, cover): median %.3f s (tracing %.3f s), %lld "
              "triangles, "
              "volume error %+.3f %%, area error %+.3f %%\n",
              median_of(ours_t), median_of(trace_t), ours.triangles, percent(ours.volume, s.volume),
              percent(ours.area, s.area));
  if (!peer) {
    std::printf("  VTK could not run\n");
    return;
  }
  const char *names[2] = {"discrete marching cubes", "discrete flying edges"};
  const std::vector<double> *times[2] = {&mc_t, &fe_t}, *ratios[2] = {&mc_ratio, &fe_ratio};
  for (int k = 0; k < 2; ++k) {
    const auto [lo, hi] = std::minmax_element(ratios[k]->begin(), ratios[k]->end());
    std::printf("  VTK %s + mass properties: median %.3f s, %.0f triangles, volume error %+.3f %%, area error "
                "%+.3f %%\n",
                names[k], median_of(*times[k]), vtk[k].triangles, percent(vtk[k].volume, s.volume),
                percent(vtk[k].area, s.area));
    std::printf("  VTK %s / kelmorant: median %.2f x (pairs %.2f-%.2f)\n", names[k], median_of(*ratios[k]), *lo, *hi);
  }
  std::fflush(stdout);
}

contour circle(double cx, double cy, double r) {
  contour c;
  c.closed = true;
  const int n = std::max(32, static_cast<int>(2 * M_PI * r / 2)); // about 2 pixels a side
  for (int i = 0; i < n; ++i)
    c.vertices.emplace_back(cx + r * std::cos(2 * M_PI * i / n), cy + r * std::sin(2 * M_PI * i / n));
  return c;
}

} // namespace

int main(int argc, char **argv) {
  const int pairs = std::max(5, argc > 1 ? std::atoi(argv[1]) : 5);
  bench_document document(256);
  bench_dir dir("kel_bench_surface");
  print_load_average("at start");

  compare(tube_shape(), dir, pairs);
  compare(sphere_shape(), dir, pairs);

  // A freehand sweep: 60 frames turning about an axis 2 cm from the centre of a 1.5 cm sphere.
  bench_reset_document();
  res->RES_XSCALE->write(0.01);
  res->RES_YSCALE->write(0.01);
  res->RES_ZSCALE->write(0.0);
  base_res_t::make_pending_writes_happen();
  const double r = 1.5, offset = 2.0, last = 48.0, pixel = 0.01;
  for (int k = 0; k < 60; ++k) {
    const double el = -last + 2 * last * k / 59, t = el * M_PI / 180;
    const double w = std::sqrt(r * r - std::pow(offset * std::sin(t), 2));
    bench_add_frame({0, -3, 0, 0, float(el), 0}, circle(offset * std::cos(t) / pixel, 3.0 / pixel, w / pixel));
  }
  const double m = std::sin(last * M_PI / 180);
  const double sweep_truth = 2 * M_PI * offset * (r * r * m - offset * offset * m * m * m / 3);
  for (int step : {1, 2}) {
    std::vector<double> t;
    std::unique_ptr<surface_interp> s;
    for (int i = 0; i < pairs; ++i) {
      const auto t0 = bench_clock::now();
      s = std::make_unique<surface_interp>(step, 0, 0, false, 0, nullptr, from_contours, -1);
      t.push_back(seconds_since(t0));
    }
    std::printf("freehand sweep from analytic contours, 60 frames, step %d: median %.3f s, %lld triangles, volume "
                "error %+.3f %%\n",
                step, median_of(t), (long long)s->get_surf()->nt, 100 * (s->volume - sweep_truth) / sweep_truth);
  }
  print_load_average("at end");
  return 0;
}
