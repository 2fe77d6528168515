// The crossing list of one Measure or Mark press in the 3D view: every
// triangle of every visible surface tried against the pointer's line, here a
// bumpy 2 cm sphere of 2 000 000 triangles, for 20 presses along lines through
// it. VTK's cell picker picks the same mesh along the same lines in the same
// run (a camera at the line's near point looking along it, the pick at the
// window's centre); it needs a render window, so run this under xvfb-run.
// Each side is timed in-process, the peer without reading its input.

#include "bench_common.h"
#include "bench_document.h"
#include "pick_lines.h"
#include "run_python.h"
#include "vtk_legacy.h"

#include "resources/res_objects.h"
#include "surface/surface_interp.h"
#include "view3d/logic/outline_picking.h"

#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int presses = 20;

const char *vtk_script = PICK_LINES_PY R"(
from vtkmodules.vtkRenderingCore import vtkActor, vtkPolyDataMapper, vtkRenderer, vtkRenderWindow, vtkCellPicker
import vtkmodules.vtkRenderingOpenGL2
mapper = vtkPolyDataMapper()
mapper.SetInputData(mesh)
actor = vtkActor()
actor.SetMapper(mapper)
ren = vtkRenderer()
ren.AddActor(actor)
win = vtkRenderWindow()
win.SetOffScreenRendering(1)
win.SetSize(300, 300)
win.AddRenderer(ren)
cam = ren.GetActiveCamera()
picker = vtkCellPicker()
picker.SetTolerance(0.0)
hits = np.zeros((len(ends), 4))
best = 1e30
for run in range(3):
    total = 0.0
    for i, e in enumerate(ends):
        cam.SetPosition(*e[:3])
        cam.SetFocalPoint(*e[3:])
        cam.SetViewUp(0.0, 0.0, 1.0)
        cam.OrthogonalizeViewUp()
        ren.ResetCameraClippingRange()
        t0 = time.perf_counter()
        found = picker.Pick(150, 150, 0, ren)
        total += time.perf_counter() - t0
        p = picker.GetPickPosition()
        hits[i] = (found, p[0], p[1], p[2])
    best = min(best, total)
hits.tofile("%s")
print(best)
)";

} // namespace

int main() {
  bench_document document(1);
  bench_dir dir("kel_bench_press");

  std::vector<point_t> points;
  std::vector<triangle_t> triangles;
  vtk_legacy::bumpy_sphere(vertex3d(0, 0, 0), 2.0, 1000, 1000, &points, &triangles);
  auto *s = new surface_interp(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  s->fill_direct(points, triangles);
  res->RES_SURFACE->value[0] = s;
  res->RES_OBJECT->value[0].name = "Bone";
  res->RES_OBJECT->value[0].opacity = 1;
  base_res_t::set_max_objects(1);
  std::printf("mesh: %lld points, %lld triangles\n", (long long)s->get_surf()->np, (long long)s->get_surf()->nt);

  // Each press: the near point 6 cm out, the far point near the middle.
  const std::vector<double> ends = pick_lines(presses, 11, 0.5, 0.3);

  std::vector<vertex3d> nearest(presses);
  std::vector<size_t> counts(presses);
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    const auto t0 = bench_clock::now();
    for (int i = 0; i < presses; ++i) {
      const double *e = &ends[6 * i];
      const crossing_list c = crossings_under({e[0], e[1], e[2]}, {e[3], e[4], e[5]});
      counts[i] = c.size();
      nearest[i] = c.empty() ? vertex3d(1e10, 0, 0) : c.positions[0];
    }
    best = std::min(best, seconds_since(t0));
  }
  size_t all = 0;
  for (size_t n : counts)
    all += n;
  std::printf("kelmorant: %d presses in %.3f s (%.2f ms each), %zu crossings in all\n", presses, best,
              1000 * best / presses, all);

  vtk_legacy::write_polydata(dir / "mesh.vtk", *s->get_surf());
  write_doubles(dir / "ends.raw", ends);
  char script[4096];
  std::snprintf(script, sizeof script, vtk_script, (dir / "mesh.vtk").c_str(), (dir / "ends.raw").c_str(),
                (dir / "hits.raw").c_str());
  std::string out;
  double peer = -1;
  if (run_python(script, dir.path, &out) && std::sscanf(out.c_str(), "%lf", &peer) == 1) {
    std::vector<char> found(presses);
    for (int i = 0; i < presses; ++i)
      found[i] = counts[i] > 0;
    const hit_agreement h = compare_hits(dir / "hits.raw", found, nearest);
    std::printf("VTK cell picker: %d picks %.3f s (%.2f ms each); hit or miss agrees on %d of %d, largest "
                "difference of the nearest crossing %.2g cm\n",
                presses, peer, 1000 * peer / presses, h.agree, presses, h.worst);
  } else {
    std::fputs(out.c_str(), stdout);
  }
  print_row("20 press crossing lists vs cell picks", best, "VTK", peer);
  res->RES_SURFACE->value[0] = nullptr;
  delete s;
  return 0;
}
