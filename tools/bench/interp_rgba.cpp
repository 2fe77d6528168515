// Turning one 512 x 512 8-bit CT frame into a 1600 x 1200 RGBA view image
// (interp_to_rgba): cubic at zoom 2.34, linear at zoom 1, and masked cubic
// with the threshold display's edge rule, in ms per frame, on all cores and on
// one. In the same run, scipy's ndimage.zoom (order 3, and order 1 for the
// linear row) and ImageMagick's resize (Catrom, and Triangle) make an image of
// the same 1600 x 1200 size from the same frame, timed inside their own
// processes (scipy with perf_counter, ImageMagick with -bench) as ours is
// inside this one.

#include "bench_common.h"
#include "core/usable_cpus.h"
#include "run_python.h"

#include "core/dynabuf.h"
#include "core/ordered_workers.h"
#include "resources/res_catalogue.h"
#include "volume/colour_tables.h"
#include "volume/volume_startup.h"

#include <wx/init.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr int side = 512, out_w = 1600, out_h = 1200;

// A windowed CT slice: air, a soft-tissue body with a bone ring, some noise;
// 0 outside the scanned circle (no data when masked).
std::vector<unsigned char> ct_frame() {
  std::vector<unsigned char> v((size_t)side * side);
  unsigned seed = 7;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const double r = std::hypot(x - side / 2.0, y - side / 2.0) / (side / 2.0);
      double level = r > 0.98 ? 0 : (r > 0.9 ? 8 : (r > 0.75 ? 235 : 120 + 20 * std::sin(x / 9.0)));
      if (level > 0) level = std::clamp(level + (double)((seed >> 16) % 9) - 4, 1.0, 255.0);
      v[(size_t)y * side + x] = (unsigned char)level;
    }
  return v;
}

double ms_per_frame(const std::vector<unsigned char> &src, float zoom, bool masked, unsigned threads) {
  load_threads = threads;
  std::vector<unsigned char> out((size_t)out_w * out_h * 4);
  const float x0 = side / 2.0f - out_w / (2 * zoom), y0 = side / 2.0f - out_h / (2 * zoom);
  double best = 1e30;
  for (int r = 0; r < 15; ++r) {
    const auto t0 = bench_clock::now();
    colourmap->interp_to_rgba(src.data(), side, side, out.data(), out_w, out_h, std::max(x0, 0.0f), std::max(y0, 0.0f),
                              zoom, zoom, masked, 1.0);
    best = std::min(best, seconds_since(t0));
  }
  return best * 1000;
}

// scipy's best ms for order 3 and order 1 at the same output size.
bool scipy_ms(const bench_dir &dir, const std::string &raw, double *cubic, double *linear) {
  const std::string script = "import numpy as np, time\n"
                             "from scipy import ndimage\n"
                             "v = np.fromfile('" +
                             raw + "', dtype=np.uint8).reshape(512, 512)\n" + "f = (" + std::to_string(out_h) +
                             " / 512, " + std::to_string(out_w) +
                             " / 512)\n"
                             "def best(order):\n"
                             "    b = 1e9\n"
                             "    for _ in range(7):\n"
                             "        t0 = time.perf_counter()\n"
                             "        o = ndimage.zoom(v, f, order=order)\n"
                             "        b = min(b, time.perf_counter() - t0)\n"
                             "    assert o.shape == (" +
                             std::to_string(out_h) + ", " + std::to_string(out_w) +
                             ")\n"
                             "    return b * 1000\n"
                             "print(best(3), best(1))\n";
  std::string out;
  if (!run_python(script, dir.path, &out)) return false;
  return std::sscanf(out.c_str(), "%lf %lf", cubic, linear) == 2;
}

