// Drawing a large lit surface in the 3D view: a bumpy sphere of 2 000 000
// triangles in object slot 0, shaded by the Phong program at 1024 x 768, beside
// VTK's vtkPolyDataMapper drawing the same mesh (points, triangles and normals)
// with Phong interpolation in an offscreen window of the same size. Run under
// xvfb-run: both sides draw through the same Mesa driver in the same run. Each
// side is timed in-process: the first frame (which uploads the mesh), then the
// best of ten frames, each finished with glFinish.

#include "bench_common.h"
#include "run_python.h"
#include "vtk_legacy.h"

#include "app/kelmorant.h"
#include "app/logic/shell_logic.h"
#include "core/dynabuf.h"
#include "core/landmark.h"
#include "resources/ini_config.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"
#include "view3d/outline_canvas.h"
#include "volume/colour_tables.h"
#include "volume/volume_startup.h"

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int width = 1024, height = 768, frames = 10;
constexpr int rings = 1000, around = 1000; // 2 x rings x around triangles
constexpr double radius = 5;               // cm

// The view with its paint reachable.
class bench_outline : public outline_canvas {
public:
  using outline_canvas::outline_canvas;
  double timed_paint() {
    const auto t0 = bench_clock::now();
    paint(false);
    glFinish();
    return seconds_since(t0);
  }
};

void pump(int rounds = 10) {
  for (int i = 0; i < rounds; ++i) {
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
    wxMilliSleep(5);
  }
}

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
  wxApp::SetInstance(new MainWindow);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  bench_dir dir("kel_bench_draw");
  config = new ini_config(wxString(dir / "settings.ini"), wxCONFIG_USE_LOCAL_FILE);
  res = new resource_t;
  res->RES_EXEC_DIR->write(executable_dir());
  bufp = new dynabuf(50);
  colourmap = new globcmap_t;
  install_volume_code();

  static int attributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 16, WX_GL_MIN_ALPHA, 8, 0};
  wxglcanvas_attrib_list = attributes;
  auto *frame = new wxFrame(nullptr, wxID_ANY, "3D view");
  auto *canvas = new bench_outline(frame, wxID_ANY, wxDefaultPosition, wxSize(width, height),
                                   wxHSCROLL | wxVSCROLL | wxWANTS_CHARS, "outline_canvas");
  frame->SetClientSize(width, height);
  frame->Show();
  for (int i = 0; i < 400 && !canvas->IsShownOnScreen(); ++i)
    pump(1);
  pump();
  if (!canvas->IsShownOnScreen() || canvas->need_init_gl) {
    std::fprintf(stderr, "the 3D view could not be shown\n");
    return 1;
  }

  // The mesh: ours in object slot 0, VTK's in a legacy file.
  std::vector<point_t> points;
  std::vector<triangle_t> triangles;
  vtk_legacy::bumpy_sphere(vertex3d(0, 0, 0), radius, rings, around, &points, &triangles);
  const size_t triangle_count = triangles.size();
  auto *surface = new surface_interp(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  surface->fill_direct(points, triangles);
  const std::string mesh_file = dir / "mesh.vtk";
  if (!vtk_legacy::write_polydata(mesh_file, surface->surf)) {
    std::fprintf(stderr, "could not write %s\n", mesh_file.c_str());
    return 1;
  }
  contour_object &o = res->RES_OBJECT->value[0];
  o.colour = colour_t(255, 0, 0);
  o.opacity = 1;
  o.solid = true;
  res->RES_SURFACE->value[0] = surface;
  base_res_t::set_max_objects(1);
  landmarks &l = *res->RES_LANDMARKS->value;
  l.add(vertex3d(-radius, 0, 0), LMARK_DATA);
  l.add(vertex3d(radius, 0, 0), LMARK_DATA);
  res->RES_SEE_DRAW->write(true);
  res->RES_SEE_MARK->write(false);
  res->RES_SEE_OUTLINES->write(0L);
  res->RES_DISPLAY_COG->write(false);
  res->RES_SHADER->write(1L); // "Standard Phong"
  canvas->setup_centre_of_gravity();
  canvas->view.have_scene = true;
  canvas->view.surface_buffers_stale[0] = true;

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

  res->RES_SURFACE->value[0] = nullptr;
  delete surface;
  frame->Destroy();
  pump();
  wxEntryCleanup();
  return 0;
}
