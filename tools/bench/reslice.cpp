// Reslicing a 512 x 512 x 300 stack of 16-bit CT-like frames (0.07 cm pixels,
// 0.1 cm apart, posed): the first build, which windows every frame, timed
// apart; then 20 oblique 512 x 512 planes through the middle, each built
// through the plane's setter as a user's move builds it: thin linear, thin
// nearest, and thick maximum, minimum and average (half thickness 0.5 cm).
// VTK's vtkImageReslice does the same int16 volume and planes in a process of
// its own (same modes, its slab maximum, minimum and mean over as many
// slices), on its default threads and on one.
// Each plane is built turn about: ours on every core, VTK on its threads,
// ours on one thread, VTK on one; both sides time their builds in-process.
// Printed per mode: the medians, the median and range of the per-plane
// ratios (VTK's time over ours), each side's gain from one thread to all and
// the hash of our images, with the load averages. KEL_RESLICE_THREADS=n sets our "every core" to n
// threads; KEL_RESLICE_SCALING=1,2,4,8 times our thin linear build at those
// thread counts alone.

#include "bench_common.h"
#include "core/usable_cpus.h"
#include "python_peer.h"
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
#include <initializer_list>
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

// FNV-1a over every image built on all threads, printed so that a faster
// build can be shown to give the same bytes; the one-thread builds must give
// the same hash.
struct image_hash {
  uint64_t value = 1469598103934665603ull;
  void add(const reslice_internals &e) {
    for (long i = 0; i < e.built_width * e.built_height; ++i)
      value = (value ^ e.image[i]) * 1099511628211ull;
  }
};

// Our build of one plane on `threads` threads, its image added to each hash;
// negative when it failed.
double ours(const plane_pose &q, const vertex3d &centre, unsigned threads, std::initializer_list<image_hash *> hashes) {
  reslice_info &p = res->RES_RESLICE->value[0];
  reslice_internals::threads = threads;
  const auto t0 = bench_clock::now();
  p.set_reslice_plane_position(q.normal, centre, q.up, false);
  const double s = seconds_since(t0);
  if (!p.engine->reslice()) return -1;
  for (image_hash *h : hashes)
    h->add(*p.engine);
  return s;
}

// The VTK side: waits for "mode slab one plane" lines (slab 0 for a thin plane) and answers each with
// the seconds that plane's build took.
std::string vtk_peer(const bench_dir &dir, const std::vector<plane_pose> &poses, const vertex3d &centre, int slices,
                     double spacing) {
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
import sys, time
import numpy as np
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
def make(mode, slab, one):
    # slab: '0' thin, else VTK's slab mode ('max', 'min', 'mean')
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
    if slab != '0':
        r.SetSlabNumberOfSlices()"
     << slices << R"()
        {'max': r.SetSlabModeToMax, 'min': r.SetSlabModeToMin, 'mean': r.SetSlabModeToMean}[slab]()
    return r
made = {}
print('ready', flush=True)
for line in sys.stdin:
    mode, slab, one, k = line.split()
    key = (mode, slab, one == '1')
    if key not in made: made[key] = make(*key)
    r = made[key]
    a = rows[int(k)]
    m = vtkMatrix4x4()
    m.DeepCopy([a[0], a[3], a[6], a[9], a[1], a[4], a[7], a[10], a[2], a[5], a[8], a[11], 0, 0, 0, 1])
    r.SetResliceAxes(m)
    t0 = time.perf_counter()
    r.Update()
    print('%.9f' % (time.perf_counter() - t0), flush=True)
)";
  return py.str();
}

} // namespace

