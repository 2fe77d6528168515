/*
 * Exercises the checks made once a document's frames are in place: whether their positions form an
 * even stack, the half-pixel shift, the upgrade of older data files and the reset to defaults. The
 * base fixture lays down small frames with chosen positions, and a test then runs one check and
 * reads the resources and the captured log. The upgrade fixture replays a file load on top of
 * that: defaults first, then the file's values, the frames and the stack check, and only then are
 * the pending writes applied. That order matters, because a later pending write replaces an
 * earlier one and the upgrade steps start from the applied values.
 */
#include "volume_fixture.h"

#include "core/version.h"
#include "support/log_capture.h"
#include "volume/document_reset.h"
#include "volume/load_checks.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Filled with the index of the first frame after the gap, counted from 0, and the number of
// frames.
const char *uneven_warning = "This file appears to be a stack of image frames.\nHowever they are not evenly spaced, "
                             "starting from frame %li of %li.\nIt is possible that some frames are missing or "
                             "duplicated.\nYou might be able to fix this using 'file', 'export specific frames'.";
const char *no_locations_warning = "This data contains multiple 2D frames with no locations.\nIf this is intended to "
                                   "be a 3D data set, you need to provide these.\nTry using 'configure', 'image "
                                   "location' to set the frame spacing and pixel size.";

// Frames are 2 x 2, to match the four pixel values that each test frame is given.
class load_checks : public volume_fixture {
protected:
  void SetUp() override {
    volume_fixture::SetUp();
    res->RES_BUF_WIDTH->write(2);
    res->RES_BUF_HEIGHT->write(2);
  }
  // n frames along z, spacing in cm, one frame skipped before gap_at.
  void stack(long n, double spacing, long gap_at = -1) {
    // With stack(20, 0.1, 10), frame 9 lies at 0.9 and frame 10 at 1.1. The default of -1 matches
    // no index, so the stack is even.
    double z = 0;
    for (long i = 0; i < n; ++i) {
      if (i == gap_at) z += spacing;
      float pose[6] = {0.5f, -0.5f, (float)z, 0, 0, 0};
      add_frame16({1, 2, 3, 4}, pose);
      z += spacing;
    }
  }
  // k = 0, 1, 2 picks x, y, z of frame i's position.
  float pose(long i, int k) { return bufp->positions[i].get()[k]; }
  // The same number goes on all three axes, so a shift along any one of them shows against the
  // others.
  static landmark_t mark(double x, const char *name, lmark_t kind = LMARK_DATA) {
    landmark_t m;
    m.position = vertex3d(x, x, x);
    m.name = name;
    m.kind = kind;
    return m;
  }
};

TEST_F(load_checks, even_stack_gives_the_spacing) {
  log_capture log;
  stack(20, 0.1);
  check_for_image_stack(false);
  EXPECT_NEAR(res->RES_ZSCALE->value, 0.1, 1e-6);
  EXPECT_TRUE(log.entries().empty()) << log.dump();
}

// The sign carries the direction in which the frames are laid, so it must survive the check.
TEST_F(load_checks, reversed_stack_gives_a_negative_spacing) {
  stack(20, -0.1);
  check_for_image_stack(false);
  EXPECT_NEAR(res->RES_ZSCALE->value, -0.1, 1e-6);
}

TEST_F(load_checks, a_gap_at_frame_ten_is_not_a_stack_and_warns_for_dicom) {
  log_capture log;
  stack(20, 0.1, 10);
  res->RES_ZSCALE->write(0.5);
  // The same kind of gap gives no warning when this flag is false; see the "not DICOM" row in the
  // next test.
  res->RES_BUF_DICOM->write_no_changeprocs(true); // pending, as during a load
  base_res_t::set_postpone_writes(true);
  check_for_image_stack(false);
  EXPECT_EQ(res->RES_ZSCALE->value, 0.5); // waits for the loading batch
  base_res_t::set_postpone_writes(false);
  base_res_t::make_pending_writes_happen();
  // 0 is how the resource says that the frames are not an even stack.
  EXPECT_EQ(res->RES_ZSCALE->value, 0);
  EXPECT_TRUE(log.has(wxLOG_Warning, wxString::Format(uneven_warning, 10L, 20L).ToStdString())) << log.dump();
}

