// Stand-ins for the handlers of the visual pages: each only notes at debug level
// that it was reached. Each is replaced by the real handler when its subsystem lands,
// and this file goes when it is empty.

#include "app/main_frame.h"
#include "app/stand_in.h"

#include <wx/grid.h>

void MainFrame::OnLeftSave(wxCommandEvent &) { stand_in("OnLeftSave"); }
void MainFrame::OnRightSave(wxCommandEvent &) { stand_in("OnRightSave"); }
void MainFrame::OnVolumeQuality(wxCommandEvent &) { stand_in("OnVolumeQuality"); }
void MainFrame::OnVolumeTrans(wxScrollEvent &) { stand_in("OnVolumeTrans"); }
void MainFrame::OnVolumeWetness(wxScrollEvent &) { stand_in("OnVolumeWetness"); }
void MainFrame::OnVolumeClarity(wxScrollEvent &) { stand_in("OnVolumeClarity"); }
void MainFrame::OnVolumeGradient(wxScrollEvent &) { stand_in("OnVolumeGradient"); }
void MainFrame::OnVolumeFWHM(wxScrollEvent &) { stand_in("OnVolumeFWHM"); }
void MainFrame::OnVolumeLandmark(wxCommandEvent &) { stand_in("OnVolumeLandmark"); }
void MainFrame::OnVolumeLandmarkRadius(wxScrollEvent &) { stand_in("OnVolumeLandmarkRadius"); }
void MainFrame::OnVolumeInvertLandmark(wxCommandEvent &) { stand_in("OnVolumeInvertLandmark"); }
void MainFrame::OnVolumeSurface(wxCommandEvent &) { stand_in("OnVolumeSurface"); }
void MainFrame::OnVolumeInvertCrop(wxCommandEvent &) { stand_in("OnVolumeInvertCrop"); }
void MainFrame::OnVolumeAntialiasCrop(wxCommandEvent &) { stand_in("OnVolumeAntialiasCrop"); }
void MainFrame::OnVolumeUseAlpha(wxCommandEvent &) { stand_in("OnVolumeUseAlpha"); }
void MainFrame::OnVolumeObjectColours(wxCommandEvent &) { stand_in("OnVolumeObjectColours"); }
void MainFrame::OnVolumeCropReslice(wxCommandEvent &) { stand_in("OnVolumeCropReslice"); }
void MainFrame::OnVolumeCropXLow(wxScrollEvent &) { stand_in("OnVolumeCropXLow"); }
void MainFrame::OnVolumeCropXHigh(wxScrollEvent &) { stand_in("OnVolumeCropXHigh"); }
void MainFrame::OnVolumeCropYLow(wxScrollEvent &) { stand_in("OnVolumeCropYLow"); }
void MainFrame::OnVolumeCropYHigh(wxScrollEvent &) { stand_in("OnVolumeCropYHigh"); }
void MainFrame::OnVolumeCropZLow(wxScrollEvent &) { stand_in("OnVolumeCropZLow"); }
void MainFrame::OnVolumeCropZHigh(wxScrollEvent &) { stand_in("OnVolumeCropZHigh"); }
void MainFrame::OnVolumeCmap(wxCommandEvent &) { stand_in("OnVolumeCmap"); }
void MainFrame::OnVolumeSave(wxCommandEvent &) { stand_in("OnVolumeSave"); }
void MainFrame::OnVolumeEnabled(wxCommandEvent &) { stand_in("OnVolumeEnabled"); }
void MainFrame::OnVolumeMaterial(wxCommandEvent &) { stand_in("OnVolumeMaterial"); }
void MainFrame::OnVolumeAlpha(wxCommandEvent &) { stand_in("OnVolumeAlpha"); }
void MainFrame::OnVolumeData(wxCommandEvent &) { stand_in("OnVolumeData"); }
void MainFrame::OnCmapVolume(wxCommandEvent &) { stand_in("OnCmapVolume"); }
void MainFrame::OnVolumeInvertAlpha(wxCommandEvent &) { stand_in("OnVolumeInvertAlpha"); }
void MainFrame::OnVolumeInvertData(wxCommandEvent &) { stand_in("OnVolumeInvertData"); }
void MainFrame::OnVolumeSortAlpha(wxCommandEvent &) { stand_in("OnVolumeSortAlpha"); }
void MainFrame::OnVolumeSortData(wxCommandEvent &) { stand_in("OnVolumeSortData"); }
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
void MainFrame::OnSpineClickGrid(wxGridRangeSelectEvent &) { stand_in("OnSpineClickGrid"); }
void MainFrame::OnSpineDispLandmarkNames(wxCommandEvent &) { stand_in("OnSpineDispLandmarkNames"); }
