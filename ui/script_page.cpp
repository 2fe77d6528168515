// The Script page: the editor with Load, Run and Save, the output with Clear
// and Save, and the one interpreter that runs the editor's text through the
// program's own handlers.

#include "app/control_ids.h"
#include "app/main_frame.h"
#include "core/atomic_file.h"
#include "core/file_names.h"
#include "core/ui_port.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"
#include "script/script.h"
#include "script/script_names.h"
#include "ui/script_host.h"
#include "ui/script_watch.h"
#include "ui/side_page.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <cstring>

namespace {

const char *const text_files = "Text files (*.txt)|*.txt";

// The buttons become children of the given window, while the sizer returned belongs to the one it
// is added to.
wxBoxSizer *button_row(wxWindow *parent, wxSize size, std::initializer_list<std::pair<int, const char *>> buttons) {
  auto *row = new wxBoxSizer(wxHORIZONTAL);
  for (const auto &[id, label] : buttons)
    row->Add(new wxButton(parent, id, label, wxDefaultPosition, size), 0, wxALL, 5);
  return row;
}

// The text replaces the file the user chose whole or not at all; false, after
// an error naming the file and the reason, when it could not be written.
bool save_page_text(const wxString &text, const wxString &path, const char *what) {
  // The pass must be had before anything is written, and the atomic write takes it as an argument.
  // A refusal ends here, before the write's own error message.
  const write_pass pass = pass_write_gate({{file_writer::script_text, path, target_naming::chosen}});
  if (!pass) return false;
  int error = 0;
  if (write_file_atomically(pass, path, text.utf8_string(), &error)) return true;
  wxLogError("Couldn't write the %s '%s': %s.", what, path, errno_reason(error));
  return false;
}

// A file whose time cannot be read gives the present time, so callers get a valid date in either
// case.
wxDateTime modification_time(const wxString &path) {
  const wxDateTime when = wxFileName(path).GetModificationTime();
  return when.IsValid() ? when : wxDateTime::Now();
}

} // namespace

