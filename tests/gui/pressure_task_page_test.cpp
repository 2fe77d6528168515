// The Pressure task page on the main window: absent and inert without the
// pressure task; with it, a correction run becomes a proposal the page shows,
// accepts (asking first when data are unsaved) or rejects, and a new mask drops.
// The correction's steps are fakes with the engine's contract where a test
// needs set movements.

#include "analysis/image_correlation.h"
#include "app/control_ids.h"
#include "core/reslice_info.h"
#include "shell_fixture.h"
#include "support/posed_frames.h"
#include "ui/pressure_task_page.h"
#include "views/logic/reslice_source.h"

#include <wx/button.h>
#include <wx/ffile.h>
#include <wx/notebook.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

// Runs the Pressure page through its buttons and reads back which are enabled, what the movement
// lines say and whether a correction is held in RES_CORRELATION. A correct button makes a
// correction, passes it the frames and keeps it as a proposal if it stands; accept applies and
// releases it, while reject or a new mask drops it. The steps of that run sit in a replaceable
// table shared with the program, which fake_steps fills with counters and set results and TearDown
// restores. Each test calls start_with first, since SetUp does not start the window here.
class pressure_task_page_test : public shell_fixture {
protected:
  scripted_port port;
  // Declared after the port it installs, so it is also destroyed before it.
  std::unique_ptr<port_guard> guard;
  int frames_added = 0, applied = 0;
  // In cm; the page shows mm.
  double position_cm = 0.125, pressure_cm = 0.3;
  // What the fake movement step returns: false makes the run end without a proposal.
  bool stands = true;

  void start_with(bool task) {
    // Has to be on disk before start reads the settings. The temporary wxFFile closes at the end
    // of this statement, which writes it out.
    if (task) wxFFile(path("kelmorant.ini"), "w").Write("RES_PRESSURE_TASK=1\n");
    ASSERT_TRUE(start({"dir=" + home}));
    ASSERT_NE(main_win, nullptr);
    guard = std::make_unique<port_guard>(&port);
  }
  void TearDown() override {
    // The fakes hold this fixture's address, so they are taken out before it goes.
    pressure_correction_steps() = engine_correction_steps();
    guard.reset();
    shell_fixture::TearDown();
  }
  // A correction that adds frames and reports the test's movements; applying it
  // marks the data corrected as the engine does.
  void fake_steps() {
    // In order: make the correction, add one frame, report the movements, apply. The frame step
    // succeeds each time and counts its calls.
    pressure_correction_steps() = {[](bool pressure) { return std::make_unique<image_correlation>(false, pressure); },
                                   [this](image_correlation &, long) { return ++frames_added > 0; },
                                   [this](image_correlation &, double *position, double *pressure) {
                                     *position = position_cm;
                                     *pressure = pressure_cm;
                                     return stands;
                                   },
                                   [this](image_correlation &c) {
                                     ++applied;
                                     res->RES_CORRECTED_POS->write_no_changeprocs(true);
                                     // Positions are marked as corrected by both kinds of run,
                                     // pressure just by a run that asked for it. That decides
                                     // which buttons come back after an accept.
                                     if (c.correct_pressure) res->RES_CORRECTED_PRESSURE->write_no_changeprocs(true);
                                     base_res_t::make_pending_writes_happen();
                                   }};
  }
  static pressure_task_page &page() { return *main_win->pressure_task; }
  // The four buttons as "PPAR": correct positions, correct pressure, accept, reject.
  static std::string buttons() {
    std::string s;
    for (wxButton *b : {page().correct_positions, page().correct_pressure, page().accept, page().reject})
      s += b->IsEnabled() ? '1' : '0';
    return s;
  }
  // The default of 48 rows is above the 40 the engine needs; a test passes less to make the engine
  // refuse.
  static void frames(int height = 48) {
    load_posed_frames(8, height, {{0, 0, 0, 0, 0, 0}, {0, 0, 0.1f, 0, 0, 0}, {0, 0, 0.2f, 0, 0, 0}});
  }
  // Null when there is no proposal.
  static image_correlation *held() { return res->RES_CORRELATION->read(nullptr); }
};

TEST_F(pressure_task_page_test, without_the_task_the_page_is_absent_and_inert) {
  start_with(false);
  EXPECT_EQ(main_win->task_notebook->GetPageCount(), 5u);
  // The page object exists even without the task; just its panel is kept out of the notebook.
  ASSERT_NE(main_win->pressure_task, nullptr);
  for (size_t i = 0; i < main_win->task_notebook->GetPageCount(); ++i)
    EXPECT_NE(main_win->task_notebook->GetPage(i), page().panel);
  EXPECT_EQ(buttons(), "0000");
  frames();
  EXPECT_EQ(buttons(), "0000"); // its change procedure does nothing
}

// Every text on the page, in window order.
void texts_under(wxWindow *w, std::vector<wxString> *out) {
  for (wxWindow *child : w->GetChildren()) {
    if (dynamic_cast<wxStaticText *>(child) || dynamic_cast<wxStaticBox *>(child) || dynamic_cast<wxButton *>(child))
      out->push_back(child->GetLabel());
    texts_under(child, out);
  }
}

TEST_F(pressure_task_page_test, the_page_warns_before_its_buttons) {
  start_with(true);
  std::vector<wxString> texts;
  texts_under(page().panel, &texts);
  // The two single spaces are the movement lines before a run. Reject comes before accept in the
  // window, the reverse of their order in buttons().
  const std::vector<wxString> expected = {
      "Warning",
      "Correction of the data for probe pressure is\nbased on evidence of deformation in the data\nitself. It is "
      "impossible to guarantee such\ncorrection will produce an ideal non-contact\nscan. Corrections should be "
      "assessed using\nthe pressure visualisation below. Only accept\nthe correction if you are sure that it "
      "matches\nthe pattern of contact pressure variation\nduring scanning.",
      " Correct positions ",
      " Correct positions and pressure ",
      "Maximum data movement:",
      " ",
      " ",
      " Reject correction ",
      " Accept correction "};
  EXPECT_EQ(texts, expected);
}

