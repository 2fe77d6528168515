// Stand-ins for the handlers of the analysis task pages: each only notes at debug level
// that it was reached. Each is replaced by the real handler when its subsystem lands,
// and this file goes when it is empty.

#include "app/main_frame.h"
#include "app/stand_in.h"

void MainFrame::OnThicknessLine(wxScrollEvent &) { stand_in("OnThicknessLine"); }
void MainFrame::OnThicknessWidth(wxScrollEvent &) { stand_in("OnThicknessWidth"); }
void MainFrame::OnThicknessType(wxCommandEvent &) { stand_in("OnThicknessType"); }
void MainFrame::OnThickThreshold(wxCommandEvent &) { stand_in("OnThickThreshold"); }
void MainFrame::OnThickEndoModel(wxCommandEvent &) { stand_in("OnThickEndoModel"); }
void MainFrame::OnThickDEFromAC(wxCommandEvent &) { stand_in("OnThickDEFromAC"); }
void MainFrame::OnThickLocalDensity(wxCommandEvent &) { stand_in("OnThickLocalDensity"); }
void MainFrame::OnThickPostBlur(wxCommandEvent &) { stand_in("OnThickPostBlur"); }
void MainFrame::OnThickMetal(wxCommandEvent &) { stand_in("OnThickMetal"); }
void MainFrame::OnThickFWHM(wxCommandEvent &) { stand_in("OnThickFWHM"); }
void MainFrame::OnThickReverse(wxCommandEvent &) { stand_in("OnThickReverse"); }
void MainFrame::OnThickInnerLayer(wxCommandEvent &) { stand_in("OnThickInnerLayer"); }
void MainFrame::OnThickOuterLayer(wxCommandEvent &) { stand_in("OnThickOuterLayer"); }
void MainFrame::OnThickSmoothNormals(wxCommandEvent &) { stand_in("OnThickSmoothNormals"); }
void MainFrame::OnThickCreateInner(wxCommandEvent &) { stand_in("OnThickCreateInner"); }
void MainFrame::OnThickCreateOuter(wxCommandEvent &) { stand_in("OnThickCreateOuter"); }
void MainFrame::OnThickCreateCaps(wxCommandEvent &) { stand_in("OnThickCreateCaps"); }
void MainFrame::OnThicknessLevelA(wxCommandEvent &) { stand_in("OnThicknessLevelA"); }
void MainFrame::OnThicknessLevelB(wxCommandEvent &) { stand_in("OnThicknessLevelB"); }
void MainFrame::OnThicknessLevelC(wxCommandEvent &) { stand_in("OnThicknessLevelC"); }
void MainFrame::OnThicknessGauss(wxCommandEvent &) { stand_in("OnThicknessGauss"); }
void MainFrame::OnThicknessRect(wxCommandEvent &) { stand_in("OnThicknessRect"); }
void MainFrame::OnThicknessSurface(wxCommandEvent &) { stand_in("OnThicknessSurface"); }
void MainFrame::OnThicknessSurfFit(wxCommandEvent &) { stand_in("OnThicknessSurfFit"); }
void MainFrame::OnThicknessFromSurface(wxCommandEvent &) { stand_in("OnThicknessFromSurface"); }
void MainFrame::OnThicknessFWHMDensity(wxCommandEvent &) { stand_in("OnThicknessFWHMDensity"); }
void MainFrame::OnThicknessSurfCreate(wxCommandEvent &) { stand_in("OnThicknessSurfCreate"); }
