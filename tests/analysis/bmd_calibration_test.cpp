// Calibration to bone mineral density against phantoms made by numpy: the
// model of every phantom class, the scale and offset against the generator's
// truth and against numpy's least squares over its own disc sampler, the
// landmark rules (classes by length, pairs, frames, poses) and every refusal.

#include "analysis/bmd_calibration.h"
#include "support/bmd_phantom_case.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// Each phantom is checked against two references: the line its generator used, within half a
// percent, and numpy's fit over the same kind of discs, within a billionth. The second catches a
// change in sampling or fitting too small for the first to show.
TEST(bmd_calibration, every_phantom_class_gives_its_model_and_the_generators_line) {
  for (const char *name : {"six", "six_posed", "solid", "liquid", "qrm3", "image_analysis", "old", "two"}) {
    SCOPED_TRACE(name);
    const bmd_phantom_case c = read_bmd_phantom(name);
    ASSERT_GT(c.frame_count, 0);
    bmd_setup setup = c.setup();
    setup.cortical_value = 1000;
    const bmd_result r = calibrate_bmd(c.marks, c.frames(), setup);
    ASSERT_TRUE(r.ok) << r.refusal;
    EXPECT_EQ(r.model, wxString(c.model));
    EXPECT_NEAR(r.scale, c.truth_scale, 0.005 * std::fabs(c.truth_scale));
    EXPECT_NEAR(r.offset, c.truth_offset, 0.005 * std::fabs(c.truth_offset));
    EXPECT_NEAR(r.scale, c.lstsq_scale, 1e-9 * std::fabs(c.lstsq_scale));
    EXPECT_NEAR(r.offset, c.lstsq_offset, 1e-9 * std::fabs(c.lstsq_offset));
    // The summary converts with numpy's line.
    const char *kind = c.model == "Mindways Liquid K2HPO4"  ? "Liquid-derived K2HPO4-equivalent"
                       : c.model == "Mindways Solid K2HPO4" ? "K2HPO4-equivalent"
                                                            : "HA-equivalent";
    // The fitted line runs from density to CT value, so the summary inverts it: with scale 1.25
    // and offset 0, the 1000 HU set above would read 800.00 mg/cc.
    EXPECT_EQ(r.summary, wxString::Format("%s density for 1000.00 HU is %.2f mg/cc", kind,
                                          (1000 - c.lstsq_offset) / c.lstsq_scale));
    EXPECT_EQ(r.store_before_summary, c.model == "Siemens Osteo HA");
  }
}

