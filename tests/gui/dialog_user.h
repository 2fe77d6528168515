#pragma once
// Answers the modal dialogs a command opens, one after the other, as a user
// would: a native file chooser is given the path (as typed into its name
// field) and the filter, and answers through the toolkit's own response, as
// its Save button would; a message box is read and one of its buttons clicked
// (the toolkit's own box, which has no buttons of wx's, is given the button's
// response as GTK's button would give it).
// A dialog beyond the answers given is cancelled, so a test fails rather than
// hangs.

#include "modal_presser.h"

#include <dlfcn.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <deque>
#include <functional>
#include <vector>

class dialog_user : public wxModalDialogHook, public wxTimer {
public:
  struct answer {
    wxString path; // a chooser's: the path typed, with `filter`
    int filter = 0;
    int button = 0; // a message box's: the button clicked
  };
  // look sees each message box once it is up, before its button is clicked.
  explicit dialog_user(std::deque<answer> answers, std::function<void(wxDialog &)> look = {})
      : answers_(std::move(answers)), look_(std::move(look)) {
    Register();
    Start(20);
  }
  ~dialog_user() override {
    Stop();
    Unregister();
  }

  // Each dialog seen, as "title|message" (a chooser: "title|chooser").
  std::vector<wxString> seen;
  bool all_given() const { return answers_.empty(); }

  void Notify() override {
    wxDialog *d = current_;
    if (!d) return;
    // About 0.2 s to be shown and laid out; a chooser still reading its folder
    // is given its answer again every 0.2 s until it closes.
    if (++shown_ < 10 || shown_ % 10 != 0) return;
    auto *chooser = dynamic_cast<wxFileDialog *>(d);
    if (!given_) {
      given_ = true;
      seen.push_back(chooser ? chooser->GetMessage() + "|chooser" : d->GetTitle() + "|" + message_of(d));
      accept_ = !answers_.empty();
      if (accept_) {
        given_answer_ = answers_.front();
        answers_.pop_front();
      }
      if (chooser && accept_) {
        chooser->SetPath(given_answer_.path);
        chooser->SetFilterIndex(given_answer_.filter);
      }
      if (!chooser && look_) look_(*d);
    }
    if (chooser) {
      respond(*d, accept_ ? gtk_accept : gtk_cancel);
    } else if (dynamic_cast<wxMessageDialog *>(d)) {
      respond(*d, accept_ ? gtk_response_of(given_answer_.button) : gtk_cancel);
    } else if (!accept_ || !click_button(d, given_answer_.button)) {
      d->EndModal(wxID_CANCEL);
    }
  }

protected:
  // The native chooser is no window the toolkit lists as shown: it is known
  // as it comes up.
  int Enter(wxDialog *dialog) override {
    current_ = dialog;
    shown_ = 0;
    given_ = false;
    return wxID_NONE; // show it
  }
  void Exit(wxDialog *) override { current_ = nullptr; }

private:
  static wxString message_of(wxDialog *d) {
    auto *box = dynamic_cast<wxMessageDialogBase *>(d);
    return box ? box->GetMessage() : wxString();
  }
  // GTK's responses, as the dialogs' buttons give them.
  static constexpr int gtk_accept = -3, gtk_cancel = -6;
  static int gtk_response_of(int button) {
    switch (button) {
    case wxID_OK:
      return -5;
    case wxID_YES:
      return -8;
    case wxID_NO:
      return -9;
    default:
      return gtk_cancel;
    }
  }
  static void respond(wxDialog &d, int gtk_response) {
    using response_fn = void (*)(void *, int);
    auto response = reinterpret_cast<response_fn>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    if (response)
      response(d.GetHandle(), gtk_response);
    else
      d.EndModal(wxID_CANCEL);
  }

  std::deque<answer> answers_;
  std::function<void(wxDialog &)> look_;
  wxDialog *current_ = nullptr;
  int shown_ = 0;
  bool given_ = false, accept_ = false;
  answer given_answer_;
};
