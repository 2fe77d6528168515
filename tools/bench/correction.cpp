// Correcting a freehand sweep from its images: a 500-frame 512 x 512 speckle
// sweep (0.01 cm pixels, the probe sliding 2-5 pixels sideways per frame with
// sub-pixel jitter and a little axial wander), made here at run time. Our
// correction adds every frame (positions mode, then positions and pressure)
// and optimises; skimage's phase_cross_correlation (upsampled 10x, plain
// cross-correlation) measures the same frame pairs in the same run. Both are
// timed in-process per frame pair and their step errors against the known
// truth are printed. Then the panorama of a 1000-frame in-plane sweep of the
// same frames is built from the recorded positions and from a pending
// pressure correction.

#include "bench_common.h"
#include "run_python.h"

#include "analysis/image_correlation.h"
#include "analysis/panorama_internals.h"
#include "analysis/reslice_internals.h"
#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "volume/colour_tables.h"
#include "volume/volume_startup.h"

#include <wx/init.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

namespace {

constexpr long side = 512, frames = 500;
constexpr double pixel_cm = 0.01;

// Speckle longer across the beam than along it: noise smoothed by three box
// passes (about 4 pixels across, 1.5 along).
std::vector<float> speckle_field(long w, long h, std::mt19937 &rng) {
  std::normal_distribution<float> noise;
  std::vector<float> a((size_t)(w * h)), b(a.size());
  for (float &v : a)
    v = noise(rng);
  auto box = [&](long r, bool across) {
    for (long j = 0; j < (across ? h : w); ++j)
      for (long i = 0; i < (across ? w : h); ++i) {
        double s = 0;
        int n = 0;
        for (long k = i - r; k <= i + r; ++k) {
          if (k < 0 || k >= (across ? w : h)) continue;
          s += across ? a[(size_t)(j * w + k)] : a[(size_t)(k * w + j)];
          ++n;
        }
        (across ? b[(size_t)(j * w + i)] : b[(size_t)(i * w + j)]) = (float)(s / n);
      }
    a.swap(b);
  };
  for (int pass = 0; pass < 3; ++pass) {
    box(4, true);
    box(1, false);
  }
  double mean = 0, sq = 0;
  for (float v : a)
    mean += v;
  mean /= (double)a.size();
  for (float v : a)
    sq += (v - mean) * (v - mean);
  const double sd = std::sqrt(sq / (double)a.size());
  for (float &v : a)
    v = (float)std::clamp(128 + 45 * (v - mean) / sd, 1.0, 255.0);
  return a;
}

struct timing {
  double add_ms = 0, optimise_ms = 0, mean_error = 0, worst_error = 0;
};

// Adds every frame and optimises; the per-pair step errors against the truth.
timing correct(bool pressure, const std::vector<double> &ox, const std::vector<double> &oy) {
  timing t;
  image_correlation c(false, pressure);
  const auto t0 = bench_clock::now();
  for (long i = 0; i < frames; ++i)
    c.add(i);
  t.add_ms = seconds_since(t0) * 1e3 / frames;
  for (long k = 1; k < frames; ++k) {
    const matrix16d s = c.records[(size_t)k - 1].corrected_mtx.invertT() * c.records[(size_t)k].corrected_mtx;
    // In pressure mode the axial step is carried by the row offsets.
    const double ex = std::fabs(s[12] / pixel_cm - (ox[(size_t)k] - ox[(size_t)k - 1]));
    const double ey = pressure ? 0 : std::fabs(s[13] / pixel_cm - (oy[(size_t)k] - oy[(size_t)k - 1]));
    t.mean_error += (ex + ey) / (pressure ? 1 : 2);
    t.worst_error = std::max({t.worst_error, ex, ey});
  }
  t.mean_error /= frames - 1;
  double position, pressure_move;
  const auto t1 = bench_clock::now();
  c.optimise(&position, &pressure_move);
  t.optimise_ms = seconds_since(t1) * 1e3;
  return t;
}

} // namespace

