#pragma once
// The main window's modal boxes go through these functions, so a test can answer them
// without a box ever blocking it.

#include <functional>
#include <wx/string.h>

class wxWindow;

struct message_box_request {
  wxString message;
  wxString caption;
  long style = 0;        // wxOK, wxCANCEL, icons, as for wxMessageBox
  wxString ok_label;     // when not empty, replaces the OK button's label
  wxString cancel_label; // when not empty, replaces the Cancel button's label
};

// Returns wxID_OK, wxID_CANCEL, wxID_YES or wxID_NO.
int show_message_box(wxWindow *parent, const message_box_request &request);

// The warning with OK and Cancel before unsaved changes are dropped; `question`
// lists the groups with changes. Returns the answer as show_message_box does.
int ask_ignore_changes(wxWindow *parent, const wxString &question);

// A modal text entry; returns false on Cancel.
bool ask_text(wxWindow *parent, const wxString &message, const wxString &caption, wxString *text);

// Test hooks: when set they answer instead of a dialog. Empty functions restore the boxes.
void set_message_box_hook(std::function<int(const message_box_request &)> hook);
void set_text_entry_hook(std::function<bool(const wxString &message, const wxString &caption, wxString *text)> hook);
