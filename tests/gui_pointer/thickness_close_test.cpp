// A thickness map as a user makes and keeps it: the tube's CT opened, its outer
// surface updated, "Map over current" clicked with the pointer. File > Close
// (Ctrl+C) and the program's end (Ctrl+Q) then name the surface, however often
// the data file is saved (Ctrl+S), until "Save results for current" has written
// its thickness files. The data file opened again (Ctrl+O), the Thickness page
// offers the surface the document holds. The screens with the questions and
// the page are saved for a person to look at.

#include "typing_user.h"

#include "control_events.h"
#include "tube_document.h"

#include "app/control_ids.h"
#include "surface/surface_interp.h"
#include "ui/thickness_task_page.h"
#include "volume/document_files.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/stattext.h>

namespace {

class thickness_close : public pointer_user {
protected:
  void SetUp() override {
    pointer_user::SetUp();
    open_tube_folder(home, [] { settle(30); });
    build_tube_surface(2);
    name = res->RES_OBJECT->read(nullptr)[2].name;
    answer_from_keyboard();
  }
  static surface_interp *surface() { return res->RES_SURFACE->read(nullptr)[2]; }
  // Ctrl and the key; the question it brings answered with `answer_key`.
  std::string with_control(char key, int answer_key, const wxString &picture = wxString()) {
    return answered([&] { sim.Char(key, wxMOD_CONTROL); }, answer_key, picture);
  }
  // The surface chosen on the Thickness page, "Map over current" clicked.
  void map_surface() {
    command(ID_TASK_THICKNESS);
    settle(10);
    choose(main_win->thick->current_surface, 1);
    ASSERT_TRUE(main_win->thick->map->IsEnabled());
    click_into(main_win->thick->map);
    for (int i = 0; i < 400 && !(surface() && surface()->results_unsaved()); ++i)
      settle(1);
    ASSERT_TRUE(surface()->results_unsaved()) << log.dump();
    ASSERT_TRUE(surface()->have_thickness());
  }
  static wxString picture(const char *name) { return wxGetCwd() + "/" + name; }

  wxString name;
};

TEST_F(thickness_close, a_mapped_surface_is_named_at_close_and_exit_until_its_results_are_saved) {
  map_surface();
  const std::string named = std::string(unsaved_results_heading) + ":\n\n - " + name.utf8_string() + "\n";

  // Cancel keeps the document, and the program.
  const std::string at_close = with_control('c', WXK_ESCAPE, picture("thickness_close_question.png"));
  EXPECT_NE(at_close.find(named), std::string::npos) << at_close;
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 20);
  const std::string at_exit = with_control('q', WXK_ESCAPE, picture("thickness_exit_question.png"));
  EXPECT_NE(at_exit.find(named), std::string::npos) << at_exit;
  ASSERT_NE(main_win, nullptr);
  ASSERT_TRUE(main_win->IsShown());

  // The data file keeps the groups, not the results.
  with_control('s', WXK_RETURN);
  const wxString data_file = res->RES_ASCII_FILENAME->read(nullptr).GetFullPath();
  ASSERT_TRUE(wxFileExists(data_file)) << log.dump();
  EXPECT_EQ(with_control('c', WXK_ESCAPE), named + "\nSelect OK to ignore these changes");

  // Saved to thickness files, they are no longer named, and Close asks nothing.
  {
    scripted_port port;
    port_guard guard(&port);
    port.files.push_back(path("tube_results_thick_dat.bin"));
    click(main_win->thick->save);
  }
  ASSERT_TRUE(wxFileExists(path("tube_results_thick_dat.bin"))) << log.dump();
  EXPECT_FALSE(surface()->results_unsaved());
  EXPECT_EQ(with_control('c', WXK_RETURN), "");
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0);
}

TEST_F(thickness_close, results_read_from_thickness_files_are_not_named_and_a_new_map_is) {
  map_surface();
  {
    scripted_port port;
    port_guard guard(&port);
    port.files.push_back(path("kept_thick_dat.bin"));
    click(main_win->thick->save);
    port.files.push_back(path("kept_thick_dat.bin"));
    surface()->vertex_thickness[0] += 1; // as after a second mapping
    click(main_win->thick->load);
  }
  EXPECT_FALSE(surface()->results_unsaved()) << log.dump();
  with_control('s', WXK_RETURN);
  EXPECT_EQ(with_control('c', WXK_ESCAPE), "");
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0);
}

