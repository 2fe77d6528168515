#pragma once
// Starts and stops the application inside a test: a fresh home directory, log capture,
// scripted answers for the modal boxes, and a clean exit.

#include "app/control_ids.h"
#include "app/kelmorant.h"
#include "app/main_frame.h"
#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "support/log_capture.h"
#include "support/scripted_port.h"
#include "views/message_box.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

class shell_fixture : public ::testing::Test {
protected:
  log_capture log;
  wxString home;
  std::vector<message_box_request> boxes;
  int box_answer = wxID_OK;

  static MainWindow &app() { return *static_cast<MainWindow *>(wxTheApp); }

  void SetUp() override {
    char tmpl[] = "/tmp/kel_gui_XXXXXX";
    home = wxString::FromUTF8(mkdtemp(tmpl));
    setenv("HOME", home.utf8_str(), 1);
    set_message_box_hook([this](const message_box_request &r) {
      boxes.push_back(r);
      return box_answer;
    });
  }

  void TearDown() override {
    if (main_win) {
      main_win->closing_after_script = true; // no questions while tearing down
      main_win->Close(true);
      settle();
    }
    app().delete_globals();
    base_res_t::reset_store();
    set_message_box_hook(nullptr);
    set_text_entry_hook(nullptr);
    wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
  }

  // A menu command or a button press as the main window receives it.
  static void command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    main_win->GetEventHandler()->ProcessEvent(event);
  }
  static void button(int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    main_win->GetEventHandler()->ProcessEvent(event);
  }

  // Runs the text in the Script page's editor as if typed and saved: the
  // output of this run alone.
  static wxString run_script(const wxString &text) {
    main_win->script_editor->ChangeValue(text);
    main_win->script_editor->DiscardEdits();
    main_win->script_output->Clear();
    button(ID_SCRIPT_EDITOR_RUN);
    return main_win->script_output->GetValue();
  }

  // Lets the toolkit show, lay out, paint and delete what is pending.
  static void settle(int rounds = 20) {
    for (int i = 0; i < rounds; ++i) {
      wxTheApp->Yield(true);
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
      wxMilliSleep(5);
    }
  }

  bool start(std::initializer_list<wxString> args = {}) {
    wxArrayString a;
    for (const wxString &s : args)
      a.push_back(s);
    bool ok = app().start_up(a);
    settle();
    return ok;
  }

  wxString path(const wxString &name) const { return home + "/" + name; }

  // The whole screen saved as `name` in the working folder (for a person to look
  // at) and read back; an invalid image when it could not be taken.
  static wxImage screen_picture(const wxString &name) {
    const wxString file = wxGetCwd() + "/" + name;
    wxRemoveFile(file);
    wxArrayString out, err;
    const long rc = wxExecute("import -window root " + file, out, err, wxEXEC_SYNC);
    EXPECT_EQ(rc, 0) << (err.empty() ? wxString() : err[0]);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    return wxImage(file, wxBITMAP_TYPE_PNG);
  }

  // Copies the data file tests/data/dq/<name>.dq with its frames file into the home
  // folder and opens the copy with File > Open.
  void open_test_data_file(const char *name, int rounds = 30) {
    namespace fs = std::filesystem;
    for (const char *ext : {".dq", ".dxi"})
      fs::copy_file(fs::path(KEL_TEST_DATA) / "dq" / (name + std::string(ext)),
                    fs::path(home.utf8_string()) / (name + std::string(ext)));
    scripted_port port;
    port_guard guard(&port);
    port.files.push_back(path(wxString(name) + ".dq"));
    port.filters.push_back(0);
    wxCommandEvent open(wxEVT_MENU, ID_FILE_OPEN);
    main_win->GetEventHandler()->ProcessEvent(open);
    settle(rounds);
  }

  // Copies the DICOM folder tests/data/dicom/<name> into the home folder and opens the
  // copy with File > Open directory.
  void open_test_directory(const char *name, int rounds = 50) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(home.utf8_string()) / name;
    fs::copy(fs::path(KEL_TEST_DATA) / "dicom" / name, folder);
    scripted_port port;
    port_guard guard(&port);
    port.dirs.push_back(wxString::FromUTF8(folder.string()));
    wxCommandEvent open(wxEVT_MENU, ID_DIR_OPEN);
    main_win->GetEventHandler()->ProcessEvent(open);
    settle(rounds);
  }
};
