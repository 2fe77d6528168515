/*
 * Builds the main window, shows its settings dialogs and takes it down again. The constructor
 * makes the menus, toolbar and tree of nested splitters first, then fills the notebooks with pages
 * and binds the event table once the windows exist. One change procedure links the frame to the
 * program's resources, and it has to be withdrawn from them before it is deleted. Closing runs in
 * two stages: OnClose asks about unsaved work and stores the configuration, and the destructor
 * later releases pages, dialogs and the global pointer to the window.
 */
#include "app/main_frame.h"
#include "app/quiet_status_bar.h"

#include "app/event_tables.h"
#include "app/kelmorant.h"
#include "app/logic/shell_logic.h"
#include "app/wx_ui_port.h"
#include "resources/res_catalogue.h"
#include "view3d/outline_canvas.h"
#include "views/centre_canvas.h"
#include "views/corner_canvas.h"
#include "views/message_box.h"
#include "views/review_canvas.h"
#include "volume/document_files.h"

#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/fileconf.h>
#include <wx/filesys.h>
#include <wx/fs_inet.h>
#include <wx/html/helpctrl.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

MainFrame::MainFrame(const wchar_t *title, int x, int y, int width, int height)
    : wxFrame(nullptr, wxID_ANY, title ? wxString(title) : wxString(), wxPoint(x, y), wxSize(width, height),
              wxDEFAULT_FRAME_STYLE, "kelmorant_main_frame") {
  play_watch.Start(0);
  // This same pointer is what OnClose and the destructor pass to remove_worry, so it must stay
  // unchanged until the frame has withdrawn from every resource.
  changed_proc = new pmf_functor<MainFrame>(this, &MainFrame::main_frame_changed);
  SetTitle(wxString("Kelmorant ") + SVERSION);
  build_menus();

  const wxString exec_dir = res->RES_EXEC_DIR->read(nullptr);
  {
    wxLogNull quiet; // a missing icon file leaves the frame without an icon
    wxIcon icon;
    if (icon.LoadFile(exec_dir + "/qz_icon_128.bmp", wxBITMAP_TYPE_BMP)) SetIcons(wxIconBundle(icon));
  }

  build_toolbar();
  build_window_tree(width);

  CreateStatusBar(3, wxSTB_DEFAULT_STYLE, 0);
  int styles[3] = {wxSB_SUNKEN, wxSB_SUNKEN, wxSB_SUNKEN};
  GetStatusBar()->SetStatusStyles(3, styles);

  // The pages need the notebooks as parents, so this must follow build_window_tree.
  CreateTaskPages(task_notebook);
  CreateVisualPages(visual_notebook);
  CreateConfigDialogs(this);

  set_up_help();

  // Field 0 is left to the toolkit, which by default shows menu and tool help there.
  SetStatusText(watch(res->RES_ALERT_STRING), 1);
  SetStatusText(watch(res->RES_ASCII_FILENAME).GetFullPath(), 2);

  // File system handlers are shared by the whole process, so the test keeps another frame from
  // adding a second one. wxFileSystem owns the handler from here on.
  if (!wxFileSystem::HasHandlerForPath("http://x/")) wxFileSystem::AddHandler(new wxInternetFSHandler);

  make_cursors();

  int p = SizeToPixels(wxSize(pane_size, -1)).x;
  left_splitter->SetSizeHints(p, 100);
  right_splitter->SetSizeHints(100, p);
  // Gravity is the share of a size change that goes to the first pane. In a wide frame 0.0 on the
  // left and 1.0 on the right keep both notebooks at their width, so 100 extra pixels all go to
  // the views, which divide them evenly at 0.5.
  left_splitter->SetSashGravity(0.0);
  right_splitter->SetSashGravity(1.0);
  topbot_splitter->SetSashGravity(0.5);
  lr_splitter->SetSashGravity(0.5);
  centre_lr_splitter->SetSashGravity(0.5);

  right_panel->GetSizer()->Fit(topbot_splitter);
  for (wxWindow *w : std::initializer_list<wxWindow *>{left_splitter, right_splitter, topbot_splitter, lr_splitter,
                                                       centre_lr_splitter, note_splitter})
    w->Layout();

  // Bound late so that events sent while the windows are being built cannot reach these handlers
  // before the members they use are set.
  bind_event_table(this, main_frame_event_table());
  attach_undo_menus();
  keep_panes_whole();
}

// CreateStatusBar calls this virtual function to get its bar. The call from the constructor
// arrives here because MainFrame's own constructor is already running.
wxStatusBar *MainFrame::OnCreateStatusBar(int number, long style, wxWindowID id, const wxString &name) {
  auto *bar = new quiet_status_bar(this, id, style, name);
  bar->SetFieldsCount(number);
  return bar;
}

