// The panorama: how a sweep is chained, sized, aligned, judged and filled,
// when it rebuilds, and its saved pictures.

#include "analysis/panorama_internals.h"
#include "correlation_fixture.h"
#include "support/write_passes.h"

#include <wx/filename.h>

namespace {

// Builds panoramas from synthetic sweeps and checks their size, frame corners, pixels, redisplay
// notices and saved files. A test fills the shared buffer with frames at known poses and then
// constructs panorama_internals, which builds at once; later changes reach it through resource
// writes, its own setters or an explicit build_panorama. The common step of 1.25 cm is 10 pixels
// of 0.125 cm, so the expected columns can be worked out by hand. In the image 0 means no data,
// which is why an unmasked zero pixel is expected as 1.
class panorama : public correlation_fixture {
protected:
  void TearDown() override {
    // The flag is static and would outlast the test, so it is cleared here even when a test ends
    // early.
    panorama_internals::fail_allocation = false;
    correlation_fixture::TearDown();
  }
  // The value depends on frame, column and row, so a shifted or swapped pixel shows up; frame 1 at
  // column 2, row 3 gives 10 + 9 + 11 = 30.
  static int content(int f, int x, int y) { return (x * 5 + y * 3 + f * 11) % 256; }
  // n frames of w x h at 0.125 cm pixels (exact in floats, as the steps
  // below), frame i at pose(i).
  static void sweep(int n, int w, int h, const std::function<std::vector<float>(int)> &pose,
                    const std::function<int(int, int, int)> &value = content) {
    // The frames go into the fixture's shared buffer, so a test that sweeps more than once clears
    // it before each sweep.
    std::vector<std::vector<float>> poses;
    for (int i = 0; i < n; ++i)
      poses.push_back(pose(i));
    add_frames(w, h, 0.125, 0.125, poses, value);
  }
  static std::vector<unsigned char> image_of(panorama_internals &p) {
    int w, h;
    p.get_panorama_size(&w, &h);
    const unsigned char *im = p.panorama();
    // Returns a copy, so that an image can still be compared after a rebuild; no panorama gives an
    // empty vector.
    return im ? std::vector<unsigned char>(im, im + (size_t)w * h) : std::vector<unsigned char>();
  }
  static std::string identify(const std::string &file) {
    int status = 0;
    // Error output is merged into the result, so a file that cannot be read fails the comparison
    // with its reason in the message. The status itself is not looked at.
    return command_output("identify -format '%m %w %h' '" + file + "' 2>&1", &status);
  }
};

TEST_F(panorama, one_frame_is_itself_in_every_alignment) {
  sweep(1, 512, 512, [](int) { return std::vector<float>{1, 2, 3, 10, 20, 30}; });
  panorama_internals p(false);
  int w, h;
  p.get_panorama_size(&w, &h);
  EXPECT_EQ(w, 513);
  EXPECT_EQ(h, 513);
  EXPECT_FALSE(p.is_panoramic_data());
  vertex3d c[4];
  ASSERT_TRUE(p.bscan_intersection(0, c));
  // Corners lie on pixel positions 0 to 512, both included, hence a panorama one pixel larger than
  // the frame each way.
  const vertex3d expected[4] = {{512, 0, 0}, {512, 512, 0}, {0, 512, 0}, {0, 0, 0}};
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(c[k], expected[k]) << k;
  const std::vector<unsigned char> first = image_of(p);
  const unsigned char *src = bufp->images[0].ptr->pixels;
  for (int y = 0; y < 513; ++y)
    for (int x = 0; x < 513; ++x) {
      const int v = first[(size_t)y * 513 + x];
      // The outermost pixels stay empty, so the frame's own row 0 and column 0 are never seen.
      if (x == 0 || y == 0 || x == 512 || y == 512) {
        ASSERT_EQ(v, 0) << x << "," << y;
      } else {
        const int s = src[y * 512 + x];
        ASSERT_EQ(v, s ? s : 1) << x << "," << y;
      }
    }
  // There are three alignments, so two toggles visit the others. With a single frame nothing can
  // move relative to it, and the image must be the same.
  for (int t = 0; t < 2; ++t) {
    p.toggle_panorama_relative();
    EXPECT_EQ(image_of(p), first) << p.relative;
  }
}

TEST_F(panorama, sweeps_end_on_their_outer_frame_edges) {
  const struct {
    float step; // cm per frame along the first frame's x
    bool first_left;
  } cases[] = {{1.25f, true}, {-1.25f, false}};
  for (const auto &k : cases) {
    bufp->clear(0, 0);
    sweep(6, 64, 48, [&](int i) { return std::vector<float>{k.step * (float)i, 0, 0, 0, 0, 0}; });
    panorama_internals p(false);
    int w, h;
    p.get_panorama_size(&w, &h);
    // Five steps of 10 pixels, the width of one frame, and one more because both edges count: 115.
    EXPECT_EQ(w, 50 + 64 + 1) << k.step;
    EXPECT_EQ(h, 49);
    EXPECT_TRUE(p.is_panoramic_data());
    vertex3d first[4], last[4];
    ASSERT_TRUE(p.bscan_intersection(0, first));
    ASSERT_TRUE(p.bscan_intersection(5, last));
    // With a negative step the first frame lies at the right, so its outer edge is at 114 and the
    // sweep ends at 0.
    const double start = k.first_left ? 0 : 114, end = k.first_left ? 114 : 0;
    EXPECT_NEAR(first[0].x, start, 1e-9) << k.step;
    EXPECT_NEAR(first[1].x, start, 1e-9);
    EXPECT_NEAR(last[2].x, end, 1e-9);
    EXPECT_NEAR(last[3].x, end, 1e-9);
    // Neighbours meet half-way between their centre columns.
    vertex3d second[4];
    ASSERT_TRUE(p.bscan_intersection(1, second));
    EXPECT_NEAR(first[3].x, second[0].x, 1e-9);
    // The first frame's part runs from its outer edge to its centre, 32 pixels, and on for half a
    // step, 5 pixels.
    EXPECT_NEAR(std::fabs(second[0].x - start), 32 + 5, 1e-9);
    // The middle of each frame shows its own pixels.
    const std::vector<unsigned char> im = image_of(p);
    // Two columns past the seam in the direction of the sweep, so inside frame 1's part: 39 going
    // right, 75 going left.
    const int x = (int)second[0].x + (k.first_left ? 2 : -2);
    EXPECT_NE(im[(size_t)20 * w + x], 0);
  }
}

TEST_F(panorama, in_plane_motion_is_panoramic_and_an_elevational_sweep_is_not) {
  const struct {
    std::vector<float> step;
    bool panoramic;
  } cases[] = {
      {{0.625f, 0.125f, 0, 2, 0, 0}, true},  // along x, turning within the plane
      {{0, 0, 0.625f, 0, 0, 0}, false},      // along the normal
      {{0.125f, 0, 0.625f, 0, 0, 0}, false}, // mostly along the normal
  };
  for (const auto &k : cases) {
    bufp->clear(0, 0);
    sweep(8, 64, 48, [&](int i) {
      std::vector<float> p(6);
      for (int j = 0; j < 6; ++j)
        p[(size_t)j] = k.step[(size_t)j] * (float)i;
      return p;
    });
    panorama_internals p(false);
    EXPECT_EQ(p.is_panoramic_data(), k.panoramic) << k.step[0] << " " << k.step[2];
    // The verdict only classifies the sweep; an elevational one still gets its image.
    EXPECT_NE(p.panorama(), nullptr);
  }
}

TEST_F(panorama, keeping_the_size_centres_a_smaller_panorama) {
  sweep(6, 64, 48, [](int i) { return std::vector<float>{1.25f * (float)i, 0, 0, 0, 0, 0}; });
  panorama_internals p(true);
  int w0, h0;
  p.get_panorama_size(&w0, &h0);
  // Only the poses go. The images stay, so frame 4 is still a valid index below while 6 is not.
  bufp->positions.resize(2); // frames 2 to 5 lose their poses
  p.build_panorama();
  int w, h;
  p.get_panorama_size(&w, &h);
  EXPECT_EQ(w, w0);
  EXPECT_EQ(h, h0);
  vertex3d c[4];
  ASSERT_TRUE(p.bscan_intersection(0, c));
  // The two frames left need 75 of the 115 columns kept, so the first corner moves in by (115 -
  // 75) / 2 = 20.
  EXPECT_NEAR(c[0].x, (w0 - (10 + 64 + 1)) / 2, 1e-9);
  // A frame that exists but has no place succeeds with all corners at the origin; only an index
  // outside the buffer fails.
  ASSERT_TRUE(p.bscan_intersection(4, c));
  for (const vertex3d &v : c)
    EXPECT_EQ(v, vertex3d(0, 0, 0));
  EXPECT_FALSE(p.bscan_intersection(-1, c));
  EXPECT_FALSE(p.bscan_intersection(6, c));
}

TEST_F(panorama, a_frame_without_a_pose_takes_no_part) {
  sweep(3, 64, 48, [](int i) { return std::vector<float>{1.25f * (float)i, 0, 0, 0, 0, 0}; });
  bufp->positions[1] = counted_array_ptr<float>();
  panorama_internals p(false);
  vertex3d c[4];
  ASSERT_TRUE(p.bscan_intersection(1, c));
  EXPECT_EQ(c[2], vertex3d(0, 0, 0));
  // The chain must step over the gap and still place the frame after it.
  EXPECT_TRUE(p.frames[2].placed);
  EXPECT_NE(p.panorama(), nullptr);
}

TEST_F(panorama, changes_rebuild_only_for_what_the_image_shows) {
  sweep(4, 64, 48, [](int i) { return std::vector<float>{1.25f * (float)i, 0, 0, 0, 0, 0}; });
  panorama_internals p(false);
  const long raised = res->RES_REDISPLAY_PANORAMA->write_count;
  const unsigned char *before = p.panorama();
  // Colours and the intensity window are applied when drawn: nothing to build.
  res->RES_CMAP_CHANGED->write(-1, -2, -2, -2);
  res->RES_DICOM_WIN_CENTRE->write(res->RES_DICOM_WIN_CENTRE->value + 10);
  // The same pointer and an unchanged write count together show that nothing was rebuilt or
  // announced.
  EXPECT_EQ(p.panorama(), before);
  EXPECT_EQ(res->RES_REDISPLAY_PANORAMA->write_count, raised);
  p.set_panorama_pressure(false); // unchanged: nothing
  EXPECT_EQ(res->RES_REDISPLAY_PANORAMA->write_count, raised);
  const std::vector<unsigned char> start = image_of(p);
  // Three toggles go once round the alignments, with one notice each, and must end on the starting
  // image.
  for (int t = 1; t <= 3; ++t)
    p.toggle_panorama_relative();
  EXPECT_EQ(p.relative, 0);
  EXPECT_EQ(res->RES_REDISPLAY_PANORAMA->write_count, raised + 3);
  EXPECT_EQ(image_of(p), start);
  // A changed pixel size rebuilds and tells the views.
  res->RES_XSCALE->write(0.25);
  EXPECT_EQ(res->RES_REDISPLAY_PANORAMA->write_count, raised + 4);
  EXPECT_TRUE(p.valid);
}

TEST_F(panorama, masked_zeros_write_nothing) {
  for (long masked : {0L, 1L}) {
    bufp->clear(0, 0);
    res->RES_MASKED_DATA->write(masked);
    // Frame 1's left half is zero.
    sweep(
        2, 64, 48, [](int i) { return std::vector<float>{1.25f * (float)i, 0, 0, 0, 0, 0}; },
        [](int f, int x, int) { return f == 1 && x < 32 ? 0 : 100 + f; });
    panorama_internals p(false);
    int w, h;
    p.get_panorama_size(&w, &h);
    const std::vector<unsigned char> im = image_of(p);
    // Panorama column 40 lies in frame 1's part, on its column 30: a masked
    // zero leaves the panorama as it was (no data), an unmasked one is data.
    vertex3d c[4];
    ASSERT_TRUE(p.bscan_intersection(1, c));
    // Frame 1's part starts at column 37, half-way between the frame centres at 32 and 42. Column
    // 60 is then its column 50, in the half with data, and column 20 belongs to frame 0.
    ASSERT_LT(c[0].x, 40);
    EXPECT_EQ(im[(size_t)20 * w + 40], masked ? 0 : 1) << masked;
    EXPECT_EQ(im[(size_t)20 * w + 60], 101) << masked;
    EXPECT_EQ(im[(size_t)20 * w + 20], 100) << masked;
  }
}

TEST_F(panorama, masked_zeros_of_a_later_frame_keep_the_earlier_frame) {
  for (long masked : {0L, 1L}) {
    bufp->clear(0, 0);
    res->RES_MASKED_DATA->write(masked);
    // Forward 20, 20 and back 30 pixels: the last quadrilateral (panorama
    // columns 57 to 74) overlaps frame 2's (57 to 62). Frame 3's right half
    // is zero.
    const float at[] = {0, 2.5f, 5, 1.25f};
    sweep(
        4, 64, 48, [&](int i) { return std::vector<float>{at[i], 0, 0, 0, 0, 0}; },
        [](int f, int x, int) { return f == 3 && x >= 32 ? 0 : 100 + f; });
    panorama_internals p(false);
    int w, h;
    p.get_panorama_size(&w, &h);
    // Frame 2 would reach column 104, but its part stops half-way to its neighbours. The furthest
    // edge is that of frame 3, 10 + 64 = 74, which gives 75 columns.
    ASSERT_EQ(w, 75);
    vertex3d two[4], three[4];
    ASSERT_TRUE(p.bscan_intersection(2, two));
    ASSERT_TRUE(p.bscan_intersection(3, three));
    // Half-way between the centres 72 and 42. Frame 2 starts at 62, between 52 and 72, so its part
    // runs backwards.
    ASSERT_NEAR(three[0].x, 57, 1e-9);
    ASSERT_NEAR(two[0].x, 62, 1e-9);
    const std::vector<unsigned char> im = image_of(p);
    // Column 59 is frame 2's column 19 and frame 3's column 49; 50 is only
    // frame 1's.
    EXPECT_EQ(im[(size_t)20 * w + 59], masked ? 102 : 1) << masked;
    // Column 70 is frame 3's column 60, a zero, and no earlier frame's part covers it, so masking
    // leaves no data there.
    EXPECT_EQ(im[(size_t)20 * w + 70], masked ? 0 : 1) << masked;
    EXPECT_EQ(im[(size_t)20 * w + 50], 101) << masked;
  }
}

TEST_F(panorama, no_pose_or_no_memory_gives_no_image) {
  sweep(2, 64, 48, [](int i) { return std::vector<float>{1.25f * (float)i, 0, 0, 0, 0, 0}; });
  {
    // Must be set before construction, because the constructor already builds.
    panorama_internals::fail_allocation = true;
    panorama_internals p(false);
    EXPECT_EQ(p.panorama(), nullptr);
    // Without a panorama the call has to return before it touches the corners, as it is given
    // nowhere to write them.
    EXPECT_FALSE(p.bscan_intersection(0, nullptr));
    panorama_internals::fail_allocation = false;
  }
  // A sweep of 10000 cm at 0.125 cm pixels would be 80000 pixels wide.
  bufp->positions[1][0] = 10000;
  panorama_internals p(false);
  EXPECT_EQ(p.panorama(), nullptr);
  int w, h;
  p.get_panorama_size(&w, &h);
  EXPECT_EQ(w, 0);
  bufp->positions.clear();
  p.build_panorama();
  EXPECT_EQ(p.panorama(), nullptr);
}

TEST_F(panorama, saves_read_back_at_the_panoramas_size) {
  sweep(3, 64, 48, [](int i) { return std::vector<float>{1.25f * (float)i, 0, 0, 0, 0, 0}; });
  panorama_internals p(false);
  int w, h;
  p.get_panorama_size(&w, &h);
  const struct {
    wxBitmapType type;
    const char *name, *magick;
  } cases[] = {{wxBITMAP_TYPE_PNG, "pano.png", "PNG"},
               {wxBITMAP_TYPE_JPEG, "pano.jpeg", "JPEG"},
               {wxBITMAP_TYPE_BMP, "pano.bmp", "BMP3"},
               {wxBITMAP_TYPE_TIFF, "pano.tiff", "TIFF"}};
  for (const auto &c : cases) {
    const std::string file = (dir / c.name).string();
    p.panorama_file_name_chosen(chosen_pass(file), file, c.type);
    EXPECT_EQ(identify(file), std::string(c.magick) + " " + std::to_string(w) + " " + std::to_string(h));
  }
  int status = 0;
  // JPEG is lossy, so its quality setting is checked too, as identify estimates it from the file.
  const std::string quality = command_output("identify -format '%Q' '" + (dir / "pano.jpeg").string() + "'", &status);
  EXPECT_EQ(quality, "95");
  // Without a valid panorama the picture is black.
  p.delete_buffers();
  const std::string black = (dir / "black.png").string();
  p.panorama_file_name_chosen(chosen_pass(black), black, wxBITMAP_TYPE_PNG);
  // The largest value over the whole picture being 0 means that every pixel is black.
  EXPECT_EQ(command_output("identify -format '%[fx:maxima]' '" + black + "'", &status), "0");
}

TEST_F(panorama, a_pending_correction_previews_what_apply_writes) {
  for (bool pressure : {false, true}) {
    bufp->clear(0, 0);
    sweep(5, 64, 48, [](int i) { return std::vector<float>{1.25f * (float)i, 0, 0, 0, 0, 0}; });
    auto c = std::make_unique<image_correlation>(false, pressure);
    for (long i = 0; i < 5; ++i)
      c->add(i);
    c->results = c->records;
    for (corr_t &r : c->results) {
      // Adds 3 pixels per frame index, so frame 0 stays and frame 4 moves by 12.
      r.corrected_pose[0] += 0.375f * (float)r.frame_index;
      if (pressure)
        for (int j = 0; j < 48; ++j)
          r.row_offset[j] = 0.05f * (float)j;
    }
    // The resource is handed a plain pointer while c keeps ownership, so it is set back to null
    // below before c goes at the end of the pass.
    res->RES_CORRELATION->write(c.get());
    panorama_internals p(true);
    const std::vector<unsigned char> recorded = image_of(p);
    p.set_panorama_pressure(true);
    // Taken before apply, while the buffer still holds the recorded poses, so the difference comes
    // from the pending results alone.
    const std::vector<unsigned char> preview = image_of(p);
    EXPECT_NE(preview, recorded);
    c->apply();
    // With the preview off the image is built from what apply wrote, and it must match the preview
    // in every pixel.
    p.set_panorama_pressure(false);
    EXPECT_EQ(image_of(p), preview) << pressure;
    res->RES_CORRELATION->write(nullptr);
  }
}

} // namespace
