// The Pressure and Panorama pages in the running main window: the correction
// switched on and off on plane 3 or on the panorama, the verdict on the sweep and
// the alignment steps. A picture for a person to look at:
// build/tests/pressure_page.png.

#include "pages_fixture.h"

#include "analysis/image_correlation.h"
#include "analysis/panorama_internals.h"
#include "analysis/reslice_internals.h"
#include "views/trackgrid.h"

#include <wx/stattext.h>
#include <wx/tglbtn.h>

namespace {

// Drives the correction controls of the main window and compares the status text, the toggle and
// the pressure flag of whatever draws the data. A correction goes from give_correction through
// RES_CORRELATION to the page, and press_toggle then switches it on in the engine of plane 3, or
// in the panorama when the frames form a sideways sweep. Frames are loaded first, since their
// layout decides which of the two takes it. The fixture owns the correction while the resource
// holds a bare pointer, so TearDown empties the resource before the base class clears the frames.
class pressure_pages : public pages_fixture {
protected:
  void TearDown() override {
    give_correction(nullptr);
    pages_fixture::TearDown();
  }
  // Puts a correction (or none) in RES_CORRELATION as the Pressure task page would.
  void give_correction(image_correlation *c) {
    // The resource gets the new pointer before reset deletes the old correction; the other order
    // would leave it pointing at freed memory for a while. Each call needs a fresh object or null,
    // as passing the one already held would delete it.
    res->RES_CORRELATION->write(c);
    correction.reset(c);
    settle(2);
  }
  static void press_toggle(bool on) {
    // SetValue changes the button without raising an event, so the click has to be sent as well.
    main_win->pressure_apply_toggle->SetValue(on);
    send(wxEVT_TOGGLEBUTTON, ID_PRESSURE_APPLY, on);
  }
  static wxString status() { return main_win->pressure_status->GetLabel(); }
  std::unique_ptr<image_correlation> correction;
};

TEST_F(pressure_pages, a_correction_is_applied_to_plane_3_and_removed_again) {
  load_frames(false, 3);
  command(ID_VISUAL_PRESSURE);
  settle();
  reslice_internals *engine = res->RES_RESLICE->value[3].engine;
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(status(), "No valid correction");
  EXPECT_FALSE(main_win->pressure_apply_toggle->IsEnabled());
  EXPECT_TRUE(main_win->pressure_trackzgrid->IsEnabled());

  // The second argument picks the wording: true reads as a pressure correction, false, further
  // down, as a position correction.
  give_correction(new image_correlation(false, true));
  EXPECT_EQ(status(), "Pressure correction available");
  EXPECT_TRUE(main_win->pressure_apply_toggle->IsEnabled());
  EXPECT_EQ(main_win->pressure_apply_toggle->GetLabel(), " Apply correction ");
  press_toggle(true);
  EXPECT_EQ(status(), "Pressure correction available and applied");
  EXPECT_EQ(main_win->pressure_apply_toggle->GetLabel(), " Remove correction ");
  EXPECT_TRUE(engine->pressure);
  settle(20);
  const wxImage shot = screen_picture("pressure_page.png");
  EXPECT_TRUE(shot.IsOk());
  press_toggle(false);
  EXPECT_EQ(status(), "Pressure correction available");
  EXPECT_FALSE(engine->pressure);

  // A positions-only correction replaces it; applied, then discarded.
  give_correction(new image_correlation(false, false));
  EXPECT_EQ(status(), "Position correction available");
  press_toggle(true);
  EXPECT_EQ(status(), "Position correction available and applied");
  // The toggle is still on here, so losing the correction has to release the button and clear the
  // engine's flag without a click.
  give_correction(nullptr);
  EXPECT_EQ(status(), "No valid correction");
  EXPECT_FALSE(main_win->pressure_apply_toggle->GetValue());
  EXPECT_FALSE(main_win->pressure_apply_toggle->IsEnabled());
  EXPECT_EQ(main_win->pressure_apply_toggle->GetLabel(), " Apply correction ");
  EXPECT_FALSE(engine->pressure);
}

TEST_F(pressure_pages, panoramic_data_take_the_correction_on_the_panorama) {
  load_frames(true, 10);
  command(ID_VISUAL_PRESSURE);
  settle();
  panorama_internals *p = res->RES_PANORAMA->value;
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->is_panoramic_data());
  EXPECT_FALSE(main_win->pressure_trackzgrid->IsEnabled());
  give_correction(new image_correlation(false, true));
  press_toggle(true);
  EXPECT_TRUE(p->pressure);
  // Plane 3 may have no engine with a sweep loaded, hence the null test before its flag is read.
  EXPECT_FALSE(res->RES_RESLICE->value[3].engine && res->RES_RESLICE->value[3].engine->pressure);
  give_correction(nullptr);
  EXPECT_FALSE(p->pressure);
}

TEST_F(pressure_pages, the_panorama_page_reports_the_sweep_and_steps_its_alignment) {
  EXPECT_EQ(main_win->panorama_status->GetLabel(), "Data appears to be 3D,\nnot panoramic");
  load_frames(true, 10);
  command(ID_VISUAL_PANORAMA);
  settle();
  EXPECT_EQ(main_win->panorama_status->GetLabel(), "Data does appear to be panoramic");
  // New frames while the page is shown: a stack.
  main_win->panorama_status->SetLabel("old");
  load_frames(false, 3);
  ASSERT_NE(res->RES_PANORAMA->value, nullptr);
  EXPECT_FALSE(res->RES_PANORAMA->value->is_panoramic_data());
  EXPECT_EQ(main_win->panorama_status->GetLabel(), "Data appears to be 3D, not panoramic");
  load_frames(true, 10);
  panorama_internals *p = res->RES_PANORAMA->value;
  EXPECT_EQ(main_win->panorama_status->GetLabel(), "Data does appear to be panoramic");
  // Each press moves to the next mode and the third wraps round: 1, 2, then 0.
  const int modes[] = {1, 2, 0};
  for (int mode : modes) {
    button(ID_PANORAMA_RELATIVE);
    EXPECT_EQ(p->relative, mode);
  }
}

} // namespace
