// Calibration to bone mineral density: 200 posed CT frames of 512 x 512 with
// a six-insert phantom that drifts across the stack, its ends marked by four
// world landmarks in the first and the last frame, so every frame is sampled
// at interpolated points. numpy samples the same discs, vectorised over each
// disc's bounding box, and fits the same line in the same run; the lines are
// compared.

#include "bench_common.h"
#include "run_python.h"

#include "analysis/bmd_calibration.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// One frame is 262,144 pixels, so the whole stack is 52,428,800 samples, about 105 MB at two bytes
// each.
constexpr long side = 512, frames = 200, pixels = side * side;
constexpr double pixel = 0.0625, dz = 0.125; // cm, exact in binary

// The phantom's ends in frame f (pixels).
vertex2d end_a(long f) { return {100 + 0.25 * (double)f, 300 + 0.125 * (double)f}; }
vertex2d end_b(long f) { return {400 + 0.25 * (double)f, 310 + 0.125 * (double)f}; }

// Body tissue in air with six rods from 0 to 800 mg (1.1 HU a mg, 45 HU at 0)
// at the sample points; noise of a few HU. Stored as HU + 1024.
void fill_frame(long f, unsigned short *p, unsigned *seed) {
  // s is d turned a quarter turn and scaled, about (-0.058, 1.734), so s * 4 shifts a rod by
  // roughly 7 pixels. The fractions along d, the multiples of s and the 173 are repeated in the
  // numpy script and must change together with it.
  const vertex2d a = end_a(f), b = end_b(f), d = b - a, s = vertex2d(-d.y, d.x) * (1.0 / 173);
  const vertex2d rods[6] = {a, a + d * 0.2 + s * 4, a + d * 0.4 + s * 6, a + d * 0.6 + s * 6, a + d * 0.8 + s * 4, b};
  const double density[6] = {0, 100, 200, 400, 600, 800};
  for (long y = 0; y < side; ++y)
    for (long x = 0; x < side; ++x) {
      *seed = *seed * 1664525u + 1013904223u;
      double hu = std::hypot((double)x - side / 2.0, (double)y - side / 2.0) < 240 ? 40 : -1000;
      // A rod has a radius of 15 pixels and the script samples within 8 (the root of 0.25 /
      // 0.0625²), which leaves a margin of 7 pixels against the surrounding tissue.
      for (int k = 0; k < 6; ++k)
        if (std::hypot((double)x - rods[k].x, (double)y - rods[k].y) < 15) hu = 1.1 * density[k] + 45;
      // The noise runs from -5 to 5, so the smallest stored value is -1000 - 5 + 1024 = 19 and the
      // cast to unsigned never sees a negative number.
      hu += (double)((*seed >> 16) % 11) - 5;
      p[y * side + x] = (unsigned short)(hu + 1024);
    }
}

} // namespace

