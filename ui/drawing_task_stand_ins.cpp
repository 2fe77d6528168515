// Stand-ins for the handlers of the drawing and object tasks: each only notes at debug level
// that it was reached. Each is replaced by the real handler when its subsystem lands,
// and this file goes when it is empty.

#include "app/main_frame.h"
#include "app/stand_in.h"

void MainFrame::OnSurfaceFind(wxCommandEvent &) { stand_in("OnSurfaceFind"); }
void MainFrame::OnSurfaceAll(wxCommandEvent &) { stand_in("OnSurfaceAll"); }
void MainFrame::OnSurfaceCurrent(wxCommandEvent &) { stand_in("OnSurfaceCurrent"); }
void MainFrame::OnSaveAllSurface(wxCommandEvent &) { stand_in("OnSaveAllSurface"); }
void MainFrame::OnDeleteAllSurface(wxCommandEvent &) { stand_in("OnDeleteAllSurface"); }
void MainFrame::OnRevertAllSurface(wxCommandEvent &) { stand_in("OnRevertAllSurface"); }
void MainFrame::OnResetAllSurface(wxCommandEvent &) { stand_in("OnResetAllSurface"); }
void MainFrame::OnCompactSurface(wxCommandEvent &) { stand_in("OnCompactSurface"); }
void MainFrame::OnCreateContours(wxCommandEvent &) { stand_in("OnCreateContours"); }
void MainFrame::OnImportContours(wxCommandEvent &) { stand_in("OnImportContours"); }
void MainFrame::OnDeleteCurrentSurface(wxCommandEvent &) { stand_in("OnDeleteCurrentSurface"); }
void MainFrame::OnRevertCurrentSurface(wxCommandEvent &) { stand_in("OnRevertCurrentSurface"); }
void MainFrame::OnResetCurrentSurface(wxCommandEvent &) { stand_in("OnResetCurrentSurface"); }
void MainFrame::OnSaveCurrentSurface(wxCommandEvent &) { stand_in("OnSaveCurrentSurface"); }
void MainFrame::OnImportSurface(wxCommandEvent &) { stand_in("OnImportSurface"); }
