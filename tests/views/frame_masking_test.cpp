// Masking every frame with a region of the frame view: the question, the pixels
// of recorded and of DICOM frames, successive maskings, the frames file written
// at the next save, the cleared undo history, and the runs the view shows.

#include "fake_port.h"

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "support/contour_shapes.h"
#include "support/dicom_document.h"
#include "support/document_fixture.h"
#include "support/log_capture.h"
#include "support/scripted_port.h"
#include "views/logic/frame_masking.h"
#include "volume/data_file.h"
#include "volume/document_reset.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Masking sets the pixels outside a region to zero on every frame, and the question asked first
// depends on where the frames come from. Recorded frames are written back to their file at the
// next save, so their loss is permanent. DICOM frames are made from 16-bit data that masking
// leaves alone, so windowing them again undoes it.
const char *permanent_question =
    "Mask all recorded data using displayed region?\n\nThis will permanently delete all data outside this mask.";
const char *temporary_question = "Mask all recorded data using displayed region?\n\nThis will temporarily delete all "
                                 "data outside this mask.\nHowever the saved data will not be affected.";

// A closed rectangle with corners (x0, y0) and (x1, y1): it covers the pixels
// x0 <= x < x1, y0 <= y < y1.
contour rectangle(double x0, double y0, double x1, double y1) {
  return make_contour({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

using inside_fn = std::function<bool(long x, long y)>;
// The same half-open rule as rectangle(), so equal arguments describe equal pixels: (2, 1, 12, 9)
// gives 10 columns by 8 rows. The bounds are captured by value, as the function outlives this
// call.
inside_fn in_rect(long x0, long y0, long x1, long y1) {
  return [=](long x, long y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

// Holds what one masking works on: the selection, its map and a port that answers the question
// from a script. The tests mask through mask_with() and compare frames(), the pixels in memory,
// with expected(), worked out separately from the bytes of the test data.
class frame_masking : public document_fixture {
protected:
  // The posed fixture: 120 recorded frames of 16 x 12 pixels.
  void open_recorded() {
    // Starts from an empty document, since a test may open the file several times and maskings add
    // up.
    clear_static_resources();
    base_res_t::make_pending_writes_happen();
    // The tests work on copies because a save after masking rewrites the .dxi file. The untouched
    // original is read from the test data further down.
    for (const char *name : {"posed.dq", "posed.dxi"})
      fs::copy_file(fs::path(KEL_TEST_DATA) / "dq" / name, dir / name, fs::copy_options::overwrite_existing);
    log_capture log;
    ASSERT_TRUE(try_read_dorvanix_file((dir / "posed.dq").string())) << log.dump();
    ASSERT_EQ(bufp->images.size(), 120u);
    original = slurp(fs::path(KEL_TEST_DATA) / "dq" / "posed.dxi");
    ASSERT_EQ(original.size(), 120u * 192u);
  }

  // Draws `region` as a stroke and masks with it, answering `answer`.
  void mask_with(const contour &region, int answer = wxYES) {
    // The answer is queued even where no question should come. With wxNO queued, a question that
    // was asked after all would stop the masking and show up in the pixels.
    port.answers.push_back(answer);
    port_guard guard(&port);
    mask_data_with_contour(selection, &region, selection_map, nullptr);
  }

  // The recorded frames as the fixture's bytes pass through the masks: a pixel
  // inside all of them keeps its value, but 0 becomes 1.
  std::string expected(const std::vector<inside_fn> &regions) const {
    std::string e = original;
    for (size_t i = 0; i < e.size(); ++i) {
      // A frame takes 192 bytes in rows of 16. Byte 37 of a frame is therefore column 5 of row 2.
      const long x = long(i % 192) % 16, y = long(i % 192) / 16;
      bool inside = true;
      for (const inside_fn &in : regions)
        inside = inside && in(x, y);
      // Zeros are lifted once, from the original value, after all regions have been applied. A
      // pixel outside any one of them ends as 0, even if a later region covers it.
      e[i] = !inside ? 0 : e[i] == 0 ? 1 : e[i];
    }
    return e;
  }
  std::string frames() const {
    std::string s;
    for (const cip_t &im : bufp->images)
      s.append(reinterpret_cast<const char *>(im.ptr->pixels), 192);
    return s;
  }
  // Discarding means that the map is freed, the contours are gone and frame and area are back at
  // -1. It must happen however the masking ended.
  bool selection_discarded() const {
    return !selection_map && selection.contours.empty() && selection.frame == -1 && selection.area == -1;
  }

  std::string original;
  scripted_port port;
  contour_set selection;
  std::unique_ptr<int16_t[]> selection_map;
};

} // namespace

// A run is a row, its first column and the column after its last. With the box at (2, 3), the top
// row 0, 1, 12, -1 has its positive values in columns 3 and 4, which gives {3, 3, 5}.
TEST_F(frame_masking, runs_are_the_map_values_of_at_least_1_on_the_frame) {
  // A 4 x 3 box with its values row by row.
  const int16_t map[] = {0, 1, 12, -1, /**/ 1, 1, 0, 1, /**/ -12, -32700, -1, 32700};
  struct {
    int left, top;
    long width, height;
    std::vector<selection_run> runs;
  } cases[] = {
      {2, 3, 16, 12, {{3, 3, 5}, {4, 2, 4}, {4, 5, 6}, {5, 5, 6}}},
      // Beyond the top left corner: the runs start on the frame.
      {-1, -1, 16, 12, {{0, 0, 1}, {0, 2, 3}, {1, 2, 3}}},
      // Beyond the right and bottom edges: the runs end there.
      {13, 10, 15, 12, {{10, 14, 15}, {11, 13, 15}}},
      // Off the frame.
      {20, 0, 16, 12, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + ", " + std::to_string(c.top));
    contour_set s;
    s.left = c.left, s.top = c.top, s.width = 4, s.height = 3;
    const std::vector<selection_run> runs = selection_runs(s, map, c.width, c.height);
    ASSERT_EQ(runs.size(), c.runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].y, c.runs[i].y) << i;
      EXPECT_EQ(runs[i].xs, c.runs[i].xs) << i;
      EXPECT_EQ(runs[i].xe, c.runs[i].xe) << i;
    }
  }
  // A selection that was never made has no map, so a null pointer must give no runs.
  EXPECT_TRUE(selection_runs(contour_set(), nullptr, 16, 12).empty());
}

TEST_F(frame_masking, a_record_shorter_than_the_frame_is_masked_up_to_its_end) {
  std::vector<unsigned char> pixels(20, 0);
  pixels.push_back(0xAB); // beyond the record
  // With a width of 4 the first run covers bytes 5 and 6, which are lifted from 0 to 1. The
  // second, on row 6, would start at byte 24, past the record's 20, and must write nothing.
  mask_pixels(pixels.data(), 20, 4, {{1, 1, 3}, {6, 0, 4}}, true);
  const std::vector<unsigned char> want = {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAB};
  EXPECT_EQ(pixels, want);
}

TEST_F(frame_masking, first_masking_of_recorded_frames_zeroes_outside_and_lifts_zeros_inside) {
  open_recorded();
  // An ASSERT that fails in open_recorded() only leaves that function, so the test has to look for
  // the failure itself and stop.
  ASSERT_FALSE(HasFatalFailure());
  mask_with(rectangle(2, 1, 12, 9));

  ASSERT_EQ(port.questions.size(), 1u);
  EXPECT_EQ(port.questions[0], permanent_question);
  EXPECT_EQ(port.captions[0], "Mask data");
  ASSERT_EQ(port.progress_titles.size(), 1u);
  EXPECT_EQ(port.progress_titles[0], "Mask data");
  EXPECT_EQ(port.progress_ended, 1);
  ASSERT_EQ(port.progress_messages.size(), 120u);
  // Frames are counted from 0 in the message, so the last of 120 reads 119.
  EXPECT_EQ(port.progress_messages[119], "Currently masking frame 119 of 120.");

  // Frame 33 holds real zeros at (5, 2), inside, and (0, 5), outside.
  EXPECT_EQ(original[33 * 192 + 2 * 16 + 5], 0);
  EXPECT_EQ(bufp->images[33].ptr->pixels[2 * 16 + 5], 1);
  EXPECT_EQ(frames(), expected({in_rect(2, 1, 12, 9)}));
  // The resource counts the maskings instead of just marking the data as masked.
  EXPECT_EQ(res->RES_MASKED_DATA->value, 1);
  EXPECT_GT(res->RES_BIN_IM_FILENAME->needs_save, 0);
  EXPECT_TRUE(selection_discarded());

  // The masked frames reach the frames file at the next save, and come back with it.
  log_capture log;
  ASSERT_TRUE(try_write_dorvanix_file((dir / "posed.dq").string())) << log.dump();
  EXPECT_EQ(slurp(dir / "posed.dxi"), expected({in_rect(2, 1, 12, 9)}));
  EXPECT_NE(slurp(dir / "posed.dq").find("\nRES_MASKED_DATA 1\n"), std::string::npos);
  // The document is emptied before reading, so the masked pixels compared below can only have come
  // from the files.
  clear_static_resources();
  base_res_t::make_pending_writes_happen();
  ASSERT_TRUE(try_read_dorvanix_file((dir / "posed.dq").string())) << log.dump();
  EXPECT_EQ(res->RES_MASKED_DATA->value, 1);
  EXPECT_EQ(frames(), expected({in_rect(2, 1, 12, 9)}));
}

TEST_F(frame_masking, the_view_is_repainted_with_the_region_before_the_question) {
  open_recorded();
  ASSERT_FALSE(HasFatalFailure());
  struct watching_port : fake_port {
    std::function<void()> on_repaint;
    void repaint() override { on_repaint(); }
  } view;
  std::vector<size_t> runs_shown, questions_then;
  view.on_repaint = [&] {
    runs_shown.push_back(selection_runs(selection, selection_map.get(), 16, 12).size());
    questions_then.push_back(port.questions.size());
  };
  port_guard guard(&port);
  const contour region = rectangle(2, 1, 12, 9);
  mask_data_with_contour(selection, &region, selection_map, &view);
  // The region has one run on each of the rows 1 to 8. A vector with a single entry also proves
  // that the view was repainted just once before the region was discarded.
  EXPECT_EQ(runs_shown, std::vector<size_t>{8});
  EXPECT_EQ(questions_then, std::vector<size_t>{0});
  EXPECT_EQ(port.questions.size(), 1u);
  EXPECT_TRUE(selection_discarded());
}

TEST_F(frame_masking, a_second_masking_intersects_the_regions) {
  open_recorded();
  ASSERT_FALSE(HasFatalFailure());
  mask_with(rectangle(2, 1, 12, 9));
  mask_with(rectangle(6, 4, 16, 12));
  EXPECT_EQ(port.questions.size(), 2u);
  // Masked pixels inside the second region stay masked: they are not lifted to 1.
  EXPECT_EQ(frames(), expected({in_rect(2, 1, 12, 9), in_rect(6, 4, 16, 12)}));
  // Pixel (15, 11) is inside the second region but outside the first. Lifting it to 1 would make a
  // masked pixel look like recorded data.
  EXPECT_EQ(bufp->images[0].ptr->pixels[11 * 16 + 15], 0);
  EXPECT_EQ(res->RES_MASKED_DATA->value, 2);
}

TEST_F(frame_masking, answering_no_changes_nothing_and_discards_the_region) {
  open_recorded();
  ASSERT_FALSE(HasFatalFailure());
  mask_with(rectangle(2, 1, 12, 9), wxNO);
  EXPECT_EQ(port.questions.size(), 1u);
  EXPECT_TRUE(port.progress_titles.empty());
  EXPECT_EQ(frames(), original);
  EXPECT_EQ(res->RES_MASKED_DATA->value, 0);
  EXPECT_FALSE(base_res_t::file_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY, nullptr));
  EXPECT_TRUE(selection_discarded());
}

TEST_F(frame_masking, regions_reaching_beyond_the_frame_keep_what_lies_on_it) {
  const struct {
    contour region;
    inside_fn inside;
  } cases[] = {
      {rectangle(-3, -3, 5, 5), in_rect(0, 0, 5, 5)},
      {rectangle(10, 7, 30, 20), in_rect(10, 7, 16, 12)},
      {rectangle(-1, -1, 17, 13), in_rect(0, 0, 16, 12)},
  };
  for (const auto &c : cases) {
    // The first corner's x, which is -3, 10 or -1, tells the cases apart in a failure message.
    SCOPED_TRACE(c.region.vertices[0].x);
    open_recorded();
    ASSERT_FALSE(HasFatalFailure());
    mask_with(c.region);
    EXPECT_EQ(frames(), expected({c.inside}));
  }
}

TEST_F(frame_masking, a_grown_region_with_a_hole_is_used_as_it_stands) {
  open_recorded();
  ASSERT_FALSE(HasFatalFailure());
  selection.frame = 4;
  // The inner rectangle cuts a hole in the outer one. Since the selection already has contours,
  // the stroke passed in must not replace them; it covers the whole frame, so using it would mask
  // nothing.
  selection.contours = {rectangle(1, 1, 15, 11), rectangle(5, 4, 9, 8)};
  const contour ignored = rectangle(0, 0, 16, 12);
  mask_with(ignored);
  const inside_fn outer = in_rect(1, 1, 15, 11), hole = in_rect(5, 4, 9, 8);
  EXPECT_EQ(frames(), expected({[&](long x, long y) { return outer(x, y) && !hole(x, y); }}));
  EXPECT_TRUE(selection_discarded());
}

TEST_F(frame_masking, a_region_without_a_closed_contour_masks_nothing) {
  open_recorded();
  ASSERT_FALSE(HasFatalFailure());
  // The last argument leaves the contour open, so it encloses no pixels. The masking has to stop
  // before the question instead of wiping every frame.
  mask_with(make_contour({{2, 1}, {12, 1}, {12, 9}}, false));
  EXPECT_TRUE(port.questions.empty());
  EXPECT_EQ(frames(), original);
  EXPECT_EQ(res->RES_MASKED_DATA->value, 0);
  EXPECT_TRUE(selection_discarded());
}

TEST_F(frame_masking, a_script_is_not_asked_and_the_masking_proceeds) {
  open_recorded();
  ASSERT_FALSE(HasFatalFailure());
  res->RES_IN_SCRIPT->write(true);
  mask_with(rectangle(2, 1, 12, 9), wxNO);
  EXPECT_TRUE(port.questions.empty());
  EXPECT_EQ(frames(), expected({in_rect(2, 1, 12, 9)}));
  EXPECT_EQ(res->RES_MASKED_DATA->value, 1);
}

TEST_F(frame_masking, masking_clears_the_undo_history_with_a_note) {
  open_recorded();
  ASSERT_FALSE(HasFatalFailure());
  base_res_t::enable_undo();
  res->RES_SIMPLIFY_THRESH->write(5);
  res->RES_JUMP_THRESH->write(6);
  // Two writes and one undo leave an entry in each list, so the test can tell whether both are
  // cleared.
  ASSERT_TRUE(base_res_t::undo());
  ASSERT_FALSE(base_res_t::undo_list.empty());
  ASSERT_FALSE(base_res_t::redo_list.empty());
  log_capture log;
  mask_with(rectangle(2, 1, 12, 9));
  EXPECT_TRUE(base_res_t::undo_list.empty());
  EXPECT_TRUE(base_res_t::redo_list.empty());
  EXPECT_FALSE(base_res_t::undo());
  EXPECT_EQ(res->RES_MASKED_DATA->value, 1);
  EXPECT_TRUE(log.has(wxLOG_Message, "Masking cannot be undone: the undo history has been cleared.")) << log.dump();
}

TEST_F(frame_masking, dicom_frames_are_masked_until_they_are_windowed_again) {
  {
    log_capture log;
    ASSERT_TRUE(try_read_dorvanix_file(write_dicom_document(dir).string())) << log.dump();
  }
  ASSERT_EQ(bufp->images.size(), 3u);
  ASSERT_NE(bufp->images[0].ptr->pixels16, nullptr);
  const size_t n = 32 * 32;
  // A new window not yet shown: masking works on the frames as it makes them.
  res->RES_DICOM_WIN_CENTRE->write(0.0);
  res->RES_DICOM_WIN_WIDTH->write(400.0);
  res->RES_DICOM_REDRAW->write(-1, -2, -2, -2);
  std::vector<std::vector<unsigned char>> shown;
  for (size_t f = 0; f < 3; ++f) {
    // Windowed on their own: the frames as the current window makes them.
    unsigned char *pixels = new unsigned char[n];
    long size = n, stamp = -1;
    // The buffer, its size and its stamp are passed by address, and the buffer belongs to this
    // test, which copies the result and frees it.
    dicom_utility::window_dicom(bufp->images[f].ptr->pixels16, &pixels, &size, &stamp);
    shown.emplace_back(pixels, pixels + n);
    delete[] pixels;
  }
  const long name_writes = res->RES_BIN_IM_FILENAME->needs_save;
  const inside_fn first = in_rect(4, 4, 20, 20), second = in_rect(10, 10, 30, 30);

  mask_with(rectangle(4, 4, 20, 20));
  ASSERT_EQ(port.questions.size(), 1u);
  EXPECT_EQ(port.questions[0], temporary_question);
  EXPECT_EQ(res->RES_MASKED_DATA->value, 1);
  // An unchanged count shows that masking DICOM data does not ask for the frames file to be
  // written, in line with the question's promise about the saved data.
  EXPECT_EQ(res->RES_BIN_IM_FILENAME->needs_save, name_writes);
  for (size_t f = 0; f < 3; ++f)
    for (size_t i = 0; i < n; ++i) {
      const long x = long(i % 32), y = long(i / 32);
      const unsigned char want = !first(x, y) ? 0 : shown[f][i] == 0 ? 1 : shown[f][i];
      ASSERT_EQ(bufp->images[f].ptr->pixels[i], want) << f << " " << x << " " << y;
    }

  // Windowed data never gives 0, so every masking of DICOM frames lifts the
  // zeros inside its region, those of the masking before too.
  mask_with(rectangle(10, 10, 30, 30));
  EXPECT_EQ(port.questions[1], temporary_question);
  EXPECT_EQ(res->RES_MASKED_DATA->value, 2);
  for (size_t f = 0; f < 3; ++f)
    for (size_t i = 0; i < n; ++i) {
      const long x = long(i % 32), y = long(i / 32);
      const unsigned char after_first = !first(x, y) ? 0 : shown[f][i] == 0 ? 1 : shown[f][i];
      // Unlike recorded frames, pixel (25, 25) becomes 1 here: the first masking sets it to 0 and
      // the second, which covers it, lifts it. Pixel (5, 5) is outside the second region and ends
      // as 0.
      const unsigned char want = !second(x, y) ? 0 : after_first == 0 ? 1 : after_first;
      ASSERT_EQ(bufp->images[f].ptr->pixels[i], want) << f << " " << x << " " << y;
    }

  // Windowing the frames again brings their values back.
  res->RES_DICOM_REDRAW->write(-1, -2, -2, -2);
  for (size_t f = 0; f < 3; ++f) {
    // The redraw request alone does not give back the pixels; update() is called on each frame
    // before its values are compared.
    bufp->images[f].update();
    EXPECT_TRUE(std::equal(shown[f].begin(), shown[f].end(), bufp->images[f].ptr->pixels)) << f;
  }
}
