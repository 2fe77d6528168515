// Windowing 300 CT frames of 512 x 512 16-bit into their 8-bit display
// images: the first pass after a load (the display arrays allocated by the
// load and never touched yet) timed apart from later passes, all frames at
// once on every core (window_frames) and one frame after another on one core
// (cip_t::update). numpy does the same in the same run, with the same method:
// one 65536-entry look-up table per window, applied per frame, its first pass
// allocating the output arrays. A memcpy of the 16-bit frames is the floor.
// Then the smoothing pass across frames, with and without smoothing within
// each image.

#include "bench_common.h"
#include "core/usable_cpus.h"
#include "run_python.h"

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"
#include "volume/volume_startup.h"
#include "volume/window_frames.h"

#include <wx/init.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

namespace {

constexpr long side = 512, frames = 300, pixels = side * side;

void raise_redraw() { res->RES_DICOM_REDRAW->write(-1, -2, -2, -2); }

// A body-like phantom: air outside a disc of soft tissue with a bone ring and
// some noise, stored with the usual offset (value + 1024).
unsigned short phantom(long f, long x, long y, unsigned *seed) {
  *seed = *seed * 1664525u + 1013904223u;
  const double r = std::hypot(x - side / 2.0, y - side / 2.0) / (side / 2.0);
  double hu = r > 0.9 ? -1000 : (r > 0.75 ? 700 + 3 * (f % 50) : 40);
  hu += (double)((*seed >> 16) % 41) - 20;
  return (unsigned short)(hu + 1024);
}

// The frame buffer as a load leaves it: the 16-bit frames, and display arrays
// allocated but never written.
void load_frames(const std::vector<unsigned short> &all) {
  bufp->images.clear();
  for (long f = 0; f < frames; ++f) {
    auto *p16 = new unsigned short[pixels];
    std::memcpy(p16, all.data() + f * pixels, pixels * sizeof *p16);
    bufp->images.push_back(cip_t(new unsigned char[pixels], p16, pixels));
  }
}

double window_serial() {
  const auto t0 = bench_clock::now();
  for (const cip_t &image : bufp->images)
    image.update();
  return seconds_since(t0);
}

double window_parallel() {
  const auto t0 = bench_clock::now();
  window_frames(bufp->images.data(), bufp->images.size());
  return seconds_since(t0);
}

double best_later(double (*pass)()) {
  double best = 1e30;
  for (int r = 0; r < 3; ++r) {
    raise_redraw();
    best = std::min(best, pass());
  }
  return best;
}

unsigned long long display_sum() {
  unsigned long long sum = 0;
  for (const cip_t &image : bufp->images)
    for (long i = 0; i < pixels; ++i)
      sum += image.ptr->pixels[i];
  return sum;
}

// numpy's first and best later pass, and the sum of its levels.
bool numpy_passes(const bench_dir &dir, const std::vector<unsigned short> &all, double k, double b, double *first,
                  double *later, unsigned long long *sum) {
  const std::string raw = dir / "frames.raw";
  std::ofstream(raw, std::ios::binary).write((const char *)all.data(), (std::streamsize)(all.size() * 2));
  const std::string script = "import numpy as np, time\n"
                             "v = np.fromfile('" +
                             raw + "', dtype=np.uint16).reshape(" + std::to_string(frames) + ", " +
                             std::to_string(pixels) + ")\n" + "k, b = " + std::to_string(k) + ", " + std::to_string(b) +
                             "\n"
                             "def table():\n"
                             "    t = np.clip(np.floor(np.arange(65536) * k + b + 0.5), 1, 255).astype(np.uint8)\n"
                             "    t[0] = 0\n"
                             "    return t\n"
                             "t0 = time.perf_counter()\n"
                             "lut = table()\n"
                             "out = [lut[fr] for fr in v]\n"
                             "first = time.perf_counter() - t0\n"
                             "later = 1e9\n"
                             "for _ in range(3):\n"
                             "    t0 = time.perf_counter()\n"
                             "    lut = table()\n"
                             "    for fr, o in zip(v, out): np.take(lut, fr, out=o)\n"
                             "    later = min(later, time.perf_counter() - t0)\n"
                             "print(first, later, sum(int(o.sum(dtype=np.uint64)) for o in out))\n";
  std::string out;
  if (!run_python(script, dir.path, &out)) return false;
  return std::sscanf(out.c_str(), "%lf %lf %llu", first, later, sum) == 3;
}

} // namespace

