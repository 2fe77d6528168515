// Control and a letter with the focus in a view belong to the menus (Ctrl+S
// saves, Ctrl+Z undoes, Ctrl+C closes): every view canvas of the main window,
// the 3D view, the frame view, the reslice views and the plane widgets,
// passes such a key on instead of taking its letter for a key of its own
// (S the 3D view's scroll point dialog, Z the frame view's concavity, G the
// centre of gravity shown). The letters alone are still the views' own.

#include "shell_fixture.h"

#include "view3d/outline_canvas.h"
#include "views/plane_widget_canvas.h"
#include "views/reslice_canvas.h"
#include "views/review_canvas.h"

#include <functional>
#include <vector>

namespace {

class view_keys : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    open_test_data_file("posed");
    set_text_entry_hook([this](const wxString &, const wxString &caption, wxString *) {
      typed.push_back(caption);
      return false;
    });
  }
  // Every view canvas below the window, shown or not.
  static void canvases(wxWindow *w, std::vector<wxWindow *> *out) {
    if (dynamic_cast<outline_canvas *>(w) || dynamic_cast<review_canvas *>(w) || dynamic_cast<reslice_canvas *>(w) ||
        dynamic_cast<plane_widget_canvas *>(w))
      out->push_back(w);
    for (wxWindow *child : w->GetChildren())
      canvases(child, out);
  }
  // The key pressed on the canvas as the toolkit delivers it: whether the
  // canvas passed it on.
  static bool passed_on(wxWindow *canvas, int key, bool control) {
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = key;
    e.SetControlDown(control);
    e.SetEventObject(canvas);
    e.SetId(canvas->GetId());
    canvas->GetEventHandler()->ProcessEvent(e);
    return e.GetSkipped();
  }
  std::vector<wxString> typed; // captions of the text dialogs asked for
};

TEST_F(view_keys, every_view_passes_control_and_a_letter_to_the_menus) {
  std::vector<wxWindow *> found;
  canvases(main_win, &found);
  int kinds[4] = {};
  for (wxWindow *w : found) {
    kinds[0] += dynamic_cast<outline_canvas *>(w) != nullptr;
    kinds[1] += dynamic_cast<review_canvas *>(w) != nullptr;
    kinds[2] += dynamic_cast<reslice_canvas *>(w) != nullptr;
    kinds[3] += dynamic_cast<plane_widget_canvas *>(w) != nullptr;
  }
  for (int k : kinds)
    ASSERT_GT(k, 0) << "a kind of view not found";
  for (wxWindow *canvas : found) {
    SCOPED_TRACE(canvas->GetName().utf8_string());
    for (const int key : {'S', 'Z', 'Y', 'C', 'O', 'Q', 'G', 'P', 'X', 'V', 'L'}) {
      SCOPED_TRACE(char(key));
      const bool cog = res->RES_DISPLAY_COG->read(nullptr), pixels = res->RES_DISPLAY_PIXELS->read(nullptr);
      EXPECT_TRUE(passed_on(canvas, key, true));
      EXPECT_TRUE(typed.empty()) << typed.front();
      EXPECT_EQ(res->RES_DISPLAY_COG->read(nullptr), cog);
      EXPECT_EQ(res->RES_DISPLAY_PIXELS->read(nullptr), pixels);
    }
  }
  // The letter alone is the view's: G shows the centre of gravity.
  for (wxWindow *canvas : found) {
    if (dynamic_cast<plane_widget_canvas *>(canvas)) continue;
    const bool cog = res->RES_DISPLAY_COG->read(nullptr);
    EXPECT_FALSE(passed_on(canvas, 'G', false)) << canvas->GetName();
    EXPECT_NE(res->RES_DISPLAY_COG->read(nullptr), cog);
  }
  EXPECT_FALSE(passed_on(main_win->outline_win, 'S', false));
  EXPECT_EQ(typed, std::vector<wxString>{"Scroll point in 3D window"});
}

} // namespace