int main() {
  wxInitializer wx;
  res = new resource_t;
  bufp = new dynabuf(2 * frames);
  colourmap = new globcmap_t;
  install_volume_code();
  install_reslice_engine();

  std::mt19937 rng(47);
  std::uniform_real_distribution<double> lateral(2.0, 5.0), axial(-0.5, 0.5);
  std::vector<double> ox{8.0}, oy{8.0};
  for (long k = 1; k < frames; ++k) {
    ox.push_back(ox.back() + lateral(rng));
    oy.push_back(std::clamp(oy.back() + axial(rng), 1.0, 15.0));
  }
  const long fw = side + (long)ox.back() + 16, fh = side + 24;
  const std::vector<float> field = speckle_field(fw, fh, rng);
  bench_dir dir("kel_bench_correction");
  std::ofstream raw(dir / "frames.raw", std::ios::binary);
  for (long f = 0; f < frames; ++f) {
    auto *pixels = new unsigned char[side * side];
    for (long y = 0; y < side; ++y)
      for (long x = 0; x < side; ++x) {
        const double X = (double)x + ox[(size_t)f], Y = (double)y + oy[(size_t)f];
        const long i = (long)X, j = (long)Y;
        const double fx = X - (double)i, fy = Y - (double)j;
        const float *p = field.data() + j * fw + i;
        const double v = (p[0] * (1 - fx) + p[1] * fx) * (1 - fy) + (p[fw] * (1 - fx) + p[fw + 1] * fx) * fy;
        pixels[y * side + x] = (unsigned char)std::clamp((long)std::lround(v), 1L, 255L);
      }
    raw.write((const char *)pixels, side * side);
    bufp->images.push_back(cip_t(pixels, (unsigned short *)nullptr, side * side));
    // The recorded positions see none of the motion: the images must find it.
    bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, 0, 0, 0, 0}));
  }
  raw.close();
  {
    std::ofstream truth(dir / "truth.txt");
    for (long k = 1; k < frames; ++k)
      truth << ox[(size_t)k] - ox[(size_t)k - 1] << " " << oy[(size_t)k] - oy[(size_t)k - 1] << "\n";
  }
  res->RES_XSCALE->write(pixel_cm);
  res->RES_YSCALE->write(pixel_cm);
  res->RES_BUF_WIDTH->write(side);
  res->RES_BUF_HEIGHT->write(side);
  res->RES_BUF_FRAMES->write(frames);
  std::printf("correcting %ld frames of %ld x %ld speckle (%.2f cm pixels), steps of 2-5 pixels across and up to "
              "0.5 along\n",
              frames, side, side, pixel_cm);

  const timing positions = correct(false, ox, oy);
  const timing pressure = correct(true, ox, oy);

  const std::string script = "import time, numpy as np\n"
                             "from skimage.registration import phase_cross_correlation\n"
                             "d = '" +
                             dir.path.string() +
                             "'\n"
                             "s = np.fromfile(d + '/frames.raw', np.uint8).reshape(-1, 512, 512)\n"
                             "truth = np.loadtxt(d + '/truth.txt')\n"
                             "t = 0.0\nerr = []\n"
                             "for k in range(1, len(s)):\n"
                             "    a, b = s[k - 1].astype(float), s[k].astype(float)\n"
                             "    t0 = time.perf_counter()\n"
                             "    shift, _, _ = phase_cross_correlation(a, b, upsample_factor=10, normalization=None)\n"
                             "    t += time.perf_counter() - t0\n"
                             "    err += [abs(shift[1] - truth[k - 1][0]), abs(shift[0] - truth[k - 1][1])]\n"
                             "print(t * 1e3 / (len(s) - 1), np.mean(err), np.max(err))\n";
  std::string out;
  double peer_ms = -1, peer_mean = -1, peer_worst = -1;
  if (run_python(script, dir.path, &out)) std::istringstream(out) >> peer_ms >> peer_mean >> peer_worst;

  std::printf("%-34s %8.2f ms per frame, optimise %8.1f ms; step error mean %.3f px, worst %.3f px\n",
              "positions mode (kelmorant)", positions.add_ms, positions.optimise_ms, positions.mean_error,
              positions.worst_error);
  std::printf("%-34s %8.2f ms per frame, optimise %8.1f ms; lateral step error mean %.3f px, worst %.3f px\n",
              "positions and pressure (kelmorant)", pressure.add_ms, pressure.optimise_ms, pressure.mean_error,
              pressure.worst_error);
  if (peer_ms > 0)
    std::printf("%-34s %8.2f ms per pair; step error mean %.3f px, worst %.3f px; %.2f x our positions time\n",
                "phase_cross_correlation (skimage)", peer_ms, peer_mean, peer_worst, peer_ms / positions.add_ms);
  else
    std::printf("phase_cross_correlation (skimage) could not run\n");
  std::printf("goals: 10 ms per frame (positions) %s, 40 ms per frame (pressure) %s\n",
              positions.add_ms <= 10 ? "met" : "not met", pressure.add_ms <= 40 ? "met" : "not met");

  // The panorama of a 1000-frame in-plane sweep: the frames repeat, each placed
  // 2.5 pixels on with a slight turn back and forth.
  const long sweep = 2 * frames;
  for (long f = frames; f < sweep; ++f) {
    bufp->images.push_back(bufp->images[(size_t)(f - frames)]);
    bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, 0, 0, 0, 0}));
  }
  for (long f = 0; f < sweep; ++f) {
    float *p = bufp->positions[(size_t)f].get();
    p[0] = (float)(0.025 * (double)f);
    p[1] = (float)(0.02 * std::sin((double)f * 0.01));
    p[3] = (float)(3 * std::sin((double)f * 0.005));
  }
  res->RES_BUF_FRAMES->write(sweep);
  auto t0 = bench_clock::now();
  auto *p = new panorama_internals(false);
  const double recorded_s = seconds_since(t0);
  res->RES_PANORAMA->write(p);
  // A pending pressure correction over the sweep: corrected poses and rows.
  auto *c = new image_correlation(false, true);
  c->add(0);
  for (long f = 0; f < sweep; ++f) {
    corr_t r = c->records[0];
    r.frame_index = f;
    r.row_offset.reset(new float[side]);
    for (long j = 0; j < side; ++j)
      r.row_offset[j] = (float)(0.01 * (double)j * std::sin((double)f * 0.02));
    std::copy(bufp->positions[(size_t)f].get(), bufp->positions[(size_t)f].get() + 6, r.corrected_pose);
    r.corrected_pose[1] += 0.01f;
    c->results.push_back(r);
  }
  res->RES_CORRELATION->write(c);
  t0 = bench_clock::now();
  p->set_panorama_pressure(true);
  const double corrected_s = seconds_since(t0);
  int w, h;
  p->get_panorama_size(&w, &h);
  std::printf("panorama of %ld frames: %d x %d, %s; recorded %.1f ms, corrected (poses and rows) %.1f ms; goal 200 "
              "ms: %s\n",
              sweep, w, h, p->is_panoramic_data() ? "panoramic" : "not panoramic", recorded_s * 1e3, corrected_s * 1e3,
              std::max(recorded_s, corrected_s) <= 0.2 ? "met" : "not met");

  delete p;
  res->RES_CORRELATION->write(nullptr);
  delete c;
  delete_document_globals();
  return positions.add_ms > 0 ? 0 : 1;
}
