#include "app/wx_ui_port.h"

#include "app/kelmorant.h"
#include "app/logic/ui_port_rules.h"
#include "app/main_frame.h"
#include "app/typed_folder_watch.h"
#include "core/asked_in_scripts.h"
#include "core/file_names.h"
#include "resources/res_catalogue.h"
#include "ui/script_watch.h"
#include "ui/yield_for.h"
#include "views/message_box.h"

#include <wx/choicdlg.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

// A question belongs to the window the user is in: a configuration dialog, a
// modal one (the material dialog's "Save"), or the main window.
wxWindow *dialog_parent() { return window_user_is_in(main_win); }

wx_ui_port::wx_ui_port() = default;
wx_ui_port::~wx_ui_port() = default;

namespace {
// One port for the process: a port installed over it and restored later never finds
// it gone.
wx_ui_port the_port;
ui_port *port_before = nullptr;
bool installed = false;
} // namespace

void install_dialog_port() {
  if (installed) return;
  port_before = set_ui_port(&the_port);
  installed = true;
}

void remove_dialog_port() {
  the_port.close_progress();
  if (!installed) return;
  if (&ui() == &the_port) set_ui_port(port_before);
  port_before = nullptr;
  installed = false;
}

// The question and notice boxes are the program's own (show_message_dialog).
int wx_ui_port::question(const wxString &message, const wxString &caption, bool cancel) {
  if (base_res_t::in_script() && !asked_in_scripts::active()) {
    const int answer = default_ui_port().question(message, caption, cancel);
    wxLogDebug("%s", unasked_question_note(caption, message, answer));
    return answer;
  }
  message_box_request box;
  box.message = message;
  box.caption = caption;
  box.style = wxYES_NO | (cancel ? wxCANCEL : 0) | wxICON_QUESTION;
  return question_answer(show_message_dialog(main_win, box), cancel);
}

bool wx_ui_port::confirm(const wxString &message, const wxString &caption) {
  if (base_res_t::in_script() && !asked_in_scripts::active()) {
    const bool ok = default_ui_port().confirm(message, caption);
    wxLogDebug("%s", unasked_question_note(caption, message, ok ? wxOK : wxCANCEL));
    return ok;
  }
  message_box_request box;
  box.message = message;
  box.caption = caption;
  box.style = wxOK | wxCANCEL;
  return show_message_dialog(main_win, box) == wxID_OK;
}

void wx_ui_port::message(const wxString &message, const wxString &caption) {
  if (base_res_t::in_script()) {
    wxLogMessage("%s", script_note(caption, message));
    return;
  }
  message_box_request box;
  box.message = message;
  box.caption = caption;
  box.style = wxOK | wxICON_INFORMATION;
  show_message_dialog(main_win, box);
}

void wx_ui_port::progress_begin(const wxString &title, const wxString &message, int maximum, bool can_cancel) {
  bar b{nullptr, progress_range(maximum)};
  if (base_res_t::in_script()) {
    wxLogDebug("%s", script_note(title, message));
  } else {
    const int style = wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME | wxPD_REMAINING_TIME |
                      (can_cancel ? wxPD_CAN_ABORT : 0);
    b.dialog = std::make_unique<wxProgressDialog>(title, message, b.maximum, dialog_parent(), style);
  }
  bars_.push_back(std::move(b));
}

bool wx_ui_port::progress_update(int value, const wxString &message) {
  if (bars_.empty()) return true;
  bar &b = bars_.back();
  if (!b.dialog) {
    if (!message.empty()) wxLogDebug("%s", message);
    return true;
  }
  // An empty message keeps the text shown.
  return b.dialog->Update(progress_value(value, b.maximum), message);
}

bool wx_ui_port::progress_pulse(const wxString &message) {
  if (bars_.empty()) return true;
  bar &b = bars_.back();
  if (!b.dialog) {
    if (!message.empty()) wxLogDebug("%s", message);
    return true;
  }
  return b.dialog->Pulse(message);
}

void wx_ui_port::progress_resume() {
  if (bars_.empty()) return;
  // Resuming a bar that was never cancelled would upset its elapsed time.
  if (wxProgressDialog *d = bars_.back().dialog.get(); d && d->WasCancelled()) d->Resume();
}

