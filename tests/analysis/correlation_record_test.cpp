// A correction's calling order: which frames it takes, when it refuses, how
// the user's Cancel and answers end it.

#include "correlation_fixture.h"

namespace {

// Every test builds a small stack in the fixture's shared buffer, constructs an image_correlation
// over it and drives that in calling order: check usable, add frames by index, then optimise or
// judge a movement. The first constructor argument turns on the progress and questions that the
// scripted port records, the second selects pressure mode.
class correlation_record : public correlation_fixture {};

// Values run from 1 to 251, so no pixel is 0 and each fits a byte: frame 0 at x = 1, y = 0 gives
// 7919 % 251 + 1 = 139. The frame index shifts the pattern, so successive frames differ.
int record_speckle(int f, int x, int y) { return 1 + (int)((unsigned)(x * 7919 + y * 104729 + f * 13) % 251u); }

TEST_F(correlation_record, frames_need_forty_rows) {
  const struct {
    long height;
    bool usable;
  } cases[] = {{39, false}, {40, true}};
  for (const auto &c : cases) {
    bufp->clear(0, 0);
    same_pose_frames(2, 64, (int)c.height, record_speckle);
    image_correlation corr(false, false);
    EXPECT_EQ(corr.usable, c.usable) << c.height;
    EXPECT_EQ(corr.add(0), c.usable) << c.height;
  }
}

TEST_F(correlation_record, data_without_positions_is_refused) {
  same_pose_frames(2, 64, 48, record_speckle);
  // The frames are made as in the other tests, so only this flag can cause the refusal.
  res->RES_POS_REC->write(false);
  image_correlation corr(false, false);
  EXPECT_FALSE(corr.usable);
  EXPECT_FALSE(corr.add(0));
}

TEST_F(correlation_record, one_frame_is_not_enough) {
  same_pose_frames(3, 64, 48, record_speckle);
  image_correlation corr(false, false);
  // With three frames the valid indices are 0 to 2: these two lie just outside either end.
  EXPECT_FALSE(corr.add(-1));
  EXPECT_FALSE(corr.add(3));
  EXPECT_TRUE(corr.usable); // a bad index leaves the correction usable
  EXPECT_TRUE(corr.add(0));
  double position = -1, pressure = -1;
  // A single record has no neighbour to be compared with, so optimise fails. The failure is final:
  // the correction turns unusable and the frame added before is no longer found.
  EXPECT_FALSE(corr.optimise(&position, &pressure));
  EXPECT_FALSE(corr.usable);
  EXPECT_EQ(corr.find(0), -1);
}

TEST_F(correlation_record, without_a_dialog_only_two_millimetres_pass) {
  same_pose_frames(2, 64, 48, record_speckle);
  image_correlation corr(false, false);
  // Movements are in centimetres, so 0.2 is exactly 2 mm and still passes. Position and pressure
  // are each held to the limit on their own, and the last row shows that a refusal does not affect
  // later calls.
  const struct {
    double position, pressure;
    bool accepted;
  } cases[] = {{0.2, 0.2, true}, {0.2000001, 0, false}, {0, 0.21, false}, {0.05, 0.1, true}};
  for (const auto &c : cases)
    EXPECT_EQ(corr.accept_movement(c.position, c.pressure), c.accepted) << c.position << " " << c.pressure;
}

TEST_F(correlation_record, with_a_dialog_large_movements_are_put_to_the_user) {
  same_pose_frames(2, 64, 48, record_speckle);
  const wxString positions_text =
      "Maximum movement of data is:\n 5.10 mm due to positions.\n\nCorrections over 5 mm are "
      "unlikely to be reliable:\ncontinue with these results anyway?";
  const wxString pressure_text = "Maximum movement of data is:\n 21.00 mm due to pressure\n 1.00 mm due to "
                                 "positions.\n\nCorrections over 20 mm (pressure) or 5 mm (positions) are unlikely to "
                                 "be reliable:\ncontinue with these results anyway?";
  // The limits are inclusive: 0.5 (5 mm) asks nothing, 0.51 does. Pressure mode allows 2.0 (20 mm)
  // of pressure movement. Rows without a question answer wxNO yet expect acceptance, which shows
  // that the answer is not consulted.
  const struct {
    bool pressure_mode;
    double position, pressure;
    int answer;
    const wxString *asked; // null: no question
    bool accepted;
  } cases[] = {
      {false, 0.5, 0.5, wxNO, nullptr, true},           {false, 0.51, 0.0, wxNO, &positions_text, false},
      {false, 0.51, 0.0, wxYES, &positions_text, true}, {true, 0.5, 2.0, wxNO, nullptr, true},
      {true, 0.1, 2.1, wxNO, &pressure_text, false},
  };
  for (const auto &c : cases) {
    // A new port for each row starts with no questions. It is declared before the guard and the
    // correction, so it outlives both.
    scripted_port port;
    port.answer = c.answer;
    port_guard guard(&port);
    image_correlation corr(true, c.pressure_mode);
    EXPECT_EQ(corr.accept_movement(c.position, c.pressure), c.accepted);
    if (!c.asked) {
      EXPECT_TRUE(port.questions.empty());
      continue;
    }
    // The assertion stops the test before index 0 is read from an empty list.
    ASSERT_EQ(port.questions.size(), 1u);
    EXPECT_EQ(port.captions[0], "Correction unreliable");
    EXPECT_EQ(port.questions[0], *c.asked);
  }
}

TEST_F(correlation_record, cancel_ends_the_correction) {
  same_pose_frames(6, 64, 48, record_speckle);
  scripted_port port;
  port.cancel_after = 3; // the fourth update is cancelled
  port_guard guard(&port);
  {
    // The inner block destroys the correction before the last check, so a second end of the
    // progress from its destructor would be counted.
    image_correlation corr(true, false);
    ASSERT_EQ(port.progress_titles.size(), 1u);
    EXPECT_EQ(port.progress_titles[0], "Correcting positions from image data\n");
    const bool expected[] = {true, true, true, false, false, false};
    for (long i = 0; i < 6; ++i)
      EXPECT_EQ(corr.add(i), expected[i]) << i;
    EXPECT_EQ(corr.records.size(), 3u);
    EXPECT_EQ(port.progress_ended, 1);
    // Adds 0 to 2 pass and add 3 meets the Cancel, which makes four updates; adds 4 and 5 return
    // false without another.
    EXPECT_EQ(port.updates, 4); // nothing is shown after the Cancel
    // The message counts frames from 0, so the third add reports frame 2.
    EXPECT_EQ(port.progress_messages[2], "Currently correcting frame 2 of 6.");
    double position, pressure;
    EXPECT_FALSE(corr.optimise(&position, &pressure));
  }
  EXPECT_EQ(port.progress_ended, 1); // ended once, whatever follows
}

TEST_F(correlation_record, optimise_always_ends_its_progress) {
  // The last frames have no pose: the progress never reaches them.
  same_pose_frames(4, 64, 48, record_speckle);
  // Only frame 3 loses its pose, so its add is not checked and three results are expected below.
  bufp->positions.resize(3);
  scripted_port port;
  port_guard guard(&port);
  image_correlation corr(true, false);
  for (long i = 0; i < 4; ++i)
    corr.add(i);
  double position, pressure;
  EXPECT_TRUE(corr.optimise(&position, &pressure));
  EXPECT_EQ(port.progress_ended, 1);
  EXPECT_EQ(port.progress_messages.back(), "Optimising corrected positions to recorded positions");
  EXPECT_EQ(corr.results.size(), 3u);
  // A successful optimise leaves its outcome in results and empties the records.
  EXPECT_TRUE(corr.records.empty());
}

TEST_F(correlation_record, previews_give_copies_and_recorded_data_without_a_result) {
  same_pose_frames(3, 64, 48, record_speckle, {0.5f, 0.25f, 0, 10, 0, 0});
  image_correlation corr(false, false);
  for (long i = 0; i < 2; ++i)
    corr.add(i);
  double position, pressure;
  ASSERT_TRUE(corr.optimise(&position, &pressure));
  counted_array_ptr<float> p = corr.corrected_pos(0);
  ASSERT_TRUE(p);
  EXPECT_NE(p.get(), bufp->positions[0].get());
  // Writing to the returned pose must not reach the stored result, which the next call reads
  // again.
  p[0] = 99;
  EXPECT_NE(corr.corrected_pos(0)[0], 99.0f);
  // Frame 2 was never added: its recorded pose, shared.
  EXPECT_EQ(corr.corrected_pos(2).get(), bufp->positions[2].get());
  std::vector<unsigned char> frame(64 * 48);
  corr.corrected_frame(2, frame.data());
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), bufp->images[2].ptr->pixels));
}

TEST_F(correlation_record, pressure_on_16_bit_frames_is_refused) {
  add_stack16(64, 48, 0.01, {0, 0, 0}, [](int f) { return 100 + f; });
  // The capture has to exist before the correction, because the warning is logged while that is
  // constructed.
  log_capture log;
  image_correlation pressure(false, true);
  EXPECT_FALSE(pressure.usable);
  EXPECT_TRUE(log.has(wxLOG_Warning, "Pressure correction needs 8-bit frames: it cannot be applied to 16-bit data."))
      << log.dump();
  // The same 16-bit stack is accepted for positions, so the refusal belongs to pressure mode
  // alone.
  image_correlation positions(false, false);
  EXPECT_TRUE(positions.usable);
}

} // namespace
