#include "volume/open_messages.h"

#include <algorithm>

namespace {

const char *const refusal_start = "Failed to read image data from file";
const char *const line_failure_start = "Failed when reading ";

// The failures that end a load without saying why: nothing was read, or a
// line of a data file did not take.
bool is_general_failure(const wxString &text) {
  return text.StartsWith(refusal_start) || text.StartsWith(line_failure_start);
}

// The name a user knows the file or folder by.
wxString last_path_name(wxString file) {
  while (file.length() > 1 && file.EndsWith("/"))
    file.RemoveLast();
  return file.AfterLast('/');
}

} // namespace

wxString image_data_refusal(const wxString &file) {
  return wxString(refusal_start) + " " + file +
         ".\nThese files do not contain image data,\nor are in a format not understood by Kelmorant.\n";
}

wxString data_line_failure(const wxString &line) { return line_failure_start + line; }

open_report make_open_report(const std::vector<logged_message> &logged, bool opened, const wxString &file) {
  std::vector<logged_message> once;
  for (const logged_message &m : logged) {
    auto same = std::find_if(once.begin(), once.end(), [&](const logged_message &o) { return o.text == m.text; });
    if (same == once.end())
      once.push_back(m);
    else
      same->level = std::min(same->level, m.level);
  }
  open_report report;
  if (once.empty()) return report;
  report.level = wxLOG_Message;
  for (const logged_message &m : once)
    report.level = std::min(report.level, m.level);
  if (!opened) {
    // The reader that refused says why as it stops; the general failure
    // that follows only says that nothing was read, or which line failed.
    auto reason = std::find_if(logged.rbegin(), logged.rend(),
                               [](const logged_message &m) { return !is_general_failure(m.text); });
    const wxString lead = reason != logged.rend() ? reason->text : logged.back().text;
    // After a reason, the general refusal, which guesses that the file holds
    // no image data or a format not understood, would only contradict it.
    if (reason != logged.rend())
      once.erase(std::remove_if(once.begin(), once.end(),
                                [](const logged_message &m) { return m.text.StartsWith(refusal_start); }),
                 once.end());
    std::stable_partition(once.begin(), once.end(), [&](const logged_message &m) { return m.text == lead; });
    const wxString name = last_path_name(file);
    if (!name.empty() && !once.front().text.BeforeFirst('\n').Contains(name))
      once.front().text = name + ": " + once.front().text;
  }
  for (const logged_message &m : once) {
    wxString text = m.text;
    while (text.EndsWith("\n"))
      text.RemoveLast();
    report.text += (report.text.empty() ? "" : "\n\n") + text;
  }
  return report;
}

open_messages::open_messages() { previous_ = wxLog::SetActiveTarget(this); }

open_messages::~open_messages() {
  if (gathering_) finish(true, wxString());
}

void open_messages::finish(bool opened, const wxString &file) {
  if (!gathering_) return;
  // Messages of worker threads wait for the main thread; they belong to this open.
  if (wxLog::GetActiveTarget() == this) wxLog::FlushActive();
  gathering_ = false;
  if (wxLog::GetActiveTarget() == this) wxLog::SetActiveTarget(previous_);
  const open_report report = make_open_report(logged_, opened, file);
  if (!report.text.empty()) wxLogGeneric(report.level, "%s", report.text);
}

void open_messages::DoLogRecord(wxLogLevel level, const wxString &msg, const wxLogRecordInfo &info) {
  if (gathering_ && level <= wxLOG_Message)
    logged_.push_back({level, msg});
  else if (previous_)
    previous_->LogRecord(level, msg, info);
}
