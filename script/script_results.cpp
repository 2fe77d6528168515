// Result names, the write command and the results file.

#include "core/appending_file.h"
#include "core/atomic_file.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"
#include "script/results_name.h"
#include "script/script.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <string>

// Builds the lines that a script's write command adds to a results log and appends them to the
// file. RunWriteCommand stores the tag, lets SetFileName work out the result name, reads that name
// back from RES_SCRIPT_RESULTS_NAME and queues a comma-separated line in result_lines.
// WriteResults then appends whatever is queued, in the folder ResultsFolder picks. SetFileName
// applies its pending write at once because the name is read straight after it.
void Script::SetFileName() {
  const wxString path = res->RES_ASCII_FILENAME->read(nullptr).GetFullPath();
  res->RES_SCRIPT_RESULTS_NAME->write_no_changeprocs(results_name(path, path_parts, write_tag, script_name));
  base_res_t::make_pending_writes_happen();
}

void Script::RunWriteCommand(const wxString &tag) {
  write_tag = tag;
  SetFileName();
  wxString line;
  if (!file_list.empty()) line << file_numbers[(size_t)current_file] << ",";
  line << res->RES_ASCII_FILENAME->read(nullptr).GetFullPath() << ",";
  wxString name = res->RES_SCRIPT_RESULTS_NAME->read(nullptr);
  const script_choice surface = host.current_surface();
  // The selection may be negative or past the list; the name then gets no suffix and the surface
  // column reads "(none)".
  const bool selected = surface.selection >= 0 && (size_t)surface.selection < surface.entries.size();
  if (selected) {
    wxString entry = surface.entries[(size_t)surface.selection];
    entry.Trim(true);
    entry.Replace(" ", "_");
    // With the name "scan", the entry "Left lung " gives "scan_Left_lung". The surface column
    // below keeps the entry as it was, blanks included.
    if (!entry.empty()) name += (name.empty() ? "" : "_") + entry;
  }
  line << name << ",";
  line << (selected ? surface.entries[(size_t)surface.selection] : wxString("(none)"));
  for (const wxString &label : header_labels)
    line << "," << base_res_t::get_as_string(label);
  line << "\n";
  result_lines.push_back(line);
  WriteResults();
}

// The first folder that is set wins: the results folder, the script file's, the data file's, then
// the home directory. INITIAL_STATE is what Reset stores, so it counts as not set.
wxString Script::ResultsFolder() const {
  const wxString dir = res->RES_SCRIPT_RESULTS_DIR->read(nullptr);
  if (dir != "INITIAL_STATE") return dir;
  const wxFileName script_file = res->RES_SCRIPT_FILENAME->read(nullptr);
  if (script_file.IsOk() && !script_file.GetPath().empty()) return script_file.GetPath();
  const wxFileName data_file = res->RES_ASCII_FILENAME->read(nullptr);
  if (data_file.IsOk() && !data_file.GetPath().empty()) return data_file.GetPath();
  return wxGetHomeDir();
}

void Script::WriteResults() {
  if (result_lines.empty()) return;
  const wxString path = wxFileName(ResultsFolder(), results_log_name(script_name)).GetFullPath();
  std::string text;
  for (const wxString &line : result_lines)
    text += line.utf8_string();
  // Added to run after run, never replaced; not over the document's images.
  const write_pass pass = pass_write_gate({{file_writer::script_results, path, target_naming::made_up}});
  // WriteError clears success, so a log that cannot be written also fails the run.
  auto failed = [&](int err) {
    const wxString reason = errno_reason(err);
    WriteError("Unable to write to results log file '" + path + "'" + (reason.empty() ? "" : ": " + reason), -1);
  };
  if (!pass) {
    // A write the gate refused is never tried again, at the script's end or
    // with the next line.
    result_lines.clear();
    failed(0);
    return;
  }
  appending_file file(pass, path, true);
  // Unlike a refusal by the gate, a failure to open or write keeps result_lines, so the call at
  // the end of the run tries them again.
  if (!file.ok()) {
    failed(file.error());
    return;
  }
  WriteMessage("Writing results to file '" + path + "' in results directory.", -1);
  if (!file.write_and_close(text)) {
    failed(file.error());
    return;
  }
  result_lines.clear();
}
