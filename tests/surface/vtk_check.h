#pragma once
// Runs a VTK script on a mesh the test writes as a legacy .vtk file: the
// script finds the reader's output port as `src` and prints its answer.

#include "support/file_text.h"
#include "surface/surf_mesh.h"
#include "tools/bench/run_python.h"
#include "tools/bench/vtk_legacy.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// `input` is written to a file whose name the script finds as `inp`.
inline bool vtk_run(const surf_t &s, const std::string &body, std::string *out, const std::string &input = "") {
  const std::filesystem::path dir = fresh_test_dir("kel_vtk_check");
  if (!vtk_legacy::write_polydata((dir / "mesh.vtk").string(), s)) return false;
  std::ofstream((dir / "input.txt").string()) << input;
  const std::string script = "from vtkmodules.vtkIOLegacy import vtkPolyDataReader\n"
                             "r = vtkPolyDataReader()\n"
                             "r.SetFileName('" +
                             (dir / "mesh.vtk").string() +
                             "')\n"
                             "r.Update()\n"
                             "src = r.GetOutputPort()\n"
                             "inp = '" +
                             (dir / "input.txt").string() + "'\n" + body;
  const bool ok = run_python(script, dir, out);
  std::filesystem::remove_all(dir);
  return ok;
}

inline std::vector<double> numbers(const std::string &text) {
  std::istringstream in(text);
  std::vector<double> v;
  for (double x; in >> x;)
    v.push_back(x);
  return v;
}
