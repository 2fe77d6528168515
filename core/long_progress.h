#pragma once
// The progress dialog of a long operation appears only when it runs long:
// once more than a quarter of a second has passed while less than a quarter
// of the work is done, and it is then updated at most every tenth of a
// second. Dialogs go through the ui port.

#include <wx/string.h>

#include <cstdint>
#include <functional>

class long_progress {
public:
  // The dialog's text before step i of n; a trailing newline is dropped from
  // every text but the first.
  using text_proc = std::function<wxString(long i, long n)>;

  // message: a format with the step and the count ("... %li of %li.\n").
  long_progress(const wxString &title, const wxString &message, long count, bool can_cancel = true);
  // With scaled, a count above 30000 shows in the dialog divided by the
  // smallest power of ten that brings it to 30000 or below, and so do the
  // steps (per-vertex work on large meshes).
  long_progress(const wxString &title, text_proc text, long count, bool can_cancel, bool scaled);
  ~long_progress();
  long_progress(const long_progress &) = delete;
  long_progress &operator=(const long_progress &) = delete;

  // Before step i: false when the user cancelled in the update just made.
  bool step(long i);
  bool shown() const { return shown_; }

  // Microseconds on a steady clock, the origin any; tests replace it to run
  // time by hand.
  static int64_t (*clock_us)();

private:
  bool update(long i);
  wxString title_;
  text_proc text_;
  long n_;
  long divisor_ = 1;
  bool can_cancel_;
  bool shown_ = false;
  int64_t started_;
};

// The smallest power of ten d with n / d <= 30000 (integer division); 1 for
// n <= 30000.
long progress_divisor(long n);
