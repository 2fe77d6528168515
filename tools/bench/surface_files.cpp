// Surface files of a 1 000 000-triangle sphere: writing and reading the binary
// PLY beside VTK's vtkPLYWriter and vtkPLYReader on the same mesh in the same
// run (VTK reads the file we wrote and writes the mesh it read, timed inside
// its own process), and writing and reading the VRML 2.0 text (ours only).
// Our writes go through the safe save (temporary file, fsync, rename); one
// row writes a plain file as VTK does.

#include "bench_common.h"
#include "bench_document.h"
#include "run_python.h"

#include "core/atomic_file.h"
#include "resources/write_gate.h"
#include "surface/surface_interp.h"
#include "surface/wrl_object.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include <wx/wfstream.h>

namespace {

constexpr int around = 1000, rings = 500; // 2 x around x (rings - 1) triangles, about 1 M

std::unique_ptr<surface_interp> sphere() {
  std::vector<point_t> p;
  std::vector<triangle_t> t;
  p.reserve(size_t(around) * (rings + 1));
  for (int j = 0; j <= rings; ++j)
    for (int i = 0; i < around; ++i) {
      const double th = 2 * M_PI * i / around, ph = M_PI * j / rings;
      point_t q;
      q.normal = vertex3d(std::sin(ph) * std::cos(th), std::sin(ph) * std::sin(th), std::cos(ph));
      q.pos = q.normal * (2.0 + 0.05 * std::sin(7 * th) * std::sin(5 * ph));
      q.grey = uint8_t((i + j) & 255);
      p.push_back(q);
    }
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < around; ++i) {
      const int64_t a = int64_t(j) * around + i, b = int64_t(j) * around + (i + 1) % around;
      const int64_t c = a + around, d = b + around;
      if (j > 0) t.push_back({{a, c, b}, 0});
      if (j < rings - 1) t.push_back({{b, c, d}, 0});
    }
  auto s = std::make_unique<surface_interp>(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  s->fill_direct(std::move(p), std::move(t));
  return s;
}

double save(surface_interp &s, const std::string &file, bool ply) {
  const auto t0 = bench_clock::now();
  const write_pass pass = pass_write_gate({{file_writer::surface, file, target_naming::chosen}});
  atomic_file f(pass, file);
  const bool ok = s.save_surface(&f.stream(), true, ply, false, 0) && f.finish() && f.commit();
  return ok ? seconds_since(t0) : -1;
}

// The same into a plain file, without the safe save's fsync and rename, as
// VTK's writer does it.
double save_plain(surface_interp &s, const std::string &file) {
  const auto t0 = bench_clock::now();
  wxFileOutputStream f(file);
  const bool ok = s.save_surface(&f, true, true, false, 0) && f.Close();
  return ok ? seconds_since(t0) : -1;
}

double load(const std::string &file, bool ply, int64_t *triangles) {
  wrl_object w;
  const auto t0 = bench_clock::now();
  const bool ok = ply ? w.parse_ply_file(file) : w.parse_wrl_file(file);
  *triangles = w.n_triangles;
  return ok ? seconds_since(t0) : -1;
}

const char *vtk_script = R"(
import time
from vtkmodules.vtkIOPLY import vtkPLYReader, vtkPLYWriter
best_r = best_w = 1e30
for k in range(3):
    t0 = time.perf_counter()
    r = vtkPLYReader(); r.SetFileName("%s"); r.Update()
    best_r = min(best_r, time.perf_counter() - t0)
    mesh = r.GetOutput()
    t0 = time.perf_counter()
    w = vtkPLYWriter(); w.SetInputData(mesh); w.SetFileName("%s"); w.SetFileTypeToBinary()
    w.SetDataByteOrderToLittleEndian(); w.Write()
    best_w = min(best_w, time.perf_counter() - t0)
print(mesh.GetNumberOfPolys(), best_w, best_r)
)";

} // namespace

int main() {
  install_surface_record();
  bench_document doc(1);
  bench_dir dir("kel_bench_surface_files");
  auto s = sphere();
  std::printf("sphere: %ld vertices, %ld triangles\n", long(s->surf.np), long(s->surf.nt));

  double ply_w = 1e30, ply_plain = 1e30, ply_r = 1e30, wrl_w = 1e30, wrl_r = 1e30;
  int64_t ply_nt = 0, wrl_nt = 0;
  for (int k = 0; k < 3; ++k) {
    ply_w = std::min(ply_w, save(*s, dir / "mesh.ply", true));
    ply_plain = std::min(ply_plain, save_plain(*s, dir / "plain.ply"));
    ply_r = std::min(ply_r, load(dir / "mesh.ply", true, &ply_nt));
    wrl_w = std::min(wrl_w, save(*s, dir / "mesh.wrl", false));
    wrl_r = std::min(wrl_r, load(dir / "mesh.wrl", false, &wrl_nt));
  }
  std::printf("read back: %ld triangles (PLY), %ld (VRML)\n", long(ply_nt), long(wrl_nt));

  char script[4096];
  std::snprintf(script, sizeof script, vtk_script, (dir / "mesh.ply").c_str(), (dir / "vtk.ply").c_str());
  std::string out;
  double vtk_w = -1, vtk_r = -1;
  long vtk_nt = 0;
  if (run_python(script, dir.path, &out)) std::sscanf(out.c_str(), "%ld %lf %lf", &vtk_nt, &vtk_w, &vtk_r);
  std::printf("VTK read %ld triangles\n", vtk_nt);
  print_row("binary PLY write, 1 M triangles", ply_w, "VTK", vtk_w);
  print_row("binary PLY write, no fsync, 1 M triangles", ply_plain, "VTK", vtk_w);
  print_row("binary PLY read, 1 M triangles", ply_r, "VTK", vtk_r);
  std::printf("%-44s kelmorant %8.1f ms\n", "VRML 2.0 write", wrl_w * 1e3);
  std::printf("%-44s kelmorant %8.1f ms\n", "VRML 2.0 read", wrl_r * 1e3);
  std::printf("%-44s kelmorant %8.1f ms / %8.1f ms\n", "binary PLY write / read", ply_w * 1e3, ply_r * 1e3);
  return 0;
}
