// The interpreter object: construction, reset, its report lines, the replies
// of the program's functions and the progress of a run.

#include "resources/res_catalogue.h"
#include "script/script.h"
#include "script/step_count.h"

#include <algorithm>

// Carries text from script functions to the script's output and keeps the progress dialog in step
// with a run. A reply is stored in RES_SCRIPT_WRITE_MESSAGE and applied at once; the constructor
// ties Write to that resource, and Write sorts the value by its first word into an error, a
// warning or a message, which all end in Report. An error also clears success, the flag a run
// tests to know when to stop. Progress lives in steps_done and step_estimate, so CreateProgress
// has to come after the estimate is known and ResetProgress after the run.
void script_reply(const wxString &line) {
  res->RES_SCRIPT_WRITE_MESSAGE->write_no_changeprocs(line);
  base_res_t::make_pending_writes_happen();
}

// Write strips the first word, so the label "a.txt" is shown as "run a.txt".
wxString script_run_reply(const wxString &label) { return "MESSAGE run " + label; }

Script::Script(std::function<wxString()> editor_, std::function<void(const wxString &)> output_, script_host &host_,
               script_progress &progress_)
    : editor(std::move(editor_)), output(std::move(output_)), host(host_), progress(progress_),
      write_proc(std::make_unique<pmf_functor<Script>>(this, &Script::Write)) {
  // Reading with a functor instead of nullptr ties Write to the resource. The destructor hands
  // back the same pointer, so write_proc must live as long as the tie does.
  res->RES_SCRIPT_WRITE_MESSAGE->read(write_proc.get());
}

Script::~Script() {
  ResetProgress();
  if (res) res->RES_SCRIPT_WRITE_MESSAGE->remove_worry(write_proc.get());
}

// Run calls this with true before a run and with false after it. The second call leaves success
// alone, because Run still has to return it.
void Script::Reset(bool set_success) {
  if (set_success) success = true;
  body.clear();
  file_list.clear();
  file_numbers.clear();
  script_name.clear();
  write_tag.clear();
  path_parts.clear();
  result_lines.clear();
  header_labels.clear();
  screenshot_counters.clear();
  res->RES_IN_SCRIPT->write_no_changeprocs(true);
  res->RES_SCRIPT_RESULTS_DIR->write_no_changeprocs("INITIAL_STATE");
  res->RES_SCRIPT_RESULTS_NAME->write_no_changeprocs("INITIAL_STATE");
  res->RES_SCRIPT_FUNC_ARG->write_no_changeprocs("INITIAL_STATE");
  // A run starts with no reply standing, so that its first reply is shown even
  // when it repeats the last reply of the run before.
  if (set_success) res->RES_SCRIPT_WRITE_MESSAGE->write_no_changeprocs("INITIAL_STATE");
  base_res_t::make_pending_writes_happen();
  ResetProgress();
}

void Script::Report(const wxString &mark, const wxString &text, int line) {
  wxString location;
  if (line != -1) location = wxString::Format("In line %i of Script. ", line);
  output(">> " + mark + location + text + "\n");
}

void Script::WriteMessage(const wxString &text, int line) { Report(" ", text, line); }
void Script::WriteWarning(const wxString &text, int line) { Report("WARNING: ", text, line); }

void Script::WriteError(const wxString &text, int line) {
  Report("ERROR: ", text, line);
  success = false;
}

void Script::Write() {
  const wxString value = res->RES_SCRIPT_WRITE_MESSAGE->read(nullptr);
  size_t end = 0;
  while (end < value.length() && !wxString(" \t\r\n").Contains(value[end]))
    ++end;
  const wxString word = value.Left(end);
  // Exactly one separator is dropped: "MESSAGE run x" gives the word MESSAGE and the rest "run x",
  // while a second blank would stay in the rest.
  const wxString rest = end < value.length() ? value.Mid(end + 1) : wxString();
  // Text without a known label is still shown, as a message. INITIAL_STATE, which Reset stores,
  // prints nothing.
  if (word == "ERROR")
    WriteError(rest, -1);
  else if (word == "WARNING")
    WriteWarning(rest, -1);
  else if (word == "MESSAGE")
    WriteMessage(rest, -1);
  else if (word != "INITIAL_STATE")
    WriteMessage(word + " " + rest, -1);
}

void Script::CreateProgress() {
  steps_done = 0;
  // An estimate of 10 with 3 files becomes (10 + 2) * 3 = 36.
  if (!file_list.empty()) step_estimate = steps_mul(steps_add(step_estimate, 2), (int64_t)file_list.size());
  if (step_estimate <= 0) return;
  progress.begin("Running script", "Currently running script\n", 10000);
  progress_shown = true;
  progress.update(0);
}

void Script::UpdateProgress(bool new_file) {
  if (new_file) {
    // Projects the total from the files already done: 30 steps over 2 of 5 files give 30 * 5 / 2 =
    // 75. The test on current_file keeps the divisor above zero.
    if (current_file > 0) step_estimate = steps_done * (int64_t)file_list.size() / current_file;
  } else {
    ++steps_done;
  }
  if (!progress_shown) return;
  // The dialog never reaches its end, however low the estimate was.
  const int64_t value = step_estimate > 0 ? std::min<int64_t>(steps_done * 10000 / step_estimate, 9999) : 0;
  // A cancel is reported as an error, so it clears success and the run stops at its next test of
  // that flag.
  if (!progress.update((int)std::max<int64_t>(value, 0))) WriteError("Cancelled by user from the progress dialog.", -1);
  host.let_events_through();
}

void Script::ResetProgress() {
  // The flag pairs end with begin, which CreateProgress skips for an estimate of 0 or less, and
  // makes repeated calls harmless.
  if (progress_shown) progress.end();
  progress_shown = false;
  steps_done = 0;
  step_estimate = 0;
}
