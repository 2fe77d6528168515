// The Draw page's object buttons reach their operations in the running main
// window: the handlers' own part (the all-objects list, the flags, the
// visual page Find brings forward).

#include "analysis/object_surfaces.h"
#include "app/control_ids.h"
#include "app/logic/draw_page_rules.h"
#include "core/dynabuf.h"
#include "core/objects.h"
#include "forwarding_port.h"
#include "modal_presser.h"
#include "resources/object_bookkeeping.h"
#include "resources/planimetry_volume.h"
#include "shell_fixture.h"
#include "support/contour_shapes.h"
#include "support/file_text.h"
#include "support/posed_frames.h"
#include "support/scripted_port.h"
#include "support/tiny_surface.h"

#include <wx/notebook.h>
#include <wx/stattext.h>

namespace {

// Sends button events to the Draw page of a started main window and checks what they leave in the
// document, the widgets and the log. Set-up loads three parallel frames, draws a contour of object
// 1 on each and then swaps in a scripted port, on which a test queues its answers before pressing
// and from which it reads the questions asked. ProcessEvent is synchronous, so results can be read
// as soon as press returns. The cancel test puts a forwarding port in place of the scripted one,
// to work on the real dialogs.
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
    // The contours were inserted straight into the array; this call announces them, and the
    // pending writes are flushed before a test begins.
    updated_object(false, true, false, 1, -1, -1, true);
    base_res_t::make_pending_writes_happen();
    // Swapped in last, so start-up and loading still talk to the port that was there before.
    old_port = set_ui_port(&port);
  }
  void TearDown() override {
    // The scripted port is a member of the fixture, so the old one goes back before the window is
    // torn down and the member dies.
    set_ui_port(old_port);
    shell_fixture::TearDown();
  }
  static void press(int id) {
    wxWindow *button = main_win->task_notebook->GetPage(0)->FindWindow(id);
    // A failed assertion here leaves press alone; the calling test runs on.
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(button);
    // The event starts at the button and, being a command event, climbs through its parents until
    // a handler takes it.
    button->GetEventHandler()->ProcessEvent(e);
  }
  scripted_port port;
  ui_port *old_port = nullptr;
};

TEST_F(object_buttons, delete_names_all_objects_or_the_current_one) {
  // One answer for each of the two presses below, queued ahead because the question comes up
  // inside press.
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

  // Set by hand so the target is known: 0.61 cm at 0.05 cm a pixel is 12.2, read back as column
  // 12, and z = 0.19 lies nearest the frame at 0.2, which is frame 2.
  s->centroid = vertex3d(0.61, 0.61, 0.19);
  // Starts from another page, so that selection 1 afterwards can come from Find.
  main_win->visual_notebook->SetSelection(0);
  press(ID_SURFACE_FIND);
  EXPECT_EQ(main_win->visual_notebook->GetSelection(), 1) << "Ortho";
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 2);
  EXPECT_EQ(res->FIND_LOCATION_X->read(nullptr), 12);
}

// A region grown into an object with a surface drops the surface; its undo
// gives back surface and contours, and the Volume read-out follows them, also
// once the object is chosen again and after Update all.
TEST_F(object_buttons, the_volume_read_out_follows_an_undo_that_gives_a_surface_back) {
  res->CURRENT_OBJECT->write(1L);
  press(ID_SURFACE_CURRENT);
  ASSERT_NE(res->RES_SURFACE->read(nullptr)[1], nullptr) << log.dump();
  // A reference into the live array, so expected() sees the contours as they are at each call,
  // grown or undone.
  contour_object &o = res->RES_OBJECT->read(nullptr)[1];
  auto shown = [] {
    return dynamic_cast<wxStaticText *>(main_win->task_notebook->GetPage(0)->FindWindow(ID_OBJECT_VOLUME))->GetLabel();
  };
  // Works the text out from the present state instead of a stored number; with no surface the
  // volume passed is 0. The planimetry gets a copy, not the live object.
  auto expected = [&o] {
    const surface_interp *s = res->RES_SURFACE->read(nullptr)[1];
    contour_object copy = o;
    return volume_text(s != nullptr, !o.sets.empty(), planimetry_volume(&copy), s ? s->volume : 0);
  };
  const wxString built = shown();
  ASSERT_EQ(built, expected());
  // Recording starts after the surface is built, so the undo below takes back the grown contours
  // and not the build.
  base_res_t::enable_undo();
  for (int f : {0, 1, 2})
    o.insert_at_frame(f, square(2, 2, 28));
  updated_object(false, true, false, 1, -1, -1, true);
  base_res_t::make_pending_writes_happen();
  ASSERT_EQ(res->RES_SURFACE->read(nullptr)[1], nullptr);
  // The read-out has to differ here, or finding the old text again after the undo would prove
  // nothing.
  ASSERT_NE(shown(), built);
  ASSERT_TRUE(base_res_t::undo());
  ASSERT_NE(res->RES_SURFACE->read(nullptr)[1], nullptr);
  EXPECT_EQ(shown(), built);
  res->CURRENT_OBJECT->write(0L);
  res->CURRENT_OBJECT->write(1L);
  EXPECT_EQ(shown(), built);
  press(ID_SURFACE_ALL);
  // Compared with a fresh calculation and not with the earlier text, because Update all has built
  // the surface again.
  EXPECT_EQ(shown(), expected());
  base_res_t::disable_undo();
}

