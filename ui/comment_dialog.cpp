// The comment dialog: the data file's comment lines in one text field. Loading or
// closing data refills the field; every edit rewrites the comment at once.

#include "app/control_ids.h"
#include "app/logic/settings_dialog_rules.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "ui/config_dialogs.h"

#include <wx/dialog.h>
#include <wx/textctrl.h>

namespace {

// Set while the refresh refills the field, whose own change events are then no edits.
bool currently_modifying_comment = false;

} // namespace

void MainFrame::build_comment_dialog() {
  if (!small) small = new small_dialog_controls;
  comment_proc = new pmf_functor<MainFrame>(this, &MainFrame::CommentChanged);
  comment_watched.push_back(res->RES_BUF_FRAMES);
  res->RES_BUF_FRAMES->add_proc(comment_proc);
  auto *field = new wxTextCtrl(comment_dialog, ID_COMMENT_TEXT, wxString(), wxDefaultPosition,
                               SizeToPixels(wxSize(200, 100)), wxTE_MULTILINE | wxHSCROLL);
  field->Bind(wxEVT_KILL_FOCUS, &MainFrame::OnTextCtrlKillFocus, this);
  comment_dialog->GetSizer()->Add(field, 1, wxEXPAND | wxALL, 5);
  small->comment = field;
}

void MainFrame::CommentChanged() {
  if (!small || !small->comment) return;
  currently_modifying_comment = true;
  if (res->RES_BUF_FRAMES->changed) {
    small->comment->Clear();
    for (const wxString &line : *res->COMMENT->read(nullptr))
      small->comment->AppendText(line + "\n");
  }
  currently_modifying_comment = false;
}

void MainFrame::OnCommentText(wxCommandEvent &) {
  if (currently_modifying_comment || !small || !small->comment) return;
  comment_list_t *lines = res->COMMENT->read(nullptr);
  lines->clear();
  for (const wxString &line : comment_lines_of(small->comment->GetValue()))
    lines->push_back(line);
  res->COMMENT->write(lines);
}