// The order is that of the fit, which need not follow density: for qrm3 water stands between the
// two HA inserts. The two-insert phantom must give no notes at all.
TEST(bmd_calibration, insert_lines_name_each_fitted_insert_in_fit_order) {
  const struct {
    const char *name;
    std::vector<wxString> inserts;
  } cases[] = {
      {"six", {"800 mg HA", "600 mg HA", "400 mg HA", "200 mg HA", "100 mg HA", "0 mg HA"}},
      {"solid", {"E", "D", "C", "B", "A"}},
      {"liquid", {"E", "D", "C", "B"}},
      {"qrm3", {"200 mg HA", "water", "100 mg HA"}},
      {"image_analysis", {"200 mg HA", "100 mg HA", "50 mg HA", "water"}},
      {"old", {"150 mg HA", "75 mg HA", "water"}},
      {"two", {}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    const bmd_phantom_case c = read_bmd_phantom(k.name);
    const bmd_result r = calibrate_bmd(c.marks, c.frames(), c.setup());
    // This must stop the test when it fails, as the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(r.insert_notes.size(), k.inserts.size());
    for (size_t i = 0; i < k.inserts.size(); ++i)
      EXPECT_TRUE(r.insert_notes[i].StartsWith("Mean CT value for " + k.inserts[i] + " is ")) << r.insert_notes[i];
  }
  // The brightest insert of the six comes first whichever end was marked first,
  // and its equation value is the line at 800.
  const bmd_phantom_case c = read_bmd_phantom("six");
  const bmd_result r = calibrate_bmd(c.marks, c.frames(), c.setup());
  // Cuts the equation's number out of the sentence: the text after the last letter s, up to the
  // first H, with the blanks trimmed from both ends. Rewording the note breaks this step even when
  // the number is right.
  const wxString equation = r.insert_notes[0].AfterLast('s').BeforeFirst('H').Trim().Trim(false);
  EXPECT_EQ(equation, wxString::Format("%.2f", c.lstsq_scale * 800 + c.lstsq_offset));
  EXPECT_GT(r.means.front(), r.means.back());
}

// The limits are the squares of 14, 8, 6 and 4.2 cm, and a class needs more than its limit:
// 196.0001 is a six-insert phantom, 196 a five-insert one.
TEST(bmd_calibration, the_squared_length_at_a_threshold_belongs_to_the_class_below) {
  const std::pair<double, phantom_class> cases[] = {
      {196.0001, phantom_class::six_insert},   {196, phantom_class::five_insert},
      {64.0001, phantom_class::five_insert},   {64, phantom_class::three_point},
      {36.0001, phantom_class::three_point},   {36, phantom_class::old_three_rod},
      {17.6401, phantom_class::old_three_rod}, {17.64, phantom_class::two_insert},
      {0, phantom_class::two_insert},
  };
  for (const auto &[L2, kind] : cases)
    EXPECT_EQ(classify_phantom(L2), kind) << L2;
  // 14 cm between landmarks at a quarter centimetre a pixel: exactly 196.
  bmd_frames frames;
  frames.width = frames.height = 80;
  std::vector<unsigned short> image(80 * 80, 1000);
  frames.pixels = {image.data()};
  bmd_setup setup;
  setup.xscale = setup.yscale = 0.25;
  landmark_t a, b;
  a.kind = b.kind = LMARK_2D;
  // In pixels the ends are 2 / 0.25 = 8 and 16 / 0.25 = 64, so 56 apart; 56 * 56 * 0.25 * 0.25 =
  // 196. A quarter is exact in binary, which is why the test below can ask for equality and not
  // nearness.
  a.position = {2, 10, 0}, b.position = {16, 10, 0};
  bmd_pairs p;
  wxString notice;
  ASSERT_TRUE(bmd_choose_pairs(bmd_landmark_entries({a, b}, frames, setup), &p, &notice));
  const vertex2d d = p.b1 - p.a1;
  EXPECT_EQ((d.x * d.x + d.y * d.y) * setup.xscale * setup.yscale, 196.0);
  // A uniform image gives equal means: no positive scale.
  const bmd_result r = calibrate_bmd({a, b}, frames, setup);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.refusal, "Calibration is not possible: the inserts' mean values give no positive scale");
}

// Marking the ends of a pair the other way round may change the rounding, so that result gets a
// tolerance of 1e-12. Giving the later frame's pair first must change nothing, so there the
// numbers are compared exactly.
TEST(bmd_calibration, reversed_ends_and_the_later_frame_first_give_the_same_result) {
  for (const char *name : {"six", "six_posed"}) {
    SCOPED_TRACE(name);
    const bmd_phantom_case c = read_bmd_phantom(name);
    const bmd_result first = calibrate_bmd(c.marks, c.frames(), c.setup());
    std::vector<landmark_t> reversed = c.marks;
    // Swaps the two ends within each pair, (0, 1) and then (2, 3), and leaves the pairs in their
    // order.
    for (size_t i = 0; i + 1 < reversed.size(); i += 2)
      std::swap(reversed[i], reversed[i + 1]);
    const bmd_result second = calibrate_bmd(reversed, c.frames(), c.setup());
    ASSERT_TRUE(first.ok && second.ok);
    EXPECT_NEAR(second.scale, first.scale, 1e-12 * first.scale);
    EXPECT_NEAR(second.offset, first.offset, 1e-12 * std::fabs(first.offset));
    // Only a phantom marked in two frames has a second pair to put first.
    if (c.marks.size() == 4) {
      const std::vector<landmark_t> later_first = {c.marks[2], c.marks[3], c.marks[0], c.marks[1]};
      const bmd_result third = calibrate_bmd(later_first, c.frames(), c.setup());
      ASSERT_TRUE(third.ok);
      EXPECT_EQ(third.scale, first.scale);
      EXPECT_EQ(third.offset, first.offset);
    }
  }
}