void wx_ui_port::progress_end() {
  // An end without a begin (a failed read ends a bar it may not have opened) changes nothing.
  if (!bars_.empty()) bars_.pop_back();
}

void wx_ui_port::close_progress() { bars_.clear(); }

void wx_ui_port::let_events_through() {
  wxWindow *keep = bars_.empty() ? nullptr : bars_.back().dialog.get();
  // A command-line script has no one at the keyboard: its yields only draw.
  // Disabling every window and enabling it again, as below, would have the
  // toolkit restyle and redraw all of them after each function.
  if (!keep && script_watch::batch) {
    yield_all_but_input();
    return;
  }
  // Every window but the progress dialog takes no input meanwhile, so no menu,
  // tool or key starts another command (in a script, where there is no
  // dialog, none at all).
  wxSafeYield(keep, true);
}

int wx_ui_port::choice(const wxString &message, const wxString &caption, const wxArrayString &items, int initial) {
  if (base_res_t::in_script() || items.empty()) return default_ui_port().choice(message, caption, items, initial);
  wxArrayString shown;
  for (const wxString &item : items)
    shown.Add(shown_name(item));
  wxSingleChoiceDialog dialog(dialog_parent(), message, caption, shown);
  if (initial >= 0 && initial < static_cast<int>(items.size())) dialog.SetSelection(initial);
  return dialog.ShowModal() == wxID_OK ? dialog.GetSelection() : -1;
}

wxString wx_ui_port::file_chooser(const wxString &message, const wxString &default_dir, const wxString &default_file,
                                  const wxString &wildcard, bool save, int *filter_index) {
  if (base_res_t::in_script())
    return default_ui_port().file_chooser(message, default_dir, default_file, wildcard, save, filter_index);
  const long style = save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST;
  wxFileDialog dialog(dialog_parent(), message, default_dir, default_file, wildcard, style);
  if (filter_index) dialog.SetFilterIndex(*filter_index);
  if (dialog.ShowModal() != wxID_OK) return wxString();
  if (filter_index) *filter_index = dialog.GetFilterIndex();
  return dialog.GetPath();
}

wxString wx_ui_port::adding_file_chooser(const wxString &message, const wxString &default_dir,
                                         const wxString &default_file, const wxString &wildcard, int *filter_index) {
  if (base_res_t::in_script())
    return default_ui_port().adding_file_chooser(message, default_dir, default_file, wildcard, filter_index);
  wxFileDialog dialog(dialog_parent(), message, default_dir, default_file, wildcard, wxFD_SAVE);
  if (filter_index) dialog.SetFilterIndex(*filter_index);
  if (dialog.ShowModal() != wxID_OK) return wxString();
  if (filter_index) *filter_index = dialog.GetFilterIndex();
  return dialog.GetPath();
}

wxArrayString wx_ui_port::files_chooser(const wxString &message, const wxString &default_dir, const wxString &wildcard,
                                        int *filter_index) {
  if (base_res_t::in_script()) return default_ui_port().files_chooser(message, default_dir, wildcard, filter_index);
  wxFileDialog dialog(dialog_parent(), message, default_dir, wxString(), wildcard,
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE | wxFD_CHANGE_DIR);
  if (filter_index) dialog.SetFilterIndex(*filter_index);
  wxArrayString paths;
  if (dialog.ShowModal() != wxID_OK) return paths;
  if (filter_index) *filter_index = dialog.GetFilterIndex();
  dialog.GetPaths(paths);
  return paths;
}

wxString wx_ui_port::dir_chooser(const wxString &message, const wxString &default_dir) {
  if (base_res_t::in_script()) return default_ui_port().dir_chooser(message, default_dir);
  // The chooser opens folders: one typed that does not exist must not be made.
  wxDirDialog dialog(dialog_parent(), message, default_dir, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  const typed_folder_watch watch(dialog);
  if (dialog.ShowModal() != wxID_OK) return wxString();
  watch.undo_made_folder(dialog.GetPath());
  return dialog.GetPath();
}