TEST_F(pressure_task_page_test, a_run_becomes_a_proposal_that_is_rejected_or_accepted) {
  start_with(true);
  EXPECT_EQ(main_win->task_notebook->GetPageText(5), "Pressure");
  EXPECT_EQ(buttons(), "0000"); // no frames
  frames();
  EXPECT_EQ(buttons(), "1100");
  fake_steps();

  button(ID_CORRELATE_POS);
  // One call for each of the three frames.
  EXPECT_EQ(frames_added, 3);
  ASSERT_NE(held(), nullptr);
  EXPECT_FALSE(held()->correct_pressure);
  EXPECT_EQ(buttons(), "0011");
  // 0.125 cm is 1.25 mm. A run for positions alone uses the first line and leaves the second
  // blank.
  EXPECT_EQ(page().movement[0]->GetLabel(), "1.25 mm due to position correction");
  EXPECT_EQ(page().movement[1]->GetLabel(), " ");

  button(ID_CORRELATE_REJECT);
  EXPECT_EQ(held(), nullptr);
  EXPECT_EQ(buttons(), "1100");
  EXPECT_EQ(page().movement[0]->GetLabel(), " ");

  button(ID_CORRELATE_PRESSURE);
  ASSERT_NE(held(), nullptr);
  EXPECT_TRUE(held()->correct_pressure);
  // With pressure included, its movement takes the first line, 0.3 cm as 3.00 mm, and the position
  // line moves down.
  EXPECT_EQ(page().movement[0]->GetLabel(), "3.00 mm due to pressure correction");
  EXPECT_EQ(page().movement[1]->GetLabel(), "1.25 mm due to position correction");
  command(ID_TASK_PRESSURE);
  settle();
  EXPECT_TRUE(screen_picture("kel_pressure_task_page.png").IsOk()); // to look at
  EXPECT_NE(held(), nullptr);                                       // showing the page keeps the proposal

  // Unsaved data: the question lists the groups; Cancel keeps the proposal.
  res->RES_DICOM_UNITS->write("HU");
  wxString groups;
  // Fetched before the press, to compare with the list inside the question.
  ASSERT_TRUE(base_res_t::file_needs_save(3, &groups));
  // Set ahead of the press, because the box is answered while the handler runs.
  box_answer = wxID_CANCEL;
  button(ID_CORRELATE_ACCEPT);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Correct un-saved data");
  EXPECT_EQ(boxes[0].message, "The current file has not been completely saved. Accepting\na correction will "
                              "permanently overwrite the current data.\nThere are unsaved changes for:\n\n" +
                                  groups + "\nSelect OK to continue with the correction");
  EXPECT_TRUE(boxes[0].style & wxICON_EXCLAMATION);
  EXPECT_NE(held(), nullptr);
  EXPECT_EQ(applied, 0);

  box_answer = wxID_OK;
  button(ID_CORRELATE_ACCEPT);
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(held(), nullptr);
  EXPECT_EQ(buttons(), "0000"); // positions and pressure both corrected now
  EXPECT_EQ(page().movement[0]->GetLabel(), " ");
}

TEST_F(pressure_task_page_test, with_nothing_unsaved_accept_applies_at_once) {
  start_with(true);
  frames();
  fake_steps();
  button(ID_CORRELATE_POS);
  // Comes after loading and the run, so that nothing done before the accept is left marked as
  // unsaved.
  base_res_t::clear_needs_save(3);
  button(ID_CORRELATE_ACCEPT);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(applied, 1);
  // Positions stay corrected; pressure can still be corrected.
  EXPECT_EQ(buttons(), "0100");
}

TEST_F(pressure_task_page_test, a_run_that_does_not_stand_leaves_nothing_held) {
  start_with(true);
  // One row short of what the engine needs. The fakes take no notice of the height, so the first
  // run fails through stands alone.
  frames(39);
  fake_steps();
  stands = false;
  button(ID_CORRELATE_POS);
  EXPECT_EQ(held(), nullptr);
  EXPECT_EQ(buttons(), "1100");
  // The engine itself: frames fewer than 40 rows high cannot be correlated.
  pressure_correction_steps() = engine_correction_steps();
  button(ID_CORRELATE_PRESSURE);
  EXPECT_EQ(held(), nullptr);
  // The count covers the whole test: the two runs together end the progress once.
  EXPECT_EQ(port.progress_ended, 1);
  EXPECT_EQ(buttons(), "1100");
}

TEST_F(pressure_task_page_test, a_new_mask_drops_the_proposal_and_puts_plane_3_back) {
  start_with(true);
  frames();
  fake_steps();
  reslice_info *plane = reslice_plane(3);
  ASSERT_NE(plane, nullptr);
  plane->set_reslice_plane_locate(true);
  // Taken after the plane is located and before the run, as the place it must return to.
  const vertex3d home_centre = plane->centre;
  button(ID_CORRELATE_POS);
  ASSERT_NE(held(), nullptr);
  // Moves the plane by hand while the proposal is held, so that its return can be seen.
  plane->centre = home_centre + vertex3d(3, 3, 3);
  plane->located = true;
  // This one write has to both drop the proposal and put the plane back.
  res->RES_MASKED_DATA->write(1);
  EXPECT_EQ(held(), nullptr);
  EXPECT_EQ(plane->centre, home_centre);
  EXPECT_EQ(buttons(), "1100");
}

} // namespace
