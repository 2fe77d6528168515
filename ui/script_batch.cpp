// The batch run of a script file: loaded into the Script page's editor, run
// without any dialog, its output written to a file. A command-line run must
// end by itself, so nothing of it waits for the user: logged errors and
// warnings go to standard error and into the output (script_run_log).

#include "app/main_frame.h"
#include "core/atomic_file.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"
#include "script/script.h"
#include "script/script_names.h"
#include "ui/script_host.h"
#include "ui/script_watch.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/textctrl.h>


void MainFrame::ScriptBatchRun(wxString script, wxString output) { script_batch_ok = RunScriptFile(script, output); }

bool MainFrame::RunScriptFile(const wxString &script, const wxString &output) {
  // The run's own output, written after the script has closed its documents,
  // never lands in what the gate guarded for them.
  const write_gate_run guarded;
  script_run_log log(script_output, true);
  if (!wxFileExists(script)) {
    res->RES_SCRIPT_FILENAME->write_no_changeprocs(wxFileName());
    base_res_t::make_pending_writes_happen();
    script_output->Clear();
    res->RES_SCRIPT_WRITE_MESSAGE->write_no_changeprocs("Script file doesn't exist.");
    base_res_t::make_pending_writes_happen();
    script_output->Update();
    script_line_to_stderr("Script file doesn't exist: " + script);
    return false;
  }
  // Named by mistake, an image would run as a script of its bytes.
  if (const wxString why = script_text_refusal(script); !why.empty()) {
    wxLogError("%s", script_not_run_text(script, why));
    return false;
  }
  res->RES_SCRIPT_FILENAME->write_no_changeprocs(wxFileName(script));
  base_res_t::make_pending_writes_happen();
  script_editor->LoadFile(script);
  script_output->Clear();
  script_output->Update();

  script_interpreter->batch = true;
  script_progress_dialog->batch = true;
  script_watch::batch = true;
  bool ok = script_interpreter->Run();
  script_interpreter->batch = false;
  script_progress_dialog->batch = false;
  script_watch::batch = false;
  // The run's own output, written anew by every run, named whole wherever the
  // run was started from.
  wxFileName whole(batch_output_path(script, output));
  if (whole.IsOk()) whole.MakeAbsolute();
  const wxString target = whole.IsOk() ? whole.GetFullPath() : wxString();
  if (!ok) wxLogError("%s", script_failed_text(target));

  const write_pass pass =
      target.empty() ? write_pass() : pass_write_gate({{file_writer::script_output, target, target_naming::own}});
  int error = 0;
  if (!target.empty() &&
      (!pass || !write_file_atomically(pass, target, script_output->GetValue().utf8_string(), &error))) {
    const wxString reason = errno_reason(error);
    const wxString line = "Could not write the script output to " + target + (reason.empty() ? "" : ": " + reason);
    script_line_to_stderr(line);
    ok = false;
  }
  return ok;
}
