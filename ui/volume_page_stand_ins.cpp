// Stand-ins for the handlers of the Volume page: each only notes at debug level
// that it was reached. Each is replaced by the real handler when its subsystem lands,
// and this file goes when it is empty.

#include "app/main_frame.h"
#include "app/stand_in.h"

// The event is left unnamed because nothing is read from it: the choice shows the item the user
// picked, but RES_VOLUME_QUALITY is not written. A member may have one definition in a program, so
// this line and the real handler of the same signature cannot be linked together.
void MainFrame::OnVolumeQuality(wxCommandEvent &) { stand_in("OnVolumeQuality"); }
// A drag sends many scroll events, and each one reaches stand_in, so a single drag can leave many
// notes.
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
// The real crop handlers share volume_crop; here each of the six stands alone, so they can be
// removed one at a time.
void MainFrame::OnVolumeCropXLow(wxScrollEvent &) { stand_in("OnVolumeCropXLow"); }
void MainFrame::OnVolumeCropXHigh(wxScrollEvent &) { stand_in("OnVolumeCropXHigh"); }
void MainFrame::OnVolumeCropYLow(wxScrollEvent &) { stand_in("OnVolumeCropYLow"); }
void MainFrame::OnVolumeCropYHigh(wxScrollEvent &) { stand_in("OnVolumeCropYHigh"); }
void MainFrame::OnVolumeCropZLow(wxScrollEvent &) { stand_in("OnVolumeCropZLow"); }
void MainFrame::OnVolumeCropZHigh(wxScrollEvent &) { stand_in("OnVolumeCropZHigh"); }
// From here on the handlers belong to the presets and the transfer-function rows, whose real
// versions live in other files than those above.
void MainFrame::OnVolumeCmap(wxCommandEvent &) { stand_in("OnVolumeCmap"); }
void MainFrame::OnVolumeSave(wxCommandEvent &) { stand_in("OnVolumeSave"); }
// One handler serves the whole range of row controls. The event's id would tell the row, so the
// note does not say which row was used.
void MainFrame::OnVolumeEnabled(wxCommandEvent &) { stand_in("OnVolumeEnabled"); }
void MainFrame::OnVolumeMaterial(wxCommandEvent &) { stand_in("OnVolumeMaterial"); }
void MainFrame::OnVolumeAlpha(wxCommandEvent &) { stand_in("OnVolumeAlpha"); }
void MainFrame::OnVolumeData(wxCommandEvent &) { stand_in("OnVolumeData"); }
void MainFrame::OnCmapVolume(wxCommandEvent &) { stand_in("OnCmapVolume"); }
void MainFrame::OnVolumeInvertAlpha(wxCommandEvent &) { stand_in("OnVolumeInvertAlpha"); }
void MainFrame::OnVolumeInvertData(wxCommandEvent &) { stand_in("OnVolumeInvertData"); }
void MainFrame::OnVolumeSortAlpha(wxCommandEvent &) { stand_in("OnVolumeSortAlpha"); }
void MainFrame::OnVolumeSortData(wxCommandEvent &) { stand_in("OnVolumeSortData"); }