TEST_F(load_checks, silence_and_rotations) {
  // Every row ends with a spacing of 0; the flags decide only whether the user is told. A script
  // or a rotated calibration silences the uneven warning, and expert mode the one about missing
  // locations, which does not depend on the data being DICOM.
  struct silence_case {
    const char *what;
    bool script, expert, dicom, rotated, poses;
    bool warns;
  } cases[] = {
      {"uneven image data", false, false, true, false, true, true},
      {"uneven but not DICOM", false, false, false, false, true, false},
      {"in a script", true, false, true, false, true, false},
      {"rotated calibration", false, false, true, true, true, false},
      {"no locations", false, false, false, false, false, true},
      {"no locations, expert", false, true, false, false, false, false},
  };
  for (auto &c : cases) {
    // The frames of the previous row must go first, or the new ones would be appended to them.
    bufp->clear(0, 0);
    if (c.poses)
      stack(5, 0.1, 3);
    else
      for (int i = 0; i < 3; ++i)
        add_frame16({1, 2, 3, 4});
    // All flags are written in every row, false ones too, so that nothing carries over from the
    // row before.
    res->RES_IN_SCRIPT->write(c.script);
    res->RES_EXPERT_MODE->write(c.expert);
    res->RES_BUF_DICOM->write(c.dicom);
    res->RES_ROLL->write(c.rotated ? 5.0 : 0.0);
    // A non-zero start, so that the 0 expected below can only come from the check.
    res->RES_ZSCALE->write(1);
    // Opened after the set-up writes, so that only messages of the check itself are counted.
    log_capture log;
    check_for_image_stack(false);
    EXPECT_EQ(res->RES_ZSCALE->value, 0) << c.what;
    EXPECT_EQ(!log.entries().empty(), c.warns) << c.what << log.dump();
    if (c.warns && !c.poses) {
      EXPECT_TRUE(log.has(wxLOG_Warning, no_locations_warning)) << c.what;
    }
  }
}

TEST_F(load_checks, half_pixel_correction_of_frames_marks_and_curves) {
  stack(3, 0.1);
  res->RES_XSCALE->write(0.05);
  res->RES_YSCALE->write(0.05);
  res->RES_LANDMARKS->value->push_back(mark(1, "a"));
  curve c;
  c.points.push_back({vertex3d(2, 2, 2), vertex3d(), 0});
  res->RES_CURVE->value->push_back(c);
  // Read after the mark and the curve are in place, so that the + 1 below counts only the
  // correction's own write.
  const long lm = res->LANDMARK->write_count, cv = res->CURVE->write_count;

  check_for_image_stack(true); // frames only
  // Half of a 0.05 cm pixel is 0.025, taken from both x and y: 0.5 becomes 0.475 and -0.5 becomes
  // -0.525. z is left alone.
  EXPECT_FLOAT_EQ(pose(0, 0), 0.475f);
  EXPECT_FLOAT_EQ(pose(2, 1), -0.525f);
  EXPECT_NEAR(pose(2, 2), 0.2f, 1e-6);
  EXPECT_EQ((*res->RES_LANDMARKS->value)[0].position.x, 1);

  correct_half_pixel_offset(true);
  // The shift is applied again on each call, without any memory of earlier ones: 0.475 becomes
  // 0.45. Calling it twice on real data would move the frames a whole pixel.
  EXPECT_FLOAT_EQ(pose(1, 0), 0.45f);
  EXPECT_NEAR((*res->RES_LANDMARKS->value)[0].position.x, 0.975, 1e-12);
  EXPECT_NEAR((*res->RES_LANDMARKS->value)[0].position.y, 0.975, 1e-12);
  EXPECT_NEAR((*res->RES_CURVE->value)[0].points[0].pos.x, 1.975, 1e-12);
  EXPECT_EQ(res->LANDMARK->write_count, lm + 1);
  EXPECT_EQ(res->CURVE->write_count, cv + 1);

  // one frame: nothing moves
  bufp->clear(1, 0);
  // Frame 0 is kept by the clear and still holds 0.45 from the two shifts above.
  correct_half_pixel_offset(true);
  EXPECT_FLOAT_EQ(pose(0, 0), 0.45f);
}

