// The main window following the resources: File items, tools and slider with the frames,
// playback, tools and display switches, text fields committed on leaving, the Undo and
// Redo history and the status bar.

#include "control_events.h"
#include "shell_fixture.h"
#include "ui/ssm_task_page.h"
#include "volume/dicom_utility.h"

#include <wx/ffile.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

namespace {

class main_window : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    ASSERT_NE(main_win, nullptr);
    boxes.clear();
    log.clear();
  }
  void TearDown() override {
    dicom_utility::clear_dicom();
    shell_fixture::TearDown();
  }

  static void command(int id, int value = 0) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetInt(value);
    main_win->GetEventHandler()->ProcessEvent(event);
  }
  // A click on a check tool: the toolkit flips it, then sends the command.
  static void click_tool(int id) {
    wxToolBar *bar = main_win->tool_bar;
    bar->ToggleTool(id, !bar->GetToolState(id));
    command(id, bar->GetToolState(id));
  }
  static bool pressed(int id) { return main_win->tool_bar->GetToolState(id); }
  static void pulse() { res->RES_IDLE_EVENT->write(-1, -2, -2, -2); }
};

TEST_F(main_window, file_items_tools_and_slider_follow_the_frames) {
  wxMenu *file = main_win->menu_file;
  auto check = [&](bool loaded) {
    EXPECT_EQ(file->IsEnabled(ID_FILE_OPEN), !loaded);
    EXPECT_EQ(file->IsEnabled(ID_DIR_OPEN), !loaded);
    for (int id : {ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVEAS, ID_FILE_COMMENT, ID_FILE_EXPORT_FRAMES})
      EXPECT_EQ(file->IsEnabled(id), loaded) << id;
    EXPECT_EQ(main_win->tool_bar->GetToolEnabled(ID_CLEAR_RECORD), loaded);
    EXPECT_EQ(main_win->tool_bar->GetToolEnabled(ID_PLAY_PAUSE), loaded);
  };
  check(false);
  res->RES_BUF_FRAMES->write(10);
  check(true);
  EXPECT_EQ(main_win->frame_slider->GetMax(), 9);

  res->RES_BUF_FRAMES->write(20);
  res->RES_BUF_CURRENT_FRAME->write(12);
  EXPECT_EQ(main_win->frame_slider->GetValue(), 12);
  res->RES_BUF_FRAMES->write(10);
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 9);
  EXPECT_EQ(main_win->frame_slider->GetValue(), 9);

  res->RES_BUF_FRAMES->write(0);
  check(false);
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 0);
  EXPECT_EQ(main_win->frame_slider->GetValue(), 0);
}

TEST_F(main_window, resliced_export_needs_positions_and_the_ortho_or_reslice_page) {
  res->RES_POS_REC->write(true);
  res->RES_BUF_FRAMES->write(4);
  EXPECT_FALSE(main_win->menu_file->IsEnabled(ID_FILE_EXPORT_VOXELS));
  command(ID_VISUAL_RESLICE);
  EXPECT_EQ(res->RES_CURRENT_VISUAL_PAGE->read(nullptr), 2);
  EXPECT_TRUE(main_win->menu_file->IsEnabled(ID_FILE_EXPORT_VOXELS));
  EXPECT_FALSE(main_win->menu_file->IsEnabled(ID_FILE_EXPORT_DATA)); // no frame spacing
  res->RES_POS_REC->write(false);
  EXPECT_FALSE(main_win->menu_file->IsEnabled(ID_FILE_EXPORT_VOXELS));
}

