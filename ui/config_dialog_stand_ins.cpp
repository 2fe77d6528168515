// Stand-ins for the handlers of the configuration dialogs: each only notes at debug level
// that it was reached. Each is replaced by the real handler when its subsystem lands,
// and this file goes when it is empty.

#include "app/main_frame.h"
#include "app/stand_in.h"

#include <wx/clrpicker.h>

void MainFrame::OnCommentText(wxCommandEvent &) { stand_in("OnCommentText"); }
void MainFrame::OnUndoEnable(wxCommandEvent &) { stand_in("OnUndoEnable"); }
void MainFrame::OnUndoGroup(wxCommandEvent &) { stand_in("OnUndoGroup"); }
void MainFrame::OnUndoMemory(wxCommandEvent &) { stand_in("OnUndoMemory"); }
void MainFrame::OnGlutFont(wxCommandEvent &) { stand_in("OnGlutFont"); }
void MainFrame::OnIconSize(wxCommandEvent &) { stand_in("OnIconSize"); }
void MainFrame::OnUseScrollbars(wxCommandEvent &) { stand_in("OnUseScrollbars"); }
void MainFrame::OnDICOMCalibrate(wxCommandEvent &) { stand_in("OnDICOMCalibrate"); }
void MainFrame::OnShader(wxCommandEvent &) { stand_in("OnShader"); }
void MainFrame::OnTranslucentLayers(wxScrollEvent &) { stand_in("OnTranslucentLayers"); }
void MainFrame::OnLightingAmbient(wxScrollEvent &) { stand_in("OnLightingAmbient"); }
void MainFrame::OnLightingFrontSide(wxScrollEvent &) { stand_in("OnLightingFrontSide"); }
void MainFrame::OnLightingLeftRight(wxScrollEvent &) { stand_in("OnLightingLeftRight"); }
void MainFrame::OnLightingUpDown(wxScrollEvent &) { stand_in("OnLightingUpDown"); }
void MainFrame::OnLightingNearFar(wxScrollEvent &) { stand_in("OnLightingNearFar"); }
void MainFrame::OnLightingLandmark(wxCommandEvent &) { stand_in("OnLightingLandmark"); }
void MainFrame::OnOcclusionRange(wxScrollEvent &) { stand_in("OnOcclusionRange"); }
void MainFrame::OnRadiantShadows(wxCommandEvent &) { stand_in("OnRadiantShadows"); }
void MainFrame::OnAmbientScatter(wxCommandEvent &) { stand_in("OnAmbientScatter"); }
void MainFrame::OnFocusRange(wxScrollEvent &) { stand_in("OnFocusRange"); }
void MainFrame::OnFocusDepth(wxScrollEvent &) { stand_in("OnFocusDepth"); }
void MainFrame::OnBackgroundColour(wxColourPickerEvent &) { stand_in("OnBackgroundColour"); }
void MainFrame::OnBackgroundConst(wxCommandEvent &) { stand_in("OnBackgroundConst"); }
void MainFrame::OnVolumeBright(wxScrollEvent &) { stand_in("OnVolumeBright"); }
void MainFrame::OnMiddleMouseOR(wxCommandEvent &) { stand_in("OnMiddleMouseOR"); }
void MainFrame::OnRightMouseOR(wxCommandEvent &) { stand_in("OnRightMouseOR"); }
void MainFrame::OnMouseSensitivity(wxScrollEvent &) { stand_in("OnMouseSensitivity"); }
void MainFrame::OnCursorRotation(wxScrollEvent &) { stand_in("OnCursorRotation"); }
void MainFrame::OnCursorMovement(wxScrollEvent &) { stand_in("OnCursorMovement"); }
void MainFrame::OnScrollZoom(wxScrollEvent &) { stand_in("OnScrollZoom"); }
void MainFrame::OnMaterialChoice(wxCommandEvent &) { stand_in("OnMaterialChoice"); }
void MainFrame::OnMaterialSave(wxCommandEvent &) { stand_in("OnMaterialSave"); }
void MainFrame::OnMaterialColour(wxColourPickerEvent &) { stand_in("OnMaterialColour"); }
void MainFrame::OnMaterialMetallic(wxScrollEvent &) { stand_in("OnMaterialMetallic"); }
void MainFrame::OnMaterialAnisotropy(wxScrollEvent &) { stand_in("OnMaterialAnisotropy"); }
void MainFrame::OnMaterialRoughness(wxScrollEvent &) { stand_in("OnMaterialRoughness"); }
