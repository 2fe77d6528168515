// A surface that Pack moved comes back with Edit > Undo and shows in the 3D
// view again: the 20-slice CT folder, a square object updated, re-assigned to
// Object 3 through the deletion dialog, packed, and the pack undone
// (build/tests/undo_surface_*.png, for a person to look at).

#include "app/control_ids.h"
#include "modal_presser.h"
#include "resources/object_bookkeeping.h"
#include "shell_fixture.h"
#include "support/contour_shapes.h"
#include "view3d/outline_canvas.h"

#include <wx/choicdlg.h>
#include <wx/listbox.h>

namespace {

class undo_surface : public shell_fixture {
protected:
  // The 3D view as the screen shows it, saved whole as `name`.
  static wxImage view_picture(const char *name) {
    settle(30);
    const wxImage screen = screen_picture(name);
    return screen.GetSubImage(main_win->outline_win->GetScreenRect());
  }
  // Pixels that differ between two pictures of the view.
  static long differing(const wxImage &a, const wxImage &b) {
    long n = 0;
    const long bytes = 3L * a.GetWidth() * a.GetHeight();
    for (long i = 0; i < bytes; i += 3)
      n += a.GetData()[i] != b.GetData()[i] || a.GetData()[i + 1] != b.GetData()[i + 1] ||
           a.GetData()[i + 2] != b.GetData()[i + 2];
    return n;
  }
  static surface_interp *surface(int i) { return res->RES_SURFACE->read(nullptr)[i]; }
};

TEST_F(undo_surface, undo_of_pack_after_a_re_assign_shows_the_surface_again) {
  ASSERT_TRUE(start({"dir=" + home}));
  open_test_directory("ct20", 30);
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 20);
  main_win->SetSize(1600, 1000);
  contour_object *objects = res->RES_OBJECT->read(nullptr);
  for (int f = 4; f <= 14; ++f)
    objects[0].insert_at_frame(f, square(16, 16, 32));
  updated_object(false, true, false, 0, -1, -1, true);
  base_res_t::make_pending_writes_happen();
  const wxImage contours_only = view_picture("undo_surface_contours.png");

  res->CURRENT_OBJECT->write(0L);
  button(ID_SURFACE_CURRENT);
  ASSERT_NE(surface(0), nullptr) << log.dump();
  const wxImage built = view_picture("undo_surface_built.png");
  const long surface_pixels = differing(built, contours_only);
  EXPECT_GT(surface_pixels, 2000) << "the surface shows";

  {
    modal_presser user(wxID_OK, [](wxDialog &d) {
      auto *choice = dynamic_cast<wxSingleChoiceDialog *>(&d);
      ASSERT_NE(choice, nullptr);
      wxListBox *list = nullptr;
      for (wxWindow *w : d.GetChildren())
        if (!list) list = dynamic_cast<wxListBox *>(w);
      ASSERT_NE(list, nullptr);
      const int row = list->FindString("Re-assign Object 0 to Object 3");
      ASSERT_NE(row, wxNOT_FOUND);
      choice->SetSelection(row);
    });
    button(ID_DELETE_CURRENT_SURFACE);
    ASSERT_TRUE(user.pressed);
    EXPECT_EQ(user.title, "Object deletion");
  }
  settle();
  ASSERT_EQ(surface(0), nullptr);
  ASSERT_NE(surface(3), nullptr) << "handed over whole to the empty slot";

  button(ID_COMPACT_SURFACE);
  settle();
  ASSERT_NE(surface(0), nullptr) << "packed back into slot 0";
  ASSERT_EQ(surface(3), nullptr);

  command(ID_UNDO_FIRST);
  settle();
  EXPECT_EQ(surface(0), nullptr);
  ASSERT_NE(surface(3), nullptr) << "the undo of Pack gives the surface back to Object 3";
  EXPECT_EQ(objects[3].sets.size(), 11u);
  const wxImage undone = view_picture("undo_surface_after_undo.png");
  EXPECT_GT(differing(undone, contours_only), surface_pixels / 2) << "the 3D view shows the surface again";

  command(ID_REDO_FIRST);
  settle();
  EXPECT_NE(surface(0), nullptr) << "and redo packs it again";
  EXPECT_EQ(surface(3), nullptr);
}

} // namespace