MainFrame::~MainFrame() {
  detach_undo_menus();
  // Nothing may call the change procedures once they are gone.
  if (res) {
    for (base_res_t *r : watched)
      r->remove_worry(changed_proc);
    // Withdrawn apart from the watched list, because OnClose does it only when the play tool is
    // pressed.
    res->RES_IDLE_EVENT->remove_worry(changed_proc);
  }
  delete changed_proc;
  changed_proc = nullptr;
  // The wxFrame base destructor deletes the remaining child windows after this body, so the
  // release calls come while the frame's children can still exist.
  release_draw_page();
  release_thickness_task_page();
  release_script_page();
  release_visual_pages();
  release_ssm_page();
  release_pressure_task_page();
  release_spine_task_page();
  release_config_dialogs();
  delete help_controller;
  help_controller = nullptr;
  // The global pointer is cleared only if it names this frame, so destroying another frame leaves
  // the registered one in place.
  if (main_win == this) {
    // No dialog may name the window as its parent once it is gone.
    remove_dialog_port();
    set_main_window(nullptr);
    main_win = nullptr;
  }
}

// left_splitter sets the notebooks beside right_splitter, whose right_panel stacks the views above
// the frame slider. Each window is created with its final parent, so the order here runs from the
// outside in.
void MainFrame::build_window_tree(int width) {
  const long split_style = wxSP_3DSASH | wxSP_LIVE_UPDATE | wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE;
  left_splitter =
      new wxSplitterWindow(this, ID_LEFT_SPLITTER, wxDefaultPosition, wxDefaultSize, split_style, "splitter");
  right_splitter =
      new wxSplitterWindow(left_splitter, ID_RIGHT_SPLITTER, wxDefaultPosition, wxDefaultSize, split_style, "splitter");
  note_splitter =
      new wxSplitterWindow(left_splitter, ID_NOTE_SPLITTER, wxDefaultPosition, wxDefaultSize, split_style, "splitter");
  task_notebook =
      new wxNotebook(note_splitter, ID_TASK_NOTEBOOK, wxDefaultPosition, wxDefaultSize, wxNB_TOP | wxNB_NOPAGETHEME);
  // Measured in dialog units, so it follows the font; it must be set before the conversion to
  // pixels below, and the constructor converts it again for the size hints.
  pane_size = 120;
  right_panel =
      new wxPanel(right_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxWANTS_CHARS);

  const int p = SizeToPixels(wxSize(pane_size, -1)).x;
  left_splitter->SplitVertically(note_splitter, right_splitter, p);
  left_splitter->SetMinimumPaneSize(p);

  if (narrow_frame(width)) {
    visual_notebook = new wxNotebook(note_splitter, ID_VISUAL_NOTEBOOK, wxDefaultPosition, wxDefaultSize,
                                     wxNB_TOP | wxNB_NOPAGETHEME);
    // Initialize gives a splitter a single pane. A narrow frame has no right-hand column, and the
    // visual notebook goes below the task notebook instead.
    right_splitter->Initialize(right_panel);
    note_splitter->SplitHorizontally(task_notebook, visual_notebook, -p);
  } else {
    visual_notebook = new wxNotebook(right_splitter, ID_VISUAL_NOTEBOOK, wxDefaultPosition, wxDefaultSize,
                                     wxNB_TOP | wxNB_NOPAGETHEME);
    // A negative sash position sets the size of the second pane: with p = 300 the visual notebook
    // gets 300 pixels and the views the rest.
    right_splitter->SplitVertically(right_panel, visual_notebook, -p);
    note_splitter->Initialize(task_notebook);
  }
  right_splitter->SetMinimumPaneSize(p);
  note_splitter->SetMinimumPaneSize(20); // raised to the notebooks' need once they have pages

  auto *sizer = new wxBoxSizer(wxVERTICAL);
  topbot_splitter = new wxSplitterWindow(right_panel, ID_TOPBOT_SPLITTER, wxDefaultPosition, wxDefaultSize,
                                         split_style | wxWANTS_CHARS, "splitter");
  sizer->Add(topbot_splitter, 10, wxEXPAND);

  const long current = watch(res->RES_BUF_CURRENT_FRAME);
  const long frames = res->RES_BUF_FRAMES->read(nullptr);
  // The toolkit's slider needs a maximum above its minimum: with fewer than two frames
  // it is given 0 to 1 and disabled, as the change procedure does.
  frame_slider = new wxSlider(right_panel, ID_FRAME_SLIDER, current, 0, frames > 1 ? frames - 1 : 1, wxDefaultPosition,
                              wxDefaultSize, wxSL_HORIZONTAL | wxSL_VALUE_LABEL);
  // One page step moves a single frame, so paging through the slider skips none.
  frame_slider->SetPageSize(1);
  frame_slider->Enable(frames > 1);
  sizer->Add(frame_slider, 0, wxEXPAND);
  right_panel->SetSizer(sizer);

  const long view_style = wxHSCROLL | wxVSCROLL | wxWANTS_CHARS;
  lr_splitter = new wxSplitterWindow(topbot_splitter, ID_LR_SPLITTER, wxDefaultPosition, wxDefaultSize,
                                     split_style | wxWANTS_CHARS, "splitter");
  review_win = new review_canvas(lr_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, view_style, "review_canvas");
  outline_win =
      new outline_canvas(lr_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, view_style, "outline_canvas");

  centre_lr_splitter = new wxSplitterWindow(topbot_splitter, ID_CENTRE_LR_SPLITTER, wxDefaultPosition, wxDefaultSize,
                                            split_style | wxWANTS_CHARS, "splitter");
  centre_win =
      new centre_canvas(centre_lr_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, view_style, "centre_canvas");
  corner_win =
      new corner_canvas(centre_lr_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, view_style, "corner_canvas");
  blank_win = new wxPanel(centre_lr_splitter, wxID_ANY);

  // A sash position of 0 splits the window in the middle.
  topbot_splitter->SplitHorizontally(lr_splitter, centre_lr_splitter, 0);
  // A minimum above zero also stops the user from dragging a pane shut, which would unsplit the
  // window.
  topbot_splitter->SetMinimumPaneSize(20);
  lr_splitter->SplitVertically(review_win, outline_win, 0);
  lr_splitter->SetMinimumPaneSize(40);
  centre_lr_splitter->Initialize(blank_win);
  // Both canvases are children of the splitter but not yet panes of it, so unless hidden they
  // would lie over the blank panel at their default place.
  centre_win->Hide();
  corner_win->Hide();
  centre_lr_splitter->SetMinimumPaneSize(40);
}

