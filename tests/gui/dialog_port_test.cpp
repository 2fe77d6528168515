// The running program's ui port: questions, notices, choices and progress as real
// dialogs on the main window, answered by pressing their buttons; none while a
// script runs.

#include "modal_presser.h"
#include "shell_fixture.h"
#include "unsorted_frames.h"

#include "app/control_ids.h"
#include "core/asked_in_scripts.h"
#include "core/ui_port.h"
#include "ui/script_watch.h"

#include <wx/dirdlg.h>
#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>

#include <dlfcn.h>
#include <functional>
#include <memory>
#include <utility>

namespace {

using dialog_port = shell_fixture;

void write_file(const wxString &name, const char *text) {
  wxFFile f(name, "w");
  f.Write(text);
}

TEST_F(dialog_port, a_question_answers_with_the_button_pressed) {
  ASSERT_TRUE(start({"dir=" + home}));
  struct {
    bool cancel;
    int button;
    int answer;
  } cases[] = {{false, wxID_NO, wxNO}, {false, wxID_YES, wxYES}, {true, wxID_CANCEL, wxCANCEL}, {true, wxID_NO, wxNO}};
  for (auto c : cases) {
    bool has_cancel = false;
    wxWindow *parent = nullptr;
    modal_presser press(c.button, [&](wxDialog &d) {
      has_cancel = d.FindWindow(wxID_CANCEL) != nullptr;
      parent = d.GetParent();
    });
    EXPECT_EQ(ui().question("Keep the frames?", "Frames", c.cancel), c.answer) << c.button;
    EXPECT_TRUE(press.pressed) << c.button;
    EXPECT_EQ(press.title, "Frames");
    EXPECT_EQ(press.text, "Keep the frames?");
    EXPECT_EQ(has_cancel, c.cancel);
    EXPECT_EQ(parent, main_win);
  }
}

TEST_F(dialog_port, a_confirmation_offers_ok_and_cancel) {
  ASSERT_TRUE(start({"dir=" + home}));
  for (int button : {wxID_OK, wxID_CANCEL}) {
    bool has_yes = true, has_cancel = false;
    modal_presser press(button, [&](wxDialog &d) {
      has_yes = d.FindWindow(wxID_YES) != nullptr;
      has_cancel = d.FindWindow(wxID_CANCEL) != nullptr;
    });
    EXPECT_EQ(ui().confirm("Delete the layer?", "Cortical Surface Found"), button == wxID_OK) << button;
    EXPECT_TRUE(press.pressed) << button;
    EXPECT_EQ(press.title, "Cortical Surface Found");
    EXPECT_EQ(press.text, "Delete the layer?");
    EXPECT_FALSE(has_yes);
    EXPECT_TRUE(has_cancel);
  }
}

// An engine's question, asked through the installed port, takes the answer pressed.
TEST_F(dialog_port, sort_dicom_frames_follows_the_answer_in_the_dialog) {
  ASSERT_TRUE(start({"dir=" + home}));
  for (int button : {wxID_NO, wxID_YES}) {
    load_unsorted_frames();
    modal_presser press(button);
    const bool sorted = dicom_utility::check_dicom_frames();
    EXPECT_TRUE(press.pressed);
    EXPECT_EQ(press.title, "Sort DICOM frames");
    EXPECT_EQ(sorted, button == wxID_YES);
    EXPECT_EQ(bufp->images[0].ptr->pixels16[0], button == wxID_YES ? 2 : 0);
  }
  clear_unsorted_frames();
}

TEST_F(dialog_port, a_choice_gives_the_item_selected_or_minus_one) {
  ASSERT_TRUE(start({"dir=" + home}));
  const wxArrayString items = wxSplit("red,green,blue", ',');
  struct {
    int pick; // -1: leave the initial selection
    int button;
    int answer;
  } cases[] = {{-1, wxID_OK, 1}, {2, wxID_OK, 2}, {0, wxID_CANCEL, -1}};
  for (auto c : cases) {
    modal_presser press(c.button, [&](wxDialog &d) {
      for (wxWindow *child : d.GetChildren())
        if (auto *list = dynamic_cast<wxListBox *>(child); list && c.pick >= 0) list->SetSelection(c.pick);
    });
    EXPECT_EQ(ui().choice("Colour", "Pick", items, 1), c.answer) << c.pick;
    EXPECT_TRUE(press.pressed);
    EXPECT_EQ(press.title, "Pick");
  }
}

// The file and folder choosers are the toolkit's native ones, which hold no wx
// buttons. As one comes up, this notes how it was opened; once it is on screen it
// sets what a user would pick and answers through the toolkit's own response, as
// the chooser's OK or Cancel would.
class native_chooser_user : public wxModalDialogHook, public wxTimer {
public:
  native_chooser_user(bool accept, std::function<void(wxDialog &)> pick) : accept_(accept), pick_(std::move(pick)) {
    Register();
  }
  ~native_chooser_user() override { Unregister(); }
  wxString message;
  long style = 0;
  int shown_filter = -1;
  bool answered = false;

protected:
  int Enter(wxDialog *dialog) override {
    dialog_ = dialog;
    style = dialog->GetWindowStyle();
    if (auto *files = dynamic_cast<wxFileDialog *>(dialog)) {
      message = files->GetMessage();
      shown_filter = files->GetFilterIndex();
    } else if (auto *dir = dynamic_cast<wxDirDialog *>(dialog)) {
      message = dir->GetMessage();
    }
    Start(20);
    return wxID_NONE; // show it
  }
  void Exit(wxDialog *) override {
    Stop();
    dialog_ = nullptr;
  }
  void Notify() override {
    if (!dialog_ || !dialog_->IsShown() || ++ticks_ < 10) return;
    // A chooser still loading its folder on a busy machine can let an answer go
    // by; it is given again every ten ticks until the chooser closes.
    ticks_ = 0;
    if (pick_ && !picked_) pick_(*dialog_);
    picked_ = true;
    // GTK_RESPONSE_ACCEPT and GTK_RESPONSE_CANCEL, given to the chooser as its buttons do.
    using response_fn = void (*)(void *, int);
    auto respond = reinterpret_cast<response_fn>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    answered = respond != nullptr;
    if (respond)
      respond(dialog_->GetHandle(), accept_ ? -3 : -6);
    else
      dialog_->EndModal(wxID_CANCEL);
  }

private:
  bool accept_;
  std::function<void(wxDialog &)> pick_;
  wxDialog *dialog_ = nullptr;
  int ticks_ = 0;
  bool picked_ = false;
};

TEST_F(dialog_port, the_choosers_give_the_path_and_the_filter_chosen) {
  // The choosers keep their settings in memory, not in the desktop's settings store.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  ASSERT_TRUE(start({"dir=" + home}));
  ASSERT_TRUE(wxMkdir(path("out")));
  write_file(path("old.dq"), "");
  const wxString wildcard = "Data files (*.dq)|*.dq|Text files (*.txt)|*.txt";
  struct {
    bool save, accept;
    const char *name;
    int filter_in, filter_out;
    long must_have;
    const char *answer;
  } cases[] = {
      {true, true, "new.txt", 0, 1, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, "new.txt"},
      {false, true, "old.dq", 1, 0, wxFD_OPEN | wxFD_FILE_MUST_EXIST, "old.dq"},
      {true, false, "new.txt", 1, 0, wxFD_SAVE, ""}, // cancelled: no path, the filter as it was
  };
  for (auto c : cases) {
    native_chooser_user user(c.accept, [&](wxDialog &d) {
      auto &files = dynamic_cast<wxFileDialog &>(d);
      files.SetPath(path(c.name));
      files.SetFilterIndex(c.filter_out);
    });
    int filter = c.filter_in;
    const wxString got = ui().file_chooser("Choose a file", home, "", wildcard, c.save, &filter);
    EXPECT_TRUE(user.answered) << c.name;
    EXPECT_EQ(got, *c.answer ? path(c.answer) : wxString()) << c.name;
    EXPECT_EQ(user.message, "Choose a file");
    EXPECT_EQ(user.style & c.must_have, c.must_have) << c.name;
    EXPECT_EQ(user.shown_filter, c.filter_in) << c.name;
    EXPECT_EQ(filter, c.accept ? c.filter_out : c.filter_in) << c.name;
  }
  // The chooser of a file that is added to asks nothing before an existing
  // one: OK on it takes it at once.
  {
    native_chooser_user user(true, [&](wxDialog &d) { dynamic_cast<wxFileDialog &>(d).SetPath(path("old.dq")); });
    int filter = 0;
    EXPECT_EQ(ui().adding_file_chooser("Add to a file", home, "", wildcard, &filter), path("old.dq"));
    EXPECT_TRUE(user.answered);
    EXPECT_EQ(user.message, "Add to a file");
    EXPECT_EQ(user.style & (wxFD_SAVE | wxFD_OVERWRITE_PROMPT), wxFD_SAVE);
  }
  // The folder chooser opens in the folder given; OK takes it.
  for (bool accept : {true, false}) {
    native_chooser_user user(accept, nullptr);
    EXPECT_EQ(ui().dir_chooser("Choose a folder", path("out")), accept ? path("out") : wxString());
    EXPECT_TRUE(user.answered);
    EXPECT_EQ(user.message, "Choose a folder");
  }
}

TEST_F(dialog_port, cancel_on_a_progress_dialog_stops_the_updates) {
  ASSERT_TRUE(start({"dir=" + home}));
  ui().progress_begin("File Open", "Currently reading resources in file.", 100, false);
  ui().progress_begin("Windowing 16-bit data", "Currently windowing/filtering frame 0 of 10.\n", 10, true);
  settle();
  wxProgressDialog *bar = open_progress_dialog();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetTitle(), "Windowing 16-bit data");
  EXPECT_TRUE(ui().progress_update(1, "Currently windowing/filtering frame 1 of 10."));
  EXPECT_EQ(bar->GetValue(), 1);
  ASSERT_TRUE(click_button(bar, wxID_CANCEL));
  EXPECT_FALSE(ui().progress_update(2, "Currently windowing/filtering frame 2 of 10."));
  EXPECT_FALSE(ui().progress_update(3, ""));
  // Resumed for its next step, the bar goes on until the next Cancel.
  ui().progress_resume();
  EXPECT_TRUE(ui().progress_update(4, "Currently windowing/filtering frame 4 of 10."));
  EXPECT_EQ(bar->GetValue(), 4);
  ASSERT_TRUE(click_button(bar, wxID_CANCEL));
  EXPECT_FALSE(ui().progress_update(5, ""));
  ui().progress_end();
  settle();
  // The outer bar remains, without Cancel, and goes on.
  bar = open_progress_dialog();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetTitle(), "File Open");
  EXPECT_EQ(bar->FindWindow(wxID_CANCEL), nullptr);
  EXPECT_TRUE(ui().progress_update(0, ""));
  ui().progress_end();
  ui().progress_end(); // an end without a begin changes nothing
  settle();
  EXPECT_EQ(open_progress_dialog(), nullptr);
}