int main() {
  wxInitializer wx;
  res = new resource_t;
  bufp = new dynabuf(frames);
  colourmap = new globcmap_t;
  install_volume_code();
  install_reslice_engine();
  // KEL_RESLICE_THREADS=n runs our "every core" builds on n threads.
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

  const unsigned cores = usable_cpus();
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
  const unsigned all_threads = reslice_internals::threads ? reslice_internals::threads : cores;
  bench_dir dir("kel_bench_reslice");
  std::vector<short> signed_volume(all.size());
  for (size_t i = 0; i < all.size(); ++i)
    signed_volume[i] = (short)((int)all[i] - 1024);
  std::ofstream(dir / "volume.raw", std::ios::binary)
      .write((const char *)signed_volume.data(), (std::streamsize)(signed_volume.size() * 2));
  // KEL_RESLICE_NO_VTK=1 leaves VTK out (quicker runs while tuning ours).
  const char *no_vtk = std::getenv("KEL_RESLICE_NO_VTK");
  const bool with_vtk = !(no_vtk && *no_vtk == '1');
  python_peer vtk(with_vtk ? vtk_peer(dir, poses, centre, (int)(2 * k_half + 1), half_thick / (double)k_half) : "",
                  dir.path);
  std::string answer;
  const bool vtk_ready = with_vtk && vtk.read_line(&answer) && answer == "ready";
  if (with_vtk && !vtk_ready) std::printf("VTK could not run\n");
  auto vtk_time = [&](const char *mode, const char *slab, bool one, int k) {
    std::string line;
    if (!vtk_ready) return -1.0;
    if (!vtk.ask(std::string(mode) + " " + slab + (one ? " 1 " : " 0 ") + std::to_string(k), &line)) return -1.0;
    return std::atof(line.c_str());
  };

  std::printf("%d planes, each built turn about: ours on %u threads, VTK on its default threads, ours on one, VTK "
              "on one (%ld slices for the thick planes)\n",
              planes, all_threads, 2 * k_half + 1);
  struct mode_case {
    const char *name, *vtk_mode, *vtk_slab;
    bool linear;
    double half;
    reslice_compounding_t compound;
  };
  const mode_case modes[] = {
      {"thin linear", "linear", "0", true, 0, RESLICE_MAXIMUM},
      {"thin nearest", "nearest", "0", false, 0, RESLICE_MAXIMUM},
      {"thick maximum (h 0.5 cm)", "linear", "max", true, half_thick, RESLICE_MAXIMUM},
      {"thick minimum (h 0.5 cm)", "linear", "min", true, half_thick, RESLICE_MINIMUM},
      {"thick average (h 0.5 cm)", "linear", "mean", true, half_thick, RESLICE_AVERAGE},
  };
  // Every mode's images, and each mode's own, so that a change to one mode
  // shows where it lies.
  image_hash all_hash, one_hash;
  double linear_median = -1;
  bool failed = false;
  for (const mode_case &m : modes) {
    p.set_reslice_linear(m.linear);
    p.set_reslice_slice_half_thickness(m.half);
    p.set_reslice_compound(m.compound);
    paired_times many, one;
    image_hash mode_all, mode_one;
    const std::string load_before = load_average();
    for (int k = 0; k < planes; ++k) {
      many.ours.push_back(ours(poses[(size_t)k], centre, all_threads, {&all_hash, &mode_all}));
      many.theirs.push_back(vtk_time(m.vtk_mode, m.vtk_slab, false, k));
      one.ours.push_back(ours(poses[(size_t)k], centre, 1, {&one_hash, &mode_one}));
      one.theirs.push_back(vtk_time(m.vtk_mode, m.vtk_slab, true, k));
    }
    for (const std::vector<double> *v : {&many.ours, &one.ours})
      failed = failed || *std::min_element(v->begin(), v->end()) < 0;
    const double ours_many = median_of(many.ours), ours_one = median_of(one.ours);
    const double vtk_many = median_of(many.theirs), vtk_one = median_of(one.theirs);
    if (m.linear && m.half == 0) linear_median = ours_many;
    std::printf("%s [%s; after: %s]\n", m.name, load_before.c_str(), load_average().c_str());
    if (vtk_ready) {
      std::printf("  ours %u threads against VTK default threads: %s\n", all_threads, many.summary("ms", 1e3).c_str());
      std::printf("  ours one thread against VTK one thread:     %s\n", one.summary("ms", 1e3).c_str());
      std::printf("  from one thread to all: ours %.2f x, VTK %.2f x\n", ours_one / ours_many, vtk_one / vtk_many);
    } else {
      std::printf("  ours %u threads %.3f ms, one thread %.3f ms: %.2f x\n", all_threads, ours_many * 1e3,
                  ours_one * 1e3, ours_one / ours_many);
    }
    std::printf("  hash of our images: %016llx on %u threads, %016llx on one%s\n", (unsigned long long)mode_all.value,
                all_threads, (unsigned long long)mode_one.value, mode_all.value == mode_one.value ? "" : "  DIFFER");
  }
  std::printf("hash of all our images: %016llx on %u threads, %016llx on one%s\n", (unsigned long long)all_hash.value,
              all_threads, (unsigned long long)one_hash.value, all_hash.value == one_hash.value ? "" : "  DIFFER");

  // Our thin linear build alone at each thread count asked for.
  if (const char *list = std::getenv("KEL_RESLICE_SCALING")) {
    p.set_reslice_linear(true);
    p.set_reslice_slice_half_thickness(0);
    std::vector<unsigned> counts;
    for (std::istringstream in(list); in.good();) {
      unsigned n = 0;
      char comma;
      if (in >> n) counts.push_back(n);
      in >> comma;
    }
    std::vector<std::vector<double>> times(counts.size());
    image_hash scratch;
    // Rounds over the thread counts, so that a change of load hits them alike.
    for (int k = 0; k < planes; ++k)
      for (size_t c = 0; c < counts.size(); ++c)
        times[c].push_back(ours(poses[(size_t)k], centre, counts[c], {&scratch}));
    std::printf("thin linear by threads [%s]:", load_average().c_str());
    for (size_t c = 0; c < counts.size(); ++c)
      std::printf("  %u: %.3f ms (%.2f x)", counts[c], median_of(times[c]) * 1e3,
                  median_of(times[0]) / median_of(times[c]));
    std::printf("\n");
  }
  std::printf("goal: thin linear at least 440 planes/s: %s (%.0f)\n", 1 / linear_median >= 440 ? "met" : "not met",
              1 / linear_median);
  reslice_internals::threads = 0;

  delete engine;
  delete_document_globals();
  return failed || all_hash.value != one_hash.value ? 1 : 0;
}
