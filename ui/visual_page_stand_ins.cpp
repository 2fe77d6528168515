// Stand-ins for the handlers of the visual pages: each only notes at debug level
// that it was reached. Each is replaced by the real handler when its subsystem lands,
// and this file goes when it is empty.

#include "app/main_frame.h"
#include "app/stand_in.h"

#include <wx/grid.h>

// stand_in gets the handler's name as text, so renaming a handler means changing its string too.
// The event parameter is unnamed because nothing is read from it: the control may show a new
// setting, but no resource is written here.
void MainFrame::OnLeftSave(wxCommandEvent &) { stand_in("OnLeftSave"); }
void MainFrame::OnRightSave(wxCommandEvent &) { stand_in("OnRightSave"); }
void MainFrame::OnThicknessDispData(wxCommandEvent &) { stand_in("OnThicknessDispData"); }
void MainFrame::OnThicknessDispFunc(wxCommandEvent &) { stand_in("OnThicknessDispFunc"); }
void MainFrame::OnThicknessDispStep(wxCommandEvent &) { stand_in("OnThicknessDispStep"); }
void MainFrame::OnThicknessSmooth(wxScrollEvent &) { stand_in("OnThicknessSmooth"); }
void MainFrame::OnThicknessSmoothFill(wxScrollEvent &) { stand_in("OnThicknessSmoothFill"); }
void MainFrame::OnThicknessOutlierReject(wxScrollEvent &) { stand_in("OnThicknessOutlierReject"); }
void MainFrame::OnThicknessDistanceReject(wxScrollEvent &) { stand_in("OnThicknessDistanceReject"); }
void MainFrame::OnThicknessScaleMM(wxScrollEvent &) { stand_in("OnThicknessScaleMM"); }
void MainFrame::OnThicknessScaleHU(wxScrollEvent &) { stand_in("OnThicknessScaleHU"); }
void MainFrame::OnThicknessZeroHU(wxScrollEvent &) { stand_in("OnThicknessZeroHU"); }
void MainFrame::OnThicknessScaleHUMM(wxScrollEvent &) { stand_in("OnThicknessScaleHUMM"); }
void MainFrame::OnThicknessDispMap(wxCommandEvent &) { stand_in("OnThicknessDispMap"); }
void MainFrame::OnThicknessDispCol(wxCommandEvent &) { stand_in("OnThicknessDispCol"); }
void MainFrame::OnPressureApply(wxCommandEvent &) { stand_in("OnPressureApply"); }
void MainFrame::OnSpineDataSave(wxCommandEvent &) { stand_in("OnSpineDataSave"); }
void MainFrame::OnSpineFlip(wxCommandEvent &) { stand_in("OnSpineFlip"); }
void MainFrame::OnSpine3dalign(wxCommandEvent &) { stand_in("OnSpine3dalign"); }
// The one handler here that takes a grid event; wx/grid.h is included for this type, and the
// signature must match the event the handler is bound to.
void MainFrame::OnSpineClickGrid(wxGridRangeSelectEvent &) { stand_in("OnSpineClickGrid"); }
void MainFrame::OnSpineDispLandmarkNames(wxCommandEvent &) { stand_in("OnSpineDispLandmarkNames"); }
