// The Volume page's histogram of 16-bit data: 600 CT-like frames of 512 x 512
// in the frame buffer, sampled every second frame, row and column, binned and
// log-scaled as the reslice view does before drawing it. numpy bins the same
// sampled values with `histogram` (uniform bins, its fast path) and scales them
// the same way in the same run; the bins are compared.

#include "bench_common.h"
#include "run_python.h"

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "views/logic/reslice_histogram.h"
#include "volume/dicom_utility.h"
#include "volume/volume_startup.h"

#include <wx/init.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

constexpr long side = 512, frames = 600, pixels = side * side;

// Air outside a body of soft tissue with a bone ring that thickens along the
// stack, and some noise; stored with the usual offset (value + 1024).
void fill_frame(long f, unsigned short *p, unsigned *seed) {
  for (long y = 0; y < side; ++y)
    for (long x = 0; x < side; ++x) {
      *seed = *seed * 1664525u + 1013904223u;
      const double r = std::hypot(x - side / 2.0, y - side / 2.0) / (side / 2.0);
      double hu = r > 0.9 ? -1000 : (r > 0.75 - 0.0002 * f ? 700 + 3 * (f % 50) : 40);
      hu += (double)((*seed >> 16) % 41) - 20;
      p[y * side + x] = (unsigned short)(hu + 1024);
    }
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
  res->RES_BUF_DICOM->write(true);
  dicom_utility::dicom.loaded = true;
  dicom_utility::dicom.padding = 0;
  unsigned seed = 1;
  for (long f = 0; f < frames; ++f) {
    auto *p = new unsigned short[pixels];
    fill_frame(f, p, &seed);
    bufp->images.push_back(cip_t(nullptr, p, 0));
  }

  volume_histogram h;
  double ours = 1e30;
  for (int r = 0; r < 5; ++r) {
    const auto t0 = bench_clock::now();
    h = build_volume_histogram(*bufp);
    ours = std::min(ours, seconds_since(t0));
  }
  const histogram_steps s = histogram_sampling(frames, side, side);
  std::vector<unsigned short> sampled;
  for (long f = 0; f < frames; f += s.frame)
    for (long y = 0; y < side; y += s.row)
      for (long x = 0; x < side; x += s.column)
        sampled.push_back(bufp->images[(size_t)f].ptr->pixels16[y * side + x]);
  const long lo = (long)h.histogram_low, g = ((long)h.histogram_high - lo) / 1000 + 1;

  bench_dir dir("kel_bench_histogram");
  const std::string raw = dir / "sampled.raw";
  std::ofstream(raw, std::ios::binary).write((const char *)sampled.data(), (std::streamsize)(sampled.size() * 2));
  const std::string script = "import numpy as np, time\n"
                             "v = np.fromfile('" +
                             raw + "', dtype=np.uint16)\n" + "lo, g, n = " + std::to_string(lo) + ", " +
                             std::to_string(g) + ", " + std::to_string(h.histogram_bins) +
                             "\n"
                             "best = 1e9\n"
                             "for _ in range(5):\n"
                             "    t0 = time.perf_counter()\n"
                             "    c, _ = np.histogram(v, bins=n, range=(lo - 0.5, lo + n * g - 0.5))\n"
                             "    s = np.log10(c / c.max() + 0.00001) / 5 + 1\n"
                             "    best = min(best, time.perf_counter() - t0)\n"
                             "print(best)\n"
                             "print(' '.join('%.9g' % b for b in s))\n";
  std::string out;
  double peer = -1, worst = 0;
  if (run_python(script, dir.path, &out)) {
    std::istringstream in(out);
    in >> peer;
    for (long i = 0; i < h.histogram_bins; ++i) {
      double b = 0;
      if (!(in >> b)) {
        worst = 1e30;
        break;
      }
      worst = std::max(worst, std::fabs(b - h.histogram[(size_t)i]));
    }
  }
  std::printf(
      "histogram of %ld frames of %ld x %ld 16-bit, sampling step %ld in frames, rows and columns: %zu values, %ld "
      "bins of %ld\n",
      frames, side, side, s.frame, sampled.size(), h.histogram_bins, g);
  std::printf("kelmorant build (sampling, binning, scaling): %.1f ms; numpy histogram of the sampled values: %.1f ms; "
              "ratio numpy / kelmorant %.2f\n",
              ours * 1e3, peer * 1e3, peer > 0 ? peer / ours : -1.0);
  print_row("16-bit histogram build", ours, "numpy", peer);
  if (peer >= 0)
    std::printf("largest difference of the scaled bins: %.3g (%s)\n", worst, worst < 1e-6 ? "same" : "DIFFERENT");
  delete_document_globals();
  return peer < 0 || worst < 1e-6 ? 0 : 1;
}