TEST_F(dialog_port, a_script_run_opens_no_dialog_and_logs_instead) {
  ASSERT_TRUE(start({"dir=" + home}));
  res->RES_IN_SCRIPT->write(true);
  // Had anything opened a box, this would end it and note it.
  modal_presser watch(wxID_OK);
  log.clear();
  EXPECT_EQ(ui().question("Sort frames?", "Sort DICOM frames", false), wxYES);
  EXPECT_EQ(ui().question("Save first?", "Close", true), wxYES);
  EXPECT_TRUE(ui().confirm("Delete the layer?", "Cortical Surface Found"));
  ui().message("Undo/Redo is currently disabled.\n\nTotal: 0", "Undo and Redo memory");
  ui().progress_begin("File Open", "Currently loading frame 0 of 4.\n", 4, true);
  EXPECT_EQ(open_progress_dialog(), nullptr);
  EXPECT_TRUE(ui().progress_update(2, "Currently loading frame 2 of 4."));
  ui().progress_end();
  EXPECT_EQ(ui().choice("Colour", "Pick", wxSplit("a,b", ','), 1), 1);
  int filter = 3;
  EXPECT_EQ(ui().file_chooser("Save", home, "x.dq", "*.dq", true, &filter), "");
  EXPECT_EQ(filter, 3);
  EXPECT_EQ(ui().dir_chooser("Folder", home), "");
  settle();
  EXPECT_FALSE(watch.seen);
  watch.Stop();
  EXPECT_TRUE(log.has(wxLOG_Debug, "Sort DICOM frames: Sort frames? (not asked during a script: Yes)")) << log.dump();
  EXPECT_TRUE(log.has(wxLOG_Debug, "Cortical Surface Found: Delete the layer? (not asked during a script: OK)"))
      << log.dump();
  EXPECT_TRUE(log.has(wxLOG_Message, "Undo and Redo memory: Undo/Redo is currently disabled. Total: 0")) << log.dump();
  EXPECT_TRUE(log.has(wxLOG_Debug, "File Open: Currently loading frame 0 of 4.")) << log.dump();
  EXPECT_TRUE(log.has(wxLOG_Debug, "Currently loading frame 2 of 4.")) << log.dump();
  res->RES_IN_SCRIPT->write(false);
}

