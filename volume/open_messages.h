#pragma once
// What one open of a file tells the user. A load reads a file's header more
// than once (the first look, the header read, each frame), and a reader says
// what it finds each time, so the same warning comes several times; a refusal
// ends with the general failure, which names neither the file nor why. The
// messages of one open are gathered here and shown as one: each once, in the
// order first said, and for a refusal the reason leading.

#include <wx/log.h>
#include <wx/string.h>

#include <vector>

// The warning of a load that read no frame, naming what was opened.
wxString image_data_refusal(const wxString &file);
// The error of a data file's line that did not take.
wxString data_line_failure(const wxString &line);

struct logged_message {
  wxLogLevel level;
  wxString text;
};

struct open_report {
  wxLogLevel level = wxLOG_Warning; // the gravest level said
  wxString text;                    // empty when nothing was said
};

// The messages of one open of `file`, as logged, made into one. For an open
// that failed, its reason comes first: the last message before the general
// failures above, or such a failure itself when nothing came before it; when
// its first line does not name the file, the file's name leads it.
open_report make_open_report(const std::vector<logged_message> &logged, bool opened, const wxString &file);

// Gathers the messages of one open while it lives, from its making to
// finish(); messages below the notices (debug, status) pass on unchanged.
class open_messages : public wxLog {
public:
  open_messages();
  ~open_messages() override;
  // Stops gathering and logs the report, once, to the log in place before.
  void finish(bool opened, const wxString &file);

protected:
  void DoLogRecord(wxLogLevel level, const wxString &msg, const wxLogRecordInfo &info) override;

private:
  wxLog *previous_;
  bool gathering_ = true;
  std::vector<logged_message> logged_;
};
