/*
 * Opens a progress dialog only for a loop that promises to be slow, about a quarter of a second in
 * with under a quarter done, and then limits its updates to about ten a second.
 */
#include "volume/long_progress.h"

#include "core/ui_port.h"

long_progress::long_progress(const wxString &title, const wxString &message, long count, bool can_cancel)
    : title_(title), message_(message), n_(count), can_cancel_(can_cancel) {
  watch_.Start();
}

long_progress::~long_progress() {
  if (shown_) ui().progress_end();
}

bool long_progress::step(long i) {
  if (!shown_) {
    // With 400 items, a loop that reaches item 100 before the time is up never opens the dialog.
    if (watch_.TimeInMicro() > 250999 && i < n_ / 4) {
      ui().progress_begin(title_, wxString::Format(message_, i, n_), (int)n_, can_cancel_);
      shown_ = true;
      return update(i);
    }
    return true;
  }
  if (watch_.TimeInMicro() > 100999) return update(i);
  return true;
}

bool long_progress::update(long i) {
  wxString text = wxString::Format(message_, i, n_);
  if (text.EndsWith("\n")) text.RemoveLast();
  const bool go_on = ui().progress_update((int)i, text);
  watch_.Start();
  return go_on;
}
