// Windowing of 16-bit frames at the size of real work: 500 CT frames of 512 x
// 512, first windowed one by one (every view does this after a window change),
// then through the smoothing pass across frames, with and without smoothing
// within each image. numpy windows the same values by the same formula for
// comparison.

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"
#include "volume/volume_startup.h"

#include <wx/init.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;
constexpr long side = 512, frames = 500, pixels = side * side;

double seconds_since(clock_type::time_point t0) {
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

void raise_redraw() { res->RES_DICOM_REDRAW->write(-1, -2, -2, -2); }

// Seconds to bring every frame's 8-bit image up to date after a window change.
double window_all() {
  raise_redraw();
  auto t0 = clock_type::now();
  for (long i = 0; i < frames; ++i)
    bufp->images[i].update();
  return seconds_since(t0);
}

// A body-like phantom: air outside a disc of soft tissue with a bone ring and
// some noise, stored with the usual offset (value + 1024).
unsigned short phantom(long f, long x, long y, unsigned *seed) {
  *seed = *seed * 1664525u + 1013904223u;
  const double r = std::hypot(x - side / 2.0, y - side / 2.0) / (side / 2.0);
  double hu = r > 0.9 ? -1000 : (r > 0.75 ? 700 + 3 * (f % 50) : 40);
  hu += (double)((*seed >> 16) % 41) - 20;
  return (unsigned short)(hu + 1024);
}

// numpy's time for the same windowing of the raw frames, or -1.
double numpy_seconds(const std::vector<unsigned short> &all, double k, double b) {
  char dir[] = "/tmp/kel_bench_windowing_XXXXXX";
  if (!mkdtemp(dir)) return -1;
  const std::string raw = std::string(dir) + "/frames.raw", script = std::string(dir) + "/w.py";
  FILE *f = std::fopen(raw.c_str(), "wb");
  if (!f) return -1;
  std::fwrite(all.data(), sizeof(unsigned short), all.size(), f);
  std::fclose(f);
  f = std::fopen(script.c_str(), "w");
  std::fprintf(f,
               "import numpy as np, time\n"
               "v = np.fromfile('%s', dtype=np.uint16).reshape(%ld, %ld)\n"
               "best = 1e9\n"
               "for _ in range(3):\n"
               "  t = time.perf_counter()\n"
               "  for fr in v:\n"
               "    o = np.clip(np.round(fr * %.17g + %.17g), 1, 255).astype(np.uint8)\n"
               "  best = min(best, time.perf_counter() - t)\n"
               "print(best)\n",
               raw.c_str(), frames, pixels, k, b);
  std::fclose(f);
  std::string cmd = "/usr/bin/python3 " + script + " 2>/dev/null";
  double seconds = -1;
  if (FILE *p = popen(cmd.c_str(), "r")) {
    if (std::fscanf(p, "%lf", &seconds) != 1) seconds = -1;
    pclose(p);
  }
  std::remove(raw.c_str());
  std::remove(script.c_str());
  rmdir(dir);
  return seconds;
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
  for (long f = 0; f < frames; ++f) {
    auto *p16 = new unsigned short[pixels];
    for (long y = 0; y < side; ++y)
      for (long x = 0; x < side; ++x)
        p16[y * side + x] = phantom(f, x, y, &seed);
    std::copy(p16, p16 + pixels, all.begin() + f * pixels);
    bufp->images.push_back(cip_t(nullptr, p16, 0));
    bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, 0.1f * f, 0, 0, 0}));
    bufp->timestamps.push_back(f);
  }

  window_all(); // makes the 8-bit arrays
  double best = 1e9;
  for (int r = 0; r < 3; ++r)
    best = std::min(best, window_all());
  std::printf("windowing %ld frames of %ldx%ld 16-bit: %.3f s, %.0f frames/s, %.0f Mpixel/s\n", frames, side, side,
              best, frames / best, frames * (double)pixels / best / 1e6);

  const double k = 256.0 / 400, b = ((-1024.0 - 40) * 256) / 400 + 127;
  const double np_seconds = numpy_seconds(all, k, b);
  if (np_seconds > 0)
    std::printf("numpy, same windowing: %.3f s, %.0f frames/s; ratio numpy/ours %.1f\n", np_seconds,
                frames / np_seconds, np_seconds / best);
  else
    std::printf("numpy not available for comparison\n");

  res->RES_ZSCALE->write(0.1);
  res->RES_POS_REC->write(true);
  for (long filter : {0L, 1L})
    for (long across : {1L, 2L}) {
      res->RES_DICOM_FILTER->write(filter);
      res->RES_DICOM_FILTER_Z->write(across);
      raise_redraw();
      auto t0 = clock_type::now();
      bufp->images[0].update(); // the first use of a stale frame runs the pass over all
      const double s = seconds_since(t0);
      std::printf("pass across frames (strength %ld, within images %ld): %.3f s, %.0f frames/s\n", across, filter, s,
                  frames / s);
    }

  delete bufp;
  bufp = nullptr;
  delete res;
  res = nullptr;
  return 0;
}
