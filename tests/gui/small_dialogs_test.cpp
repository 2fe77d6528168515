// The mouse, comment, undo and view dialogs wired to their resources: button overrides
// reaching the views, the comment lines of a data file, undo switched and limited, and
// the view font and toolbar icon size.

#include "app/control_ids.h"
#include "control_events.h"
#include "resources/undo_snapshots.h"
#include "shell_fixture.h"
#include "ui/config_dialogs.h"
#include "view3d/outline_canvas.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/toolbar.h>

#include <fstream>
#include <sstream>

namespace {

// Each test starts the application with open(), drives a control or menu command by a synthetic
// event, then compares three places that must agree: the control, its resource in `res`, and the
// effect outside the dialog, such as the tool, the undo menu or a file on disk. Events are handled
// before the helper returns, so checks follow directly without settle(). Anything that start-up
// should read has to be in the home folder before open().
class small_dialogs : public shell_fixture {
protected:
  // Returns void because the ASSERT macros need it. The log is cleared last, so start-up messages
  // don't mix with those of the test.
  void open() {
    ASSERT_TRUE(start({"dir=" + home}));
    ASSERT_NE(main_win->small, nullptr);
    log.clear();
  }
  static small_dialog_controls &dialogs() { return *main_win->small; }

  static void menu(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    main_win->GetEventHandler()->ProcessEvent(event);
  }
  // A synthetic event carries no real button state, so the flags say which buttons are down. For a
  // release both are passed as false, as the button is already up by then.
  static void press(wxEventType type, bool middle, bool right) {
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(5, 5));
    e.m_middleDown = middle;
    e.m_rightDown = right;
    e.SetEventObject(main_win->outline_win);
    main_win->outline_win->ProcessWindowEvent(e);
  }
  // Binary mode keeps line ends as they are on disk. A file that can't be opened gives an empty
  // string, so a search in it fails the test instead of crashing it.
  static std::string contents(const wxString &path) {
    std::ifstream in(path.utf8_string(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

} // namespace

TEST_F(small_dialogs, mouse_overrides_reach_the_views) {
  open();
  small_dialog_controls &d = dialogs();
  EXPECT_EQ(d.middle_override->GetCount(), 8u);
  EXPECT_EQ(d.middle_override->GetString(7), "zoom");
  main_win->SetTool(4); // Draw

  // Entry 0 overrides nothing: the middle press leaves the tool at 3.
  choose(d.middle_override, 0);
  EXPECT_EQ(res->RES_MOUSE_MIDDLE_OVERRIDE->read(nullptr), 0);
  press(wxEVT_MIDDLE_DOWN, true, false);
  EXPECT_EQ(long(res->RES_TOOL->value), 3);
  press(wxEVT_MIDDLE_UP, false, false);

  // List entries sit one above the tool values: entry 7, "zoom", gives tool 6 while the button is
  // held. The release must bring back 3, the tool in use before the press.
  choose(d.right_override, 7);
  EXPECT_EQ(res->RES_MOUSE_RIGHT_OVERRIDE->read(nullptr), 7);
  press(wxEVT_RIGHT_DOWN, false, true);
  EXPECT_EQ(long(res->RES_TOOL->value), 6);
  EXPECT_TRUE(main_win->tool_bar->GetToolState(ID_TOOL_ZOOM));
  press(wxEVT_RIGHT_UP, false, false);
  EXPECT_EQ(long(res->RES_TOOL->value), 3);

  const struct {
    wxSlider *slider;
    long_res_t *resource;
    int lo, hi;
  } steps[] = {{d.sensitivity, res->RES_MOUSE_SENSITIVITY, 1, 50},
               {d.rotation, res->RES_CURSOR_ROTATION, 1, 90},
               {d.movement, res->RES_CURSOR_MOVEMENT, 1, 100},
               {d.scroll_zoom, res->RES_SCROLL_ZOOM, 1, 100}};
  for (const auto &s : steps) {
    EXPECT_EQ(s.slider->GetMin(), s.lo);
    EXPECT_EQ(s.slider->GetMax(), s.hi);
    // 12 lies inside all four ranges, the narrowest being 1 to 50, so no slider clips it.
    scroll(s.slider, 12);
    EXPECT_EQ(s.resource->read(nullptr), 12);
  }
  // Preferences: in the configuration file at once.
  EXPECT_TRUE(config->Flush());
  // Reads the file itself rather than the config object, hence the flush before it. The 12 comes
  // from the last pass of the loop.
  EXPECT_NE(contents(path(".kelmorant.ini")).find("RES_SCROLL_ZOOM=12"), std::string::npos);
}

TEST_F(small_dialogs, values_edited_in_the_configuration_file_show_at_the_first_opening) {
  // The stream is a temporary, closed at the end of this statement, so the whole text is on disk
  // before open() reads it.
  std::ofstream(path("kelmorant.ini").utf8_string())
      << "RES_MOUSE_SENSITIVITY=17\nRES_MOUSE_RIGHT_OVERRIDE=3\nRES_CURSOR_ROTATION=45\n"
         "RES_UNDO_MAX_MEMORY=640\nRES_GLUT_FONT=6\nRES_ICON_SIZE=1\nRES_USE_SCROLLBARS=1\n";
  open();
  menu(ID_GUI_MOUSE);
  small_dialog_controls &d = dialogs();
  EXPECT_TRUE(main_win->mouse_dialog->IsShown());
  EXPECT_EQ(d.sensitivity->GetValue(), 17);
  EXPECT_EQ(d.right_override->GetStringSelection(), "mark");
  EXPECT_EQ(d.rotation->GetValue(), 45);
  // Only the mouse dialog was opened; the undo and view controls must hold their values without
  // being shown.
  EXPECT_EQ(d.undo_memory->GetValue(), "640");
  EXPECT_EQ(d.font->GetStringSelection(), "Cabin 48");
  EXPECT_EQ(d.icon_size->GetStringSelection(), "medium");
  EXPECT_TRUE(d.scrollbars->GetValue());
}

TEST_F(small_dialogs, undo_memory_entries_are_kept_capped_or_refused) {
  open();
  wxTextCtrl *field = dialogs().undo_memory;
  EXPECT_EQ(field->GetValue(), "1024");
  const struct {
    const wchar_t *typed;
    const char *shown;
    // The order matters: refused entries keep the previous value, so they come while that is still
    // 1024. After 40000, capped to 32768, a refused entry would show 32768 instead.
    long limit;
  } cases[] = {{L"-5", "1024", 1024}, {L"\u22125", "1024", 1024}, {L"plenty", "1024", 1024},
               {L"", "1024", 1024},   {L"40000", "32768", 32768}, {L"0", "0", 0},
               {L"512", "512", 512}};
  for (const auto &c : cases) {
    enter(field, c.typed);
    EXPECT_EQ(field->GetValue(), c.shown) << wxString(c.typed);
    EXPECT_EQ(res->RES_UNDO_MAX_MEMORY->read(nullptr), c.limit) << wxString(c.typed);
  }
  // Refusing or capping an entry is silent.
  EXPECT_TRUE(boxes.empty());
}

TEST_F(small_dialogs, turning_undo_off_with_history_asks_first) {
  open();
  wxToggleButton *button = dialogs().undo_enable;
  EXPECT_TRUE(button->GetValue());
  EXPECT_EQ(button->GetLabel(), "Disable Undo/Redo");
  res->RES_LIGHTING_AMBIENT->write(0.6); // one step of history
  // Without a step in the history there would be nothing to ask about, and the checks below would
  // prove nothing.
  ASSERT_GT(main_win->menu_undo->GetMenuItemCount(), 0u);

  // The hook reads box_answer when the box appears, so it is set before the toggle.
  box_answer = wxID_NO;
  toggle(button, false);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].message, "This will delete the current undo/redo history.\nDo you want to continue?");
  EXPECT_EQ(boxes[0].caption, "Disable Undo/Redo");
  EXPECT_TRUE(button->GetValue()); // pressed again
  EXPECT_TRUE(res->RES_UNDO_ENABLED->read(nullptr));
  EXPECT_TRUE(base_res_t::undo_enabled);

  box_answer = wxID_YES;
  toggle(button, false);
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_FALSE(res->RES_UNDO_ENABLED->read(nullptr));
  EXPECT_FALSE(base_res_t::undo_enabled);
  EXPECT_EQ(button->GetLabel(), "Enable Undo/Redo");
  EXPECT_EQ(main_win->menu_undo->GetMenuItemCount(), 0u);

  // A group box with undo off takes no copies and leaves undo off.
  tick(dialogs().undo_groups[0], false);
  // With undo on, ticking this box would take a new landmark copy; here the pointer must stay
  // null.
  tick(dialogs().undo_groups[0], true);
  EXPECT_FALSE(base_res_t::undo_enabled);
  EXPECT_EQ(saved_res_landmark, nullptr);

  toggle(button, true);
  EXPECT_TRUE(res->RES_UNDO_ENABLED->read(nullptr));
  EXPECT_TRUE(base_res_t::undo_enabled);
  EXPECT_EQ(button->GetLabel(), "Disable Undo/Redo");

  // In expert mode nothing is asked.
  res->RES_LIGHTING_AMBIENT->write(0.2);
  res->RES_EXPERT_MODE->write(true);
  toggle(button, false);
  // Still the two earlier questions, so switching undo back on didn't ask either.
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_FALSE(base_res_t::undo_enabled);
}

TEST_F(small_dialogs, group_boxes_set_their_bit_and_retake_the_copies) {
  open();
  small_dialog_controls &d = dialogs();
  const char *labels[] = {"Landmark and curve data",  "Object contour data",          "Object properties",
                          "Image display parameters", "Thickness related parameters", "Thickness display settings",
                          "General display settings", "Graphics display settings",    "Volume display settings"};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(d.undo_groups[i]->GetLabel(), labels[i]);
    EXPECT_TRUE(d.undo_groups[i]->GetValue());
  }
  ASSERT_NE(saved_res_landmark, nullptr);
  tick(d.undo_groups[0], false);
  // All nine boxes ticked make 4046. Box 0 holds the bit worth 2, leaving 4044; box 1 holds the
  // one worth 4, leaving 4042.
  EXPECT_EQ(res->RES_UNDO_GROUPS->read(nullptr), 4046 - 2);
  EXPECT_EQ(saved_res_landmark, nullptr);
  tick(d.undo_groups[0], true);
  EXPECT_EQ(res->RES_UNDO_GROUPS->read(nullptr), 4046);
  EXPECT_NE(saved_res_landmark, nullptr);
  tick(d.undo_groups[1], false);
  EXPECT_EQ(res->RES_UNDO_GROUPS->read(nullptr), 4046 - 4);
}

