#pragma once
// Answers the next modal dialog as a user would: a timer, running inside the dialog's
// own event loop, waits until the dialog is up, lets it be painted, then clicks one
// of its buttons. Should the button be missing, the dialog is ended with Cancel so
// that the test fails instead of hanging.

#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/timer.h>

#include <functional>

// The modal dialog shown now, if any.
inline wxDialog *open_modal_dialog() {
  for (wxWindow *w : wxTopLevelWindows) {
    auto *d = dynamic_cast<wxDialog *>(w);
    if (d && d->IsShown() && d->IsModal()) return d;
  }
  return nullptr;
}

// The progress dialog shown last, if any (it is not modal: the operation runs on).
inline wxProgressDialog *open_progress_dialog() {
  wxProgressDialog *last = nullptr;
  for (wxWindow *w : wxTopLevelWindows)
    if (auto *d = dynamic_cast<wxProgressDialog *>(w); d && d->IsShown()) last = d;
  return last;
}

// Clicks the button with that id, as the toolkit reports a click.
inline bool click_button(wxWindow *window, int id) {
  wxWindow *button = window ? window->FindWindow(id) : nullptr;
  if (!button) return false;
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
  return true;
}

class modal_presser : public wxTimer {
public:
  // look sees the dialog once it is painted, before the click.
  explicit modal_presser(int button, std::function<void(wxDialog &)> look = {})
      : button_(button), look_(std::move(look)) {
    Start(20);
  }

  bool seen = false;    // a modal dialog came up
  bool pressed = false; // and the button was there and clicked
  wxString title, text; // its caption and, for a message box, its message

  void Notify() override {
    wxDialog *d = open_modal_dialog();
    if (!d) {
      if (++waited_ > 500) Stop(); // ten seconds without a dialog
      return;
    }
    if (++shown_ < 15) return; // about 0.3 s to be laid out and painted
    Stop();
    seen = true;
    title = d->GetTitle();
    if (auto *box = dynamic_cast<wxMessageDialogBase *>(d)) text = box->GetMessage();
    if (look_) look_(*d);
    pressed = click_button(d, button_);
    if (!pressed) d->EndModal(wxID_CANCEL);
  }

private:
  int button_;
  std::function<void(wxDialog &)> look_;
  int waited_ = 0, shown_ = 0;
};
