#pragma once
// Volumes for growing through the frames: a stack of 8-bit slices, run
// headless on its own table or loaded into the frame buffer for a click.

#include "analysis/grassfire.h"
#include "core/dynabuf.h"
#include "segment_support.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

struct volume_image {
  int w = 0, h = 0, frames = 0;
  std::vector<unsigned char> px;

  volume_image(int w_, int h_, int f_, unsigned char fill = 0)
      : w(w_), h(h_), frames(f_), px((size_t)w_ * h_ * f_, fill) {}
  size_t index(int x, int y, int f) const { return ((size_t)f * h + y) * w + x; }
  unsigned char &at(int x, int y, int f) { return px[index(x, y, f)]; }
  void box(int x0, int y0, int f0, int x1, int y1, int f1, unsigned char v) { // inclusive corners
    for (int f = f0; f <= f1; ++f)
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
          at(x, y, f) = v;
  }
  // Voxels whose centre lies between radii r0 and r1 of (cx, cy, cf).
  void ball(double cx, double cy, double cf, double r0, double r1, unsigned char v) {
    for (int f = 0; f < frames; ++f)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy) + (f - cf) * (f - cf);
          if (d2 >= r0 * r0 && d2 <= r1 * r1) at(x, y, f) = v;
        }
  }
  // A ball of radius r whose values fall linearly across its surface, as
  // partial volumes would, through 127.5 at radius r.
  void smooth_ball(double cx, double cy, double cf, double r) {
    for (int f = 0; f < frames; ++f)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy) + (f - cf) * (f - cf));
          at(x, y, f) = (unsigned char)std::lround(std::fmin(255.0, std::fmax(0.0, 127.5 + 100 * (r - d))));
        }
  }
  std::vector<unsigned char *> table() {
    std::vector<unsigned char *> t;
    for (int f = 0; f < frames; ++f)
      t.push_back(px.data() + (size_t)f * w * h);
    return t;
  }
};

inline std::vector<unsigned char> read_raw(const std::string &name) {
  std::ifstream in(std::string(KEL_TEST_DATA) + "/segment3/" + name, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Sets the run statics for a volume of that shape, as the click's entry does.
inline void set_run(const volume_image &v, long jump) {
  grassfire::w = v.w, grassfire::h = v.h, grassfire::frames = v.frames;
  grassfire::foff = 0, grassfire::finc = 1, grassfire::jump_thresh = jump;
  grassfire::xmin = 0, grassfire::xmax = v.w - 1, grassfire::ymin = 0, grassfire::ymax = v.h - 1;
  grassfire::fmin = 0, grassfire::fmax = v.frames - 1;
}

// The volume stages on the volume's own table; the state comes back.
inline std::vector<unsigned char> run_volume(volume_image &v, vertex3s seed, long jump, long &n,
                                             bool *finished = nullptr) {
  set_run(v, jump);
  std::vector<unsigned char> state(v.px.size());
  std::vector<unsigned char *> t = v.table();
  grassfire::cancelled = false;
  const bool done =
      grassfire::segment_volume(state.data(), t.data(), seed, res->RES_SEGMENT_CONNECTED->read(nullptr), nullptr, n);
  if (finished) *finished = done;
  return state;
}

// Loads the slices as frames of the frame buffer, one pose per frame a slice
// spacing apart along z (cm), pixels of `scale` cm.
inline void load_volume(const volume_image &v, double scale = 0.1, double spacing = 0.1) {
  for (int f = 0; f < v.frames; ++f) {
    auto *px = new unsigned char[(size_t)v.w * v.h];
    std::memcpy(px, v.px.data() + (size_t)f * v.w * v.h, (size_t)v.w * v.h);
    bufp->images.push_back(cip_t(px, nullptr, (int64_t)v.w * v.h));
    bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, (float)(f * spacing), 0, 0, 0}));
  }
  res->RES_BUF_WIDTH->write_no_changeprocs(v.w);
  res->RES_BUF_HEIGHT->write_no_changeprocs(v.h);
  res->RES_BUF_FRAMES->write_no_changeprocs(v.frames);
  res->RES_XSCALE->write_no_changeprocs(scale);
  res->RES_YSCALE->write_no_changeprocs(scale);
  base_res_t::make_pending_writes_happen();
}
