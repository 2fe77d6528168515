#pragma once
// What the dialog-backed ui port decides without a display: which answer a pressed
// button gives, what a script run logs in place of a dialog, and where a progress
// value lies on its bar.

#include <wx/string.h>

// The answer (wxYES, wxNO or wxCANCEL) for the button id (wxID_YES, wxID_NO,
// wxID_CANCEL) that closed a question. A question closed some other way answers
// Cancel when it offers Cancel and No otherwise: never Yes unasked.
int question_answer(int button_id, bool cancel);

// The one-line log entries written while a script runs: in place of a notice or a
// progress bar (its caption or title, then its text), and of a question taken at its
// default answer.
wxString script_note(const wxString &caption, const wxString &text);
wxString unasked_question_note(const wxString &caption, const wxString &message, int answer);

// A progress bar's range (at least 1) and a value placed on it.
int progress_range(int maximum);
int progress_value(int value, int maximum);
