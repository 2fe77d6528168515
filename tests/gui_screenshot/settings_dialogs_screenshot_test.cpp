// Pictures of the graphics, mouse, comment, undo, view and material dialogs over the
// running program, for a person to look at (build/tests/<name>_dialog.png), and checks
// that each dialog is on screen and drawn.

#include "dialog_picture.h"
#include "modal_presser.h"
#include "shell_fixture.h"
#include "ui/config_dialogs.h"

#include <wx/dialog.h>
#include <wx/textctrl.h>

TEST_F(shell_fixture, screenshots_of_the_settings_dialogs) {
  ASSERT_TRUE(start({"dir=" + home}));
  main_win->small->comment->ChangeValue("Scanned on the second day\nLeft knee, prone\n");
  const struct {
    int menu;
    wxDialog *dialog;
    const char *name;
  } dialogs[] = {{ID_CONFIG_GRAPHICS, main_win->graphics_dialog, "graphics_dialog.png"},
                 {ID_GUI_MOUSE, main_win->mouse_dialog, "mouse_dialog.png"},
                 {ID_FILE_COMMENT, main_win->comment_dialog, "comment_dialog.png"},
                 {ID_EDIT_UNDO_SETTINGS, main_win->undo_dialog, "undo_dialog.png"},
                 {ID_GUI_DISPLAY, main_win->view_dialog, "view_dialog.png"}};
  for (const auto &d : dialogs) {
    wxCommandEvent show(wxEVT_MENU, d.menu);
    main_win->GetEventHandler()->ProcessEvent(show);
    d.dialog->Move(40, 80);
    settle(40);
    ASSERT_TRUE(d.dialog->IsShown()) << d.name;
    expect_drawn(screen_picture(d.name), d.dialog->GetScreenRect(), d.name);
    d.dialog->Close();
    settle(5);
  }

  // The material dialog is modal: its picture is taken while it is up.
  res->RES_MATERIAL_COLOUR->write("#d4a017");
  res->RES_MATERIAL_METALLIC->write(0.8);
  res->RES_MATERIAL_ROUGHNESS->write(0.2);
  wxRect where;
  wxImage shot;
  modal_presser cancel(wxID_CANCEL, [&](wxDialog &d) {
    d.Move(40, 80);
    settle(20);
    where = d.GetScreenRect();
    shot = screen_picture("material_dialog.png");
  });
  material_values m;
  m.colour = "#d4a017";
  m.metallic = 0.8;
  m.roughness = 0.2;
  EXPECT_FALSE(main_win->edit_material(&m));
  EXPECT_TRUE(cancel.pressed);
  expect_drawn(shot, where, "material");
}
