// Volume rendering in the 3D view beside VTK's vtkGPUVolumeRayCastMapper, both
// drawing through the same Mesa driver in the same run (under xvfb-run) at
// 1024 x 768 on the same CT-like data: a body of soft tissue with noise, a bone
// ring and dense blobs.
//  - Building the data texture of a 512 x 512 x 300 stack: unmasked, masked by a
//    closed sphere (plane cuts) and by the same sphere flagged open (distance to
//    the surface); each timed as the paint that builds it. VTK's side is its first
//    render, which uploads the volume, after vtkPolyDataToImageStencil and
//    vtkImageStencil have masked the data by the sphere's mesh for the masked rows.
//    Each build is also shown alone, as the paint timed it.
//  - Painting a 256^3 stack at qualities 3 and 5 with radiant shadows off, on, and
//    on with ambient scattering (best of three paints each, the key light from
//    the upper left at infinity), beside VTK sampling every half voxel with
//    shading on (best of ten renders).
// With the argument "paint" only the paints are measured.

#include "bench_volume.h"
#include "run_python.h"

#include "view3d/outline_volume.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int width = 1024, height = 768, frames = 10, paint_frames = 3;
constexpr double sphere_radius = 6; // cm, the mask

const char *vtk_script = R"(
import sys, time
import numpy as np
from vtkmodules.vtkRenderingCore import vtkVolume, vtkRenderer, vtkRenderWindow
from vtkmodules.vtkRenderingVolumeOpenGL2 import vtkOpenGLGPUVolumeRayCastMapper
import vtkmodules.vtkRenderingOpenGL2
%s
%s
mode, raw, n, nz, d, dz, mesh, width, height, frames = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6]), sys.argv[7], int(sys.argv[8]), int(sys.argv[9]), int(sys.argv[10])
values = np.fromfile(raw, dtype=np.uint8).reshape(nz, n, n)
t0 = time.perf_counter()
img = volume_image(values, (d, d, dz), (-n * d / 2, -n * d / 2, -nz * dz / 2))
if mode == "mask":
    img = stencil_cut(img, mesh)
prop = bench_property()
mapper = vtkOpenGLGPUVolumeRayCastMapper(); mapper.SetInputData(img)
mapper.AutoAdjustSampleDistancesOff(); mapper.SetSampleDistance(d / 2)
vol = vtkVolume(); vol.SetMapper(mapper); vol.SetProperty(prop)
ren = vtkRenderer(); ren.AddVolume(vol); ren.SetBackground(0.5, 0.5, 0.5)
win = vtkRenderWindow(); win.SetOffScreenRendering(1); win.SetSize(width, height); win.AddRenderer(ren)
ren.ResetCamera()
win.Render(); win.WaitForCompletion()
first = time.perf_counter() - t0
best = 1e30
for i in range(frames):
    ren.GetActiveCamera().Azimuth(1)
    t0 = time.perf_counter()
    win.Render(); win.WaitForCompletion()
    best = min(best, time.perf_counter() - t0)
print(first, best)
)";

// VTK's first render (with masking when `mask`) and best frame; -1 when it fails.
void run_vtk(const bench_dir &dir, bool mask, const std::string &raw, int n, int nz, double d, double dz,
             const std::string &mesh, double *first, double *best) {
  char script[8192];
  std::snprintf(script, sizeof script, vtk_script, vtk_volume_py, vtk_bench_transfer_py);
  const std::string args = std::string(mask ? " mask " : " plain ") + raw + " " + std::to_string(n) + " " +
                           std::to_string(nz) + " " + std::to_string(d) + " " + std::to_string(dz) + " " + mesh + " " +
                           std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(frames);
  std::ofstream(dir / "volume.py") << script;
  FILE *p = popen(("/usr/bin/python3 " + dir / "volume.py" + args).c_str(), "r");
  *first = *best = -1;
  if (!p) return;
  char buf[256] = {};
  if (!fgets(buf, sizeof buf, p) || std::sscanf(buf, "%lf %lf", first, best) != 2) *first = *best = -1;
  if (pclose(p) != 0) *first = *best = -1;
}

double build_paint(bench_outline *canvas) {
  canvas->view.need_volume_texture = true;
  const double t = canvas->timed_paint();
  return volume_state().volume_texture ? t : -1;
}

