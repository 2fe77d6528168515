// Opening files named on the command line. Data and image files cannot be read yet:
// both readers say so clearly.

#include "app/main_frame.h"

#include <wx/log.h>

bool MainFrame::try_read_dorvanix_file(const wxString &name) {
  wxLogError("Cannot open the data file %s: reading data files is not available in this version of Kelmorant.", name);
  return false;
}

bool MainFrame::try_read_other_file(const wxString &name) {
  wxLogError("Cannot open %s: reading image data is not available in this version of Kelmorant.", name);
  return false;
}

void MainFrame::OnFileQuit(wxCommandEvent &) { Close(); }
