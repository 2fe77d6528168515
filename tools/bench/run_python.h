#pragma once
// Runs a peer tool's script with the system python (the one with pydicom,
// nibabel and numpy) and collects what it prints.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

// Writes the script as step.py in dir and runs it; false when it fails.
inline bool run_python(const std::string &script, const std::filesystem::path &dir, std::string *out) {
  const auto py = dir / "step.py";
  std::ofstream(py) << script;
  const std::string cmd = "/usr/bin/python3 " + py.string();
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return false;
  char buf[256];
  out->clear();
  while (fgets(buf, sizeof buf, p))
    *out += buf;
  return pclose(p) == 0;
}

// Python for VTK's side of a benchmark: volume_image(values, spacing, origin)
// wraps a numpy array of shape (nz, ny, nx) as vtkImageData without copying.
inline const char *const vtk_volume_py = R"(
from vtkmodules.util import numpy_support
from vtkmodules.vtkCommonDataModel import vtkImageData
def volume_image(values, spacing, origin=(0.0, 0.0, 0.0)):
    img = vtkImageData()
    img.SetDimensions(values.shape[2], values.shape[1], values.shape[0])
    img.SetSpacing(*spacing)
    img.SetOrigin(*origin)
    img.GetPointData().SetScalars(numpy_support.numpy_to_vtk(values.ravel(), deep=False))
    return img
)";
