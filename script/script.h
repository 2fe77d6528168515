#pragma once
// The script interpreter: parses the editor's text into a file list, header
// settings and a body, runs the body over each listed data file through the
// host's functions, reports every step as output lines and appends result
// lines to its results file.

#include "resources/dq_resource.h"
#include "script/script_host.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <wx/string.h>

struct script_line;

using script_command = std::vector<wxString>; // the command word, then its arguments
using script_block = std::vector<script_command>;

class Script {
public:
  // `editor` gives the script's text; `output` receives each report (ending
  // in "\n"). Subscribes Script::Write to RES_SCRIPT_WRITE_MESSAGE.
  Script(std::function<wxString()> editor, std::function<void(const wxString &)> output, script_host &host,
         script_progress &progress);
  ~Script();
  Script(const Script &) = delete;
  Script &operator=(const Script &) = delete;

  // Parses the text and, when it parses cleanly, runs it; the success flag.
  bool Run();

  // A run from the command line: no question before the open data set is closed.
  bool batch = false;

  // --- reports ---
  void Reset(bool set_success);
  void WriteMessage(const wxString &text, int line);
  void WriteWarning(const wxString &text, int line);
  void WriteError(const wxString &text, int line);
  void Write(); // change procedure of RES_SCRIPT_WRITE_MESSAGE

  // --- progress ---
  void CreateProgress();
  void UpdateProgress(bool new_file);
  void ResetProgress();

  // --- parsing ---
  void ParseScript();

  // --- running ---
  // object: what a loop gives CURRENT_OBJECT and THICKNESS_SURFACE (script_call).
  void RunFuncCommand(const wxString &label, const std::vector<wxString> &args, long object = -1);
  void RunFuncCommand(const script_command &command);
  void RunFuncCommand(const wxString &label, const wxString &arg, long object = -1);
  void ReturnToInitial();

  // --- results ---
  void SetFileName();
  void RunWriteCommand(const wxString &tag);
  void WriteResults();
  // The folder results go to: RES_SCRIPT_RESULTS_DIR, or, while nothing has
  // set it, the script file's folder (else the open data file's, else home).
  wxString ResultsFolder() const;

  // --- the parsed state (read by tests) ---
  std::vector<script_block> body;
  std::vector<wxString> file_list;
  std::vector<int64_t> file_numbers;
  std::vector<int64_t> path_parts;
  wxString script_name;
  wxString write_tag;
  std::vector<wxString> result_lines;
  std::vector<wxString> header_labels;
  bool success = false;
  int64_t steps_done = 0;
  int64_t step_estimate = 0;
  int64_t current_file = 0;
  int64_t repeat_count = 0;
  std::map<wxString, int> screenshot_counters;

private:
  // Parsing, one operation per keyword.
  void ParseResultsName(script_line &line, int number);
  void ParseResultsDir(script_line &line, int number);
  void ParseWriteHeader(script_line &line, int number);
  void ParseOpen(script_line &line, int number);
  script_command ParseFunc(script_line &line, int number);
  script_command ParseParam(script_line &line, int number);
  script_command ParseWrite(script_line &line, int number);
  script_command ParseLoop(script_line &line);
  script_command ParseRepeat(script_line &line);

  // Running.
  void RunScript();
  void RunBody();
  void RunLoop(script_block block);
  void RunRepeat(script_block block);
  void RunCommand(script_command command);
  void RunParamCommand(const wxString &text);
  // Fills the call's prepared arguments; false after a refusal reply.
  bool PrepareCall(script_call &call);
  // Whether the run can close the data set open in the program: it lists
  // files, or its body opens or closes one.
  bool RunCloses() const;
  // Whether the run may close the data set open in the program.
  bool MayCloseDocument();

  void Report(const wxString &mark, const wxString &text, int line);

  std::function<wxString()> editor;
  std::function<void(const wxString &)> output;
  script_host &host;
  script_progress &progress;
  bool progress_shown = false;
  std::unique_ptr<pmf_functor<Script>> write_proc;
};