TEST_F(main_window, slider_and_keys_move_the_current_frame) {
  res->RES_BUF_FRAMES->write(5);
  wxScrollEvent drag(wxEVT_SCROLL_THUMBTRACK, ID_FRAME_SLIDER, 3);
  main_win->GetEventHandler()->ProcessEvent(drag);
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 3);
  // Every scroll type reaches the handler; the same position again sends nothing.
  res->RES_BUF_CURRENT_FRAME->write(1);
  wxScrollEvent release(wxEVT_SCROLL_THUMBRELEASE, ID_FRAME_SLIDER, 3);
  main_win->GetEventHandler()->ProcessEvent(release);
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 1);
  wxScrollEvent changed(wxEVT_SCROLL_CHANGED, ID_FRAME_SLIDER, 7); // past the last frame
  main_win->GetEventHandler()->ProcessEvent(changed);
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 1);

  auto key = [](int code) {
    wxKeyEvent k(wxEVT_KEY_DOWN);
    k.m_keyCode = code;
    main_win->GetEventHandler()->ProcessEvent(k);
  };
  key(WXK_RIGHT);
  key(WXK_SPACE);
  key(WXK_UP);
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 4);
  key(WXK_RIGHT); // at the last frame
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 4);
  EXPECT_EQ(main_win->frame_slider->GetValue(), 4);
  key(WXK_LEFT);
  key(WXK_DOWN);
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 2);
}

TEST_F(main_window, playback_steps_through_frames_40_ms_apart_and_stops_at_the_end) {
  const long n = 5;
  for (long i = 0; i < n; ++i)
    bufp->timestamps.push_back(1000000 + (uint64_t)i * 400000);
  res->RES_BUF_FRAMES->write(n);
  main_win->info_label->SetLabel(main_win->UpdateMainInfoLab(-1, n)); // as a reader does

  click_tool(ID_PLAY_PAUSE);
  EXPECT_TRUE(app().idle_handler_bound);
  // Waiting within the gap is covered by the headless playback rules; here a pulse
  // only comes once the gap has passed, so a slow machine cannot upset the count.
  wxMilliSleep(60);
  for (long frame = 1; frame < n; ++frame) {
    pulse();
    EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), frame);
  }
  EXPECT_TRUE(pressed(ID_PLAY_PAUSE));
  pulse(); // at the last frame playback ends
  EXPECT_FALSE(pressed(ID_PLAY_PAUSE));
  EXPECT_FALSE(app().idle_handler_bound);
  EXPECT_EQ(main_win->info_label->GetLabel(), "5 frames loaded.");

  // Rewind goes back to the start; playing again and closing unbinds the idle handler.
  command(ID_CLEAR_RECORD);
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 0);
  click_tool(ID_PLAY_PAUSE);
  EXPECT_TRUE(app().idle_handler_bound);
  main_win->closing_after_script = true;
  main_win->Close(true);
  EXPECT_FALSE(app().idle_handler_bound);
  settle();
  EXPECT_EQ(main_win, nullptr);
}

TEST_F(main_window, set_tool_and_the_draw_tools_second_click) {
  EXPECT_EQ(main_win->SetTool(4), 1); // Drag was the tool
  EXPECT_EQ((long)res->RES_TOOL->read(nullptr), 3);
  EXPECT_TRUE(pressed(ID_TOOL_DRAW));
  EXPECT_FALSE(pressed(ID_TOOL_DRAG));
  EXPECT_EQ(main_win->help_page, "toolbar.htm");
  EXPECT_EQ(main_win->SetTool(4), -1); // already pressed
  EXPECT_EQ(main_win->SetTool(0), -1);
  EXPECT_EQ(main_win->SetTool(8), -1);
  main_win->tool_bar->EnableTool(ID_TOOL_ZOOM, false);
  EXPECT_EQ(main_win->SetTool(7), -1);
  EXPECT_EQ(main_win->SetTool(1), 4);

  main_win->SetTool(4);
  EXPECT_FALSE(res->RES_TOOL_JUST_CURRENT->read(nullptr));
  click_tool(ID_TOOL_DRAW); // the pressed Draw tool again
  EXPECT_TRUE(pressed(ID_TOOL_DRAW));
  EXPECT_TRUE(res->RES_TOOL_JUST_CURRENT->read(nullptr));
  click_tool(ID_TOOL_DRAW);
  EXPECT_FALSE(res->RES_TOOL_JUST_CURRENT->read(nullptr));

  click_tool(ID_TOOL_SELECT);
  EXPECT_EQ((long)res->RES_TOOL->read(nullptr), 1);
  EXPECT_FALSE(pressed(ID_TOOL_DRAW));
  click_tool(ID_TOOL_SELECT); // only stays pressed
  EXPECT_TRUE(pressed(ID_TOOL_SELECT));
  EXPECT_FALSE(res->RES_TOOL_JUST_CURRENT->read(nullptr));
}