TEST(bmd_calibration, world_landmarks_fall_in_the_frames_whose_plane_they_lie_on) {
  const bmd_phantom_case c = read_bmd_phantom("six_posed");
  const bmd_frames frames = c.frames();
  const std::vector<bmd_entry> e = bmd_landmark_entries(c.marks, frames, c.setup());
  ASSERT_EQ(e.size(), 4u);
  const long last = c.frame_count - 1;
  // The first two marks lie in the plane of the first frame and the other two in that of the last.
  const long want_frames[4] = {0, 0, last, last};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(e[i].frame, want_frames[i]);
    // Entries hold pixels while landmarks hold centimetres, hence the division by the pixel size.
    EXPECT_NEAR(e[i].at.x, c.marks[i].position.x / c.pixel_x, 1e-4);
    EXPECT_NEAR(e[i].at.y, c.marks[i].position.y / c.pixel_y, 1e-4);
  }
  bmd_pairs p;
  wxString notice;
  ASSERT_TRUE(bmd_choose_pairs(e, &p, &notice));
  EXPECT_EQ(p.f0, 0);
  EXPECT_EQ(p.f1, last);

  // Frames 0.08 cm apart: a landmark 0.04 cm above frame 0 lies within half a
  // pixel (0.0625 cm) of frames 0 and 1, not of frame 2.
  std::vector<std::vector<float>> close(4);
  bmd_frames near_frames = frames;
  near_frames.poses.clear();
  near_frames.pixels.assign(4, c.frame(0));
  for (size_t f = 0; f < 4; ++f) {
    // The third number of a pose is the height of its frame. The frames keep only pointers into
    // these rows, so close has its full size from the start and must live as long as near_frames
    // is used.
    close[f] = {0, 0, 0.08f * (float)f, 0, 0, 0};
    near_frames.poses.push_back(close[f].data());
  }
  landmark_t between;
  between.kind = LMARK_DATA;
  between.position = {3, 4, 0.04};
  const std::vector<bmd_entry> two = bmd_landmark_entries({between}, near_frames, c.setup());
  // One landmark yields an entry for every frame near enough: it is 0.04 cm from frames 0 and 1
  // but 0.12 cm from frame 2. With pixels of 0.125 cm, x = 3 and y = 4 become 24 and 32.
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].frame, 0);
  EXPECT_EQ(two[1].frame, 1);
  EXPECT_NEAR(two[1].at.x, 24, 1e-4);
  EXPECT_NEAR(two[1].at.y, 32, 1e-4);

  // Without poses only 2D landmarks count, and only the first two.
  bmd_frames unposed = frames;
  unposed.poses.clear();
  landmark_t flat[3];
  // Three marks at x = 1, 2 and 3 cm; the last has a z between two frames, for the rounding checks
  // further down.
  for (int i = 0; i < 3; ++i)
    flat[i].kind = LMARK_2D, flat[i].position = {1.0 + i, 2, i == 2 ? 1.6 : 0.0};
  const std::vector<bmd_entry> only2d =
      bmd_landmark_entries({c.marks[0], flat[0], c.marks[1], flat[1], flat[2]}, unposed, c.setup());
  // The world landmarks mixed in are passed over and must not use up one of the two places. The
  // marks at 1 and 2 cm land on pixels 8 and 16, and the one at 3 cm is dropped.
  ASSERT_EQ(only2d.size(), 2u);
  EXPECT_EQ(only2d[0].at.x, 8);
  EXPECT_EQ(only2d[1].at.x, 16);
  // A 2D landmark's frame is its z rounded half away from zero.
  const std::vector<bmd_entry> rounded = bmd_landmark_entries({flat[2], flat[2]}, unposed, c.setup());
  EXPECT_EQ(rounded[0].frame, 2);
  landmark_t below = flat[2];
  below.position.z = -0.5;
  // Rounding -0.5 away from zero gives -1, which is no frame of the data. The entry still carries
  // it: finding that a frame does not exist is left to a later step.
  EXPECT_EQ(bmd_landmark_entries({below}, unposed, c.setup())[0].frame, -1);
}

