// Compounding image data onto a surface at the size of real work: 100 000
// vertices of a bumpy 1.9 cm sphere inside 300 parallel frames of 256 x 256
// pixels (0.02 cm, frames 0.02 cm apart) holding a CT-like phantom, sampled
// eleven times (S = 10) along each normal, the maximum kept. VTK's probe
// filter samples the same points from the same frames as one image volume in
// the same run (trilinear where ours takes the nearest pixel of the nearest
// frame). Each side is timed in-process, the peer without reading its input.

#include "bench_common.h"
#include "bench_document.h"
#include "run_python.h"
#include "vtk_legacy.h"

#include "surface/surface_interp.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

namespace {

// Lengths are in cm. The depth of 10 pixels is 0.2 cm, so ten steps along a normal are one pixel
// each. The centre is the middle of the volume: 256 x 0.02 / 2 = 2.56 across and 300 x 0.02 / 2 =
// 3.0 along the frames.
constexpr long side = 256, frames = 300;
constexpr double pixel = 0.02, depth = 10 * pixel;
const vertex3d centre(2.56, 2.56, 3.0);

// Soft tissue round a bone: a 0.25 cm cortical shell of radius 2 cm with
// marrow inside, blurred edges and noise.
unsigned char phantom(vertex3d p, std::mt19937 &rng) {
  const double r = (p - centre).length();
  auto step = [](double x) { return 1 / (1 + std::exp(-x / 0.02)); };
  // The product of a rising and a falling edge is near 1 only between the radii 1.75 and 2.0.
  // Without noise, r = 1.9 gives about 60 + 159 = 219, the marrow about 100 and the tissue far
  // outside about 60.
  const double shell = step(r - 1.75) * step(2.0 - r);
  const double inside = step(1.75 - r);
  std::normal_distribution<double> noise(0, 6);
  const double v = 60 + 160 * shell + 40 * inside + noise(rng);
  // The lower limit is 1 and not 0, so no pixel of the phantom is 0 and a grey of 0 on the surface
  // can be counted as an uncovered vertex.
  return (unsigned char)std::clamp(v, 1.0, 255.0);
}

// A printf template, so its placeholders must stay in the order of the snprintf arguments in main.
// Each normal is scaled to unit length, a zero one staying zero so that its samples all fall on
// the vertex. S + 1 samples run from the vertex to the full depth, and the reshape to rows of S +
// 1 relies on their being stored vertex by vertex.
const char *vtk_script = R"(
import sys, time
import numpy as np
from vtkmodules.util import numpy_support
from vtkmodules.vtkCommonCore import vtkPoints
from vtkmodules.vtkCommonDataModel import vtkImageData, vtkPolyData
from vtkmodules.vtkIOLegacy import vtkPolyDataReader
from vtkmodules.vtkFiltersCore import vtkProbeFilter
reader = vtkPolyDataReader()
reader.SetFileName("%s")
reader.Update()
mesh = reader.GetOutput()
pos = numpy_support.vtk_to_numpy(mesh.GetPoints().GetData()).astype(np.float64)
nrm = numpy_support.vtk_to_numpy(mesh.GetPointData().GetNormals()).astype(np.float64)
frames = np.fromfile("%s", dtype=np.uint8)
S = %d
depth = %.17g
best = 1e30
for run in range(3):
    t0 = time.perf_counter()
    img = vtkImageData()
    img.SetDimensions(%ld, %ld, %ld)
    img.SetSpacing(%g, %g, %g)
    img.GetPointData().SetScalars(numpy_support.numpy_to_vtk(frames, deep=False))
    length = np.linalg.norm(nrm, axis=1, keepdims=True)
    unit = np.divide(nrm, length, out=np.zeros_like(nrm), where=length > 0)
    k = np.arange(S + 1) / S
    samples = (pos[:, None, :] + depth * k[None, :, None] * unit[:, None, :]).reshape(-1, 3)
    pts = vtkPoints()
    pts.SetData(numpy_support.numpy_to_vtk(samples, deep=False))
    probe_in = vtkPolyData()
    probe_in.SetPoints(pts)
    probe = vtkProbeFilter()
    probe.SetInputData(probe_in)
    probe.SetSourceData(img)
    probe.Update()
    values = numpy_support.vtk_to_numpy(probe.GetOutput().GetPointData().GetScalars())
    grey = values.reshape(-1, S + 1).max(axis=1)
    best = min(best, time.perf_counter() - t0)
grey.astype(np.uint8).tofile("%s")
print(best)
)";

} // namespace