// Events go through while a function of a script waits: an interactive one
// with every window taking no input, a command-line run (no one at the
// keyboard) without disabling the windows, which the toolkit would otherwise
// restyle and redraw all of, twice, after each function.
TEST_F(dialog_port, a_command_line_script_lets_events_through_without_disabling_the_windows) {
  ASSERT_TRUE(start({"dir=" + home}));
  for (bool batch : {false, true}) {
    script_watch::batch = batch;
    // Shared, so that a call left waiting finds its state still there.
    const auto seen = std::make_shared<std::pair<bool, bool>>(false, false); // ran, enabled
    main_win->CallAfter([seen] { *seen = {true, main_win->IsEnabled()}; });
    ui().let_events_through();
    script_watch::batch = false;
    EXPECT_TRUE(seen->first) << batch;
    EXPECT_EQ(seen->second, batch);
    EXPECT_TRUE(main_win->IsEnabled()) << batch;
  }
}

// A question asked in scripts too is shown on the screen while a script runs.
TEST_F(dialog_port, a_question_asked_in_scripts_too_opens_its_box_during_a_script) {
  ASSERT_TRUE(start({"dir=" + home}));
  res->RES_IN_SCRIPT->write(true);
  for (int button : {wxID_OK, wxID_CANCEL}) {
    modal_presser press(button);
    const asked_in_scripts asked;
    EXPECT_EQ(ui().confirm("Delete the layer?", "Cortical Surface Found"), button == wxID_OK) << button;
    EXPECT_TRUE(press.pressed) << button;
    EXPECT_EQ(press.title, "Cortical Surface Found");
  }
  res->RES_IN_SCRIPT->write(false);
}

