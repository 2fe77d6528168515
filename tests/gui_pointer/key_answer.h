#pragma once
// Presses a key once the next modal dialog is up and painted, as a user
// answers a question from the keyboard (Escape: Cancel clicked). The question is the toolkit's own
// message box, which the program hears of only as it comes up.

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <functional>

class key_answer : public wxModalDialogHook, public wxTimer {
public:
  explicit key_answer(int key) : key_(key) { Register(); }
  ~key_answer() override { Unregister(); }
  bool pressed = false;
  wxString title, message;
  // When set, the whole screen is saved under this name, for a person to look
  // at, before the key is pressed.
  wxString picture;
  // When set, called with the question up, before the screen is saved.
  std::function<void(wxDialog *)> look;

protected:
  int Enter(wxDialog *dialog) override {
    shown = dialog;
    title = dialog->GetTitle();
    if (auto *box = dynamic_cast<wxMessageDialogBase *>(dialog)) message = box->GetMessage();
    Start(20);
    return wxID_NONE; // shown
  }
  void Exit(wxDialog *) override { Stop(); }
  void Notify() override {
    if (pressed || ++ticks_ < 15) return; // about 0.3 s to come up and take the keyboard
    if (look) look(shown);
    if (!picture.empty()) {
      wxArrayString out, err;
      wxExecute("import -window root " + picture, out, err, wxEXEC_SYNC);
    }
    wxUIActionSimulator sim;
    // Cancel is clicked with the pointer: the program's box takes Escape only
    // where a window manager gives its button the keyboard.
    wxWindow *cancel = nullptr;
    if (key_ == WXK_ESCAPE && shown)
      for (int id : {wxID_CANCEL, wxID_NO})
        if (!cancel) cancel = shown->FindWindow(id);
    if (cancel) {
      const wxRect r = cancel->GetScreenRect();
      sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
      wxMilliSleep(50);
      sim.MouseClick();
    } else {
      sim.Char(key_);
    }
    pressed = true;
  }

private:
  wxDialog *shown = nullptr;
  int key_, ticks_ = 0;
};