int main() {
  bench_document document(frames);
  bench_dir dir("kel_bench_compound");

  res->RES_XSCALE->write(pixel);
  res->RES_YSCALE->write(pixel);
  res->RES_ZSCALE->write(pixel);
  res->RES_BUF_WIDTH->write(side);
  res->RES_BUF_HEIGHT->write(side);
  res->RES_POS_REC->write(true);
  std::vector<unsigned char> volume((size_t)(side * side * frames));
  std::mt19937 rng(3);
  for (long f = 0; f < frames; ++f) {
    unsigned char *px = new unsigned char[side * side];
    for (long y = 0; y < side; ++y)
      for (long x = 0; x < side; ++x)
        px[y * side + x] = phantom(vertex3d(x * pixel, y * pixel, f * pixel), rng);
    // The pixels go to two places: px to the frame buffer for our side, and a copy to one block
    // for VTK. Frame after frame, with x running fastest, is the order vtkImageData expects.
    std::copy(px, px + side * side, volume.begin() + f * side * side);
    bufp->images.push_back(cip_t(px, nullptr, side * side));
    // The frame's z is f x 0.02, the same as VTK's spacing from a zero origin, so a sample point
    // means the same place on both sides: frame 150 lies at 3.0, through the centre.
    bufp->positions.emplace_back(new float[6]{0, 0, float(f * pixel), 0, 0, 0});
  }
  res->RES_BUF_FRAMES->write(frames);

  std::vector<point_t> points;
  std::vector<triangle_t> triangles;
  vtk_legacy::bumpy_sphere(centre, 1.9, 250, 400, &points, &triangles);
  auto s = std::make_unique<surface_interp>(1, 0, 0, false, 0, nullptr, from_mesh, -1);
  s->fill_direct(points, triangles);
  // The script is given the same depth; the two must agree or the sides sample different points.
  s->compound_depth = depth;
  s->compound_type = 0;
  const long np = (long)s->get_surf()->np;

  double best = 1e30;
  // The best of three runs, as the script takes for VTK.
  for (int run = 0; run < 3; ++run) {
    const auto t0 = bench_clock::now();
    s->colour_points();
    best = std::min(best, seconds_since(t0));
  }
  std::printf("kelmorant: colour_points, %ld vertices x %ld frames x S 10: %.3f s\n", np, frames, best);

  vtk_legacy::write_polydata(dir / "mesh.vtk", *s->get_surf());
  // The temporary stream closes at the end of the statement, so the file is complete before python
  // reads it.
  std::ofstream(dir / "frames.raw", std::ios::binary)
      .write(reinterpret_cast<const char *>(volume.data()), volume.size());
  char script[8192];
  // The literal 10 is the script's S and has to match the number of steps colour_points takes.
  // side and frames are long to fit the %ld of the dimensions.
  std::snprintf(script, sizeof script, vtk_script, (dir / "mesh.vtk").c_str(), (dir / "frames.raw").c_str(), 10, depth,
                side, side, frames, pixel, pixel, pixel, (dir / "grey.raw").c_str());
  std::string out;
  double peer = -1;
  if (run_python(script, dir.path, &out) && std::sscanf(out.c_str(), "%lf", &peer) == 1) {
    std::vector<unsigned char> theirs((size_t)np);
    std::ifstream(dir / "grey.raw", std::ios::binary).read(reinterpret_cast<char *>(theirs.data()), np);
    double diff = 0;
    long zero = 0;
    for (long i = 0; i < np; ++i) {
      // Both arrays follow the vertex order of the mesh written above, so index i is the same
      // vertex. An uncovered vertex is not left out: it adds VTK's whole grey level to the mean.
      diff += std::abs(int(s->get_surf()->points[i].grey) - int(theirs[(size_t)i]));
      zero += s->get_surf()->points[i].grey == 0;
    }
    std::printf("VTK probe filter on the same sample points: %.3f s; mean |ours - VTK| %.2f grey levels (nearest "
                "pixel vs trilinear), %ld vertices uncovered\n",
                peer, diff / np, zero);
  } else {
    // Shows what python printed when it failed or gave no time. The peer then stays at -1 in the
    // row below, and the exit status is still 0.
    std::fputs(out.c_str(), stdout);
  }
  print_row("colour_points vs vtkProbeFilter", best, "VTK", peer);
  return 0;
}
