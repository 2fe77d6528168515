// The 3D view's screen-space effects on a large surface: a bumpy sphere of
// 2 000 000 triangles in object slot 0, Phong-shaded at 1024 x 768, drawn plain,
// with radiant shadows, with ambient occlusion at range 5, translucent with 6
// peeled layers, and with depth of field, each effect alone; beside VTK drawing
// the same mesh through vtkShadowMapPass, vtkSSAOPass, 6-peel depth peeling and
// vtkDepthOfFieldPass in an offscreen window of the same size. Run under
// xvfb-run: both sides draw through the same Mesa driver in the same run. Each
// side is timed in-process, best of a few frames, each finished with glFinish.

#include "bench_view3d.h"
#include "run_python.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int width = 1024, height = 768, frames = 4;
constexpr int rings = 1000, around = 1000; // 2 x rings x around triangles
constexpr double radius = 5;               // cm

const char *vtk_script = R"(
import time
from vtkmodules.vtkIOLegacy import vtkPolyDataReader
from vtkmodules.vtkRenderingCore import vtkPolyDataMapper, vtkActor, vtkRenderer, vtkRenderWindow, vtkLight
import vtkmodules.vtkRenderingOpenGL2 as gl2
reader = vtkPolyDataReader()
reader.SetFileName("%s")
reader.Update()
mesh = reader.GetOutput()
W, H, N = %d, %d, %d

def run(name, setup, opacity=1.0):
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
    p.SetOpacity(opacity)
    ren = vtkRenderer()
    ren.AddActor(actor)
    ren.SetBackground(0.5, 0.5, 0.5)
    win = vtkRenderWindow()
    win.SetOffScreenRendering(1)
    win.SetAlphaBitPlanes(1)
    win.SetMultiSamples(0)
    win.SetSize(W, H)
    win.AddRenderer(ren)
    ren.ResetCamera()
    ren.GetActiveCamera().ParallelProjectionOn()
    try:
        setup(ren)
    except Exception as e:
        print(name, "unavailable", str(e).replace(" ", "_")[:60])
        return
    win.Render()
    win.WaitForCompletion()
    best = 1e30
    for i in range(N):
        ren.GetActiveCamera().Azimuth(1)
        t0 = time.perf_counter()
        win.Render()
        win.WaitForCompletion()
        best = min(best, time.perf_counter() - t0)
    print(name, best)
    win.Finalize()

def plain(ren):
    pass

def shadows(ren):
    light = vtkLight()
    light.SetLightTypeToSceneLight()
    light.SetPositional(0)
    light.SetPosition(1, 1, 1)
    light.SetFocalPoint(0, 0, 0)
    ren.AddLight(light)
    shadow = gl2.vtkShadowMapPass()
    passes = gl2.vtkRenderPassCollection()
    passes.AddItem(shadow.GetShadowMapBakerPass())
    passes.AddItem(shadow)
    seq = gl2.vtkSequencePass()
    seq.SetPasses(passes)
    camera = gl2.vtkCameraPass()
    camera.SetDelegatePass(seq)
    ren.SetPass(camera)

def ssao(ren):
    p = gl2.vtkSSAOPass()
    p.SetRadius(5 * 2 * 5.0 / 250)
    p.SetKernelSize(64)
    p.SetDelegatePass(gl2.vtkRenderStepsPass())
    ren.SetPass(p)

def peel(ren):
    ren.SetUseDepthPeeling(1)
    ren.SetMaximumNumberOfPeels(6)
    ren.SetOcclusionRatio(0.0)

def dof(ren):
    p = gl2.vtkDepthOfFieldPass()
    p.SetDelegatePass(gl2.vtkRenderStepsPass())
    p.AutomaticFocalDistanceOff()
    cam = ren.GetActiveCamera()
    cam.ParallelProjectionOff()
    cam.SetFocalDisk(0.5)
    ren.SetPass(p)

run("plain", plain)
run("shadows", shadows)
run("occlusion", ssao)
run("peeling", peel, 0.5)
run("focus", dof)
)";

} // namespace

int main(int argc, char **argv) {
  bench_dir dir("kel_bench_draw");
  view3d_scene scene;
  if (!open_view3d_scene(argc, argv, dir, width, height, rings, around, radius, &scene)) return 1;
  bench_outline *canvas = scene.canvas;
  contour_object &o = *scene.object;
  const size_t triangle_count = scene.triangle_count;
  const std::string &mesh_file = scene.mesh_file;

  // Each effect alone, the others off.
  struct setting {
    const char *key, *what;
    bool radiant, ambient;
    long layers;
    double opacity, focus_range, focus_depth;
  };
  const setting settings[] = {
      {"plain", "plain Phong", false, false, 0, 1, 0, 0.5},
      {"shadows", "radiant shadows (directional key light)", true, false, 0, 1, 0, 0.5},
      {"occlusion", "ambient occlusion, range 5", false, true, 0, 1, 0, 0.5},
      {"peeling", "opacity 0.5, 6 peeled layers", false, false, 6, 0.5, 0, 0.5},
      {"focus", "depth of field, range 1, focus depth 0", false, false, 0, 1, 1, 0},
  };
  res->RES_OCCLUSION_RANGE->write(5L);
  canvas->timed_paint(); // uploads the mesh
  std::vector<double> ours;
  for (const setting &s : settings) {
    res->RES_RADIANT_SHADOWS->write(s.radiant);
    res->RES_AMBIENT_SCATTER->write(s.ambient);
    res->RES_TRANSLUCENT_LAYERS->write(s.layers);
    res->RES_FOCUS_RANGE->write(s.focus_range);
    res->RES_FOCUS_DEPTH->write(s.focus_depth);
    o.opacity = s.opacity;
    canvas->view.surface_colours_stale[0] = true;
    canvas->timed_paint();
    double best = 1e30;
    // Each frame works its effects out, as VTK's passes do and as a turning view
    // does: a still view would take them from the frame before.
    for (int i = 0; i < frames; ++i) {
      canvas->drop_kept_effects();
      best = std::min(best, canvas->timed_paint());
    }
    ours.push_back(canvas->surfaces_drawn ? best : -1);
  }

  char script[8192];
  std::snprintf(script, sizeof script, vtk_script, mesh_file.c_str(), width, height, frames);
  std::string out;
  const bool vtk_ran = run_python(script, dir.path, &out);
  std::printf("%zu triangles, Phong, %d x %d, %s\n", triangle_count, width, height,
              (const char *)glGetString(GL_RENDERER));
  // The blur radius is height / 10 x range x the longer way to an end of the depth
  // range: at most 0.7 x 76.8 = 53.8 pixels at 768 rows with the range held to 1.
  std::printf("depth of field: blur radius %.1f pixels (the largest 768 rows allow)\n", 768 / 10.0 * 0.7);
  for (size_t i = 0; i < ours.size(); ++i) {
    const setting &s = settings[i];
    double peer = -1;
    const size_t at = out.find(std::string(s.key) + " ");
    if (vtk_ran && at != std::string::npos) {
      const std::string rest = out.substr(at + std::strlen(s.key) + 1);
      if (rest.rfind("unavailable", 0) == 0)
        std::printf("VTK %s: pass unavailable in this VTK (%s)\n", s.key, rest.substr(0, rest.find('\n')).c_str());
      else
        peer = std::atof(rest.c_str());
    }
    print_row(s.what, ours[i], "VTK", peer);
  }
  if (!vtk_ran) std::printf("VTK could not run: %s\n", out.c_str());

  close_view3d_scene(&scene);
  return 0;
}
