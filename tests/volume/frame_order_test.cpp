/*
 * Runs the frame sorting of dicom_utility on a loaded series, with a scripted port answering the
 * question that would otherwise go to the user. Images, poses, the per-frame DICOM tables and the
 * frame list describe the same frames by index, so a sort or a selection has to carry them along
 * together. The fixture's load fills them with values that reveal each frame's load index, and the
 * tests then read back what stands at each place.
 */
#include "volume_fixture.h"

#include "support/scripted_port.h"

#include <gtest/gtest.h>

namespace {

class frame_order : public volume_fixture {
protected:
  void SetUp() override {
    volume_fixture::SetUp();
    // Two pixels a frame, matching the two values load passes for each image.
    res->RES_BUF_WIDTH->write(2);
    res->RES_BUF_HEIGHT->write(1);
  }
  // Frames as a loader leaves them: image value = load index, pose and table
  // entries from z (cm), content times, timestamps 100 + index.
  void load(const std::vector<float> &z, const std::vector<long> &content) {
    // content needs an entry for every z, as the loop below indexes both by frame.
    const long n = (long)z.size();
    res->RES_BUF_FRAMES->write_no_changeprocs(n);
    res->RES_BUF_DICOM->write_no_changeprocs(true);
    // The tables are sized first because the loop assigns their entries by index.
    dicom_utility::size_tables(n);
    for (long i = 0; i < n; ++i) {
      float pose[6] = {1, 2, z[i], 0, 0, 0};
      add_frame16({(unsigned short)i, (unsigned short)i}, pose);
      bufp->timestamps[i] = 100 + i;
      dicom_utility::dicom_pos[i] = {1, 2, z[i], 0, 0, 0};
      // Scales differ from frame to frame, so an entry left behind by a sort shows: frame 2 has
      // 2.5 here.
      dicom_utility::dicom_xscale[i] = 0.5 + i;
      dicom_utility::dicom_yscale[i] = 0.25 + i;
      dicom_utility::dicom_content[i] = content[i];
    }
    dicom_utility::dicom_has_pos = true;
    dicom_utility::dicom.loaded = true;
  }
  // Gives the load index of the frame now at this place, since load stores it in the pixels.
  long image_value(long frame) { return bufp->images[frame].ptr->pixels16[0]; }
  float pose_z(long frame) { return bufp->positions[frame].get()[2]; }
  frame_list_t &list() { return *res->RES_DICOM_FRAME_LIST->value; }
};

TEST_F(frame_order, frames_in_position_order_ask_nothing) {
  scripted_port port;
  port_guard guard(&port);
  for (auto z : {std::vector<float>{0, 0.1f, 0.2f}, std::vector<float>{0.2f, 0.1f, 0}}) {
    // Frames are appended, so the ascending series has to go before the descending one is loaded.
    bufp->clear(0, 0);
    load(z, {0, 0, 0});
    EXPECT_FALSE(dicom_utility::check_dicom_frames());
  }
  EXPECT_TRUE(port.questions.empty());
}

TEST_F(frame_order, yes_sorts_frames_poses_tables_and_the_frame_list) {
  load({0, 0.1f, -0.1f}, {0, 0, 0}); // frame 2 lies before frame 0: order 2, 0, 1
  list() = {5, 6, 7};
  scripted_port port;
  port_guard guard(&port);
  EXPECT_TRUE(dicom_utility::check_dicom_frames());
  ASSERT_EQ(port.questions.size(), 1u);
  EXPECT_EQ(port.captions[0], "Sort DICOM frames");
  EXPECT_EQ(port.questions[0], "The file names of these DICOM files are not in the same\norder as their "
                               "locations.\n\nSort frames according to location (and content time)?");
  // Place 0 takes the entry of frame 2, hence 7, followed by those of frames 0 and 1.
  EXPECT_EQ(list(), (frame_list_t{7, 5, 6}));
  const long images[] = {2, 0, 1};
  const float z[] = {-0.1f, 0, 0.1f};
  for (long l = 0; l < 3; ++l) {
    EXPECT_EQ(image_value(l), images[l]);
    EXPECT_FLOAT_EQ(pose_z(l), z[l]);
    EXPECT_EQ(bufp->timestamps[l], (uint64_t)(100 + l)); // timestamps keep their places
    EXPECT_EQ(dicom_utility::dicom_xscale[l], 0.5 + images[l]);
    EXPECT_FLOAT_EQ(dicom_utility::dicom_pos[l][2], z[l]);
  }
  // stored positions restored later belong to the right frames
  for (long l = 0; l < 3; ++l)
    bufp->positions[l].get()[2] = 9;
  EXPECT_TRUE(dicom_utility::reset_dicom_positions());
  for (long l = 0; l < 3; ++l)
    EXPECT_FLOAT_EQ(pose_z(l), z[l]);
}

TEST_F(frame_order, an_empty_frame_list_becomes_the_order_and_no_keeps_everything) {
  load({0, 0.1f, -0.1f, 0.05f}, {0, 0, 0, 0});
  scripted_port port;
  port_guard guard(&port);
  // Declining must leave the series unsorted, which is why the second call below finds the same
  // disorder and can sort it.
  port.answer = wxNO;
  EXPECT_FALSE(dicom_utility::check_dicom_frames());
  EXPECT_EQ(image_value(0), 0);
  EXPECT_TRUE(list().empty());
  port.answer = wxYES;
  EXPECT_TRUE(dicom_utility::check_dicom_frames());
  // By z the order is -0.1, 0, 0.05, 0.1, which are load indices 2, 0, 3, 1.
  EXPECT_EQ(list(), (frame_list_t{2, 0, 3, 1}));
}

TEST_F(frame_order, content_time_breaks_ties) {
  // frames 0 and 1 at one place: every location is 0, content time decides
  load({0.3f, 0.3f, 0.7f}, {30, 20, 10});
  scripted_port port;
  port_guard guard(&port);
  EXPECT_TRUE(dicom_utility::check_dicom_frames());
  EXPECT_EQ(list(), (frame_list_t{2, 1, 0}));
  EXPECT_EQ(image_value(0), 2);
}

TEST_F(frame_order, nothing_without_dicom_positions_or_one_pose_per_frame) {
  scripted_port port;
  port_guard guard(&port);
  load({0, 0.1f, -0.1f}, {0, 0, 0});
  // The series is out of order, so only the missing positions can keep the question from being
  // asked.
  dicom_utility::dicom_has_pos = false;
  EXPECT_FALSE(dicom_utility::check_dicom_frames());
  dicom_utility::dicom_has_pos = true;
  // The flag is set again, leaving two poses for three frames as the sole reason to do nothing.
  bufp->positions.pop_back();
  EXPECT_FALSE(dicom_utility::check_dicom_frames());
  EXPECT_TRUE(port.questions.empty());
}

TEST_F(frame_order, update_dicom_frame_list_picks_table_entries) {
  load({0, 0.1f, 0.2f, 0.3f}, {1, 2, 3, 4});
  list() = {10, 11, 12, 13};
  // The argument gives the old index for each new place, so it selects and reorders at once: four
  // entries shrink to old 3, then old 1.
  dicom_utility::update_dicom_frame_list({3, 1});
  EXPECT_EQ(dicom_utility::table_frames(), 2);
  EXPECT_EQ(dicom_utility::dicom_content, (std::vector<long>{4, 2}));
  EXPECT_EQ(dicom_utility::dicom_xscale, (std::vector<double>{3.5, 1.5}));
  EXPECT_FLOAT_EQ(dicom_utility::dicom_pos[0][2], 0.3f);
  EXPECT_EQ(list(), (frame_list_t{13, 11}));
  // The pixel size follows the new first frame: its table entry 3.5 mm becomes 0.35 cm, held as a
  // pending write.
  EXPECT_DOUBLE_EQ(res->RES_XSCALE->pending_value, 0.35);
  EXPECT_DOUBLE_EQ(res->RES_YSCALE->pending_value, 0.325);
}

TEST_F(frame_order, reset_dicom_positions_ends_manual_positioning) {
  load({0, 0.1f}, {0, 0});
  res->RES_POS_MANUAL->write(true);
  res->RES_ZTRANS->write(0.4);
  // Moves frame 1 away from its stored z of 0.1, to which the reset must bring it back.
  bufp->positions[1].get()[2] = 5;
  const long im = res->IM->write_count;
  EXPECT_TRUE(dicom_utility::reset_dicom_positions());
  EXPECT_FLOAT_EQ(pose_z(1), 0.1f);
  EXPECT_EQ(res->IM->write_count, im + 1);
  // The reset leaves its resource changes pending, so they have to be carried out before the
  // values are read.
  base_res_t::make_pending_writes_happen();
  EXPECT_FALSE(res->RES_POS_MANUAL->value);
  EXPECT_EQ(res->RES_ZTRANS->value, 0);
  // Frame 0's table entry of 0.5 mm, in cm.
  EXPECT_DOUBLE_EQ(res->RES_XSCALE->value, 0.05);
  dicom_utility::dicom.loaded = false;
  EXPECT_FALSE(dicom_utility::reset_dicom_positions());
}

} // namespace
