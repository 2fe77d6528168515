// Reslicing a 512 x 512 x 300 stack of 16-bit CT-like frames (0.07 cm pixels,
// 0.1 cm apart, posed): the first build, which windows every frame, timed
// apart; then 20 oblique 512 x 512 planes through the middle, each built
// through the plane's setter as a user's move builds it: thin linear, thin
// nearest and thick maximum (half thickness 0.5 cm). VTK's vtkImageReslice
// does the same int16 volume and planes in the same run (same modes, its slab
// maximum over as many slices), on its default threads and on one; both sides
// time their builds in-process and the medians are compared.

#include "bench_common.h"
#include "run_python.h"

#include "analysis/reslice_internals.h"
#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "volume/colour_tables.h"
#include "volume/dicom_utility.h"
#include "volume/volume_startup.h"

#include <wx/init.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace {

constexpr long side = 512, frames = 300, pixels = side * side;
constexpr double pixel_cm = 0.07, gap_cm = 0.1, half_thick = 0.5;
constexpr int planes = 20;

// A body-like phantom: air outside an elliptic trunk of soft tissue, a bone
// ring and a few organs that change along the stack, with noise; stored with
// the usual offset (value + 1024).
unsigned short phantom(long f, long x, long y, unsigned *seed) {
  *seed = *seed * 1664525u + 1013904223u;
  const double u = (x - side / 2.0) / (side * 0.45), v = (y - side / 2.0) / (side * 0.35);
  const double r = std::sqrt(u * u + v * v);
  double hu = -1000;
  if (r < 1.0) hu = r > 0.85 ? 700 + 2 * (f % 60) : 40;
  const double organ = std::hypot(x - 200.0 - 0.2 * f, y - 240.0) / (60 + 20 * std::sin(f * 0.03));
  if (organ < 1) hu = 80 + 30 * organ;
  hu += (double)((*seed >> 16) % 41) - 20;
  return (unsigned short)(hu + 1024);
}