// The texture build alone, as the paint that built it timed it.
double build_alone(double built_paint) { return built_paint < 0 ? -1 : volume_state().texture_seconds; }

} // namespace

int main(int argc, char **argv) {
  bench_dir dir("kel_bench_volume");
  view3d_scene scene;
  // The mask: a sphere of 2 x 60 x 60 triangles, hidden itself on the Volume page.
  if (!open_view3d_scene(argc, argv, dir, width, height, 60, 60, sphere_radius, &scene)) return 1;
  bench_outline *canvas = scene.canvas;
  scene.object->opacity = 0.99;
  res->RES_SEE_DRAW->write(false);
  res->RES_RADIANT_SHADOWS->write(false);
  set_bench_transfer_function();
  res->RES_CURRENT_VISUAL_PAGE->write(3L);
  const std::string raw = dir / "stack.raw";

  std::printf("3D view at %d x %d, %s\n", width, height, (const char *)glGetString(GL_RENDERER));
  const bool paint_only = argc > 1 && std::string(argv[1]) == "paint";
  double vtk_first = -1, vtk_best = -1;
  // Building the data texture of 512 x 512 x 300.
  if (!paint_only) {
    make_ct_stack(512, 300, 0.05, 0.1, raw);
    canvas->setup_centre_of_gravity();
    res->RES_VOLUME_SURFACE->write(-1L);
    const double plain = build_paint(canvas);
    run_vtk(dir, false, raw, 512, 300, 0.05, 0.1, scene.mesh_file, &vtk_first, &vtk_best);
    print_row("512x512x300 texture, no mask (first frame)", plain, "VTK", vtk_first);
    print_row("512x512x300 texture build alone, no mask", build_alone(plain), "VTK", vtk_first);
    res->RES_VOLUME_SURFACE->write(0L);
    res->RES_SURFACE->value[0]->volume_valid = true;
    const double contour = build_paint(canvas);
    run_vtk(dir, true, raw, 512, 300, 0.05, 0.1, scene.mesh_file, &vtk_first, &vtk_best);
    print_row("512x512x300 texture, contour mask", contour, "VTK+stencil", vtk_first);
    print_row("512x512x300 texture build alone, contour mask", build_alone(contour), "VTK+stencil", vtk_first);
    res->RES_SURFACE->value[0]->volume_valid = false;
    const double distance = build_paint(canvas);
    print_row("512x512x300 texture, distance mask", distance, "VTK+stencil", vtk_first);
    print_row("512x512x300 texture build alone, distance mask", build_alone(distance), "VTK+stencil", vtk_first);
    res->RES_VOLUME_SURFACE->write(-1L);
  }

  // Painting 256^3.
  make_ct_stack(256, 256, 0.1, 0.1, raw);
  canvas->setup_centre_of_gravity();
  canvas->view.need_volume_reset = true;
  build_paint(canvas);
  run_vtk(dir, false, raw, 256, 256, 0.1, 0.1, scene.mesh_file, &vtk_first, &vtk_best);
  res->RES_LIGHTING_LEFT_RIGHT->write(-0.25);
  res->RES_LIGHTING_UP_DOWN->write(-0.5);
  struct lit_mode {
    const char *name;
    bool radiant, scatter;
  };
  for (const lit_mode &mode : {lit_mode{"shadows off", false, false}, lit_mode{"radiant shadows", true, false},
                               lit_mode{"radiant shadows + scatter", true, true}}) {
    res->RES_RADIANT_SHADOWS->write(mode.radiant);
    res->RES_AMBIENT_SCATTER->write(mode.scatter);
    for (long quality : {3L, 5L}) {
      res->RES_VOLUME_QUALITY->write(quality);
      canvas->timed_paint();
      double best = 1e30;
      for (int i = 0; i < paint_frames; ++i)
        best = std::min(best, canvas->timed_paint());
      char what[96];
      std::snprintf(what, sizeof what, "256^3 paint, quality %ld, %s (best of %d)", quality, mode.name, paint_frames);
      print_row(what, best, "VTK shaded", vtk_best);
    }
  }
  close_view3d_scene(&scene);
  return 0;
}