// Only the width gets the extra widening; the height is converted as it stands. Callers that need
// just a width pass -1 as the height and read x.
wxSize MainFrame::SizeToPixels(wxSize size) {
  wxSize converted = ConvertDialogToPixels(size);
  converted.x = widen_converted_width(converted.x);
  return converted;
}

// A negative argument means "unchanged": after 100 frames were reported, (25, -1) stores the rate
// and still returns "100 frames loaded." The rate is kept but does not appear in the text.
wxString MainFrame::UpdateMainInfoLab(double rate, long frames) {
  if (rate >= 0) keep_fps = rate; // NaN and negative rates keep the last one
  if (frames >= 0) keep_tf = frames;
  return wxString::Format("%li frames ", keep_tf) + "loaded.";
}

void MainFrame::OnMenuOpen(wxMenuEvent &) {}

// The dialogs are modeless and reused: one already open is just brought to the front. A null
// dialog changes nothing, not even the help page, and a null page keeps the current help page.
void MainFrame::show_dialog(wxDialog *dialog, const char *page) {
  if (!dialog) return;
  if (!dialog->IsShown()) dialog->Show();
  dialog->Raise();
  if (page) help_page = page;
}

void MainFrame::OnFileComment(wxCommandEvent &) { show_dialog(comment_dialog, nullptr); }
void MainFrame::OnConfigPositions(wxCommandEvent &) { show_dialog(location_dialog, "positions.htm"); }
void MainFrame::OnConfigDICOM(wxCommandEvent &) { show_dialog(display_dialog, "dicom_display.htm"); }
void MainFrame::OnConfigGraphics(wxCommandEvent &) { show_dialog(graphics_dialog, "graphics.htm"); }
void MainFrame::OnEditUndo(wxCommandEvent &) { show_dialog(undo_dialog, "undo_settings.htm"); }
void MainFrame::OnGUIMouse(wxCommandEvent &) { show_dialog(mouse_dialog, "mouse_shortcuts.htm"); }
void MainFrame::OnGUIDisplay(wxCommandEvent &) { show_dialog(view_dialog, "view_settings.htm"); }

void MainFrame::OnClose(wxCloseEvent &event) {
  // The order of the test matters: a close that follows a script skips the question about unsaved
  // work altogether.
  if (!closing_after_script && !unsaved_work_may_go(changes_end::program)) {
    if (event.CanVeto()) event.Veto();
    return;
  }
  // Playback stops with the window: the main window no longer watches the idle resource,
  // and the application unbinds its idle handler.
  if (tool_bar && tool_bar->FindById(ID_PLAY_PAUSE) && tool_bar->GetToolState(ID_PLAY_PAUSE) && res)
    res->RES_IDLE_EVENT->remove_worry(changed_proc);
  // Close(true) forces the help window shut, so it cannot veto and outlast the main window.
  if (help_controller && help_controller->GetFrame()) help_controller->GetFrame()->Close(true);
  // Pending settings are written while the configuration object still exists; the next line frees
  // it.
  if (config) config->Flush();
  // Set returns the former global object, so one statement both detaches and deletes it.
  delete wxConfigBase::Set(nullptr);
  // Destroy delays the deletion of a top-level window until pending events are handled, so the
  // destructor runs after this handler has returned.
  Destroy();
}
