#pragma once
// The catalogue and the volume code as start-up makes them, with the reslice
// builders installed and one thread per build unless a test asks for more;
// helpers that post frames of known content at known places.

#include "analysis/reslice_internals.h"
#include "support/document_fixture.h"
#include "support/log_capture.h"

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"

#include <functional>
#include <vector>

class reslice_fixture : public document_fixture {
protected:
  void SetUp() override {
    document_fixture::SetUp();
    install_reslice_engine();
    reslice_internals::threads = 1;
  }
  void TearDown() override {
    reslice_internals::threads = 0;
    reslice_internals::fail_frame_records = false;
    reslice_internals::one_at_a_time = false;
    document_fixture::TearDown();
  }

  static reslice_info &plane(int k) { return res->RES_RESLICE->value[k]; }

  // Frames of w x h pixels of size px x py cm, frame f at pose poses[f] and
  // pixel (x, y) of value value(f, x, y).
  static void add_frames(int w, int h, double px, double py, const std::vector<std::vector<float>> &poses,
                         const std::function<int(int, int, int)> &value) {
    for (size_t f = 0; f < poses.size(); ++f) {
      auto *pixels = new unsigned char[size_t(w) * h];
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          pixels[y * w + x] = (unsigned char)value((int)f, x, y);
      post_frame(cip_t(pixels, (unsigned short *)nullptr, int64_t(w) * h), poses[f]);
    }
    announce_frames(w, h, px, py);
  }

  // 16-bit frames of w x h pixels of px cm at heights z, frame f uniform
  // value(f), not yet windowed.
  static void add_stack16(int w, int h, double px, const std::vector<float> &z, const std::function<int(int)> &value) {
    for (size_t f = 0; f < z.size(); ++f) {
      auto *p16 = new unsigned short[size_t(w) * h];
      std::fill(p16, p16 + size_t(w) * h, (unsigned short)value((int)f));
      post_frame(cip_t(nullptr, p16, 0), {0, 0, z[f], 0, 0, 0});
    }
    res->RES_BUF_DICOM->write_no_changeprocs(true);
    announce_frames(w, h, px, px);
  }

  static void post_frame(const cip_t &image, const std::vector<float> &p) {
    bufp->images.push_back(image);
    bufp->positions.push_back(counted_array_ptr<float>(new float[6]{p[0], p[1], p[2], p[3], p[4], p[5]}));
  }
  static void announce_frames(int w, int h, double px, double py) {
    res->RES_XSCALE->write_no_changeprocs(px);
    res->RES_YSCALE->write_no_changeprocs(py);
    res->RES_BUF_WIDTH->write_no_changeprocs(w);
    res->RES_BUF_HEIGHT->write_no_changeprocs(h);
    res->RES_BUF_FRAMES->write_no_changeprocs((long)bufp->images.size());
    base_res_t::make_pending_writes_happen();
  }

  // Frames parallel to the world's xy plane at heights z (cm), pose (0, 0, z).
  static void add_stack(int w, int h, double px, const std::vector<float> &z,
                        const std::function<int(int, int, int)> &value) {
    std::vector<std::vector<float>> poses;
    for (float d : z)
      poses.push_back({0, 0, d, 0, 0, 0});
    add_frames(w, h, px, px, poses, value);
  }

  // The plane's image as a vector (empty without one).
  static std::vector<unsigned char> image_of(reslice_internals &e) {
    const unsigned char *p = e.reslice();
    if (!p) return {};
    return std::vector<unsigned char>(p, p + e.built_width * e.built_height);
  }
};