// A click on a display switch flips its tool before the handler runs; where the automatic
// rule leaves the switch as it was (Erase on a page that shows nothing), the tool must
// still show what the switch is.
TEST_F(main_window, a_switch_left_as_it_was_keeps_its_tool_in_step) {
  command(ID_TASK_SCRIPT);
  ASSERT_EQ(res->RES_CURRENT_TASK_PAGE->read(nullptr), 4);
  main_win->SetTool(6); // Erase
  for (auto [tool, lock, shown] : {std::tuple{ID_SEE_MARK, res->RES_SEE_MARK_LOCKED, res->RES_SEE_MARK},
                                   std::tuple{ID_SEE_DRAW, res->RES_SEE_DRAW_LOCKED, res->RES_SEE_DRAW}}) {
    lock->write(2); // always hidden
    ASSERT_FALSE(shown->read(nullptr));
    ASSERT_FALSE(pressed(tool));
    click_tool(tool); // hidden -> automatic: Erase and the Script page leave it hidden
    EXPECT_EQ(lock->read(nullptr), 0);
    EXPECT_FALSE(shown->read(nullptr)) << tool;
    EXPECT_FALSE(pressed(tool)) << tool;
  }
}

TEST_F(main_window, display_switches_step_and_follow_the_tool) {
  res->RES_SEE_MARK_LOCKED->write(0);
  const long expected[] = {1, 2, 0};
  const bool shown[] = {true, false, false}; // automatic with Drag on the Draw page: hidden
  for (int i = 0; i < 3; ++i) {
    click_tool(ID_SEE_MARK);
    EXPECT_EQ(res->RES_SEE_MARK_LOCKED->read(nullptr), expected[i]);
    EXPECT_EQ(res->RES_SEE_MARK->read(nullptr), shown[i]) << i;
    EXPECT_EQ(pressed(ID_SEE_MARK), shown[i]) << i;
  }
  main_win->SetTool(3); // Mark shows landmarks
  EXPECT_TRUE(res->RES_SEE_MARK->read(nullptr));
  main_win->SetTool(6); // Erase leaves them shown
  EXPECT_TRUE(res->RES_SEE_MARK->read(nullptr));
  main_win->SetTool(1); // Drag on the Draw page hides them
  EXPECT_FALSE(res->RES_SEE_MARK->read(nullptr));
  command(ID_TASK_LANDMARKS);
  EXPECT_EQ(res->RES_CURRENT_TASK_PAGE->read(nullptr), 2);
  EXPECT_TRUE(res->RES_SEE_MARK->read(nullptr));

  res->RES_SEE_OUTLINES->write(0);
  for (long want : {1, 2, 0}) {
    click_tool(ID_SEE_OUTLINES);
    EXPECT_EQ(res->RES_SEE_OUTLINES->read(nullptr), want);
    EXPECT_EQ(pressed(ID_SEE_OUTLINES), want != 0);
  }
  const bool cog = res->RES_DISPLAY_COG->read(nullptr);
  click_tool(ID_SEE_INFO);
  EXPECT_EQ(res->RES_DISPLAY_COG->read(nullptr), !cog);
  EXPECT_EQ(pressed(ID_SEE_INFO), !cog);
  click_tool(ID_LOCK_ZOOM);
  EXPECT_TRUE(res->RES_LOCK_ZOOM->read(nullptr));
}

TEST_F(main_window, invert_image_turns_the_orthogonal_planes_over) {
  reslice_info *planes = res->RES_RESLICE->read(nullptr);
  planes[1].normal = {1, 0, 0};
  planes[1].up = {0, 1, 0};
  planes[2].normal = {0, 0, 1};
  planes[2].up = {0, 1, 0};
  const long raised = res->RESLICE->write_count;
  click_tool(ID_BSCAN_INVERT);
  EXPECT_TRUE(res->RES_INVERT_BSCAN->read(nullptr));
  EXPECT_TRUE(pressed(ID_BSCAN_INVERT));
  EXPECT_EQ(planes[1].normal, vertex3d(1, 0, 0));
  EXPECT_EQ(planes[1].up, vertex3d(0, -1, 0));
  EXPECT_EQ(planes[2].normal, vertex3d(0, 0, -1));
  EXPECT_EQ(planes[2].up, vertex3d(0, -1, 0));
  EXPECT_EQ(res->RESLICE->write_count, raised + 2);
}