int main() {
  wxInitializer wx;
  res = new resource_t;
  bufp = new dynabuf(frames);
  install_volume_code();
  res->RES_BUF_WIDTH->write(side);
  res->RES_BUF_HEIGHT->write(side);
  res->RES_BUF_FRAMES->write(frames);
  res->RES_DICOM_HUM->write(1);
  res->RES_DICOM_HUB->write(-1024);
  res->RES_DICOM_WIN_CENTRE->write(40);
  res->RES_DICOM_WIN_WIDTH->write(400);
  dicom_utility::dicom.loaded = true;
  dicom_utility::dicom.padding = 0;

  std::vector<unsigned short> all((size_t)frames * pixels);
  unsigned seed = 1;
  for (long f = 0; f < frames; ++f)
    for (long y = 0; y < side; ++y)
      for (long x = 0; x < side; ++x)
        all[(size_t)(f * pixels + y * side + x)] = phantom(f, x, y, &seed);

  std::printf("windowing %ld frames of %ld x %ld 16-bit, in-process both; %u cores\n", frames, side, side,
              usable_cpus());
  load_frames(all);
  const double first_serial = window_serial();
  const double later_serial = best_later(window_serial);
  load_frames(all);
  const double first_parallel = window_parallel();
  const double later_parallel = best_later(window_parallel);
  const unsigned long long ours_sum = display_sum();

  std::vector<unsigned short> copy(all.size(), 1);
  double floor = 1e30;
  for (int r = 0; r < 3; ++r) {
    const auto t0 = bench_clock::now();
    std::memcpy(copy.data(), all.data(), all.size() * sizeof all[0]);
    floor = std::min(floor, seconds_since(t0));
  }

  bench_dir dir("kel_bench_windowing");
  const double k = 256.0 / 400, b = ((-1024.0 - 40) * 256) / 400 + 127;
  double np_first = -1, np_later = -1;
  unsigned long long np_sum = 0;
  if (!numpy_passes(dir, all, k, b, &np_first, &np_later, &np_sum)) np_first = np_later = -1;
  print_row("first pass, all frames at once", first_parallel, "numpy", np_first);
  print_row("first pass, one frame after another", first_serial, "numpy", np_first);
  print_row("later passes, all frames at once", later_parallel, "numpy", np_later);
  print_row("later passes, one frame after another", later_serial, "numpy", np_later);
  std::printf("memcpy of the 16-bit frames (%.0f MB): %.3f s; first pass %.1f x, later passes %.1f x that "
              "(one core)\n",
              all.size() * 2 / 1e6, floor, first_serial / floor, later_serial / floor);
  if (np_first >= 0)
    std::printf("sum of the display levels: kelmorant %llu, numpy %llu (%s)\n", ours_sum, np_sum,
                ours_sum == np_sum ? "same" : "DIFFERENT");

  res->RES_ZSCALE->write(0.1);
  res->RES_POS_REC->write(true);
  for (long f = 0; f < frames; ++f)
    bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, 0.1f * f, 0, 0, 0}));
  for (long filter : {0L, 1L})
    for (long across : {1L, 2L}) {
      res->RES_DICOM_FILTER->write(filter);
      res->RES_DICOM_FILTER_Z->write(across);
      raise_redraw();
      const auto t0 = bench_clock::now();
      bufp->images[0].update(); // the first use of a stale frame runs the pass over all
      const double s = seconds_since(t0);
      std::printf("pass across frames (strength %ld, within images %ld): %.3f s, %.0f frames/s\n", across, filter, s,
                  frames / s);
    }

  delete_document_globals();
  return np_first < 0 || ours_sum == np_sum ? 0 : 1;
}
