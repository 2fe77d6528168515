// The Thickness pages across Edit > Undo and Redo: a 20-slice CT folder of a
// tube (made by an independent script), a round object drawn on its outer
// surface updated into a surface, chosen as the current surface and mapped, then a second surface built before it in
// the list, the whole history undone and redone, and the current surface deleted, the deletion undone and redone. After
// every step the current-surface choice and the result lines show what the document holds.

#include "app/control_ids.h"
#include "control_events.h"
#include "resources/object_bookkeeping.h"
#include "shell_fixture.h"
#include "support/command_output.h"
#include "support/contour_shapes.h"
#include "support/scripted_port.h"
#include "tube_document.h"
#include "ui/thickness_task_page.h"

#include <wx/stattext.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

class thickness_undo : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    open_tube_folder(home, [] { settle(30); });
  }
  static void build_surface(long object) { build_tube_surface(object); }
  // The Thickness page's eight result lines, one a line.
  static std::string lines() {
    std::string out;
    for (const wxStaticText *line : main_win->thickness_result_text)
      out += line->GetLabel().utf8_string() + "\n";
    return out;
  }
  static wxString current_surface() { return main_win->thick->current_surface->GetStringSelection(); }
  static bool has_surface(long object) { return res->RES_SURFACE->read(nullptr)[object] != nullptr; }
};

TEST_F(thickness_undo, the_pages_show_what_each_undo_and_redo_leaves) {
  const wxString femur = res->RES_OBJECT->read(nullptr)[2].name;
  build_surface(2);
  command(ID_TASK_THICKNESS);
  choose(main_win->thick->current_surface, 1);
  ASSERT_EQ(current_surface(), femur);
  click(main_win->thick->map);
  settle(5);
  const std::string mapped = lines();
  ASSERT_EQ(mapped.substr(0, mapped.find('\n')), "Averages for " + femur.utf8_string() + ":");
  ASSERT_EQ(mapped.find("Thickness not measured"), std::string::npos) << "the mapping measured the surface";
  const size_t mapped_steps = base_res_t::undo_list.size();

  // A surface built before it in the list leaves the current surface as it is.
  build_surface(0);
  EXPECT_EQ(current_surface(), femur);
  EXPECT_EQ(lines(), mapped);

  struct replay {
    const char *what;
    int command;
    bool femur_surface; // the document holds its surface afterwards
    wxString chosen;    // what the current-surface choice shows
    bool measured;      // the lines are the mapped averages
  };
  const wxString none = "(none)";
  std::string unmeasured;
  for (const char *line :
       {"No optimisation performed", "Thickness not measured", "FWHM blur not measured", "Endo thickness not measured",
        "Outer gap not measured", "Density not measured", "Inner density not measured", "Residual error not measured"})
    unmeasured += std::string(line) + "\n";
  const replay replays[] = {
      {"undo the second surface", ID_UNDO_FIRST, true, femur, true},
      {"undo its contours", ID_UNDO_FIRST, true, femur, true},
      {"undo the mapping's settings", ID_UNDO_FIRST, true, femur, true},
      {"undo the frame the mapping showed", ID_UNDO_FIRST, true, femur, true},
      {"undo the surface", ID_UNDO_FIRST, false, none, false},
      {"redo the surface", ID_REDO_FIRST, true, femur, true},
      {"redo the frame", ID_REDO_FIRST, true, femur, true},
      {"redo the mapping's settings", ID_REDO_FIRST, true, femur, true},
      {"redo the second surface's contours", ID_REDO_FIRST, true, femur, true},
      {"redo the second surface", ID_REDO_FIRST, true, femur, true},
  };
  ASSERT_EQ(base_res_t::undo_list.size(), mapped_steps + 2);
  ASSERT_EQ(base_res_t::undo_list[mapped_steps - 1].description,
            "Change RES_THICKNESS_A_AVERAGE + thickness related parameters");
  const auto step = [&](const replay &r) {
    SCOPED_TRACE(r.what);
    command(r.command);
    settle(5);
    ASSERT_EQ(has_surface(2), r.femur_surface);
    EXPECT_EQ(current_surface(), r.chosen);
    EXPECT_EQ(main_win->thick->map->IsEnabled(), r.femur_surface);
    if (r.measured) {
      EXPECT_EQ(lines(), mapped);
    } else {
      EXPECT_EQ(lines(), unmeasured);
    }
  };
  for (const replay &r : replays)
    step(r);
  EXPECT_TRUE(has_surface(0));

  // The current surface deleted on the Draw page is current no more; Undo
  // gives it back as current, and Redo takes it away again.
  res->CURRENT_OBJECT->write(2);
  {
    scripted_port port;
    port_guard guard(&port);
    port.choices = {0};
    button(ID_DELETE_CURRENT_SURFACE);
    ASSERT_EQ(port.choice_items.size(), 1u);
    ASSERT_EQ(port.choice_items[0][0], "Delete surface and all contours in " + femur);
    settle(5);
  }
  ASSERT_FALSE(has_surface(2));
  EXPECT_EQ(current_surface(), none);
  EXPECT_EQ(lines(), unmeasured);
  for (const replay &r : {replay{"undo the deletion", ID_UNDO_FIRST, true, femur, true},
                          replay{"redo the deletion", ID_REDO_FIRST, false, none, false},
                          replay{"undo it again", ID_UNDO_FIRST, true, femur, true}})
    step(r);
}

} // namespace
