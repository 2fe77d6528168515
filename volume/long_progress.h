#pragma once
// The progress dialog of a long operation appears only when it runs long:
// once more than a quarter of a second has passed while less than a quarter
// of the work is done, and it is then updated at most every tenth of a
// second. Dialogs go through the ui port.

#include <wx/stopwatch.h>
#include <wx/string.h>

class long_progress {
public:
  // message: a format with the step and the count ("... %li of %li.\n").
  long_progress(const wxString &title, const wxString &message, long count, bool can_cancel = true);
  ~long_progress();
  long_progress(const long_progress &) = delete;
  long_progress &operator=(const long_progress &) = delete;

  // Before step i: false when the user cancelled in the update just made.
  bool step(long i);
  bool shown() const { return shown_; }

private:
  bool update(long i);
  wxString title_, message_;
  long n_;
  bool can_cancel_;
  bool shown_ = false;
  wxStopWatch watch_;
};
