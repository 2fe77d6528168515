// Stand-ins for the handlers of the drawing and object tasks: each only notes at debug level
// that it was reached. Each is replaced by the real handler when its subsystem lands,
// and this file goes when it is empty.

#include "app/main_frame.h"
#include "app/stand_in.h"

void MainFrame::OnCurrentObject(wxCommandEvent &) { stand_in("OnCurrentObject"); }
void MainFrame::OnObjectSlider(wxScrollEvent &) { stand_in("OnObjectSlider"); }
void MainFrame::OnSurfaceFind(wxCommandEvent &) { stand_in("OnSurfaceFind"); }
void MainFrame::OnObjectMaterial(wxCommandEvent &) { stand_in("OnObjectMaterial"); }
void MainFrame::OnObjectName(wxCommandEvent &) { stand_in("OnObjectName"); }
void MainFrame::OnObjectOpacity(wxCommandEvent &) { stand_in("OnObjectOpacity"); }
void MainFrame::OnObjectSolid(wxCommandEvent &) { stand_in("OnObjectSolid"); }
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
void MainFrame::OnSurfaceResolution(wxCommandEvent &) { stand_in("OnSurfaceResolution"); }
void MainFrame::OnSurfaceSmoothing(wxCommandEvent &) { stand_in("OnSurfaceSmoothing"); }
void MainFrame::OnSurfaceConnectObjects(wxCommandEvent &) { stand_in("OnSurfaceConnectObjects"); }
void MainFrame::OnSurfaceConnectHoles(wxCommandEvent &) { stand_in("OnSurfaceConnectHoles"); }
void MainFrame::OnSurfaceCover(wxCommandEvent &) { stand_in("OnSurfaceCover"); }
void MainFrame::OnSurfaceCompound(wxCommandEvent &) { stand_in("OnSurfaceCompound"); }
void MainFrame::OnSurfaceThick(wxScrollEvent &) { stand_in("OnSurfaceThick"); }
void MainFrame::OnCmapBinary(wxCommandEvent &) { stand_in("OnCmapBinary"); }
void MainFrame::OnCmapLabels(wxCommandEvent &) { stand_in("OnCmapLabels"); }
void MainFrame::OnSegmentType(wxCommandEvent &) { stand_in("OnSegmentType"); }
void MainFrame::OnSegmentFrame(wxScrollEvent &) { stand_in("OnSegmentFrame"); }
void MainFrame::OnSegmentRange(wxScrollEvent &) { stand_in("OnSegmentRange"); }
void MainFrame::OnSegmentObjects(wxScrollEvent &) { stand_in("OnSegmentObjects"); }
void MainFrame::OnSegmentConnected(wxCommandEvent &) { stand_in("OnSegmentConnected"); }
void MainFrame::OnSegmentRidges(wxCommandEvent &) { stand_in("OnSegmentRidges"); }
void MainFrame::OnSegmentValleys(wxCommandEvent &) { stand_in("OnSegmentValleys"); }
void MainFrame::OnLinkObjectProps(wxCommandEvent &) { stand_in("OnLinkObjectProps"); }
void MainFrame::OnJumpThresh(wxScrollEvent &) { stand_in("OnJumpThresh"); }
void MainFrame::OnConcavityStrength(wxScrollEvent &) { stand_in("OnConcavityStrength"); }
void MainFrame::OnSimplifyThresh(wxScrollEvent &) { stand_in("OnSimplifyThresh"); }
void MainFrame::OnGreyLo(wxScrollEvent &) { stand_in("OnGreyLo"); }
void MainFrame::OnGreyHi(wxScrollEvent &) { stand_in("OnGreyHi"); }
void MainFrame::OnGreyAnti(wxScrollEvent &) { stand_in("OnGreyAnti"); }
void MainFrame::OnRedLo(wxScrollEvent &) { stand_in("OnRedLo"); }
void MainFrame::OnRedHi(wxScrollEvent &) { stand_in("OnRedHi"); }
void MainFrame::OnBlueLo(wxScrollEvent &) { stand_in("OnBlueLo"); }
void MainFrame::OnBlueHi(wxScrollEvent &) { stand_in("OnBlueHi"); }