struct plane_pose {
  vertex3d normal, up;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// FNV-1a over every image built, printed so that a faster build can be shown
// to give the same bytes.
uint64_t image_hash = 1469598103934665603ull;

// Our median build time over the planes.
double ours(const std::vector<plane_pose> &poses, const vertex3d &centre, bool linear, double half) {
  reslice_info &p = res->RES_RESLICE->value[0];
  p.set_reslice_linear(linear);
  p.set_reslice_slice_half_thickness(half);
  std::vector<double> times;
  for (const plane_pose &q : poses) {
    const auto t0 = bench_clock::now();
    p.set_reslice_plane_position(q.normal, centre, q.up, false);
    times.push_back(seconds_since(t0));
    const unsigned char *im = p.engine->reslice();
    if (!im) return -1;
    for (long i = 0; i < p.engine->built_width * p.engine->built_height; ++i)
      image_hash = (image_hash ^ im[i]) * 1099511628211ull;
  }
  return median(times);
}

// VTK's medians: linear, nearest and slab maximum, on its default threads and on one.
bool vtk_medians(const bench_dir &dir, const std::vector<plane_pose> &poses, const vertex3d &centre, int slices,
                 double spacing, double out[6]) {
  std::ofstream axes(dir / "axes.txt");
  axes.precision(17);
  for (const plane_pose &q : poses) {
    reslice_info p;
    p.set_reslice_plane_position(q.normal, centre, q.up, false);
    const vertex3d r = p.up.cross(p.normal);
    vertex3d o;
    p.reslice_to_world(0.5, 0.5, 0, &o);
    for (const vertex3d &a : {r, p.up, p.normal})
      axes << a.x << ' ' << a.y << ' ' << a.z << ' ';
    axes << o.x << ' ' << o.y << ' ' << o.z << '\n';
  }
  axes.close();
  std::ostringstream py;
  py << vtk_volume_py << R"(
import numpy as np, time
from vtkmodules.vtkImagingCore import vtkImageReslice
from vtkmodules.vtkCommonMath import vtkMatrix4x4
d = ')"
     << dir.path.string() << R"('
v = np.fromfile(d + '/volume.raw', dtype=np.int16).reshape()"
     << frames << ", " << side << ", " << side << R"()
img = volume_image(v, ()"
     << pixel_cm << ", " << pixel_cm << ", " << gap_cm << R"(), ()" << pixel_cm / 2 << ", " << pixel_cm / 2
     << R"(, 0.0))
rows = [list(map(float, l.split())) for l in open(d + '/axes.txt')]
def run(mode, slab, one):
    r = vtkImageReslice()
    r.SetInputData(img)
    if one:
        r.SetEnableSMP(False)
        r.SetNumberOfThreads(1)
    r.SetOutputExtent(0, )"
     << side - 1 << ", 0, " << side - 1 << R"(, 0, 0)
    r.SetOutputOrigin(0, 0, 0)
    r.SetOutputSpacing()"
     << pixel_cm << ", " << pixel_cm << ", " << spacing << R"()
    r.SetBackgroundLevel(0)
    if mode == 'linear': r.SetInterpolationModeToLinear()
    else: r.SetInterpolationModeToNearestNeighbor()
    if slab:
        r.SetSlabNumberOfSlices()"
     << slices << R"()
        r.SetSlabModeToMax()
    times = []
    for a in rows:
        m = vtkMatrix4x4()
        m.DeepCopy([a[0], a[3], a[6], a[9], a[1], a[4], a[7], a[10], a[2], a[5], a[8], a[11], 0, 0, 0, 1])
        r.SetResliceAxes(m)
        t0 = time.perf_counter()
        r.Update()
        times.append(time.perf_counter() - t0)
    return sorted(times)[len(times) // 2]
out = []
for one in (False, True):
    out += [run('linear', False, one), run('nearest', False, one), run('linear', True, one)]
print(' '.join('%.9f' % t for t in out))
)";
  std::string printed;
  if (!run_python(py.str(), dir.path, &printed)) return false;
  std::istringstream in(printed);
  for (int k = 0; k < 6; ++k)
    if (!(in >> out[k])) return false;
  return true;
}

} // namespace

int main() {
  wxInitializer wx;
  res = new resource_t;
  bufp = new dynabuf(frames);
  colourmap = new globcmap_t;
  install_volume_code();
  install_reslice_engine();
  // KEL_RESLICE_THREADS=n runs our builds on n threads (default: every core).
  if (const char *t = std::getenv("KEL_RESLICE_THREADS")) reslice_internals::threads = (unsigned)std::atoi(t);
  dicom_utility::dicom.loaded = true;
  dicom_utility::dicom.padding = 0;

  std::vector<unsigned short> all((size_t)frames * pixels);
  unsigned seed = 1;
  for (long f = 0; f < frames; ++f)
    for (long y = 0; y < side; ++y)
      for (long x = 0; x < side; ++x)
        all[(size_t)(f * pixels + y * side + x)] = phantom(f, x, y, &seed);
  for (long f = 0; f < frames; ++f) {
    auto *p16 = new unsigned short[pixels];
    std::copy(all.begin() + f * pixels, all.begin() + (f + 1) * pixels, p16);
    bufp->images.push_back(cip_t(nullptr, p16, 0));
    bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, (float)(gap_cm * f), 0, 0, 0}));
  }
  res->RES_BUF_DICOM->write(true);
  res->RES_DICOM_HUM->write(1);
  res->RES_DICOM_HUB->write(-1024);
  res->RES_DICOM_WIN_CENTRE->write(40);
  res->RES_DICOM_WIN_WIDTH->write(400);
  res->RES_XSCALE->write(pixel_cm);
  res->RES_YSCALE->write(pixel_cm);
  res->RES_ZSCALE->write(gap_cm);
  res->RES_BUF_WIDTH->write(side);
  res->RES_BUF_HEIGHT->write(side);
  res->RES_BUF_FRAMES->write(frames);
  res->RES_BUF_CURRENT_FRAME->write(frames / 2);

  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf("reslicing %ld frames of %ld x %ld 16-bit (%.2f cm pixels, %.1f cm apart) into %ld x %ld planes; %u "
              "cores\n",
              frames, side, side, pixel_cm, gap_cm, side, side, cores);

  // The first build windows every frame.
  reslice_info &p = res->RES_RESLICE->value[0];
  p.set_reslice_width(side);
  p.set_reslice_height(side);
  const vertex3d centre(side * pixel_cm / 2, side * pixel_cm / 2, gap_cm * (frames - 1) / 2);
  p.set_reslice_plane_position({0.3, 0.2, 0.93}, centre, {0, 1, 0}, false);
  auto t0 = bench_clock::now();
  auto *engine = new reslice_internals(0);
  const double first = seconds_since(t0);
  std::printf("first build, windowing %ld frames: %.3f s\n", frames, first);

  std::mt19937 rng(32);
  std::uniform_real_distribution<double> tilt(-0.6, 0.6);
  std::vector<plane_pose> poses;
  for (int k = 0; k < planes; ++k)
    poses.push_back({vertex3d(tilt(rng), tilt(rng), 1).norm(), vertex3d(tilt(rng), 1, tilt(rng))});

  const long k_half = (long)(half_thick / pixel_cm) + 1;
  const double ours_linear = ours(poses, centre, true, 0), ours_nearest = ours(poses, centre, false, 0),
               ours_thick = ours(poses, centre, true, half_thick);

  bench_dir dir("kel_bench_reslice");
  std::vector<short> signed_volume(all.size());
  for (size_t i = 0; i < all.size(); ++i)
    signed_volume[i] = (short)((int)all[i] - 1024);
  std::ofstream(dir / "volume.raw", std::ios::binary)
      .write((const char *)signed_volume.data(), (std::streamsize)(signed_volume.size() * 2));
  double vtk[6];
  // KEL_RESLICE_NO_VTK=1 leaves VTK out (quicker runs while tuning ours).
  const char *no_vtk = std::getenv("KEL_RESLICE_NO_VTK");
  if ((no_vtk && *no_vtk == '1') ||
      !vtk_medians(dir, poses, centre, (int)(2 * k_half + 1), half_thick / (double)k_half, vtk))
    std::fill(vtk, vtk + 6, -1.0);

  std::printf("median of %d planes (%ld slices for the thick maximum):\n", planes, 2 * k_half + 1);
  const char *names[3] = {"thin linear", "thin nearest", "thick maximum (h 0.5 cm)"};
  const double ours_t[3] = {ours_linear, ours_nearest, ours_thick};
  for (int m = 0; m < 3; ++m) {
    std::printf("%-26s kelmorant %7.2f ms  %7.1f planes/s\n", names[m], ours_t[m] * 1e3, 1 / ours_t[m]);
    const std::string a = std::string(names[m]) + ", VTK default threads";
    const std::string b = std::string(names[m]) + ", VTK one thread";
    print_row(a.c_str(), ours_t[m], "VTK", vtk[m]);
    print_row(b.c_str(), ours_t[m], "VTK", vtk[3 + m]);
  }
  std::printf("hash of our images: %016llx\n", (unsigned long long)image_hash);
  std::printf("goal: thin linear at least 440 planes/s: %s (%.0f)\n", 1 / ours_linear >= 440 ? "met" : "not met",
              1 / ours_linear);

  delete engine;
  delete_document_globals();
  return ours_linear > 0 ? 0 : 1;
}
