#include "views/message_box.h"

#include <wx/msgdlg.h>
#include <wx/stockitem.h>
#include <wx/textdlg.h>

namespace {
std::function<int(const message_box_request &)> box_hook;
std::function<bool(const wxString &, const wxString &, wxString *)> text_hook;
} // namespace

int show_message_box(wxWindow *parent, const message_box_request &request) {
  if (box_hook) return box_hook(request);
  wxMessageDialog dialog(parent, request.message, request.caption, request.style);
  if (!request.ok_label.empty() || !request.cancel_label.empty()) {
    wxString ok = request.ok_label.empty() ? wxString(wxGetStockLabel(wxID_OK)) : request.ok_label;
    wxString cancel = request.cancel_label.empty() ? wxString(wxGetStockLabel(wxID_CANCEL)) : request.cancel_label;
    dialog.SetOKCancelLabels(ok, cancel);
  }
  int answer = dialog.ShowModal();
  return answer;
}

int ask_ignore_changes(wxWindow *parent, const wxString &question) {
  message_box_request request;
  request.message = question;
  request.caption = "Ignore changes";
  request.style = wxOK | wxCANCEL | wxICON_WARNING;
  return show_message_box(parent, request);
}

bool ask_text(wxWindow *parent, const wxString &message, const wxString &caption, wxString *text) {
  if (text_hook) return text_hook(message, caption, text);
  wxTextEntryDialog dialog(parent, message, caption, *text, wxOK | wxCANCEL | wxCENTRE);
  if (dialog.ShowModal() != wxID_OK) return false;
  *text = dialog.GetValue();
  return true;
}

void set_message_box_hook(std::function<int(const message_box_request &)> hook) { box_hook = std::move(hook); }
void set_text_entry_hook(std::function<bool(const wxString &, const wxString &, wxString *)> hook) {
  text_hook = std::move(hook);
}