TEST_F(thickness_close, the_thickness_page_offers_the_surface_of_a_reopened_data_file) {
  with_control('s', WXK_RETURN);
  const wxString data_file = res->RES_ASCII_FILENAME->read(nullptr).GetFullPath();
  ASSERT_TRUE(wxFileExists(data_file)) << log.dump();
  EXPECT_EQ(with_control('c', WXK_RETURN), "");
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0);
  {
    scripted_port port;
    port_guard guard(&port);
    port.files.push_back(data_file);
    port.filters.push_back(0);
    with_control('o', WXK_RETURN);
  }
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 20) << log.dump();
  // The data file keeps the object's contours, not its surface: the page
  // says what makes one.
  ASSERT_EQ(surface(), nullptr);
  command(ID_TASK_THICKNESS);
  settle(20);
  wxChoice *current = main_win->thick->current_surface;
  EXPECT_FALSE(current->IsEnabled());
  ASSERT_TRUE(main_win->thick->no_surface->IsShown());
  wxString note = main_win->thick->no_surface->GetLabel();
  note.Replace("\n", " ");
  EXPECT_EQ(note, "No object has a surface to map: \"Update\" under \"All objects\" on the Draw page makes them "
                  "from the objects' contours.");
  screen_picture("thickness_page_reopened.png");

  // Draw > Update under "All objects", clicked.
  command(ID_TASK_DRAW);
  settle(20);
  auto *update = dynamic_cast<wxButton *>(wxWindow::FindWindowById(ID_SURFACE_ALL, main_win));
  ASSERT_NE(update, nullptr);
  click_into(update);
  for (int i = 0; i < 400 && !surface(); ++i)
    settle(1);
  ASSERT_NE(surface(), nullptr) << log.dump();

  // The page offers it: chosen from the keyboard, then mapped with the pointer.
  command(ID_TASK_THICKNESS);
  settle(20);
  EXPECT_FALSE(main_win->thick->no_surface->IsShown());
  ASSERT_TRUE(current->IsEnabled());
  ASSERT_EQ(current->GetCount(), 2u);
  EXPECT_EQ(current->GetString(1), name);
  current->SetFocus();
  settle(10);
  sim.Char(WXK_DOWN);
  settle(20);
  ASSERT_EQ(current->GetSelection(), 1);
  ASSERT_TRUE(main_win->thick->map->IsEnabled());
  click_into(main_win->thick->map);
  for (int i = 0; i < 400 && !surface()->results_unsaved(); ++i)
    settle(1);
  EXPECT_TRUE(surface()->have_thickness()) << log.dump();
  screen_picture("thickness_page_mapped.png");
}

// Draw > Revert of the mapped surface asks first, naming it; Escape keeps it,
// Return lets it go, and Ctrl+Z gives it back with its results. The screen with
// the question is saved for a person to look at.
TEST_F(thickness_close, a_step_that_takes_the_results_asks_first_and_undo_gives_them_back) {
  map_surface();
  surface_interp *const mapped = surface();
  const uint32_t results = mapped->results_fingerprint();
  res->CURRENT_OBJECT->write(2L);
  const auto revert = [] { button(ID_REVERT_CURRENT_SURFACE); };
  const std::string asked = answered(revert, WXK_ESCAPE, picture("results_step_question.png"));
  EXPECT_NE(asked.find(std::string(unsaved_results_heading) + ":\n\n - " + name.utf8_string() + "\n"),
            std::string::npos)
      << asked;
  ASSERT_EQ(surface(), mapped) << "Escape keeps the surface";
  EXPECT_FALSE(answered(revert, WXK_RETURN).empty());
  ASSERT_EQ(surface(), nullptr);
  with_control('z', WXK_RETURN);
  ASSERT_EQ(surface(), mapped) << log.dump();
  EXPECT_EQ(mapped->results_fingerprint(), results);
  EXPECT_TRUE(mapped->results_unsaved());
}

} // namespace