// ImageMagick's ms per resize with one thread and with all of them, from the
// iteration rates -bench reports per thread count.
bool magick_ms(const std::string &pgm, const char *filter, double *one, double *all) {
  const std::string cmd = "convert " + quoted(pgm) + " -bench 10 -filter " + filter + " -resize " +
                          std::to_string(out_w) + "x" + std::to_string(out_h) + "! null: 2>&1";
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return false;
  char line[256];
  *one = *all = -1;
  while (fgets(line, sizeof line, p)) {
    int threads = 0;
    double iterations = 0, rate = 0;
    if (std::sscanf(line, " Performance[%d]: %lfi %lfips", &threads, &iterations, &rate) == 3 && rate > 0) {
      if (threads == 1) *one = 1000 / rate;
      *all = 1000 / rate; // the last line has the most threads
    }
  }
  return pclose(p) == 0 && *one > 0;
}

void row(const char *what, double ours, const char *peer, double theirs) {
  if (theirs <= 0)
    std::printf("%-46s %7.2f ms   %-22s could not run\n", what, ours, peer);
  else
    std::printf("%-46s %7.2f ms   %-22s %7.2f ms   %6.2f x faster\n", what, ours, peer, theirs, theirs / ours);
}

} // namespace

int main() {
  wxInitializer wx;
  res = new resource_t;
  bufp = new dynabuf(1);
  colourmap = new globcmap_t;
  const auto src = ct_frame();
  const unsigned cores = usable_cpus();

  const double cubic_all = ms_per_frame(src, 2.34f, false, 0), cubic_one = ms_per_frame(src, 2.34f, false, 1);
  const double linear_all = ms_per_frame(src, 1, false, 0), linear_one = ms_per_frame(src, 1, false, 1);
  res->RES_CMAP_BINARY->write_no_changeprocs(true);
  res->RES_CMAP_GREY_LO->write_no_changeprocs(100);
  res->RES_CMAP_GREY_HI->write_no_changeprocs(200);
  base_res_t::make_pending_writes_happen();
  const double masked_all = ms_per_frame(src, 2.34f, true, 0), masked_one = ms_per_frame(src, 2.34f, true, 1);

  bench_dir dir("kel_bench_interp");
  const std::string raw = dir / "frame.raw", pgm = dir / "frame.pgm";
  std::ofstream(raw, std::ios::binary).write((const char *)src.data(), (std::streamsize)src.size());
  {
    std::ofstream f(pgm, std::ios::binary);
    f << "P5\n" << side << " " << side << "\n255\n";
    f.write((const char *)src.data(), (std::streamsize)src.size());
  }
  double sp_cubic = -1, sp_linear = -1, im_cubic_one = -1, im_cubic_all = -1, im_lin_one = -1, im_lin_all = -1;
  if (!scipy_ms(dir, raw, &sp_cubic, &sp_linear)) sp_cubic = sp_linear = -1;
  magick_ms(pgm, "Catrom", &im_cubic_one, &im_cubic_all);
  magick_ms(pgm, "Triangle", &im_lin_one, &im_lin_all);

  std::printf("512 x 512 8-bit frame into 1600 x 1200 RGBA, best of 15, in-process on both sides; %u cores\n", cores);
  row("cubic, zoom 2.34, one core", cubic_one, "scipy zoom order 3", sp_cubic);
  row("cubic, zoom 2.34, one core", cubic_one, "ImageMagick Catrom, 1", im_cubic_one);
  row("cubic, zoom 2.34, all cores", cubic_all, "ImageMagick Catrom, all", im_cubic_all);
  row("linear, zoom 1, one core", linear_one, "scipy zoom order 1", sp_linear);
  row("linear, zoom 1, one core", linear_one, "ImageMagick Triangle, 1", im_lin_one);
  row("linear, zoom 1, all cores", linear_all, "ImageMagick Triangle, all", im_lin_all);
  std::printf("%-46s %7.2f ms   (all cores %.2f ms)\n", "masked cubic with edge threshold, one core", masked_one,
              masked_all);

  delete_document_globals();
  return 0;
}