// Acts as the user on the real dialogs: presses Cancel on the progress dialog
// as the named object's build reports.
struct cancel_while_building final : forwarding_port {
  wxString name;
  bool clicked = false;
  using forwarding_port::forwarding_port;
  // The click comes before the call is passed on, so the real dialog already holds the cancel when
  // this same update returns its answer.
  bool progress_update(int value, const wxString &m) override {
    // The line break ends the name, so "Middle" does not match an object called "Middle 2". If the
    // click does not succeed, clicked stays false and the next matching update tries again.
    if (!clicked && m.StartsWith("Currently calculating surface of " + name + "\n"))
      clicked = click_button(open_progress_dialog(), wxID_CANCEL);
    return real.progress_update(value, m);
  }
};

TEST_F(object_buttons, cancel_in_update_all_gives_up_one_object_and_the_next_is_built) {
  contour_object *objects = res->RES_OBJECT->read(nullptr);
  surface_interp **surfaces = res->RES_SURFACE->read(nullptr);
  // Object 1 has its contours from SetUp; these two get the same.
  for (int i : {2, 3}) {
    for (int f : {0, 1, 2})
      objects[i].insert_at_frame(f, square(10, 10, 12));
    updated_object(false, true, false, i, -1, -1, true);
  }
  base_res_t::make_pending_writes_happen();
  objects[2].name = "Middle";
  // Four entries, so that the index is the object number; entry 0 stays null.
  surface_interp *old[4] = {};
  for (int i : {1, 2, 3}) {
    // A ready-made surface for each object: comparing pointers later tells a kept surface from a
    // replaced one.
    surfaces[i] = old[i] = tiny_surface(i);
    updated_object(false, false, true, i, -1, -1, false);
  }
  base_res_t::make_pending_writes_happen();
  // Wraps the port from before SetUp's swap, since the scripted port has no dialog on which Cancel
  // could be pressed.
  cancel_while_building user(*old_port);
  user.name = "Middle";
  set_ui_port(&user);
  press(ID_SURFACE_ALL);
  settle();
  ASSERT_TRUE(user.clicked);
  EXPECT_NE(surfaces[1], old[1]);
  EXPECT_EQ(surfaces[2], old[2]) << "cancelled: the old surface stays";
  EXPECT_NE(surfaces[3], old[3]) << "built after the cancel";
  // Being different from the old pointer would also hold for a surface merely dropped, so null is
  // ruled out as well.
  EXPECT_NE(surfaces[3], nullptr);
  EXPECT_EQ(open_progress_dialog(), nullptr);
}

} // namespace

namespace {

TEST_F(object_buttons, the_file_buttons_save_and_import_through_their_dialogs) {
  const std::filesystem::path dir = fresh_test_dir("kel_object_files");
  res->CURRENT_OBJECT->write(1L);
  // Save current as a table (filter 4), then Save all as PLY: object 1 has no
  // surface yet, so only the warning.
  port.files = {wxString::FromUTF8((dir / "one.csv").string()), wxString::FromUTF8((dir / "all.ply").string())};
  port.filters = {4, 1};
  press(ID_SAVE_CURRENT_SURFACE);
  press(ID_SAVE_ALL_SURFACE);
  EXPECT_TRUE(std::filesystem::exists(dir / "one.csv"));
  EXPECT_TRUE(log.has(wxLOG_Warning, "You need to update the surface before saving")) << log.dump();
  ASSERT_EQ(port.chooser_messages.size(), 2u);
  EXPECT_EQ(port.chooser_messages[0], "Save current surface as");
  EXPECT_EQ(port.chooser_messages[1], "Save all surfaces as");
  // Import surface into empty object 4 and Import from data files into 6 on.
  res->CURRENT_OBJECT->write(4L);
  port.files = {KEL_TEST_DATA "/import/beside.ply"};
  port.filters = {1};
  press(ID_IMPORT_SURFACE);
  EXPECT_NE(res->RES_SURFACE->read(nullptr)[4], nullptr) << log.dump();
  res->CURRENT_OBJECT->write(6L);
  // The same file twice gives two objects of one name, filling 6 and 7 from the current object on;
  // the save below needs that clash to show its "_2" suffix.
  wxArrayString two;
  two.push_back(KEL_TEST_DATA "/import/beside.ply");
  two.push_back(KEL_TEST_DATA "/import/beside.ply");
  port.file_lists = {two};
  port.filters = {2};
  press(ID_IMPORT_CONTOURS);
  EXPECT_EQ(port.chooser_messages.back(), "Open data label DICOM SEG or RTSTRUCT files");
  EXPECT_NE(res->RES_SURFACE->read(nullptr)[6], nullptr);
  EXPECT_NE(res->RES_SURFACE->read(nullptr)[7], nullptr);
  EXPECT_EQ(res->CURRENT_OBJECT->read(nullptr), 6);
  // With surfaces, Save all as PLY writes one file per surfaced object.
  port.files = {wxString::FromUTF8((dir / "all.ply").string())};
  port.filters = {1};
  press(ID_SAVE_ALL_SURFACE);
  // one.csv, "all_Object 4.ply", and for objects 6 and 7, which share their
  // name, "all_beside.ply" and "all_beside_2.ply".
  EXPECT_EQ(entries_in(dir), 4u);
  // Object 4 keeps its own name after Import surface, while 6 and 7 took the name of their file.
  // Object 1 still has no surface and gets no file.
  for (const char *name : {"all_Object 4.ply", "all_beside.ply", "all_beside_2.ply"})
    EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  std::filesystem::remove_all(dir);
}

} // namespace
