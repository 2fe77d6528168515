/*
 * Takes over the log, and for a watch the interface port as well, for as long as an object lives.
 * The constructor installs the object and remembers what it replaced; the destructor puts that
 * back, so nested objects have to end in the reverse order of their creation. A watch collects
 * errors and warnings and then passes the record on. The run log writes them out itself, but
 * leaves the output control alone while a watch is active.
 */
#include "ui/script_watch.h"

#include "core/asked_in_scripts.h"
#include "core/file_names.h"

#include <wx/defs.h>
#include <wx/textctrl.h>

#include <cstdio>

int script_watch::depth = 0;
bool script_watch::batch = false;

script_watch::script_watch() {
  ++depth;
  previous_log = wxLog::SetActiveTarget(this);
  outer = set_ui_port(this);
  // The forwarding methods use outer without a null check, so the default port stands in when none
  // was set.
  if (!outer) outer = &default_ui_port();
}

script_watch::~script_watch() {
  --depth;
  wxLog::SetActiveTarget(previous_log);
  set_ui_port(outer);
}

int script_watch::question(const wxString &message, const wxString &caption, bool cancel) {
  if (!batch || !asked_in_scripts::active()) return outer->question(message, caption, cancel);
  errors.push_back(message);
  return cancel ? wxCANCEL : wxNO;
}

bool script_watch::confirm(const wxString &message, const wxString &caption) {
  if (!batch || !asked_in_scripts::active()) return outer->confirm(message, caption);
  errors.push_back(message);
  return false;
}

void script_watch::DoLogRecord(wxLogLevel level, const wxString &msg, const wxLogRecordInfo &info) {
  // wxLog levels grow as severity falls, so fatal errors (0) are collected here together with
  // errors (1).
  if (level <= wxLOG_Error)
    errors.push_back(msg);
  else if (level == wxLOG_Warning)
    warnings.push_back(msg);
  if (previous_log) previous_log->LogRecord(level, msg, info);
}

script_run_log::script_run_log(wxTextCtrl *output_, bool to_stderr_) : output(output_), to_stderr(to_stderr_) {
  previous = wxLog::SetActiveTarget(this);
}

script_run_log::~script_run_log() { wxLog::SetActiveTarget(previous); }

void script_line_to_stderr(const wxString &line) {
  wxString text = shown_name(line);
  // The toolkit's messages may bring their own line end.
  if (!text.EndsWith("\n")) text += "\n";
  std::fputs(text.utf8_str(), stderr);
}

void script_run_log::DoLogRecord(wxLogLevel level, const wxString &msg, const wxLogRecordInfo &) {
  if (level > wxLOG_Warning) return;
  if (to_stderr) script_line_to_stderr(msg);
  if (!script_watch::active() && output)
    output->AppendText(shown_name(wxString(level == wxLOG_Warning ? ">> WARNING: " : ">> ERROR: ") + msg + "\n"));
}