TEST_F(main_window, visual_items_choose_pages_by_kind) {
  command(ID_VISUAL_THICKNESS);
  EXPECT_EQ(main_win->visual_notebook->GetSelection(), 4);
  EXPECT_EQ(main_win->help_page, "vis_thickness.htm");
  command(7526); // the blank page, as the Visual menu's first item
  EXPECT_EQ(main_win->visual_notebook->GetSelection(), 0);
  EXPECT_EQ(res->RES_CURRENT_VISUAL_PAGE->read(nullptr), 0);
  command(7528);
  EXPECT_EQ(res->RES_CURRENT_VISUAL_PAGE->read(nullptr), 1);
  command(7527);
  EXPECT_EQ(res->RES_CURRENT_VISUAL_PAGE->read(nullptr), 2);
  command(ID_TASK_THICKNESS); // the Thickness task brings its visual page
  EXPECT_EQ(res->RES_CURRENT_TASK_PAGE->read(nullptr), 3);
  EXPECT_EQ(res->RES_CURRENT_VISUAL_PAGE->read(nullptr), 4);
  EXPECT_EQ(main_win->help_page, "thickness.htm");
}

TEST_F(main_window, leaving_a_modified_field_commits_it_like_enter) {
  auto *field = new wxTextCtrl(main_win->task_notebook->GetPage(3), 7331, "1.5", wxDefaultPosition, wxDefaultSize,
                               wxTE_PROCESS_ENTER);
  field->Bind(wxEVT_KILL_FOCUS, &MainFrame::OnTextCtrlKillFocus, main_win);
  std::vector<wxString> committed;
  main_win->Bind(
      wxEVT_TEXT_ENTER,
      [&](wxCommandEvent &e) {
        committed.push_back(e.GetString());
        e.Skip();
      },
      7331);
  auto leave = [&] {
    wxFocusEvent lost(wxEVT_KILL_FOCUS, field->GetId());
    lost.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(lost);
  };
  leave(); // not modified: nothing is sent
  EXPECT_TRUE(committed.empty());
  EXPECT_EQ(res->RES_THICKNESS_A->read(nullptr), 1e10);
  field->ChangeValue("2.25");
  field->MarkDirty();
  leave();
  ASSERT_EQ(committed.size(), 1u);
  EXPECT_EQ(committed[0], "2.25");
  // The outer density's handler took it.
  EXPECT_EQ(res->RES_THICKNESS_A->read(nullptr), 2.25);
}

class undo_menus : public main_window {
protected:
  void SetUp() override {
    main_window::SetUp();
    base_res_t::enable_undo();
  }
  // One user step per call: two resources in turn, so no step joins the one before.
  static void user_steps(int count) {
    for (int i = 0; i < count; ++i) {
      if (i % 2 == 0)
        res->RES_SIMPLIFY_THRESH->write(100 + i);
      else
        res->RES_SEGMENT_OBJECTS->write(100 + i);
    }
  }
  static wxString description(size_t newest) {
    const auto &list = base_res_t::undo_list;
    return list[list.size() - 1 - newest].description;
  }
};

