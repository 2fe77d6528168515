// Linear samples, and their blends and compounding, taken four at a time give
// the images that one at a time gives, byte for byte: stacks of 8-bit, masked
// 8-bit and 16-bit frames, parallel or swept freehand, cut by level, oblique
// and steep planes that run past the frames' edges and the stack's ends, thin
// and thick.

#include "reslice_fixture.h"

#include "volume/dicom_utility.h"

#include <cmath>
#include <string>

namespace {

class reslice_four_at_a_time : public reslice_fixture {
protected:
  struct stack_case {
    const char *name;
    bool sixteen, freehand, masked;
  };
  // 24 frames of 64 x 64 pixels of 0.1 cm, 0.1 cm apart, whose pixels differ
  // from their neighbours in every direction; a freehand sweep tilts each a
  // few degrees its own way.
  static void make_stack(const stack_case &s) {
    std::vector<std::vector<float>> poses;
    for (int f = 0; f < 24; ++f) {
      const float tilt = s.freehand ? 1 : 0;
      poses.push_back({0.02f * tilt * (float)(f % 3), 0, 0.1f * (float)f, 2 * tilt * std::sin(0.7f * (float)f),
                       3 * tilt * std::sin(0.5f * (float)f), 2 * tilt * std::cos(0.3f * (float)f)});
    }
    auto grey = [&](int f, int x, int y) {
      if (s.masked && (x + 2 * y + f) % 9 == 0) return 0;
      return 1 + (x * 7 + y * 13 + f * 29 + x * y) % 250;
    };
    if (!s.sixteen) {
      add_frames(64, 64, 0.1, 0.1, poses, grey);
      if (s.masked) res->RES_MASKED_DATA->write(1);
      return;
    }
    for (int f = 0; f < 24; ++f) {
      auto *p16 = new unsigned short[64 * 64];
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
          p16[y * 64 + x] = (unsigned short)(900 + (x * 37 + y * 23 + f * 51 + x * y) % 600);
      post_frame(cip_t(nullptr, p16, 0), poses[(size_t)f]);
    }
    dicom_utility::dicom.loaded = true;
    res->RES_BUF_DICOM->write_no_changeprocs(true);
    res->RES_DICOM_WIN_CENTRE->write_no_changeprocs(1200);
    res->RES_DICOM_WIN_WIDTH->write_no_changeprocs(400);
    announce_frames(64, 64, 0.1, 0.1);
  }
};

TEST_F(reslice_four_at_a_time, gives_the_images_of_one_at_a_time) {
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "four at a time needs AVX2";
  const stack_case stacks[] = {{"8-bit", false, false, false},
                               {"8-bit freehand", false, true, false},
                               {"8-bit masked freehand", false, true, true},
                               {"16-bit", true, false, false}};
  struct plane_case {
    const char *name;
    vertex3d normal, centre;
    int width, height;
  };
  // 0.1 cm pixels: every plane is wider than the frames (6.4 cm).
  const plane_case planes[] = {
      {"level, between two frames", {0, 0, 1}, {3.2, 3.2, 1.03}, 80, 72},
      {"oblique", {0.3, 0.5, 0.8}, {3.2, 3.0, 1.1}, 90, 80},
      {"steep, past both ends of the stack", {0.85, 0.1, 0.5}, {3.1, 3.3, 1.2}, 84, 96},
      {"tilted, its slab past the last frame", {0.05, -0.1, 1}, {3.0, 3.3, 2.25}, 77, 70},
  };
  struct mode_case {
    const char *name;
    double half;
    reslice_compounding_t compound;
  };
  const mode_case modes[] = {{"thin", 0, RESLICE_MAXIMUM},
                             {"thick maximum", 0.25, RESLICE_MAXIMUM},
                             {"thick minimum", 0.25, RESLICE_MINIMUM},
                             {"thick average", 0.25, RESLICE_AVERAGE}};
  for (const stack_case &s : stacks) {
    SCOPED_TRACE(s.name);
    bufp->clear(0, 0);
    make_stack(s);
    for (const plane_case &p : planes)
      for (const mode_case &m : modes) {
        SCOPED_TRACE(std::string(p.name) + ", " + m.name);
        plane(0).set_reslice_linear(true);
        plane(0).set_reslice_width(p.width);
        plane(0).set_reslice_height(p.height);
        plane(0).set_reslice_slice_half_thickness(m.half);
        plane(0).set_reslice_compound(m.compound);
        plane(0).set_reslice_plane_position(p.normal.norm(), p.centre, {0, 1, 0}, false);
        reslice_internals::one_at_a_time = false;
        reslice_internals engine(0);
        const std::vector<unsigned char> four = image_of(engine);
        reslice_internals::one_at_a_time = true;
        engine.build_reslice();
        const std::vector<unsigned char> one = image_of(engine);
        ASSERT_EQ(four.size(), size_t(p.width * p.height));
        // Most of each plane crosses the frames; every plane runs past them.
        const long shown = std::count_if(four.begin(), four.end(), [](unsigned char v) { return v > 0; });
        EXPECT_GT(shown, p.width * p.height / 6);
        EXPECT_LT(shown, p.width * p.height);
        ASSERT_EQ(one.size(), four.size());
        long differ = 0;
        std::string first;
        for (size_t i = 0; i < four.size(); ++i)
          if (four[i] != one[i] && differ++ == 0)
            first = "pixel " + std::to_string(i % (size_t)p.width) + ", " + std::to_string(i / (size_t)p.width) + ": " +
                    std::to_string(four[i]) + " against " + std::to_string(one[i]);
        EXPECT_EQ(differ, 0) << "first " << first;
      }
  }
}

} // namespace