// "Show memory usage" in the undo dialog shows the report in a box on the main window.
TEST_F(dialog_port, the_undo_memory_report_is_a_message_box) {
  ASSERT_TRUE(start({"dir=" + home}));
  wxWindow *parent = nullptr;
  modal_presser press(wxID_OK, [&](wxDialog &d) { parent = d.GetParent(); });
  wxCommandEvent click(wxEVT_BUTTON, ID_UNDO_STATUS);
  main_win->GetEventHandler()->ProcessEvent(click);
  EXPECT_TRUE(press.pressed);
  EXPECT_EQ(press.title, "Undo and Redo memory");
  EXPECT_TRUE(press.text.StartsWith("Undo/Redo is currently ")) << press.text;
  EXPECT_EQ(parent, main_win);
}

} // namespace

namespace {

// Types a path into a native chooser's location field, as a user typing "/" and
// the rest of the path into the chooser does.
void type_location(wxDialog &chooser, const wxString &typed) {
  using area_fn = void *(*)(void *);
  using children_fn = void *(*)(void *);
  using emit_fn = void (*)(void *, const char *, const char *);
  auto area = reinterpret_cast<area_fn>(dlsym(RTLD_DEFAULT, "gtk_dialog_get_content_area"));
  auto children = reinterpret_cast<children_fn>(dlsym(RTLD_DEFAULT, "gtk_container_get_children"));
  auto emit = reinterpret_cast<emit_fn>(dlsym(RTLD_DEFAULT, "g_signal_emit_by_name"));
  ASSERT_TRUE(area && children && emit);
  struct list {
    void *data;
    list *next, *prev;
  };
  // The chooser widget is the first child of the dialog's content area.
  const list *first = static_cast<const list *>(children(area(chooser.GetHandle())));
  ASSERT_NE(first, nullptr);
  emit(first->data, "location-popup", typed.utf8_str());
}

} // namespace

// A folder typed into Open directory that does not exist is neither made nor
// opened; the message names it.
TEST_F(dialog_port, open_directory_on_a_typed_missing_folder_makes_nothing) {
  setenv("GSETTINGS_BACKEND", "memory", 1);
  ASSERT_TRUE(start({"dir=" + home}));
  const wxString missing = path("no such folder");
  native_chooser_user user(true, [&](wxDialog &d) { type_location(d, missing); });
  log.clear();
  command(ID_DIR_OPEN);
  settle();
  EXPECT_TRUE(user.answered);
  EXPECT_FALSE(wxFileName::Exists(missing, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW));
  EXPECT_TRUE(log.has(wxLOG_Error, ("The folder " + missing + " does not exist.").utf8_string())) << log.dump();
  EXPECT_FALSE(log.contains("There are no DICOM or image data files")) << log.dump();
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0);
}
