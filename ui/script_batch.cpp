// The command-line script run. The script interpreter is not part of the program yet,
// so a batch run reports that instead of running.

#include "app/main_frame.h"

#include <wx/filefn.h>
#include <wx/log.h>

void MainFrame::ScriptBatchRun(wxString script, wxString output) {
  if (!wxFileExists(script)) {
    wxLogError("Script file doesn't exist.");
    return;
  }
  wxLogError("Cannot run the script %s: scripts cannot be run in this version of Kelmorant.", script);
}
