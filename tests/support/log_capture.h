#pragma once
// Captures wxLog output so tests assert messages by their exact text, and so no
// message ever becomes a modal box in a GUI test.

#include <wx/log.h>

#include <string>
#include <vector>

struct captured_log {
  wxLogLevel level;
  std::string text;
};

class log_capture : public wxLog {
public:
  log_capture();           // installs itself as the active target, debug level on
  ~log_capture() override; // restores the previous target

  const std::vector<captured_log> &entries() const { return entries_; }
  void clear() { entries_.clear(); }
  // True when some message at exactly this level has exactly this text.
  bool has(wxLogLevel level, const std::string &text) const;
  // True when some message of any level contains this text.
  bool contains(const std::string &part) const;
  // All messages, one a line, for failure output.
  std::string dump() const;

protected:
  void DoLogRecord(wxLogLevel level, const wxString &msg, const wxLogRecordInfo &info) override;

private:
  wxLog *previous_;
  wxLogLevel previous_level_;
  std::vector<captured_log> entries_;
};