TEST_F(small_dialogs, view_font_icons_and_scrollbars) {
  open();
  small_dialog_controls &d = dialogs();
  ASSERT_EQ(d.font->GetCount(), 11u);
  EXPECT_EQ(d.font->GetString(0), "Cabin 16");
  EXPECT_EQ(d.font->GetString(10), "Cabin 96");
  EXPECT_EQ(d.font->GetStringSelection(), "Cabin 28");
  choose(d.font, 5);
  EXPECT_EQ(res->RES_GLUT_FONT->read(nullptr), 5);

  EXPECT_EQ(d.icon_size->GetStringSelection(), "auto");
  // The list position is one above the stored value: entry 3 stores 2 and gives icons 48 wide,
  // entry 1 stores 0 and gives 24.
  choose(d.icon_size, 3);
  EXPECT_EQ(res->RES_ICON_SIZE->read(nullptr), 2);
  EXPECT_EQ(main_win->tool_bar->FindById(ID_TOOL_DRAW)->GetNormalBitmap().GetWidth(), 48);
  choose(d.icon_size, 1);
  EXPECT_EQ(res->RES_ICON_SIZE->read(nullptr), 0);
  EXPECT_EQ(main_win->tool_bar->FindById(ID_TOOL_DRAW)->GetNormalBitmap().GetWidth(), 24);

  tick(d.scrollbars, true);
  EXPECT_TRUE(res->RES_USE_SCROLLBARS->read(nullptr));
}

