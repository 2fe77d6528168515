#pragma once
// The main window's modal boxes go through these functions, so a test can answer them
// without a box ever blocking it. Each box belongs to the window the user is in,
// stands above every window of the program and fits its text to the screen.

#include <functional>
#include <wx/string.h>

// The generic box's header needs the common one first.
#include <wx/msgdlg.h>

#include <wx/generic/msgdlgg.h>

class wxWindow;

// The program's box: the toolkit's generic one (every button a window the
// program reaches) showing the message fitted to the screen; its message
// (GetMessage) stays as it was asked.
class program_box : public wxGenericMessageDialog {
public:
  program_box(wxWindow *parent, const wxString &message, const wxString &caption, long style);
  int ShowModal() override;

private:
  bool laid_out_ = false;
};

struct message_box_request {
  wxString message;
  wxString caption;
  long style = 0;        // wxOK, wxCANCEL, icons, as for wxMessageBox
  wxString ok_label;     // when not empty, replaces the OK button's label
  wxString cancel_label; // when not empty, replaces the Cancel button's label
};

// Returns wxID_OK, wxID_CANCEL, wxID_YES or wxID_NO.
int show_message_box(wxWindow *parent, const message_box_request &request);
// The same box without the test hook (the ui port's questions, which tests
// answer through a port of their own).
int show_message_dialog(wxWindow *parent, const message_box_request &request);

// The top-level window the user is in (the active one, else a modal dialog,
// else `fallback`'s): a box shown on behalf of `fallback` belongs to it.
wxWindow *window_user_is_in(wxWindow *fallback);
// The message with its lines broken to fit a box on the screen of `parent`
// (the first screen without one).
wxString fitted_message(wxWindow *parent, const wxString &message);
// Only the words of the message too wide for such a box broken.
wxString fitted_words(wxWindow *parent, const wxString &message);

// The warning with OK and Cancel before unsaved changes are dropped; `question`
// lists the groups with changes. Returns the answer as show_message_box does.
int ask_ignore_changes(wxWindow *parent, const wxString &question);

// A modal text entry; returns false on Cancel.
bool ask_text(wxWindow *parent, const wxString &message, const wxString &caption, wxString *text);

// Test hooks: when set they answer instead of a dialog. Empty functions restore the boxes.
void set_message_box_hook(std::function<int(const message_box_request &)> hook);
void set_text_entry_hook(std::function<bool(const wxString &message, const wxString &caption, wxString *text)> hook);
