#include "views/message_box.h"

#include "core/file_names.h"
#include "views/logic/message_wrap.h"

#include <wx/accel.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/stockitem.h>
#include <wx/textdlg.h>
#include <wx/toplevel.h>

namespace {
std::function<int(const message_box_request &)> box_hook;
std::function<bool(const wxString &, const wxString &, wxString *)> text_hook;

bool usable(const wxWindow *w) { return w && w->IsShown() && !w->IsBeingDeleted(); }

// The configuration dialogs stay above the main window: a box must stand above
// them, or it would wait unseen under one. Shown, it takes the keyboard, as
// the toolkit's own box does, even where no window manager gives it.
void stand_above_all(wxDialog &dialog) {
  dialog.SetWindowStyleFlag(dialog.GetWindowStyleFlag() | wxSTAY_ON_TOP);
  dialog.Bind(wxEVT_SHOW, [&dialog](wxShowEvent &event) {
    if (event.IsShown()) dialog.CallAfter([&dialog] { dialog.Raise(); });
    event.Skip();
  });
}
} // namespace

wxWindow *window_user_is_in(wxWindow *fallback) {
  if (wxWindow *active = wxGetActiveWindow())
    if (wxWindow *top = wxGetTopLevelParent(active); usable(top)) return top;
  // A modal dialog takes every input: the user can be in no other window.
  for (wxWindow *w : wxTopLevelWindows)
    if (auto *d = dynamic_cast<wxDialog *>(w); usable(d) && d->IsModal()) return d;
  wxWindow *top = fallback ? wxGetTopLevelParent(fallback) : nullptr;
  return usable(top) ? top : fallback;
}

program_box::program_box(wxWindow *parent, const wxString &message, const wxString &caption, long style)
    : wxGenericMessageDialog(parent, message, caption, style) {}

int program_box::ShowModal() {
  // The box is laid out here with the fitted text, in place of the generic
  // box's own first showing, which would lay it out with the text as asked.
  if (!laid_out_) {
    laid_out_ = true;
    const wxString asked = m_message;
    m_message = fitted_message(GetParent(), asked);
    DoCreateMsgdialog();
    m_message = asked;
    // Return takes the affirmative button and Escape cancels, as in the
    // toolkit's own box, wherever the keyboard is in the box.
    const long style = GetMessageDialogStyle();
    const int escape = style & wxCANCEL ? wxID_CANCEL : style & wxNO ? wxID_NO : wxID_OK;
    wxAcceleratorEntry key(wxACCEL_NORMAL, WXK_ESCAPE, escape);
    SetAcceleratorTable(wxAcceleratorTable(1, &key));
    Bind(
        wxEVT_MENU, [this, escape](wxCommandEvent &) { EndModal(escape); }, escape);
    stand_above_all(*this); // the generic box makes its window only now
  }
  // Shown, the box takes the keyboard, even where no window manager gives it.
  CallAfter([this] { Raise(); });
  return wxMessageDialogBase::ShowModal();
}

namespace {
struct screen_text {
  wxScreenDC dc;
  wxRect area;
  screen_text(wxWindow *parent) {
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const int display = parent ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
    area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
  }
  int width_of(const wxString &s) { return dc.GetTextExtent(s).GetWidth(); }
};
} // namespace

wxString fitted_words(wxWindow *parent, const wxString &message) {
  screen_text t(parent);
  return break_long_words(message,
                          message_width(
                              t.area.width, t.area.height, 70 * t.dc.GetCharWidth(), [](int) { return 1; }, 1),
                          [&t](const wxString &s) { return t.width_of(s); });
}

wxString fitted_message(wxWindow *parent, const wxString &message) {
  wxScreenDC dc;
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  const auto width_of = [&dc](const wxString &s) { return dc.GetTextExtent(s).GetWidth(); };
  const int display = parent ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
  const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
  const int line_height = dc.GetTextExtent("Ag").GetHeight();
  const auto lines_at = [&](int width) { return int(wrap_message(message, width, width_of).Freq('\n')) + 1; };
  const int width = message_width(area.width, area.height, 70 * dc.GetCharWidth(), lines_at, line_height);
  return wrap_message(message, width, width_of);
}

int show_message_dialog(wxWindow *parent, const message_box_request &request) {
  wxWindow *owner = window_user_is_in(parent);
  // A file's name shows its bytes that have no form in the locale.
  program_box dialog(owner, shown_name(request.message), request.caption, request.style | wxCENTRE);
  if (!request.ok_label.empty() || !request.cancel_label.empty()) {
    wxString ok = request.ok_label.empty() ? wxString(wxGetStockLabel(wxID_OK)) : request.ok_label;
    wxString cancel = request.cancel_label.empty() ? wxString(wxGetStockLabel(wxID_CANCEL)) : request.cancel_label;
    dialog.SetOKCancelLabels(ok, cancel);
  }
  return dialog.ShowModal();
}

int show_message_box(wxWindow *parent, const message_box_request &request) {
  if (box_hook) return box_hook(request);
  // The toolkit's own box breaks its lines at blanks and takes the keyboard
  // itself: only words too wide for the screen (long paths) are broken here.
  wxWindow *owner = window_user_is_in(parent);
  wxMessageDialog dialog(owner, fitted_words(owner, shown_name(request.message)), request.caption,
                         request.style | wxSTAY_ON_TOP);
  if (!request.ok_label.empty() || !request.cancel_label.empty()) {
    wxString ok = request.ok_label.empty() ? wxString(wxGetStockLabel(wxID_OK)) : request.ok_label;
    wxString cancel = request.cancel_label.empty() ? wxString(wxGetStockLabel(wxID_CANCEL)) : request.cancel_label;
    dialog.SetOKCancelLabels(ok, cancel);
  }
  return dialog.ShowModal();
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
  wxWindow *owner = window_user_is_in(parent);
  wxTextEntryDialog dialog(owner, fitted_message(owner, message), caption, *text, wxOK | wxCANCEL | wxCENTRE);
  stand_above_all(dialog);
  if (dialog.ShowModal() != wxID_OK) return false;
  *text = dialog.GetValue();
  return true;
}

void set_message_box_hook(std::function<int(const message_box_request &)> hook) { box_hook = std::move(hook); }
void set_text_entry_hook(std::function<bool(const wxString &, const wxString &, wxString *)> hook) {
  text_hook = std::move(hook);
}
