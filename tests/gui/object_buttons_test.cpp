// The Draw page's object buttons reach their operations in the running main
// window: the handlers' own part (the all-objects list, the flags, the
// visual page Find brings forward).

#include "analysis/object_surfaces.h"
#include "app/control_ids.h"
#include "core/dynabuf.h"
#include "core/objects.h"
#include "resources/object_bookkeeping.h"
#include "shell_fixture.h"
#include "support/contour_shapes.h"
#include "support/posed_frames.h"
#include "support/scripted_port.h"
#include "support/tiny_surface.h"

#include <wx/notebook.h>

namespace {

class object_buttons : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    ASSERT_NE(main_win, nullptr);
    res->RES_XSCALE->write(0.05);
    res->RES_YSCALE->write(0.05);
    load_posed_frames(32, 32, {{0, 0, 0, 0, 0, 0}, {0, 0, 0.1f, 0, 0, 0}, {0, 0, 0.2f, 0, 0, 0}});
    for (int f : {0, 1, 2})
      res->RES_OBJECT->read(nullptr)[1].insert_at_frame(f, square(10, 10, 12));
    updated_object(false, true, false, 1, -1, -1, true);
    base_res_t::make_pending_writes_happen();
    old_port = set_ui_port(&port);
  }
  void TearDown() override {
    set_ui_port(old_port);
    shell_fixture::TearDown();
  }
  static void press(int id) {
    wxWindow *button = main_win->task_notebook->GetPage(0)->FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(e);
  }
  scripted_port port;
  ui_port *old_port = nullptr;
};

TEST_F(object_buttons, delete_names_all_objects_or_the_current_one) {
  port.choices = {-1, -1};
  press(ID_DELETE_ALL_SURFACE);
  res->CURRENT_OBJECT->write(1L);
  press(ID_DELETE_CURRENT_SURFACE);
  ASSERT_EQ(port.chooser_messages.size(), 2u);
  EXPECT_EQ(port.chooser_messages[0], "What do you want to do with all objects?");
  EXPECT_EQ(port.chooser_messages[1], "What do you want to do with Object 1?");
  EXPECT_EQ(port.choice_items[1][0], "Delete all contours in Object 1");
}

TEST_F(object_buttons, update_builds_and_clears_the_pages_flags_and_find_shows_the_ortho_page) {
  res->CURRENT_OBJECT->write(1L);
  main_win->surface_geometry_changed = main_win->surface_compound_changed = true;
  press(ID_SURFACE_CURRENT);
  surface_interp *s = res->RES_SURFACE->read(nullptr)[1];
  ASSERT_NE(s, nullptr) << log.dump();
  EXPECT_FALSE(main_win->surface_geometry_changed);
  EXPECT_FALSE(main_win->surface_compound_changed);
  EXPECT_EQ(port.progress_titles, std::vector<wxString>{"Re-calculating Surface"});

  s->centroid = vertex3d(0.61, 0.61, 0.19);
  main_win->visual_notebook->SetSelection(0);
  press(ID_SURFACE_FIND);
  EXPECT_EQ(main_win->visual_notebook->GetSelection(), 1) << "Ortho";
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 2);
  EXPECT_EQ(res->FIND_LOCATION_X->read(nullptr), 12);
}

} // namespace
