#pragma once
// What happens around one script function: errors and warnings logged while
// it runs, and questions its handler asks. A question asked in scripts too
// (asked_in_scripts) is shown on the Script page; in a command-line run no one
// can answer it, so it takes the cautious answer (No, Cancel) without a dialog
// and counts as an error with the question's text. Any other question goes to
// the program's port, which answers it unasked. Logged messages still reach
// the previous log target.

#include "core/ui_port.h"

#include <wx/log.h>

#include <vector>

class wxTextCtrl;

class script_watch final : public wxLog, public ui_port {
public:
  script_watch();
  ~script_watch() override;
  script_watch(const script_watch &) = delete;
  script_watch &operator=(const script_watch &) = delete;

  std::vector<wxString> errors, warnings;
  // Set while a command-line run goes on.
  static bool batch;
  // Whether a function is being watched now.
  static bool active() { return depth > 0; }

  int question(const wxString &message, const wxString &caption, bool cancel) override;
  bool confirm(const wxString &message, const wxString &caption) override;
  void message(const wxString &m, const wxString &c) override { outer->message(m, c); }
  void progress_begin(const wxString &t, const wxString &m, int n, bool c) override {
    outer->progress_begin(t, m, n, c);
  }
  bool progress_update(int value, const wxString &m) override { return outer->progress_update(value, m); }
  bool progress_pulse(const wxString &m) override { return outer->progress_pulse(m); }
  void progress_resume() override { outer->progress_resume(); }
  void progress_end() override { outer->progress_end(); }
  void let_events_through() override { outer->let_events_through(); }
  int choice(const wxString &m, const wxString &c, const wxArrayString &i, int n) override {
    return outer->choice(m, c, i, n);
  }
  wxString file_chooser(const wxString &m, const wxString &d, const wxString &f, const wxString &w, bool s,
                        int *i) override {
    return outer->file_chooser(m, d, f, w, s, i);
  }
  wxArrayString files_chooser(const wxString &m, const wxString &d, const wxString &w, int *i) override {
    return outer->files_chooser(m, d, w, i);
  }
  wxString dir_chooser(const wxString &m, const wxString &d) override { return outer->dir_chooser(m, d); }

protected:
  void DoLogRecord(wxLogLevel level, const wxString &msg, const wxLogRecordInfo &info) override;

private:
  static int depth;
  wxLog *previous_log = nullptr;
  ui_port *outer = nullptr;
};

// A line of a script run on standard error, each byte of a file's name that
// has no form in the locale written by its value, as the page shows it; one
// line end, whether or not the line brings its own.
void script_line_to_stderr(const wxString &line);

// Errors and warnings logged while a script runs, from the Script page or the
// command line: no box shows them, which would hold the run until someone
// pressed OK. They go into the output (a file's name shown as a box shows
// it), unless a function is running (its
// watch makes them the function's reply), and with `to_stderr` (a
// command-line run) to standard error too.
class script_run_log final : public wxLog {
public:
  script_run_log(wxTextCtrl *output, bool to_stderr);
  ~script_run_log() override;
  script_run_log(const script_run_log &) = delete;
  script_run_log &operator=(const script_run_log &) = delete;

protected:
  void DoLogRecord(wxLogLevel level, const wxString &msg, const wxLogRecordInfo &info) override;

private:
  wxTextCtrl *output;
  bool to_stderr;
  wxLog *previous = nullptr;
};
