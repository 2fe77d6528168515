// Stand-ins for the handlers of the drawing and object tasks: each only notes at debug level
// that it was reached. Each is replaced by the real handler when its subsystem lands,
// and this file goes when it is empty.

#include "app/main_frame.h"
#include "app/stand_in.h"

void MainFrame::OnSaveAllSurface(wxCommandEvent &) { stand_in("OnSaveAllSurface"); }
void MainFrame::OnImportContours(wxCommandEvent &) { stand_in("OnImportContours"); }
void MainFrame::OnSaveCurrentSurface(wxCommandEvent &) { stand_in("OnSaveCurrentSurface"); }
void MainFrame::OnImportSurface(wxCommandEvent &) { stand_in("OnImportSurface"); }