// A data file without a version line, made from DICOM images, as the data
// file reader leaves it: reset, the file's values applied, counters cleared.
class upgrade : public load_checks {
protected:
  // An empty version leaves the default of 3.6 in place. manual marks the positions as set by
  // hand, which keeps the half-pixel step from moving the frames.
  void read_file(const wxString &version, bool manual = false) {
    base_res_t::set_loading_file(true);
    // Must come before the file's values, since it leaves pending defaults that would otherwise
    // replace them.
    set_default_resources();
    if (!version.empty()) res->RES_VERSION->write_no_changeprocs(version);
    res->RES_BUF_DICOM->write_no_changeprocs(true);
    res->RES_POS_MANUAL->write_no_changeprocs(manual);
    res->RES_XSCALE->write_no_changeprocs(0.05);
    res->RES_YSCALE->write_no_changeprocs(0.05);
    res->RES_DICOM_HUM->write_no_changeprocs(1);
    res->RES_DICOM_HUB->write_no_changeprocs(0);
    res->RES_LIGHTING_LEFT_RIGHT->write_no_changeprocs(0.3);
    res->RES_LIGHTING_UP_DOWN->write_no_changeprocs(-0.6);
    res->RES_THICKNESS_CREATE_INNER->write_no_changeprocs(5);
    res->RES_THICKNESS_CREATE_OUTER->write_no_changeprocs(0);
    stack(3, 0.1);
    check_for_image_stack(false);
    base_res_t::make_pending_writes_happen();
    base_res_t::set_loading_file(false);
    // Cleared last, so that a need to save seen later comes from the upgrade and not from this
    // set-up.
    base_res_t::clear_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY);
    dicom_utility::dicom.loaded = true;
    // Differs from the 1 and 0 written to the resources above, so that a conversion taken over
    // from the images can be told from the file's own.
    dicom_utility::dicom.slope = 2;
    dicom_utility::dicom.intercept = -1024;
    dicom_utility::dicom.units = "HU";
  }
};

TEST_F(upgrade, a_file_without_version_gets_every_step_silently) {
  read_file("");
  EXPECT_EQ(res->RES_VERSION->value, "3.6");
  // Counts from before the upgrade, because read_file itself writes resources.
  const long redraw = res->RES_DICOM_REDRAW->write_count, im = res->IM->write_count;
  log_capture log;
  update_resource_version();
  EXPECT_TRUE(log.entries().empty()) << log.dump();
  EXPECT_EQ(res->RES_VERSION->value, SVERSION);
  // The default of 40 times ten.
  EXPECT_EQ(res->RES_THICKNESS_SCALE_MM->value, 400); // a
  EXPECT_EQ(res->RES_DICOM_HUM->value, 2);            // b1
  EXPECT_EQ(res->RES_DICOM_HUB->value, -1024);
  EXPECT_GT(res->RES_DICOM_REDRAW->write_count, redraw);
  EXPECT_EQ(res->RES_THICKNESS_CREATE_INNER->value, 3); // c
  EXPECT_EQ(res->RES_THICKNESS_CREATE_OUTER->value, 0);
  EXPECT_EQ(res->RES_DICOM_UNITS->value, "HU");                 // d1
  // Both lighting values end 0.2 nearer to zero: 0.3 becomes 0.1 and -0.6 becomes -0.4.
  EXPECT_NEAR(res->RES_LIGHTING_LEFT_RIGHT->value, 0.1, 1e-12); // e
  EXPECT_NEAR(res->RES_LIGHTING_UP_DOWN->value, -0.4, 1e-12);
  EXPECT_FLOAT_EQ(pose(0, 0), 0.475f); // f
  EXPECT_EQ(res->IM->write_count, im + 1);
  // The upgraded values exist only in memory, so the document must count as changed.
  EXPECT_TRUE(base_res_t::file_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY, nullptr));
}