// Builds the page and then the interpreter behind it. The text controls are made before the
// interpreter, whose two callbacks read the editor and append to the output.
void MainFrame::CreateScriptTaskPage(wxNotebook *book) {
  auto *page = new side_page(book);
  page->SetScrollRate(10, 10);
  page->SetAutoLayout(true);
  book->AddPage(page, "Scripts", false);
  const wxSize button(SizeToPixels(wxSize(24, -1)).x, -1);
  const wxSize text(-1, SizeToPixels(wxSize(-1, 160)).y);

  auto *editor_box = new wxStaticBoxSizer(wxVERTICAL, page, "Script Editor:");
  // Controls in a static box sizer are made children of the box itself, not of the page.
  wxWindow *editor_parent = editor_box->GetStaticBox();
  editor_box->Add(
      button_row(editor_parent, button,
                 {{ID_SCRIPT_EDITOR_OPEN, "Load"}, {ID_SCRIPT_EDITOR_RUN, "Run"}, {ID_SCRIPT_EDITOR_SAVE, "Save"}}),
      0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
  script_editor = new wxTextCtrl(editor_parent, ID_SCRIPT_EDITOR, wxString(), wxDefaultPosition, text,
                                 wxTE_MULTILINE | wxHSCROLL | wxTE_DONTWRAP | wxSUNKEN_BORDER);
  editor_box->Add(script_editor, 0, wxEXPAND);

  auto *output_box = new wxStaticBoxSizer(wxVERTICAL, page, "Script Output:");
  wxWindow *output_parent = output_box->GetStaticBox();
  output_box->Add(button_row(output_parent, button, {{ID_SCRIPT_DEBUG_CLEAR, "Clear"}, {ID_SCRIPT_DEBUG_SAVE, "Save"}}),
                  0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
  script_output = new wxTextCtrl(output_parent, wxID_ANY, wxString(), wxDefaultPosition, text,
                                 wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL | wxTE_DONTWRAP | wxSUNKEN_BORDER);
  output_box->Add(script_output, 0, wxEXPAND);

  script_editor->Bind(wxEVT_KILL_FOCUS, &MainFrame::OnTextCtrlKillFocus, this);
  script_output->Bind(wxEVT_KILL_FOCUS, &MainFrame::OnTextCtrlKillFocus, this);

  auto *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(editor_box, 0, wxEXPAND);
  sizer->Add(output_box, 0, wxEXPAND);
  page->SetSizer(sizer);
  page->Layout();

  // The time lookup is held in a member, and SaveEditorText calls it through that.
  script_saved_time = modification_time;
  script_program = new wx_script_host(*this);
  script_progress_dialog = new wx_script_progress;
  // Made last because it is given references to the host and the progress dialog. The editor is
  // read through a callback, so the interpreter gets the text as it stands when it asks, not as it
  // was when the page was made.
  script_interpreter = new Script([this] { return script_editor->GetValue(); },
                                  [this](const wxString &line) { script_output->AppendText(shown_name(line)); },
                                  *script_program, *script_progress_dialog);
}

// Deletes in the reverse order of creation: the interpreter was given references to the other two
// and must go before them. The pointers are cleared, so a second call does nothing.
void MainFrame::release_script_page() {
  delete script_interpreter;
  script_interpreter = nullptr;
  delete script_progress_dialog;
  script_progress_dialog = nullptr;
  delete script_program;
  script_program = nullptr;
}

void MainFrame::OnScriptEditorOpen(wxCommandEvent &) {
  const wxFileName last = res->RES_SCRIPT_FILENAME->read(nullptr);
  const wxString path = ui().file_chooser("Choose script file", last.GetPath(), last.GetFullName(), text_files, false);
  // Cancelling the chooser leaves the editor, the output and the remembered name as they were.
  if (path.empty()) return;
  const bool exists = wxFileName::FileExists(path);
  // Only an existing file is asked about. A refused one returns before anything on the page or in
  // the resources has changed.
  if (const wxString why = exists ? script_text_refusal(path) : wxString(); !why.empty()) {
    wxLogWarning("The script %s was not loaded: %s.", path, why);
    return;
  }
  // A name that does not exist is remembered as an empty one; the editor then keeps its old text.
  res->RES_SCRIPT_FILENAME->write_no_changeprocs(exists ? wxFileName(path) : wxFileName());
  base_res_t::make_pending_writes_happen();
  if (exists) script_editor->LoadFile(path);
  script_output->Clear();
  // The message is written after the output was cleared, or the clearing would wipe it.
  if (!exists) {
    res->RES_SCRIPT_WRITE_MESSAGE->write_no_changeprocs("Script file doesn't exist.");
    base_res_t::make_pending_writes_happen();
  }
  script_output->Update();
}

// True only when the text has reached the file. OnScriptEditorRun relies on this to decide whether
// to run.
bool MainFrame::SaveEditorText() {
  const wxFileName last = res->RES_SCRIPT_FILENAME->read(nullptr);
  const wxString path = ui().file_chooser("Script file must be saved to run (include .txt)", last.GetPath(),
                                          last.GetFullName(), text_files, true);
  if (path.empty() || !save_page_text(script_editor->GetValue(), path, "script file")) return false;
  // Clears the editor's modified mark, so the next Run does not ask for a file again. It comes
  // after the write, so a failed save leaves the text marked as modified.
  script_editor->DiscardEdits();
  res->RES_SCRIPT_FILENAME->write_no_changeprocs(wxFileName(path));
  // The name for the output is made from the script's path and its modification time, so it can
  // only be worked out once the file has been written.
  res->RES_DEBUG_FILENAME->write_no_changeprocs(wxFileName(script_debug_name(path, script_saved_time(path))));
  base_res_t::make_pending_writes_happen();
  return true;
}

void MainFrame::OnScriptEditorSave(wxCommandEvent &) { SaveEditorText(); }

void MainFrame::OnScriptEditorRun(wxCommandEvent &) {
  // Unmodified text runs at once. Changed text has to be saved first, and a cancelled or failed
  // save means no run.
  if (script_editor->IsModified() && !SaveEditorText()) return;
  bool ok;
  {
    // The log covers the run alone. Its block ends before the failure is reported below, so that
    // error goes through the normal log and not into the script's output.
    const script_run_log log(script_output, false);
    ok = script_interpreter->Run();
  }
  if (!ok) wxLogError("%s", script_failed_text(wxString()));
}

void MainFrame::OnScriptDebugClear(wxCommandEvent &) {
  script_output->Clear();
  script_output->Update();
}

// Saves the output under the name proposed by the last script save or chosen here before. The new
// name is remembered only after the file was written.
void MainFrame::OnScriptDebugSave(wxCommandEvent &) {
  const wxFileName last = res->RES_DEBUG_FILENAME->read(nullptr);
  const wxString path = ui().file_chooser("Choose script file to save as (include .txt)", last.GetPath(),
                                          last.GetFullName(), text_files, true);
  if (path.empty() || !save_page_text(script_output->GetValue(), path, "script output")) return;
  res->RES_DEBUG_FILENAME->write_no_changeprocs(wxFileName(path));
  base_res_t::make_pending_writes_happen();
}