TEST(bmd_calibration, a_second_pair_far_beyond_the_data_samples_only_the_frames_there_are) {
  // The far pair sits over the near one, so every frame's discs are the same
  // wherever it lies: a pair at the last frame gives the reference.
  const bmd_phantom_case c = read_bmd_phantom("six_posed");
  // Builds a 2D landmark with the x and y of mark i, in the frame numbered z.
  auto at = [&](size_t i, double z) {
    landmark_t l;
    l.kind = LMARK_2D;
    l.position = {c.marks[i].position.x, c.marks[i].position.y, z};
    return l;
  };
  const double last = (double)(c.frame_count - 1);
  const bmd_result reference = calibrate_bmd({at(0, 0), at(1, 0), at(0, last), at(1, last)}, c.frames(), c.setup());
  ASSERT_TRUE(reference.ok);
  // 1e15 fits a 64-bit integer but would make a loop over the frames endless in practice; 1e300
  // and NaN fit no integer at all. The frame range therefore has to be limited to the data before
  // it is converted or walked.
  for (const double far : {1e15, 1e300, -1e15, -1e300, std::nan("")}) {
    SCOPED_TRACE(far);
    // The near pair goes to the end of the data away from the far one, so the range between them
    // covers all the frames: far = -1e15 pairs with the last frame, 1e15 with frame 0. NaN
    // compares false and also takes frame 0.
    const double near = far < 0 ? last : 0;
    const bmd_result r = calibrate_bmd({at(0, near), at(1, near), at(0, far), at(1, far)}, c.frames(), c.setup());
    ASSERT_TRUE(r.ok) << r.refusal;
    EXPECT_NEAR(r.scale, reference.scale, 1e-9 * reference.scale);
    EXPECT_NEAR(r.offset, reference.offset, 1e-9 * std::fabs(reference.offset));
  }
}

// Frames whose pixels hold their own column (then row) plus a half, so a
// disc's mean value is the mean position of its pixel centres: over landmarks
// spread across a pixel, the discs sit on the landmarks, with no shift
// towards either pixel corner.
TEST(bmd_calibration, sample_discs_are_centred_on_their_landmarks) {
  const long W = 64, H = 64;
  std::vector<unsigned short> columns((size_t)(W * H)), rows((size_t)(W * H));
  for (long y = 0; y < H; ++y)
    for (long x = 0; x < W; ++x)
      columns[(size_t)(y * W + x)] = (unsigned short)x, rows[(size_t)(y * W + x)] = (unsigned short)y;
  for (const double pixel : {0.05, 0.125}) { // disc radii 12 and 4.8 pixels
    SCOPED_TRACE(pixel);
    bmd_setup setup;
    setup.xscale = setup.yscale = pixel;
    // The pixels are whole numbers and cannot store the half, so the offset adds it: column 20
    // reads as 20.5, the middle of that pixel.
    setup.offset = 0.5;
    vertex2d shift(0, 0);
    double worst = 0;
    int n = 0;
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j) {
        bmd_pairs p;
        // Steps of an eighth carry both ends across a whole pixel in x and y. The starting points
        // keep even the 12-pixel discs inside the 64 by 64 image, since a disc cut off by the
        // border would have its mean pulled inwards.
        p.a1 = p.a2 = vertex2d(18.03 + i / 8.0, 20.2 + j / 8.0);
        p.b1 = p.b2 = vertex2d(41.4 + j / 8.0, 43.07 + i / 8.0);
        const vertex2d ends[2] = {p.a1, p.b1};
        for (size_t k = 0; k < 2; ++k) {
          const vertex2d at = ends[k];
          bmd_frames frames;
          frames.width = W, frames.height = H;
          frames.pixels = {columns.data()};
          // The same disc is sampled twice, over the image of columns for its x and over the image
          // of rows for its y. Index 0 is the disc at a1 and index 1 the one at b1.
          const double cx = sample_phantom(p, phantom_class::two_insert, frames, setup).mean(k);
          frames.pixels = {rows.data()};
          const double cy = sample_phantom(p, phantom_class::two_insert, frames, setup).mean(k);
          const vertex2d off(cx - at.x, cy - at.y);
          // Offsets are summed with their signs, so rounding at the rims cancels out and a shift
          // common to the discs remains. The largest single offset is kept apart, because a mean
          // near zero could hide discs that stray in opposite directions.
          shift = shift + off;
          worst = std::max(worst, std::hypot(off.x, off.y));
          ++n;
        }
      }
    shift = shift * (1.0 / n);
    std::printf("pixel %.3f cm: discs off their landmarks by %.4f px on average, %.3f px at most\n", pixel,
                std::hypot(shift.x, shift.y), worst);
    EXPECT_LT(std::hypot(shift.x, shift.y), 0.05) << "mean offset of the discs " << shift.x << ", " << shift.y;
    EXPECT_LT(worst, 0.3) << "no disc strays by more than its rim's rounding";
  }
}

