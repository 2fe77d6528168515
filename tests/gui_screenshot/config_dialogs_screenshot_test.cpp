// Pictures of the image display and image location dialogs over the running program
// with a CT series loaded, for a person to look at (build/tests/display_dialog.png and
// location_dialog.png), and checks that each dialog is on screen with its controls.

#include "dialog_picture.h"
#include "shell_fixture.h"
#include "ui/config_dialogs.h"
#include "volume/dicom_utility.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

TEST_F(shell_fixture, screenshots_of_the_image_display_and_location_dialogs) {
  ASSERT_TRUE(start({"dir=" + home}));
  open_test_directory("ct");
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 3);

  wxCommandEvent display(wxEVT_MENU, ID_CONFIG_DICOM);
  main_win->GetEventHandler()->ProcessEvent(display);
  main_win->display_dialog->Move(40, 80);
  settle(40);
  EXPECT_TRUE(main_win->display->centre->IsEnabled());
  expect_drawn(screen_picture("display_dialog.png"), main_win->display_dialog->GetScreenRect(), "display");
  main_win->display_dialog->Close();

  wxCommandEvent location(wxEVT_MENU, ID_CONFIG_POSITIONS);
  main_win->GetEventHandler()->ProcessEvent(location);
  main_win->location_dialog->Move(40, 80);
  settle(40);
  EXPECT_TRUE(main_win->location->override_button->IsShown());
  expect_drawn(screen_picture("location_dialog.png"), main_win->location_dialog->GetScreenRect(), "location");
  dicom_utility::clear_dicom();
}
