#pragma once
// The Pressure and Spine task pages exist in every run but stay in the task
// notebook only in their task modes.

class wxNotebook;
class wxScrolledWindow;
class wxString;

// A sunken panel scrolling both ways, added to the notebook as its last page.
wxScrolledWindow *add_optional_task_page(wxNotebook *book, const wxString &title);
// Takes the last page, `page`, out of the notebook again (it lives on, unseen)
// unless its task is on.
void keep_for_task(wxNotebook *book, wxScrolledWindow *page, bool task_on);
