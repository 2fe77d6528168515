// Stand-ins for the handlers of the analysis task pages: each only notes at debug level
// that it was reached. Each is replaced by the real handler when its subsystem lands,
// and this file goes when it is empty.

#include "app/main_frame.h"
#include "app/stand_in.h"

// Answers the events of the analysis pages with a bare call to stand_in, passing the handler's own
// name as text. The event parameters are unnamed because nothing in them is read, and no member of
// MainFrame is touched, so the handlers share no state and may run in any order. None of them
// calls Skip, so wxWidgets treats the event as handled and looks no further. A real handler has to
// take the place of its line here in the same change, since two definitions of one member function
// break the build.
void MainFrame::OnSSMLoadModel(wxCommandEvent &) { stand_in("OnSSMLoadModel"); }
void MainFrame::OnSSMFitLandmarks(wxCommandEvent &) { stand_in("OnSSMFitLandmarks"); }
void MainFrame::OnSSMDoICP(wxCommandEvent &) { stand_in("OnSSMDoICP"); }
// This handler and the next take wxScrollEvent instead of wxCommandEvent, and a replacement must
// keep that type to match the declaration. One drag of a slider can send many such events.
void MainFrame::OnSSMCpLim(wxScrollEvent &) { stand_in("OnSSMCpLim"); }
void MainFrame::OnSSMReviewCompounding(wxScrollEvent &) { stand_in("OnSSMReviewCompounding"); }
void MainFrame::OnSSMMapPoints(wxCommandEvent &) { stand_in("OnSSMMapPoints"); }
void MainFrame::OnSSMMapContours(wxCommandEvent &) { stand_in("OnSSMMapContours"); }
void MainFrame::OnSSMInterpSubstruct(wxCommandEvent &) { stand_in("OnSSMInterpSubstruct"); }
void MainFrame::OnSSMMapSurface(wxCommandEvent &) { stand_in("OnSSMMapSurface"); }
void MainFrame::OnSSMRegType(wxCommandEvent &) { stand_in("OnSSMRegType"); }
void MainFrame::OnLandmarksCheck(wxCommandEvent &) { stand_in("OnLandmarksCheck"); }
void MainFrame::OnLandmarksName(wxCommandEvent &) { stand_in("OnLandmarksName"); }
void MainFrame::OnLandmarksDelete(wxCommandEvent &) { stand_in("OnLandmarksDelete"); }
void MainFrame::OnLandmarksFind(wxCommandEvent &) { stand_in("OnLandmarksFind"); }
// OnDeleteLandmarks below and OnLandmarksDelete above are separate handlers whose names differ
// only in word order, so check which one is meant before replacing either.
void MainFrame::OnSaveLandmarks(wxCommandEvent &) { stand_in("OnSaveLandmarks"); }
void MainFrame::OnDeleteLandmarks(wxCommandEvent &) { stand_in("OnDeleteLandmarks"); }
void MainFrame::OnLandmarksSnap(wxCommandEvent &) { stand_in("OnLandmarksSnap"); }
void MainFrame::OnCurveChoose(wxCommandEvent &) { stand_in("OnCurveChoose"); }
void MainFrame::OnCurveName(wxCommandEvent &) { stand_in("OnCurveName"); }
void MainFrame::OnCurveDelete(wxCommandEvent &) { stand_in("OnCurveDelete"); }
void MainFrame::OnCurveFind(wxCommandEvent &) { stand_in("OnCurveFind"); }
void MainFrame::OnCurveSplit(wxCommandEvent &) { stand_in("OnCurveSplit"); }
void MainFrame::OnCurveClosed(wxCommandEvent &) { stand_in("OnCurveClosed"); }
void MainFrame::OnCurveObject(wxCommandEvent &) { stand_in("OnCurveObject"); }
void MainFrame::OnThicknessEstDensity(wxCommandEvent &) { stand_in("OnThicknessEstDensity"); }
void MainFrame::OnCorrelatePos(wxCommandEvent &) { stand_in("OnCorrelatePos"); }
void MainFrame::OnCorrelatePressure(wxCommandEvent &) { stand_in("OnCorrelatePressure"); }
void MainFrame::OnCorrelateAccept(wxCommandEvent &) { stand_in("OnCorrelateAccept"); }
void MainFrame::OnCorrelateReject(wxCommandEvent &) { stand_in("OnCorrelateReject"); }
void MainFrame::OnSpineResliceRef(wxCommandEvent &) { stand_in("OnSpineResliceRef"); }
void MainFrame::OnSpineButton(wxCommandEvent &) { stand_in("OnSpineButton"); }
void MainFrame::OnSpineDeleteButton(wxCommandEvent &) { stand_in("OnSpineDeleteButton"); }