// The data are the same as in the case before; only the version differs, so the version alone
// holds back every step.
TEST_F(upgrade, a_current_file_is_untouched) {
  read_file(SVERSION);
  log_capture log;
  update_resource_version();
  EXPECT_TRUE(log.entries().empty());
  EXPECT_EQ(res->RES_THICKNESS_SCALE_MM->value, 40);
  EXPECT_EQ(res->RES_DICOM_HUM->value, 1);
  EXPECT_FLOAT_EQ(pose(0, 0), 0.5f);
  EXPECT_FALSE(base_res_t::file_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY, nullptr));
}

TEST_F(upgrade, steps_by_version) {
  struct version_case {
    const char *version;
    bool manual;
    double lighting; // RES_LIGHTING_LEFT_RIGHT after
    float x0;        // frame 0's x after
    bool warns;
    // Versions compare as decimal numbers, so 7.24 and 7.25 are both older than 7.3. The notice
    // appears only when the unit steps run by themselves.
    const char *after;
  } cases[] = {
      {"7.24", false, 0.1, 0.475f, false, SVERSION}, // e and f
      {"7.3", false, 0.3, 0.475f, false, SVERSION},  // f; b2 and d2 quietly with it
      {"7.25", true, 0.3, 0.5f, true, SVERSION},     // b2 and d2 alone: the notice
      {"7.3ab", false, 0.3, 0.5f, false, "7.3ab"},   // not a number: nothing
  };
  for (auto &c : cases) {
    // read_file adds three frames each time. Without this, frame 0 would be one that an earlier
    // row had already shifted.
    bufp->clear(0, 0);
    read_file(c.version, c.manual);
    log_capture log;
    update_resource_version();
    EXPECT_EQ(res->RES_VERSION->value, c.after) << c.version;
    EXPECT_NEAR(res->RES_LIGHTING_LEFT_RIGHT->value, c.lighting, 1e-12) << c.version;
    EXPECT_FLOAT_EQ(pose(0, 0), c.x0) << c.version;
    EXPECT_EQ(!log.entries().empty(), c.warns) << c.version << log.dump();
    if (c.warns) {
      EXPECT_TRUE(log.has(wxLOG_Warning, "Resources for conversion to Hounsfield Units adjusted to match data "
                                         "files.\nResource for data units adjusted to match data files.\nPlease "
                                         "ensure the file is saved if you want to preserve the conversion."))
          << log.dump();
      EXPECT_EQ(res->RES_DICOM_HUM->value, 2);
      EXPECT_EQ(res->RES_DICOM_UNITS->value, "HU");
    }
  }
}

// The thickness scale of a file older than 5.0 is multiplied by ten; one the
// file gave near the end of the range once overflowed (found by fuzzing).
TEST_F(upgrade, a_thickness_scale_too_large_to_convert_stays_at_the_end_of_the_range) {
  const struct {
    // Ten times 4e18 exceeds a 64-bit long, so the result stops at the limit of the same sign.
    // LONG_MAX / 10 is the largest value that still converts exactly, ending 7 below LONG_MAX.
    // These rows also show that a file at 5.0 itself is converted.
    long given, after;
  } cases[] = {
      {4000000000000000000L, LONG_MAX}, {-4000000000000000000L, LONG_MIN}, {LONG_MAX / 10, LONG_MAX / 10 * 10}};
  for (const auto &c : cases) {
    bufp->clear(0, 0);
    read_file("5.0");
    // Written after read_file, whose reset would put the default back.
    res->RES_THICKNESS_SCALE_MM->write(c.given);
    update_resource_version();
    EXPECT_EQ(res->RES_THICKNESS_SCALE_MM->value, c.after) << c.given;
  }
}