TEST_F(small_dialogs, the_comment_shows_the_data_files_lines_and_edits_are_saved) {
  open();
  // Opens a copy in the home folder, so the save below leaves the shared test data untouched.
  open_test_data_file("short", 5);
  ASSERT_GT(res->RES_BUF_FRAMES->read(nullptr), 0);
  wxTextCtrl *field = dialogs().comment;
  ASSERT_EQ(res->COMMENT->read(nullptr)->size(), 2u);
  const wxString first = (*res->COMMENT->read(nullptr))[0], second = (*res->COMMENT->read(nullptr))[1];
  EXPECT_TRUE(first.Contains("Fixture document"));
  EXPECT_EQ(field->GetValue(), first + "\n" + second + "\n");
  // Filling the field from the file must not count as an edit.
  EXPECT_FALSE(base_res_t::file_needs_save(3, nullptr));

  field->SetInsertionPointEnd();
  // The field's text ends in a newline, so this starts a third line instead of lengthening the
  // second. WriteText sends a text event, as typing does, which ChangeValue would not.
  field->WriteText("third line");
  ASSERT_EQ(res->COMMENT->read(nullptr)->size(), 3u);
  EXPECT_EQ((*res->COMMENT->read(nullptr))[2], "third line");
  wxString groups;
  EXPECT_TRUE(base_res_t::file_needs_save(3, &groups));
  EXPECT_NE(groups.Find("Image parameters"), wxNOT_FOUND);

  menu(ID_FILE_SAVE);
  EXPECT_FALSE(base_res_t::file_needs_save(3, nullptr));
  const std::string saved = contents(path("short.dq"));
  EXPECT_NE(saved.find("# third line\n"), std::string::npos) << saved;
  // Checks the order too: the new line directly follows the old ones.
  EXPECT_NE(saved.find("second comment line\n# third line\n"), std::string::npos) << saved;

  // Closing the data empties the field.
  menu(ID_FILE_CLOSE);
  EXPECT_EQ(field->GetValue(), "");
}
