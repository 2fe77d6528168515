#pragma once
// The surface file tests' document: object 0 with a 4-vertex surface (vertex
// 3 a cap vertex, triangle 1 a cap triangle), the landmark "Tip", a closed
// curve "Rim" of two points and an open curve "Empty" without points, as the
// golden files of tests/data/make/make_surface_files.py have them.

#include "support/write_passes.h"
#include "surface_fixture.h"
#include "vtk_check.h"

#include "core/atomic_file.h"
#include "core/landmark.h"
#include "support/file_text.h"
#include "surface/mesh_readers.h"
#include "surface/text_lines.h"
#include "surface/wrl_object.h"

#include <wx/wfstream.h>

class surface_files_fixture : public surface_fixture {
protected:
  void SetUp() override {
    surface_fixture::SetUp();
    dir_ = fresh_test_dir("kel_surface_files");
    object().colour = colour_t(200, 100, 50);
    object().opacity = 0.75;
    lmarks().add(vertex3d(0.5, 0.25, 0.125), vertex3d(0, 0, 1), 0, "Tip");
    // Not the object's surface landmarks: never written.
    lmarks().add(vertex3d(9, 9, 9), vertex3d(0, 0, 1), 1, "Other object");
    lmarks().add(vertex3d(8, 8, 8), "Data", LMARK_DATA);
    curve rim;
    rim.name = "Rim";
    rim.closed = true;
    rim.points = {{vertex3d(0.1, 0.2, 0.3), vertex3d(0, 0, 1), 0}, {vertex3d(1, 0, 0), vertex3d(0, 1, 0), 0}};
    curve empty;
    empty.name = "Empty";
    curve other = rim;
    other.object = 1;
    *res->RES_CURVE->read(nullptr) = {rim, empty, other};
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    surface_fixture::TearDown();
  }

  landmarks &lmarks() { return *res->RES_LANDMARKS->read(nullptr); }
  const std::filesystem::path &dir() const { return dir_; }
  static std::filesystem::path files_dir() { return std::filesystem::path(KEL_TEST_DATA) / "surface" / "files"; }

  std::unique_ptr<surface_interp> four_vertex_surface() {
    std::vector<point_t> p(4);
    const vertex3d pos[] = {{0.1, 0.2, 0.3}, {1, 0, 0}, {0, 1.5, 0}, {0.25, 0.25, -0.5}};
    const vertex3d nor[] = {{0, 0, 2}, {0, 3, 0}, {1, 1, 0}, {0, 0, -1}};
    for (int i = 0; i < 4; ++i)
      p[i].pos = pos[i], p[i].normal = nor[i];
    auto s = surface_of(p, {{{0, 1, 2}, 0}, {{0, 2, 3}, 0}});
    s->surf.points[3].state = state_cap;
    s->surf.triangles[1].type = 2;
    return s;
  }

  // Offset 1.5, thickness 4, outer gap 0.5, inner gap 0.25 (mm) everywhere.
  static void give_measures(surface_interp &s) {
    const int64_t n = s.surf.np;
    auto filled = [n](double v) {
      std::unique_ptr<double[]> a(new double[n]);
      std::fill(a.get(), a.get() + n, v);
      return a;
    };
    s.vertex_offset = filled(1.5);
    s.vertex_thickness = filled(4);
    s.vertex_thickness_error = filled(0.1);
    s.vertex_outer_gap = filled(0.5);
    s.vertex_inner_gap = filled(0.25);
    s.vertex_outer_gap_error = filled(0.1);
    s.vertex_inner_gap_error = filled(0.1);
  }

  bool save_file(surface_interp &s, const std::filesystem::path &file, bool ply, bool skip_caps, int layer) {
    atomic_file f(chosen_pass(file.string(), file_writer::surface), file.string());
    const bool ok = s.save_surface(&f.stream(), true, ply, skip_caps, layer);
    return f.finish() && f.commit() && ok;
  }

  // The saved bytes (empty when the save failed and nothing was there).
  bool save(surface_interp &s, bool ply, bool skip_caps, int layer, std::string *bytes) {
    const auto file = dir_ / "saved";
    std::filesystem::remove(file);
    const bool ok = save_file(s, file, ply, skip_caps, layer);
    *bytes = slurp(file);
    return ok;
  }

  // The layer as VRML 2.0, read back (millimetres, 5 decimals).
  wrl_object read_back(surface_interp &s, int layer) {
    std::string bytes;
    wrl_object w;
    if (save(s, false, false, layer, &bytes)) {
      text_lines in(bytes.data(), bytes.size());
      parse_wrl_lines(w, in, "lines.wrl");
    }
    return w;
  }

  // Runs a script with `f` set to the file's name; true when it succeeded.
  bool python(const char *script, const std::filesystem::path &file, std::string *out) {
    return run_python("f = '" + file.string() + "'\n" + script, dir_, out);
  }

private:
  std::filesystem::path dir_;
};

// Per actor of a VRML file: points, polygons, point 0, diffuse colour,
// opacity, the number of per-point colours and the first (0 0 0 0: none).
inline const char *const vrml_actors_py = R"(
import vtk
w = vtk.vtkRenderWindow(); w.SetOffScreenRendering(1)
imp = vtk.vtkVRMLImporter(); imp.SetFileName(f); imp.SetRenderWindow(w); imp.Update()
actors = imp.GetRenderer().GetActors(); actors.InitTraversal()
for i in range(actors.GetNumberOfItems()):
    a = actors.GetNextActor(); m = a.GetMapper(); m.Update(); d = m.GetInput(); p = a.GetProperty()
    # Per-vertex colours come as colour indices into the mapper's table.
    sc = d.GetPointData().GetScalars()
    colours = (0, 0, 0, 0)
    if m.GetScalarVisibility() and sc is not None:
        colours = (d.GetNumberOfPoints(), *m.GetLookupTable().GetTableValue(int(sc.GetTuple1(0)))[:3])
    print(d.GetNumberOfPoints(), d.GetNumberOfPolys(), *d.GetPoint(0), *p.GetDiffuseColor(), p.GetOpacity(), *colours)
)";

// A PLY file through vtkPLYReader (comments, then DATA: points, polygons,
// point 3, normal 2, colour of vertex 3) and meshio (points, triangles, x of point 3).
inline const char *const vtk_ply_py = R"(
import vtk, meshio
r = vtk.vtkPLYReader(); r.SetFileName(f); r.Update(); d = r.GetOutput()
c = r.GetComments()
for i in range(c.GetNumberOfValues()): print('comment', c.GetValue(i))
print('DATA')
n = d.GetPointData().GetNormals(); rgb = d.GetPointData().GetArray('RGB')
print(d.GetNumberOfPoints(), d.GetNumberOfPolys(), *d.GetPoint(3), *n.GetTuple(2), *rgb.GetTuple(3))
m = meshio.read(f)
print(len(m.points), sum(len(b.data) for b in m.cells), m.points[3][0])
)";
