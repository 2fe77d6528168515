// Drawing a large lit surface in the 3D view: a bumpy sphere of 2 000 000
// triangles in object slot 0, shaded by the Phong program at 1024 x 768, beside
// VTK's vtkPolyDataMapper drawing the same mesh (points, triangles and normals)
// with Phong interpolation in an offscreen window of the same size. Run under
// xvfb-run: both sides draw through the same Mesa driver in the same run. Each
// side is timed in-process: the first frame (which uploads the mesh), then the
// best of ten frames, each finished with glFinish.

#include "bench_view3d.h"
#include "run_python.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int width = 1024, height = 768, frames = 10;
constexpr int rings = 1000, around = 1000; // 2 x rings x around triangles
constexpr double radius = 5;               // cm

const char *vtk_script = R"(
import time
from vtkmodules.vtkIOLegacy import vtkPolyDataReader
from vtkmodules.vtkRenderingCore import vtkPolyDataMapper, vtkActor, vtkRenderer, vtkRenderWindow
import vtkmodules.vtkRenderingOpenGL2
reader = vtkPolyDataReader()
reader.SetFileName("%s")
reader.Update()
mesh = reader.GetOutput()
mapper = vtkPolyDataMapper()
mapper.SetInputData(mesh)
mapper.ScalarVisibilityOff()
actor = vtkActor()
actor.SetMapper(mapper)
p = actor.GetProperty()
p.SetInterpolationToPhong()
p.SetColor(1.0, 0.0, 0.0)
p.SetSpecular(0.3)
p.SetSpecularPower(50)
ren = vtkRenderer()
ren.AddActor(actor)
ren.SetBackground(0.5, 0.5, 0.5)
win = vtkRenderWindow()
win.SetOffScreenRendering(1)
win.SetSize(%d, %d)
win.AddRenderer(ren)
ren.ResetCamera()
ren.GetActiveCamera().ParallelProjectionOn()
t0 = time.perf_counter()
win.Render()
win.WaitForCompletion()
first = time.perf_counter() - t0
best = 1e30
for i in range(%d):
    ren.GetActiveCamera().Azimuth(1)
    t0 = time.perf_counter()
    win.Render()
    win.WaitForCompletion()
    best = min(best, time.perf_counter() - t0)
print(first, best)
)";

} // namespace

int main(int argc, char **argv) {
  bench_dir dir("kel_bench_draw");
  view3d_scene scene;
  if (!open_view3d_scene(argc, argv, dir, width, height, rings, around, radius, &scene)) return 1;
  bench_outline *canvas = scene.canvas;
  const size_t triangle_count = scene.triangle_count;
  const std::string &mesh_file = scene.mesh_file;

  const double first = canvas->timed_paint();
  if (!canvas->surfaces_drawn || !canvas->view.use_shaders) {
    std::fprintf(stderr, "the surface was not drawn by the Phong program\n");
    return 1;
  }
  double best = 1e30;
  for (int i = 0; i < frames; ++i)
    best = std::min(best, canvas->timed_paint());

  char script[4096];
  std::snprintf(script, sizeof script, vtk_script, mesh_file.c_str(), width, height, frames);
  std::string out;
  double vtk_first = -1, vtk_best = -1;
  if (run_python(script, dir.path, &out) && std::sscanf(out.c_str(), "%lf %lf", &vtk_first, &vtk_best) != 2)
    vtk_first = vtk_best = -1;

  std::printf("%zu triangles, Phong, %d x %d, %s\n", triangle_count, width, height,
              (const char *)glGetString(GL_RENDERER));
  print_row("first frame (mesh upload)", first, "VTK", vtk_first);
  print_row("frame (best of 10)", best, "VTK", vtk_best);
  if (best > 0 && vtk_best > 0) std::printf("frame time ratio VTK / kelmorant: %.2f\n", vtk_best / best);

  close_view3d_scene(&scene);
  return 0;
}