// The whole message is compared, so any change to a refusal's wording has to be made here as well.
TEST(bmd_calibration, every_refusal_says_why_word_for_word) {
  const bmd_phantom_case six = read_bmd_phantom("six");
  const bmd_phantom_case posed = read_bmd_phantom("six_posed");
  const bmd_phantom_case ia = read_bmd_phantom("image_analysis");
  auto in_frame = [](double x, double y, double z) {
    landmark_t l;
    l.kind = LMARK_2D;
    l.position = {x, y, z};
    return l;
  };
  const wxString to_calibrate =
      "To calibrate for BMD, you need to position two landmarks in the phantom rods / compartments, one at each end "
      "of the phantom, in the same frame. Ideally you should also locate two further landmarks at the same ends of "
      "the phantom in another frame.";
  const wxString first_two = "The first two landmarks should be at either end of the phantom in one frame and the "
                             "next two at the same ends of the phantom in another frame.";
  const wxString same_frame = "The two landmarks should be in the same frame, one at either end of the phantom.";
  const wxString outside = "Calibration is not possible: one of the landmarks is outside the CT data";
  const wxString rod = "Calibration is not possible: one of the rods is outside the CT data";
  const struct {
    const char *what;
    // A reference, not a copy: the phantoms read above must outlive the table.
    const bmd_phantom_case &c;
    std::vector<landmark_t> marks;
    wxString notice;
  } cases[] = {
      {"none", six, {}, to_calibrate},
      {"one", six, {six.marks[0]}, to_calibrate},
      {"three with poses", posed, {posed.marks[0], posed.marks[1], posed.marks[2]}, to_calibrate},
      {"pairs pointing apart", posed, {posed.marks[0], posed.marks[1], posed.marks[3], posed.marks[2]}, first_two},
      {"pair split over frames", posed, {posed.marks[0], posed.marks[2], posed.marks[1], posed.marks[3]}, first_two},
      {"two frames", six, {in_frame(5, 12.5, 0), in_frame(20, 12.5, 1)}, same_frame},
      {"an end off the image", six, {in_frame(5, 12.5, 0), in_frame(40, 12.5, 0)}, outside},
      {"a frame past the last", six, {in_frame(5, 12.5, 7), in_frame(20, 12.5, 7)}, outside},
      // Ends on the background and the 50 mg rod: the water point beyond the
      // darker end lies off the image.
      {"water rod off the image", ia, {in_frame(2, 12.5, 0), in_frame(9, 12.5, 0)}, rod},
  };
  // Some cases differ only in the order of the same four marks. Swapping the last two makes the
  // second pair run against the first, while swapping the middle two puts the ends of each pair in
  // different frames; both must give the same advice.
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    const bmd_result r = calibrate_bmd(k.marks, k.c.frames(), k.c.setup());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.refusal, k.notice);
    // A refused calibration must not name a model, even where the landmarks were good enough to
    // tell the class.
    EXPECT_TRUE(r.model.empty());
  }
}

} // namespace
