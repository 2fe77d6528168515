/*
 * Stands in as wxLog's active target for the object's lifetime and keeps each record it receives,
 * in order, for the queries to search.
 */
#include "log_capture.h"

log_capture::log_capture() : previous_level_(wxLog::GetLogLevel()) {
  // SetActiveTarget returns the target it replaces without deleting it; the destructor reinstates
  // it, so nested captures must end in reverse order.
  previous_ = wxLog::SetActiveTarget(this);
  wxLog::SetLogLevel(wxLOG_Trace);
  wxLog::EnableLogging(true);
}

log_capture::~log_capture() {
  wxLog::SetActiveTarget(previous_);
  wxLog::SetLogLevel(previous_level_);
}

bool log_capture::has(wxLogLevel level, const std::string &text) const {
  for (const auto &e : entries_)
    if (e.level == level && e.text == text) return true;
  return false;
}

bool log_capture::contains(const std::string &part) const {
  for (const auto &e : entries_)
    if (e.text.find(part) != std::string::npos) return true;
  return false;
}

std::string log_capture::dump() const {
  std::string out;
  for (const auto &e : entries_)
    out += std::to_string(e.level) + ": " + e.text + "\n";
  return out;
}

void log_capture::DoLogRecord(wxLogLevel level, const wxString &msg, const wxLogRecordInfo &) {
  // The base class is not called, so the record is not passed on.
  entries_.push_back({level, msg.utf8_string()});
}