TEST_F(undo_menus, history_lists_the_forty_newest_steps) {
  EXPECT_FALSE(main_win->menu_edit->IsEnabled(ID_EDIT_UNDO));
  EXPECT_EQ(main_win->menu_edit->GetHelpString(ID_EDIT_UNDO), "Nothing to undo");
  EXPECT_EQ(main_win->menu_undo->GetMenuItemCount(), 0u);

  user_steps(45);
  ASSERT_EQ(base_res_t::undo_list.size(), 45u);
  wxMenu *undo = main_win->menu_undo;
  ASSERT_EQ(undo->GetMenuItemCount(), 40u);
  EXPECT_TRUE(main_win->menu_edit->IsEnabled(ID_EDIT_UNDO));
  EXPECT_EQ(main_win->menu_edit->GetHelpString(ID_EDIT_UNDO), description(0));
  EXPECT_EQ(undo->FindItem(ID_UNDO_FIRST)->GetItemLabel(), " 1: " + description(0) + "\tCtrl+Z");
  EXPECT_EQ(undo->FindItem(ID_UNDO_FIRST + 1)->GetItemLabel(), " 2: " + description(1));
  EXPECT_EQ(undo->FindItem(ID_UNDO_LAST)->GetItemLabel(), "40: " + description(39));
  EXPECT_EQ(undo->GetHelpString(ID_UNDO_LAST), description(39));

  // Choosing entry 3 asks once, listing the three in the order they are
  // undone, newest first, then undoes three steps.
  const wxString d1 = description(0), d2 = description(1), d3 = description(2), d41 = description(40);
  command(ID_UNDO_FIRST + 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].message, "Undo will perform the following:\n " + d1 + "\n " + d2 + "\n " + d3);
  EXPECT_EQ(boxes[0].caption, "Undo");
  EXPECT_EQ(boxes[0].style, wxOK | wxCANCEL | wxICON_EXCLAMATION);
  EXPECT_EQ(base_res_t::undo_list.size(), 42u);
  EXPECT_EQ(undo->GetMenuItemCount(), 40u);
  EXPECT_EQ(undo->FindItem(ID_UNDO_LAST - 2)->GetItemLabel(), "38: " + d41);
  EXPECT_EQ(res->RES_SIMPLIFY_THRESH->read(nullptr), 140); // the 42nd write is current again
  wxMenu *redo = main_win->menu_redo;
  ASSERT_EQ(redo->GetMenuItemCount(), 3u);
  EXPECT_TRUE(redo->FindItem(ID_REDO_FIRST)->GetItemLabel().EndsWith("\tCtrl+Y"));

  // Cancel undoes nothing.
  box_answer = wxID_CANCEL;
  command(ID_UNDO_FIRST + 1);
  EXPECT_EQ(base_res_t::undo_list.size(), 42u);

  // A new user step empties the redo history.
  user_steps(1);
  EXPECT_EQ(redo->GetMenuItemCount(), 0u);
  EXPECT_FALSE(main_win->menu_edit->IsEnabled(ID_EDIT_REDO));
  EXPECT_EQ(main_win->menu_edit->GetHelpString(ID_EDIT_REDO), "Nothing to redo");
}

TEST_F(undo_menus, expert_mode_skips_the_question_for_one_step_only) {
  user_steps(4);
  main_win->menu_edit->Check(ID_EDIT_EXPERT, true); // as a click on the check item leaves it
  command(ID_EDIT_EXPERT);
  EXPECT_TRUE(res->RES_EXPERT_MODE->read(nullptr));
  command(ID_UNDO_FIRST);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(base_res_t::undo_list.size(), 3u);
  command(ID_UNDO_FIRST + 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(base_res_t::undo_list.size(), 1u);
  // Without expert mode one step asks too: its description and a question mark.
  res->RES_EXPERT_MODE->write(false);
  boxes.clear();
  ASSERT_EQ(base_res_t::redo_list.size(), 3u);
  const wxString to_redo = main_win->menu_redo->GetHelpString(ID_REDO_FIRST);
  EXPECT_EQ(to_redo, base_res_t::redo_list.back().description);
  command(ID_REDO_FIRST);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Redo");
  EXPECT_EQ(boxes[0].message, to_redo + "?");
  EXPECT_EQ(base_res_t::redo_list.size(), 2u);
  EXPECT_EQ(base_res_t::undo_list.size(), 2u);
}

TEST_F(undo_menus, a_failed_step_ends_a_multi_step_undo) {
  user_steps(3); // 100 into the first resource, 101 into the second, 102 into the first
  // The middle step's record is damaged: the older step must not be replayed after it.
  auto &middle = base_res_t::undo_list[1];
  middle.data.reset(new uint8_t[4]{1, 2, 3, 4});
  middle.size = 4;
  command(ID_UNDO_FIRST + 2);
  EXPECT_EQ(res->RES_SIMPLIFY_THRESH->read(nullptr), 100); // the newest step was undone
  EXPECT_EQ(base_res_t::undo_list.size(), 1u);             // the oldest is still there
  EXPECT_TRUE(log.contains("Failed when reading")) << log.dump();
}

TEST_F(main_window, status_bar_shows_alerts_and_the_file) {
  res->RES_ALERT_STRING->write("Frame 3 of 10");
  EXPECT_EQ(main_win->GetStatusBar()->GetStatusText(1), "Frame 3 of 10");
  res->RES_ASCII_FILENAME->write(wxFileName(path("a.dq")));
  EXPECT_EQ(main_win->GetStatusBar()->GetStatusText(2), path("a.dq"));

  // An Analyze volume as its reader describes it.
  dicom_utility::dicom.loaded = true;
  dicom_utility::dicom.source = "Analyze";
  res->RES_BUF_FRAMES->write(10);
  res->RES_BUF_DICOM->write(true);
  res->RES_ASCII_FILENAME->write(wxFileName(path("b.hdr")));
  EXPECT_EQ(main_win->GetStatusBar()->GetStatusText(2), "Analyze data: " + path("b.hdr"));
}

} // namespace

