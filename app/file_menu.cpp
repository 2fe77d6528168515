// Opening files named on the command line. Image files cannot be read yet: that
// reader says so clearly.

#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "volume/data_file.h"

#include <wx/log.h>
#include <wx/stattext.h>

bool MainFrame::try_read_dorvanix_file(const wxString &name) {
  if (!::try_read_dorvanix_file(name)) return false;
  const wxString label = UpdateMainInfoLab(-1, res->RES_BUF_FRAMES->read(nullptr));
  if (info_label) info_label->SetLabel(label);
  return true;
}

bool MainFrame::try_read_other_file(const wxString &name) {
  wxLogError("Cannot open %s: reading image data is not available in this version of Kelmorant.", name);
  return false;
}

void MainFrame::OnFileQuit(wxCommandEvent &) { Close(); }