TEST_F(upgrade, unknown_units_leave_a_recent_file_alone) {
  // Positions set by hand rule out the half-pixel step, which leaves only the two unit steps for
  // this version.
  read_file("7.25", true);
  dicom_utility::dicom.units = "??";
  update_resource_version();
  // With no step applied the version is not advanced either, so the file can still be converted
  // when its units are known.
  EXPECT_EQ(res->RES_VERSION->value, "7.25");
  EXPECT_EQ(res->RES_DICOM_HUM->value, 1);
}

TEST_F(load_checks, reset_writes_the_defaults_and_clear_keeps_fiducials) {
  res->RES_BUF_DICOM->write(true);
  res->RES_DICOM_UNITS->write("HU");
  res->RES_VERSION->write("7.31");
  set_default_resources();
  // The defaults are only pending here. Cancelling them below brings back the values written
  // before, such as 7.31.
  EXPECT_FALSE(res->RES_BUF_DICOM->pending_value);
  EXPECT_EQ(res->RES_DICOM_UNITS->pending_value, "??");
  EXPECT_EQ(res->RES_VERSION->pending_value, "3.6");
  EXPECT_EQ(res->RES_DICOM_BMD_PHANTOM->pending_value, "No");
  base_res_t::cancel_all_pending_changes();
  EXPECT_EQ(res->RES_VERSION->value, "7.31");

  stack(3, 0.1);
  res->RES_DICOM_FRAME_LIST->value->assign({2, 1, 0});
  res->COMMENT->value->push_back("note");
  // A reference to the resource's own list, read again after the clear. It stays valid only while
  // the clear edits that list in place.
  landmarks &marks = *res->RES_LANDMARKS->value;
  marks.push_back(mark(1, "data"));
  marks.push_back(mark(2, "fid", LMARK_FIDUCIAL));
  marks.push_back(mark(3, "surf", LMARK_SURFACE));
  res->RES_CURVE->value->push_back(curve());
  res->RES_RESLICE->value[1].located = true;
  res->RES_RESLICE->value[1].normal = vertex3d(1, 0, 0);
  res->RES_OBJECT->value[3].sets.emplace_back();
  dicom_utility::dicom.source = "CT";
  // Gives the tables a size first, so that the 0 frames expected at the end is a result of the
  // clear.
  dicom_utility::size_tables(3);

  clear_static_resources();
  // The clear may leave writes pending, so they are applied before anything is read back.
  base_res_t::make_pending_writes_happen();
  EXPECT_TRUE(bufp->images.empty() && bufp->positions.empty() && bufp->timestamps.empty());
  EXPECT_TRUE(res->RES_DICOM_FRAME_LIST->value->empty());
  EXPECT_TRUE(res->COMMENT->value->empty());
  // Of the three kinds of mark only the fiducial stays; the data and surface marks go with the
  // images.
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].name, "fid");
  EXPECT_TRUE(res->RES_CURVE->value->empty());
  EXPECT_FALSE(res->RES_RESLICE->value[1].located);
  EXPECT_EQ(res->RES_RESLICE->value[1].normal, vertex3d(0, 0, 1));
  EXPECT_TRUE(res->RES_OBJECT->value[3].sets.empty());
  EXPECT_EQ(dicom_utility::dicom.source, "Unknown");
  EXPECT_EQ(dicom_utility::dicom.units, "??");
  EXPECT_EQ(dicom_utility::table_frames(), 0);
}

} // namespace