namespace {

using optional_pages = shell_fixture;

TEST_F(optional_pages, spine_items_reach_the_spine_pages) {
  {
    wxFFile ini(path("kelmorant.ini"), "w");
    ini.Write("RES_SPINE_TASK=1\nRES_PRESSURE_TASK=1\n");
  }
  ASSERT_TRUE(start({"dir=" + home}));
  ASSERT_NE(main_win, nullptr);
  ASSERT_EQ(main_win->visual_notebook->GetPageCount(), 8u);
  wxCommandEvent spine(wxEVT_MENU, ID_VISUAL_SPINE);
  main_win->GetEventHandler()->ProcessEvent(spine);
  EXPECT_EQ(main_win->visual_notebook->GetSelection(), 7);
  EXPECT_EQ(main_win->help_page, "spine_intro.htm");
  wxCommandEvent panorama(wxEVT_MENU, ID_VISUAL_PANORAMA);
  main_win->GetEventHandler()->ProcessEvent(panorama);
  EXPECT_EQ(res->RES_CURRENT_VISUAL_PAGE->read(nullptr), 6);
  wxCommandEvent task(wxEVT_MENU, ID_TASK_SPINE);
  main_win->GetEventHandler()->ProcessEvent(task);
  EXPECT_EQ(res->RES_CURRENT_TASK_PAGE->read(nullptr), 6);
  EXPECT_EQ(res->RES_CURRENT_VISUAL_PAGE->read(nullptr), 7); // the Spine task brings its page
  // The Spine page counts for the automatic landmark switch.
  EXPECT_TRUE(res->RES_SEE_MARK->read(nullptr));

  // A disabled page is refused.
  main_win->task_notebook->GetPage(4)->Disable();
  wxCommandEvent script(wxEVT_MENU, ID_TASK_SCRIPT);
  main_win->GetEventHandler()->ProcessEvent(script);
  settle();
  EXPECT_EQ(main_win->task_notebook->GetSelection(), 6);
  EXPECT_EQ(res->RES_CURRENT_TASK_PAGE->read(nullptr), 6);
}

} // namespace

TEST_F(main_window, the_frame_view_reads_the_shape_model_sliders) {
  EXPECT_NE(res->RES_FIT_MODEL->read(nullptr), nullptr);
  // The page's first values, then what the user sets on it.
  EXPECT_EQ(main_win->ssm_display_compounding(), 0);
  EXPECT_EQ(main_win->ssm_search_range(), 100);
  EXPECT_EQ(main_win->ssm_next_landmark(), "none");
  scroll(main_win->ssm->compounding_slider, 3);
  scroll(main_win->ssm->search_slider, 40);
  EXPECT_EQ(main_win->ssm_display_compounding(), 3);
  EXPECT_EQ(main_win->ssm_search_range(), 40);
}
