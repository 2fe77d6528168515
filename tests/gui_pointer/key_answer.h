#pragma once
// Presses a key once the next modal dialog is up and painted, as a user
// answers a question from the keyboard. The question is the toolkit's own
// message box, which the program hears of only as it comes up.

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

class key_answer : public wxModalDialogHook, public wxTimer {
public:
  explicit key_answer(int key) : key_(key) { Register(); }
  ~key_answer() override { Unregister(); }
  bool pressed = false;
  wxString title, message;
  // When set, the whole screen is saved under this name, for a person to look
  // at, before the key is pressed.
  wxString picture;

protected:
  int Enter(wxDialog *dialog) override {
    title = dialog->GetTitle();
    if (auto *box = dynamic_cast<wxMessageDialogBase *>(dialog)) message = box->GetMessage();
    Start(20);
    return wxID_NONE; // shown
  }
  void Exit(wxDialog *) override { Stop(); }
  void Notify() override {
    if (pressed || ++ticks_ < 15) return; // about 0.3 s to come up and take the keyboard
    if (!picture.empty()) {
      wxArrayString out, err;
      wxExecute("import -window root " + picture, out, err, wxEXEC_SYNC);
    }
    wxUIActionSimulator().Char(key_);
    pressed = true;
  }

private:
  int key_, ticks_ = 0;
};
