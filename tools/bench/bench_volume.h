#pragma once
// The CT-like stacks and the transfer function that the volume-rendering
// benchmarks draw in the 3D view and hand to VTK.

#include "bench_view3d.h"

#include "core/volume_object.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <string>

// A CT-like stack of n x n x nz bytes, spacing d (cm) in plane and dz across,
// centred on the origin: tissue ~90 inside an ellipsoid, a bone ring ~220, dense
// blobs ~250, air 0, with noise. Frames replace those of the frame buffer and are
// written to `raw` for VTK.
inline void make_ct_stack(int n, int nz, double d, double dz, const std::string &raw) {
  bufp->images.clear();
  bufp->positions.clear();
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 6);
  std::ofstream out(raw, std::ios::binary);
  const double half = n * d / 2, zhalf = nz * dz / 2;
  for (int k = 0; k < nz; ++k) {
    auto *pixels = new unsigned char[size_t(n) * n]();
    const double z = k * dz - zhalf;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const double x = i * d - half, y = j * d - half;
        const double e = (x * x) / (0.42 * 0.42 * 4 * half * half) + (y * y) / (0.32 * 0.32 * 4 * half * half) +
                         (z * z) / (0.46 * 0.46 * 4 * zhalf * zhalf);
        double v = 0;
        if (e < 1) {
          v = 90 + noise(rng);
          const double r = std::hypot(x, y) / half;
          if (r > 0.5 && r < 0.56) v = 220 + noise(rng);
          if (std::hypot(x - 0.2 * half, y) < 0.08 * half && std::fabs(z) < 0.3 * zhalf) v = 250;
          if (std::hypot(x + 0.25 * half, y + 0.1 * half) < 0.06 * half) v = 240;
        }
        pixels[size_t(j) * n + i] = (unsigned char)std::clamp(v, 0.0, 255.0);
      }
    out.write(reinterpret_cast<const char *>(pixels), std::streamsize(n) * n);
    bufp->images.push_back(cip_t(pixels, (unsigned short *)nullptr, int64_t(n) * n));
    bufp->positions.push_back(
        counted_array_ptr<float>(new float[6]{float(-half), float(-half), float(k * dz - zhalf), 0, 0, 0}));
  }
  res->RES_XSCALE->write_no_changeprocs(d);
  res->RES_YSCALE->write_no_changeprocs(d);
  res->RES_ZSCALE->write_no_changeprocs(dz);
  res->RES_BUF_WIDTH->write_no_changeprocs(long(n));
  res->RES_BUF_HEIGHT->write_no_changeprocs(long(n));
  res->RES_BUF_FRAMES->write_no_changeprocs(long(nz));
  base_res_t::make_pending_writes_happen();
}

// The transfer function both sides use: tissue faint red, bone white and opaque.
inline void set_bench_transfer_function() {
  volume_object *rows = res->RES_VOLUME->value;
  for (int i = 0; i < 10; ++i)
    rows[i] = volume_object();
  rows[0] = {true, colour_t(0, 0, 0), 0, 0, 100, 0, 60};
  rows[1] = {true, colour_t(200, 80, 60), 20, 0, 100, 0, 100};
  rows[2] = {true, colour_t(255, 255, 240), 255, 0, 100, 0, 220};
}

// VTK's side of the same transfer function (levels, colours and opacities as above),
// and the stencil that keeps what lies inside a closed mesh.
inline const char *const vtk_bench_transfer_py = R"(
def bench_property():
    from vtkmodules.vtkRenderingCore import vtkVolumeProperty, vtkColorTransferFunction
    from vtkmodules.vtkCommonDataModel import vtkPiecewiseFunction
    colour = vtkColorTransferFunction()
    colour.AddRGBPoint(60, 0, 0, 0); colour.AddRGBPoint(100, 200 / 255, 80 / 255, 60 / 255); colour.AddRGBPoint(220, 1, 1, 240 / 255)
    opacity = vtkPiecewiseFunction()
    opacity.AddPoint(0, 0); opacity.AddPoint(60, 0); opacity.AddPoint(100, 20 / 255); opacity.AddPoint(220, 1); opacity.AddPoint(255, 1)
    prop = vtkVolumeProperty(); prop.SetColor(colour); prop.SetScalarOpacity(opacity); prop.ShadeOn(); prop.SetInterpolationTypeToLinear()
    return prop

def stencil_cut(img, mesh):
    from vtkmodules.vtkIOLegacy import vtkPolyDataReader
    from vtkmodules.vtkImagingStencil import vtkPolyDataToImageStencil, vtkImageStencil
    reader = vtkPolyDataReader(); reader.SetFileName(mesh); reader.Update()
    stencil = vtkPolyDataToImageStencil(); stencil.SetInputData(reader.GetOutput())
    stencil.SetOutputOrigin(img.GetOrigin()); stencil.SetOutputSpacing(img.GetSpacing())
    stencil.SetOutputWholeExtent(img.GetExtent()); stencil.Update()
    cut = vtkImageStencil(); cut.SetInputData(img); cut.SetStencilConnection(stencil.GetOutputPort())
    cut.ReverseStencilOff(); cut.SetBackgroundValue(0); cut.Update()
    return cut.GetOutput()
)";