int main() {
  std::vector<unsigned short> stack((size_t)(pixels * frames));
  std::vector<std::vector<float>> poses;
  unsigned seed = 1;
  bmd_frames in;
  in.width = in.height = side;
  for (long f = 0; f < frames; ++f) {
    fill_frame(f, stack.data() + f * pixels, &seed);
    poses.push_back({0, 0, (float)((double)f * dz), 0, 0, 0});
  }
  // Only addresses into stack and poses are handed over, so neither may be resized or freed before
  // the last calibration.
  for (long f = 0; f < frames; ++f)
    in.pixels.push_back(stack.data() + f * pixels), in.poses.push_back(poses[(size_t)f].data());
  std::vector<landmark_t> marks(4);
  const vertex2d ends[4] = {end_a(0), end_b(0), end_a(frames - 1), end_b(frames - 1)};
  // The order is both ends in the first frame, then both in the last, at z = 0 and 199 * 0.125 =
  // 24.875 cm. Pixel positions become centimetres, so x = 100 turns into 6.25.
  for (int i = 0; i < 4; ++i)
    marks[(size_t)i].position = {ends[i].x * pixel, ends[i].y * pixel, (double)(i < 2 ? 0 : frames - 1) * dz};
  bmd_setup setup;
  setup.xscale = setup.yscale = pixel;
  // Takes away the 1024 that fill_frame added, as the script does with its own subtraction.
  setup.offset = -1024;

  bmd_result r;
  double ours = 1e30;
  // The fastest of five runs counts, as on the numpy side, which dampens disturbance from other
  // processes.
  for (int run = 0; run < 5; ++run) {
    const auto t0 = bench_clock::now();
    r = calibrate_bmd(marks, in, setup);
    ours = std::min(ours, seconds_since(t0));
  }
  if (!r.ok) {
    std::printf("calibration refused: %s\n", (const char *)r.refusal.utf8_str());
    return 1;
  }

  bench_dir dir("kel_bench_bmd");
  const std::string raw = dir / "stack.raw";
  // The temporary stream closes at the end of this statement, so the file is complete before
  // python opens it.
  std::ofstream(raw, std::ios::binary).write((const char *)stack.data(), (std::streamsize)(stack.size() * 2));
  std::ostringstream script;
  // Seventeen digits carry a double through text unchanged, so both sides start from identical
  // landmarks.
  script.precision(17);
  // The script pools pixel counts and sums per rod over all frames before dividing. It reverses
  // the means when the last rod is brighter than the first, since its densities are listed from
  // 800 down to 0. Only calibrate() is timed, not the imports or the file read.
  script << "import numpy as np, time\n"
            "side, frames, px = "
         << side << ", " << frames << ", " << pixel
         << "\n"
            "v = np.fromfile('"
         << raw
         << "', dtype=np.uint16).reshape(frames, side, side)\n"
            "a1, b1 = np.array(["
         << ends[0].x << ", " << ends[0].y << "]), np.array([" << ends[1].x << ", " << ends[1].y
         << "])\n"
            "a2, b2 = np.array(["
         << ends[2].x << ", " << ends[2].y << "]), np.array([" << ends[3].x << ", " << ends[3].y
         << "])\n"
            "limit = 0.25 / (px * px)\n"
            "reach = np.sqrt(limit)\n"
            "def calibrate():\n"
            "    n, s = np.zeros(6), np.zeros(6)\n"
            "    for f in range(frames):\n"
            "        t = f / (frames - 1)\n"
            "        a, b = (1 - t) * a1 + t * a2, (1 - t) * b1 + t * b2\n"
            "        d = b - a\n"
            "        sv = np.array([-d[1], d[0]]) * (1 / 173) if d[0] > 0 else np.array([d[1], -d[0]]) * (1 / 173)\n"
            "        pts = [a, a + 0.2 * d + 4 * sv, a + 0.4 * d + 6 * sv, a + 0.6 * d + 6 * sv, a + 0.8 * d + 4 * sv, "
            "b]\n"
            "        img = v[f]\n"
            "        for k, p in enumerate(pts):\n"
            "            x0, x1 = max(0, int(np.floor(p[0] - reach))), min(side - 1, int(np.ceil(p[0] + reach)))\n"
            "            y0, y1 = max(0, int(np.floor(p[1] - reach))), min(side - 1, int(np.ceil(p[1] + reach)))\n"
            "            yy, xx = np.mgrid[y0:y1 + 1, x0:x1 + 1]\n"
            "            inside = (xx - p[0]) ** 2 + (yy - p[1]) ** 2 < limit\n"
            "            n[k] += inside.sum()\n"
            "            s[k] += (img[y0:y1 + 1, x0:x1 + 1][inside].astype(np.float64) - 1024).sum()\n"
            "    m = s / n\n"
            "    if m[5] > m[0]: m = m[::-1]\n"
            "    A = np.vstack([[800, 600, 400, 200, 100, 0], np.ones(6)]).T\n"
            "    return np.linalg.lstsq(A, m, rcond=None)[0]\n"
            "best = 1e9\n"
            "for _ in range(5):\n"
            "    t0 = time.perf_counter()\n"
            "    line = calibrate()\n"
            "    best = min(best, time.perf_counter() - t0)\n"
            "print(best, '%.17g %.17g' % (line[0], line[1]))\n";
  std::string out;
  // A peer time of -1 marks a python run that gave no result; the checks below rely on it.
  double peer = -1, scale = 0, offset = 0;
  if (run_python(script.str(), dir.path, &out)) std::istringstream(out) >> peer >> scale >> offset;
  std::printf("calibration of %ld posed frames of %ld x %ld with four landmarks (six-insert, %s): scale %.6f, offset "
              "%.4f\n",
              frames, side, side, (const char *)r.model.utf8_str(), r.scale, r.offset);
  std::printf("kelmorant: %.1f ms; numpy vectorised sampler and lstsq: %.1f ms; ratio numpy / kelmorant %.2f\n",
              ours * 1e3, peer * 1e3, peer > 0 ? peer / ours : -1.0);
  print_row("BMD calibration", ours, "numpy", peer);
  // The larger of the two relative errors decides. Without a python result this still yields a
  // number, but it is neither printed nor accepted.
  const double diff =
      std::max(std::fabs(scale - r.scale) / r.scale, std::fabs(offset - r.offset) / std::fabs(r.offset));
  if (peer >= 0)
    std::printf("largest relative difference of the lines: %.3g (%s)\n", diff, diff < 1e-9 ? "same" : "DIFFERENT");
  // Success depends on agreement within 1e-9, not on speed.
  return peer >= 0 && diff < 1e-9 ? 0 : 1;
}
