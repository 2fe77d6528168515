// Picking a surface of 1 000 000 triangles (a bumpy 2 cm sphere) along 1000
// lines from outside it through points near its centre. VTK's modified BSP
// tree answers the same lines in the same run from the mesh written as a
// legacy .vtk file; its tree build is timed apart from its queries. Each side
// is timed in-process, the peer without reading its input.

#include "bench_common.h"
#include "bench_document.h"
#include "pick_lines.h"
#include "run_python.h"
#include "vtk_legacy.h"

#include "surface/surface_interp.h"

#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int lines = 1000;

// PICK_LINES_PY is joined on at compile time and supplies time, np, mesh and ends. Its
// placeholders come first, so the hits path is the last argument. Lazy evaluation is off so that
// the tree is built inside its own timed span, not during the first query. Each row of hits holds
// four doubles: the hit flag and the position.
const char *vtk_script = PICK_LINES_PY R"(
from vtkmodules.vtkFiltersFlowPaths import vtkModifiedBSPTree
from vtkmodules.vtkCommonCore import reference
t0 = time.perf_counter()
tree = vtkModifiedBSPTree()
tree.SetDataSet(mesh)
tree.LazyEvaluationOff()
tree.BuildLocator()
build = time.perf_counter() - t0
hits = np.zeros((len(ends), 4))
best = 1e30
for run in range(3):
    t0 = time.perf_counter()
    for i, e in enumerate(ends):
        a = e[:3]
        # the segment from a far past the sphere: its first hit is the one nearest to a
        p2 = a + (e[3:] - a) * 10.0
        t = reference(0.0); sub = reference(0); cell = reference(0)
        x = [0.0, 0.0, 0.0]; pc = [0.0, 0.0, 0.0]
        found = tree.IntersectWithLine(a, p2, 1e-9, t, x, pc, sub, cell)
        hits[i] = (found, x[0], x[1], x[2])
    best = min(best, time.perf_counter() - t0)
hits.tofile("%s")
print(build, best)
)";

} // namespace

int main() {
  bench_document document(1);
  bench_dir dir("kel_bench_pick");

  std::vector<point_t> points;
  std::vector<triangle_t> triangles;
  // About 2 x 500 x 1000 = 1 000 000 triangles.
  vtk_legacy::bumpy_sphere(vertex3d(0, 0, 0), 2.0, 500, 1000, &points, &triangles);
  auto s = std::make_unique<surface_interp>(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  s->fill_direct(points, triangles);
  std::printf("mesh: %lld points, %lld triangles\n", (long long)s->get_surf()->np, (long long)s->get_surf()->nt);

  const std::vector<double> ends = pick_lines(lines, 7, 1, 0.5);

  // Sized before the clock starts, so the timed loop only fills them in. Each run overwrites the
  // last with the same lines, and the final run's results are compared with VTK's.
  std::vector<surf_intersection_t> ours(lines);
  std::vector<char> found(lines);
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    const auto t0 = bench_clock::now();
    for (int i = 0; i < lines; ++i) {
      const double *e = &ends[6 * i];
      double d;
      found[i] = s->surface_intersection({e[0], e[1], e[2]}, {e[3], e[4], e[5]}, &ours[i], &d);
    }
    best = std::min(best, seconds_since(t0));
  }
  std::printf("kelmorant: %d picks in %.3f s (%.3f ms each)\n", lines, best, 1000 * best / lines);

  // Both files must be complete before the script starts, since it loads them ahead of its timing.
  vtk_legacy::write_polydata(dir / "mesh.vtk", *s->get_surf());
  write_doubles(dir / "ends.raw", ends);
  char script[4096];
  std::snprintf(script, sizeof script, vtk_script, (dir / "mesh.vtk").c_str(), (dir / "ends.raw").c_str(),
                (dir / "hits.raw").c_str());
  std::string out;
  double build = -1, query = -1;
  // The script prints its two times after saving the hits, so parsing both also means that
  // hits.raw has been written.
  if (run_python(script, dir.path, &out) && std::sscanf(out.c_str(), "%lf %lf", &build, &query) == 2) {
    std::vector<vertex3d> positions(lines);
    for (int i = 0; i < lines; ++i)
      positions[i] = ours[i].pos;
    const hit_agreement h = compare_hits(dir / "hits.raw", found, positions);
    std::printf("VTK modified BSP tree: build %.3f s, %d queries %.3f s; hit or miss agrees on %d of %d lines, "
                "largest position difference %.2g cm\n",
                build, lines, query, h.agree, lines, h.worst);
    print_row("1000 picks vs BSP tree queries", best, "VTK", query);
    // The tree's build is added once for the whole batch of 1000 lines, so this row depends on the
    // batch size.
    print_row("1000 picks vs BSP tree build + queries", best, "VTK", build + query);
  } else {
    std::fputs(out.c_str(), stdout);
    print_row("1000 picks vs BSP tree queries", best, "VTK", -1);
  }
  return 0;
}
