// The main window's bindings: every (event type, id) pair of the table reaches its
// handler, ranges included, ids outside the table reach nothing, and every scroll
// binding answers all nine scroll event types.

#include "app/event_tables.h"
#include "resources/res_catalogue.h"
#include "shell_fixture.h"
#include "ui/thickness_task_page.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>

#include <functional>
#include <map>
#include <set>

namespace {

// The nine scroll types stand in one row.
const int SCROLL_TYPES = -2;

struct expected_binding {
  int type; // SCROLL_TYPES for a slider bound to scroll events
  int first;
  int last;
  void (*call)(MainFrame &, wxEvent &);
  const char *handler;
  bool stand_in; // a handler of a subsystem still to come
};

#define EXPECT_HANDLER(Event, method) &call_member<Event, &MainFrame::method>

std::vector<expected_binding> expected_bindings() {
  return {
      {wxEVT_CLOSE_WINDOW, -1, -1, EXPECT_HANDLER(wxCloseEvent, OnClose), "OnClose", false},
      {wxEVT_KEY_DOWN, -1, -1, EXPECT_HANDLER(wxKeyEvent, OnKeyDown), "OnKeyDown", false},
      {wxEVT_MENU_OPEN, -1, -1, EXPECT_HANDLER(wxMenuEvent, OnMenuOpen), "OnMenuOpen", false},
      {wxEVT_SPLITTER_SASH_POS_CHANGING, 6127, -1, EXPECT_HANDLER(wxSplitterEvent, OnLeftSplitterChanging),
       "OnLeftSplitterChanging", false},
      {wxEVT_SPLITTER_SASH_POS_CHANGING, 6128, -1, EXPECT_HANDLER(wxSplitterEvent, OnRightSplitterChanging),
       "OnRightSplitterChanging", false},
      {wxEVT_SPLITTER_SASH_POS_CHANGED, 6129, -1, EXPECT_HANDLER(wxSplitterEvent, OnNoteSplitterChanged),
       "OnNoteSplitterChanged", false},
      {wxEVT_SPLITTER_SASH_POS_CHANGING, 6129, -1, EXPECT_HANDLER(wxSplitterEvent, OnNoteSplitterChanging),
       "OnNoteSplitterChanging", false},
      {wxEVT_SPLITTER_SASH_POS_CHANGED, 6130, -1, EXPECT_HANDLER(wxSplitterEvent, OnTopBotSplitterChanged),
       "OnTopBotSplitterChanged", false},
      {wxEVT_SPLITTER_SASH_POS_CHANGED, 6131, -1, EXPECT_HANDLER(wxSplitterEvent, OnLRSplitterChanged),
       "OnLRSplitterChanged", false},
      {wxEVT_SPLITTER_SASH_POS_CHANGED, 6132, -1, EXPECT_HANDLER(wxSplitterEvent, OnCentreLRSplitterChanged),
       "OnCentreLRSplitterChanged", false},
      {wxEVT_NOTEBOOK_PAGE_CHANGED, 6137, -1, EXPECT_HANDLER(wxBookCtrlEvent, OnTaskChanged), "OnTaskChanged", false},
      {wxEVT_NOTEBOOK_PAGE_CHANGING, 6137, -1, EXPECT_HANDLER(wxBookCtrlEvent, OnTaskChanging), "OnTaskChanging",
       false},
      {wxEVT_NOTEBOOK_PAGE_CHANGED, 6138, -1, EXPECT_HANDLER(wxBookCtrlEvent, OnVisualChanged), "OnVisualChanged",
       false},
      {wxEVT_NOTEBOOK_PAGE_CHANGING, 6138, -1, EXPECT_HANDLER(wxBookCtrlEvent, OnVisualChanging), "OnVisualChanging",
       false},
      {SCROLL_TYPES, 6142, -1, EXPECT_HANDLER(wxScrollEvent, OnFrameSlider), "OnFrameSlider", false},
      {wxEVT_MENU, 6001, -1, EXPECT_HANDLER(wxCommandEvent, OnFileOpen), "OnFileOpen", false},
      {wxEVT_MENU, 6002, -1, EXPECT_HANDLER(wxCommandEvent, OnDirOpen), "OnDirOpen", false},
      {wxEVT_MENU, 6003, -1, EXPECT_HANDLER(wxCommandEvent, OnFileSave), "OnFileSave", false},
      {wxEVT_MENU, 6004, -1, EXPECT_HANDLER(wxCommandEvent, OnFileSaveas), "OnFileSaveas", false},
      {wxEVT_MENU, 6000, -1, EXPECT_HANDLER(wxCommandEvent, OnFileClose), "OnFileClose", false},
      {wxEVT_MENU, 6006, -1, EXPECT_HANDLER(wxCommandEvent, OnSettingsOpen), "OnSettingsOpen", false},
      {wxEVT_MENU, 6007, -1, EXPECT_HANDLER(wxCommandEvent, OnSettingsSaveas), "OnSettingsSaveas", false},
      {wxEVT_MENU, 6008, -1, EXPECT_HANDLER(wxCommandEvent, OnSettingsReset), "OnSettingsReset", false},
      {wxEVT_MENU, 6005, -1, EXPECT_HANDLER(wxCommandEvent, OnFileComment), "OnFileComment", false},
      {wxEVT_MENU, 6015, -1, EXPECT_HANDLER(wxCommandEvent, OnFileExportData), "OnFileExportData", false},
      {wxEVT_MENU, 6009, -1, EXPECT_HANDLER(wxCommandEvent, OnFileExportFrames), "OnFileExportFrames", false},
      {wxEVT_MENU, 6014, -1, EXPECT_HANDLER(wxCommandEvent, OnFileExportVoxels), "OnFileExportVoxels", false},
      {wxEVT_MENU, 6010, -1, EXPECT_HANDLER(wxCommandEvent, OnReviewSave), "OnReviewSave", false},
      {wxEVT_MENU, 6011, -1, EXPECT_HANDLER(wxCommandEvent, OnOutlineSave), "OnOutlineSave", false},
      {wxEVT_MENU, 6012, -1, EXPECT_HANDLER(wxCommandEvent, OnLeftSave), "OnLeftSave", false},
      {wxEVT_MENU, 6013, -1, EXPECT_HANDLER(wxCommandEvent, OnRightSave), "OnRightSave", false},
      {wxEVT_MENU, 6016, -1, EXPECT_HANDLER(wxCommandEvent, OnFileQuit), "OnFileQuit", false},
      {wxEVT_MENU, 6047, 6086, EXPECT_HANDLER(wxCommandEvent, OnUndo), "OnUndo", false},
      {wxEVT_MENU, 6087, 6126, EXPECT_HANDLER(wxCommandEvent, OnRedo), "OnRedo", false},
      {wxEVT_MENU, 6044, -1, EXPECT_HANDLER(wxCommandEvent, OnEditUndo), "OnEditUndo", false},
      {wxEVT_MENU, 6038, -1, EXPECT_HANDLER(wxCommandEvent, OnGUIMouse), "OnGUIMouse", false},
      {wxEVT_MENU, 6043, -1, EXPECT_HANDLER(wxCommandEvent, OnEditExpertMode), "OnEditExpertMode", false},
      {wxEVT_MENU, 6032, -1, EXPECT_HANDLER(wxCommandEvent, OnGUI2D), "OnGUI2D", false},
      {wxEVT_MENU, 6033, -1, EXPECT_HANDLER(wxCommandEvent, OnGUI3D), "OnGUI3D", false},
      {wxEVT_MENU, 6034, -1, EXPECT_HANDLER(wxCommandEvent, OnGUISize), "OnGUISize", false},
      {wxEVT_MENU, 6035, -1, EXPECT_HANDLER(wxCommandEvent, OnGUILeft), "OnGUILeft", false},
      {wxEVT_MENU, 6036, -1, EXPECT_HANDLER(wxCommandEvent, OnGUIRight), "OnGUIRight", false},
      {wxEVT_MENU, 6037, -1, EXPECT_HANDLER(wxCommandEvent, OnGUIBoth), "OnGUIBoth", false},
      {wxEVT_MENU, 6039, -1, EXPECT_HANDLER(wxCommandEvent, OnGUIDisplay), "OnGUIDisplay", false},
      {wxEVT_MENU, 6040, -1, EXPECT_HANDLER(wxCommandEvent, OnConfigPositions), "OnConfigPositions", false},
      {wxEVT_MENU, 6041, -1, EXPECT_HANDLER(wxCommandEvent, OnConfigDICOM), "OnConfigDICOM", false},
      {wxEVT_MENU, 6042, -1, EXPECT_HANDLER(wxCommandEvent, OnConfigGraphics), "OnConfigGraphics", false},
      {wxEVT_MENU, 6017, -1, EXPECT_HANDLER(wxCommandEvent, OnTaskDraw), "OnTaskDraw", false},
      {wxEVT_MENU, 6025, -1, EXPECT_HANDLER(wxCommandEvent, OnTaskSSM), "OnTaskSSM", false},
      {wxEVT_MENU, 6018, -1, EXPECT_HANDLER(wxCommandEvent, OnTaskLandmarks), "OnTaskLandmarks", false},
      {wxEVT_MENU, 6024, -1, EXPECT_HANDLER(wxCommandEvent, OnTaskThickness), "OnTaskThickness", false},
      {wxEVT_MENU, 6026, -1, EXPECT_HANDLER(wxCommandEvent, OnTaskScript), "OnTaskScript", false},
      {wxEVT_MENU, 6022, -1, EXPECT_HANDLER(wxCommandEvent, OnTaskPressure), "OnTaskPressure", false},
      {wxEVT_MENU, 6030, -1, EXPECT_HANDLER(wxCommandEvent, OnTaskSpine), "OnTaskSpine", false},
      {wxEVT_MENU, 6019, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualBlank), "OnVisualBlank", false},
      {wxEVT_MENU, 6020, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualOrtho), "OnVisualOrtho", false},
      {wxEVT_MENU, 6021, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualReslice), "OnVisualReslice", false},
      {wxEVT_MENU, 6028, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualVolume), "OnVisualVolume", false},
      {wxEVT_MENU, 6027, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualThickness), "OnVisualThickness", false},
      {wxEVT_MENU, 6023, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualPressure), "OnVisualPressure", false},
      {wxEVT_MENU, 6029, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualPanorama), "OnVisualPanorama", false},
      {wxEVT_MENU, 6031, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualSpine), "OnVisualSpine", false},
      {wxEVT_MENU, 6133, -1, EXPECT_HANDLER(wxCommandEvent, OnHelpIndex), "OnHelpIndex", false},
      {wxEVT_MENU, 6135, -1, EXPECT_HANDLER(wxCommandEvent, OnHelpOnline), "OnHelpOnline", false},
      {wxEVT_MENU, 6134, -1, EXPECT_HANDLER(wxCommandEvent, OnHelpUpdate), "OnHelpUpdate", false},
      {wxEVT_MENU, 6136, -1, EXPECT_HANDLER(wxCommandEvent, OnHelpAbout), "OnHelpAbout", false},
      {wxEVT_MENU, 6258, -1, EXPECT_HANDLER(wxCommandEvent, OnClearRecord), "OnClearRecord", false},
      {wxEVT_MENU, 6259, -1, EXPECT_HANDLER(wxCommandEvent, OnPlayPause), "OnPlayPause", false},
      {wxEVT_MENU, 7514, 7520, EXPECT_HANDLER(wxCommandEvent, OnToggleTool), "OnToggleTool", false},
      {wxEVT_MENU, 7521, -1, EXPECT_HANDLER(wxCommandEvent, OnToggleLockZoom), "OnToggleLockZoom", false},
      {wxEVT_MENU, 6150, -1, EXPECT_HANDLER(wxCommandEvent, OnBscanInvert), "OnBscanInvert", false},
      {wxEVT_MENU, 7522, -1, EXPECT_HANDLER(wxCommandEvent, OnToggleSeeOutlines), "OnToggleSeeOutlines", false},
      {wxEVT_MENU, 6151, -1, EXPECT_HANDLER(wxCommandEvent, OnSeeInfo), "OnSeeInfo", false},
      {wxEVT_MENU, 7523, -1, EXPECT_HANDLER(wxCommandEvent, OnToggleSeeMark), "OnToggleSeeMark", false},
      {wxEVT_MENU, 7524, -1, EXPECT_HANDLER(wxCommandEvent, OnToggleSeeDraw), "OnToggleSeeDraw", false},
      {wxEVT_BUTTON, 6260, -1, EXPECT_HANDLER(wxCommandEvent, OnConfigPositions), "OnConfigPositions", false},
      {wxEVT_MENU, 7525, -1, EXPECT_HANDLER(wxCommandEvent, OnToggleSeeSSM), "OnToggleSeeSSM", false},
      {wxEVT_MENU, 7526, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualBlank), "OnVisualBlank", false},
      {wxEVT_MENU, 7527, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualReslice), "OnVisualReslice", false},
      {wxEVT_MENU, 7528, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualOrtho), "OnVisualOrtho", false},
      {wxEVT_CHOICE, 6261, -1, EXPECT_HANDLER(wxCommandEvent, OnCurrentObject), "OnCurrentObject", false},
      {SCROLL_TYPES, 6262, -1, EXPECT_HANDLER(wxScrollEvent, OnObjectSlider), "OnObjectSlider", false},
      {wxEVT_BUTTON, 6265, -1, EXPECT_HANDLER(wxCommandEvent, OnSurfaceFind), "OnSurfaceFind", false},
      {wxEVT_BUTTON, 6266, 6465, EXPECT_HANDLER(wxCommandEvent, OnObjectMaterial), "OnObjectMaterial", false},
      {wxEVT_TEXT_ENTER, 6466, 6665, EXPECT_HANDLER(wxCommandEvent, OnObjectName), "OnObjectName", false},
      {wxEVT_SLIDER, 6866, 7065, EXPECT_HANDLER(wxCommandEvent, OnObjectOpacity), "OnObjectOpacity", false},
      {wxEVT_CHECKBOX, 7066, 7265, EXPECT_HANDLER(wxCommandEvent, OnObjectSolid), "OnObjectSolid", false},
      {wxEVT_BUTTON, 7266, -1, EXPECT_HANDLER(wxCommandEvent, OnSurfaceAll), "OnSurfaceAll", false},
      {wxEVT_BUTTON, 7267, -1, EXPECT_HANDLER(wxCommandEvent, OnSurfaceCurrent), "OnSurfaceCurrent", false},
      {wxEVT_BUTTON, 7268, -1, EXPECT_HANDLER(wxCommandEvent, OnSaveAllSurface), "OnSaveAllSurface", false},
      {wxEVT_BUTTON, 7269, -1, EXPECT_HANDLER(wxCommandEvent, OnDeleteAllSurface), "OnDeleteAllSurface", false},
      {wxEVT_BUTTON, 7270, -1, EXPECT_HANDLER(wxCommandEvent, OnRevertAllSurface), "OnRevertAllSurface", false},
      {wxEVT_BUTTON, 7271, -1, EXPECT_HANDLER(wxCommandEvent, OnResetAllSurface), "OnResetAllSurface", false},
      {wxEVT_BUTTON, 7272, -1, EXPECT_HANDLER(wxCommandEvent, OnCompactSurface), "OnCompactSurface", false},
      {wxEVT_BUTTON, 7273, -1, EXPECT_HANDLER(wxCommandEvent, OnCreateContours), "OnCreateContours", false},
      {wxEVT_BUTTON, 7274, -1, EXPECT_HANDLER(wxCommandEvent, OnImportContours), "OnImportContours", false},
      {wxEVT_BUTTON, 7275, -1, EXPECT_HANDLER(wxCommandEvent, OnDeleteCurrentSurface), "OnDeleteCurrentSurface", false},
      {wxEVT_BUTTON, 7276, -1, EXPECT_HANDLER(wxCommandEvent, OnRevertCurrentSurface), "OnRevertCurrentSurface", false},
      {wxEVT_BUTTON, 7277, -1, EXPECT_HANDLER(wxCommandEvent, OnResetCurrentSurface), "OnResetCurrentSurface", false},
      {wxEVT_BUTTON, 7278, -1, EXPECT_HANDLER(wxCommandEvent, OnSaveCurrentSurface), "OnSaveCurrentSurface", false},
      {wxEVT_BUTTON, 7279, -1, EXPECT_HANDLER(wxCommandEvent, OnImportSurface), "OnImportSurface", false},
      {wxEVT_CHOICE, 7280, -1, EXPECT_HANDLER(wxCommandEvent, OnSurfaceResolution), "OnSurfaceResolution", false},
      {wxEVT_CHOICE, 7281, -1, EXPECT_HANDLER(wxCommandEvent, OnSurfaceSmoothing), "OnSurfaceSmoothing", false},
      {wxEVT_CHECKBOX, 7282, -1, EXPECT_HANDLER(wxCommandEvent, OnSurfaceConnectObjects), "OnSurfaceConnectObjects",
       false},
      {wxEVT_CHECKBOX, 7283, -1, EXPECT_HANDLER(wxCommandEvent, OnSurfaceConnectHoles), "OnSurfaceConnectHoles", false},
      {wxEVT_CHECKBOX, 7284, -1, EXPECT_HANDLER(wxCommandEvent, OnSurfaceCover), "OnSurfaceCover", false},
      {wxEVT_CHOICE, 7285, -1, EXPECT_HANDLER(wxCommandEvent, OnSurfaceCompound), "OnSurfaceCompound", false},
      {SCROLL_TYPES, 7286, -1, EXPECT_HANDLER(wxScrollEvent, OnSurfaceThick), "OnSurfaceThick", false},
      {wxEVT_CHECKBOX, 7287, -1, EXPECT_HANDLER(wxCommandEvent, OnCmapBinary), "OnCmapBinary", false},
      {wxEVT_CHECKBOX, 7288, -1, EXPECT_HANDLER(wxCommandEvent, OnCmapLabels), "OnCmapLabels", false},
      {wxEVT_CHOICE, 7289, -1, EXPECT_HANDLER(wxCommandEvent, OnSegmentType), "OnSegmentType", false},
      {SCROLL_TYPES, 7290, -1, EXPECT_HANDLER(wxScrollEvent, OnSegmentFrame), "OnSegmentFrame", false},
      {SCROLL_TYPES, 7291, -1, EXPECT_HANDLER(wxScrollEvent, OnSegmentRange), "OnSegmentRange", false},
      {SCROLL_TYPES, 7292, -1, EXPECT_HANDLER(wxScrollEvent, OnSegmentObjects), "OnSegmentObjects", false},
      {wxEVT_CHECKBOX, 7293, -1, EXPECT_HANDLER(wxCommandEvent, OnSegmentConnected), "OnSegmentConnected", false},
      {wxEVT_CHECKBOX, 7294, -1, EXPECT_HANDLER(wxCommandEvent, OnSegmentRidges), "OnSegmentRidges", false},
      {wxEVT_CHECKBOX, 7295, -1, EXPECT_HANDLER(wxCommandEvent, OnSegmentValleys), "OnSegmentValleys", false},
      {wxEVT_CHECKBOX, 7296, -1, EXPECT_HANDLER(wxCommandEvent, OnLinkObjectProps), "OnLinkObjectProps", false},
      {SCROLL_TYPES, 7297, -1, EXPECT_HANDLER(wxScrollEvent, OnJumpThresh), "OnJumpThresh", false},
      {SCROLL_TYPES, 7298, -1, EXPECT_HANDLER(wxScrollEvent, OnConcavityStrength), "OnConcavityStrength", false},
      {SCROLL_TYPES, 7299, -1, EXPECT_HANDLER(wxScrollEvent, OnSimplifyThresh), "OnSimplifyThresh", false},
      {SCROLL_TYPES, 7300, -1, EXPECT_HANDLER(wxScrollEvent, OnGreyLo), "OnGreyLo", false},
      {SCROLL_TYPES, 7301, -1, EXPECT_HANDLER(wxScrollEvent, OnGreyHi), "OnGreyHi", false},
      {SCROLL_TYPES, 7302, -1, EXPECT_HANDLER(wxScrollEvent, OnGreyAnti), "OnGreyAnti", false},
      {SCROLL_TYPES, 7303, -1, EXPECT_HANDLER(wxScrollEvent, OnRedLo), "OnRedLo", false},
      {SCROLL_TYPES, 7304, -1, EXPECT_HANDLER(wxScrollEvent, OnRedHi), "OnRedHi", false},
      {SCROLL_TYPES, 7305, -1, EXPECT_HANDLER(wxScrollEvent, OnBlueLo), "OnBlueLo", false},
      {SCROLL_TYPES, 7306, -1, EXPECT_HANDLER(wxScrollEvent, OnBlueHi), "OnBlueHi", false},
      {wxEVT_BUTTON, 7354, -1, EXPECT_HANDLER(wxCommandEvent, OnSSMLoadModel), "OnSSMLoadModel", true},
      {wxEVT_BUTTON, 7355, -1, EXPECT_HANDLER(wxCommandEvent, OnSSMFitLandmarks), "OnSSMFitLandmarks", true},
      {wxEVT_BUTTON, 7356, -1, EXPECT_HANDLER(wxCommandEvent, OnSSMDoICP), "OnSSMDoICP", true},
      {SCROLL_TYPES, 7358, -1, EXPECT_HANDLER(wxScrollEvent, OnSSMCpLim), "OnSSMCpLim", true},
      {SCROLL_TYPES, 7359, -1, EXPECT_HANDLER(wxScrollEvent, OnSSMReviewCompounding), "OnSSMReviewCompounding", true},
      {wxEVT_BUTTON, 7362, -1, EXPECT_HANDLER(wxCommandEvent, OnSSMMapPoints), "OnSSMMapPoints", true},
      {wxEVT_BUTTON, 7363, -1, EXPECT_HANDLER(wxCommandEvent, OnSSMMapContours), "OnSSMMapContours", true},
      {wxEVT_BUTTON, 7364, -1, EXPECT_HANDLER(wxCommandEvent, OnSSMInterpSubstruct), "OnSSMInterpSubstruct", true},
      {wxEVT_BUTTON, 7365, -1, EXPECT_HANDLER(wxCommandEvent, OnSSMMapSurface), "OnSSMMapSurface", true},
      {wxEVT_RADIOBOX, 7368, -1, EXPECT_HANDLER(wxCommandEvent, OnSSMRegType), "OnSSMRegType", true},
      {wxEVT_CHECKLISTBOX, 7529, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksCheck), "OnLandmarksCheck", true},
      {wxEVT_TEXT_ENTER, 7530, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksName), "OnLandmarksName", true},
      {wxEVT_TEXT_ENTER, 7531, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksName), "OnLandmarksName", true},
      {wxEVT_TEXT_ENTER, 7532, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksName), "OnLandmarksName", true},
      {wxEVT_BUTTON, 7533, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksDelete), "OnLandmarksDelete", true},
      {wxEVT_BUTTON, 7534, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksDelete), "OnLandmarksDelete", true},
      {wxEVT_BUTTON, 7535, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksDelete), "OnLandmarksDelete", true},
      {wxEVT_BUTTON, 7536, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksFind), "OnLandmarksFind", true},
      {wxEVT_BUTTON, 7537, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksFind), "OnLandmarksFind", true},
      {wxEVT_BUTTON, 7538, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksFind), "OnLandmarksFind", true},
      {wxEVT_BUTTON, 7539, -1, EXPECT_HANDLER(wxCommandEvent, OnSaveLandmarks), "OnSaveLandmarks", true},
      {wxEVT_BUTTON, 7540, -1, EXPECT_HANDLER(wxCommandEvent, OnDeleteLandmarks), "OnDeleteLandmarks", true},
      {wxEVT_CHECKBOX, 7541, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksSnap), "OnLandmarksSnap", true},
      {wxEVT_LISTBOX, 7542, -1, EXPECT_HANDLER(wxCommandEvent, OnCurveChoose), "OnCurveChoose", true},
      {wxEVT_TEXT_ENTER, 7543, -1, EXPECT_HANDLER(wxCommandEvent, OnCurveName), "OnCurveName", true},
      {wxEVT_BUTTON, 7544, -1, EXPECT_HANDLER(wxCommandEvent, OnCurveDelete), "OnCurveDelete", true},
      {wxEVT_BUTTON, 7545, -1, EXPECT_HANDLER(wxCommandEvent, OnCurveFind), "OnCurveFind", true},
      {wxEVT_BUTTON, 7546, -1, EXPECT_HANDLER(wxCommandEvent, OnCurveSplit), "OnCurveSplit", true},
      {wxEVT_CHECKBOX, 7547, -1, EXPECT_HANDLER(wxCommandEvent, OnCurveClosed), "OnCurveClosed", true},
      {wxEVT_CHOICE, 7548, -1, EXPECT_HANDLER(wxCommandEvent, OnCurveObject), "OnCurveObject", true},
      {SCROLL_TYPES, 7314, -1, EXPECT_HANDLER(wxScrollEvent, OnThicknessLine), "OnThicknessLine", false},
      {SCROLL_TYPES, 7315, -1, EXPECT_HANDLER(wxScrollEvent, OnThicknessWidth), "OnThicknessWidth", false},
      {wxEVT_CHOICE, 7316, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessType), "OnThicknessType", false},
      {wxEVT_CHECKBOX, 7317, -1, EXPECT_HANDLER(wxCommandEvent, OnThickThreshold), "OnThickThreshold", false},
      {wxEVT_CHECKBOX, 7318, -1, EXPECT_HANDLER(wxCommandEvent, OnThickEndoModel), "OnThickEndoModel", false},
      {wxEVT_CHECKBOX, 7319, -1, EXPECT_HANDLER(wxCommandEvent, OnThickDEFromAC), "OnThickDEFromAC", false},
      {wxEVT_CHECKBOX, 7320, -1, EXPECT_HANDLER(wxCommandEvent, OnThickLocalDensity), "OnThickLocalDensity", false},
      {wxEVT_CHECKBOX, 7321, -1, EXPECT_HANDLER(wxCommandEvent, OnThickPostBlur), "OnThickPostBlur", false},
      {wxEVT_CHECKBOX, 7322, -1, EXPECT_HANDLER(wxCommandEvent, OnThickMetal), "OnThickMetal", false},
      {wxEVT_CHECKBOX, 7323, -1, EXPECT_HANDLER(wxCommandEvent, OnThickFWHM), "OnThickFWHM", false},
      {wxEVT_CHECKBOX, 7324, -1, EXPECT_HANDLER(wxCommandEvent, OnThickReverse), "OnThickReverse", false},
      {wxEVT_CHECKBOX, 7325, -1, EXPECT_HANDLER(wxCommandEvent, OnThickInnerLayer), "OnThickInnerLayer", false},
      {wxEVT_CHECKBOX, 7326, -1, EXPECT_HANDLER(wxCommandEvent, OnThickOuterLayer), "OnThickOuterLayer", false},
      {wxEVT_CHOICE, 7327, -1, EXPECT_HANDLER(wxCommandEvent, OnThickSmoothNormals), "OnThickSmoothNormals", false},
      {wxEVT_CHOICE, 7328, -1, EXPECT_HANDLER(wxCommandEvent, OnThickCreateInner), "OnThickCreateInner", false},
      {wxEVT_CHOICE, 7329, -1, EXPECT_HANDLER(wxCommandEvent, OnThickCreateOuter), "OnThickCreateOuter", false},
      {wxEVT_CHECKBOX, 7330, -1, EXPECT_HANDLER(wxCommandEvent, OnThickCreateCaps), "OnThickCreateCaps", false},
      {wxEVT_TEXT_ENTER, 7331, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessLevelA), "OnThicknessLevelA", false},
      {wxEVT_TEXT_ENTER, 7332, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessLevelB), "OnThicknessLevelB", false},
      {wxEVT_TEXT_ENTER, 7333, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessLevelC), "OnThicknessLevelC", false},
      {wxEVT_TEXT_ENTER, 7334, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessGauss), "OnThicknessGauss", false},
      {wxEVT_TEXT_ENTER, 7335, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessRect), "OnThicknessRect", false},
      {wxEVT_CHOICE, 7336, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessSurface), "OnThicknessSurface", false},
      {wxEVT_BUTTON, 7347, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessSurfFit), "OnThicknessSurfFit", false},
      {wxEVT_BUTTON, 7348, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessFromSurface), "OnThicknessFromSurface", false},
      {wxEVT_BUTTON, 7349, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessEstDensity), "OnThicknessEstDensity", true},
      {wxEVT_BUTTON, 7350, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessFWHMDensity), "OnThicknessFWHMDensity", false},
      {wxEVT_BUTTON, 7351, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessSurfLoad), "OnThicknessSurfLoad", false},
      {wxEVT_BUTTON, 7352, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessSurfSave), "OnThicknessSurfSave", false},
      {wxEVT_BUTTON, 7353, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessSurfCreate), "OnThicknessSurfCreate", false},
      {wxEVT_BUTTON, 6144, -1, EXPECT_HANDLER(wxCommandEvent, OnScriptEditorOpen), "OnScriptEditorOpen", false},
      {wxEVT_BUTTON, 6145, -1, EXPECT_HANDLER(wxCommandEvent, OnScriptEditorRun), "OnScriptEditorRun", false},
      {wxEVT_BUTTON, 6146, -1, EXPECT_HANDLER(wxCommandEvent, OnScriptEditorSave), "OnScriptEditorSave", false},
      {wxEVT_BUTTON, 6148, -1, EXPECT_HANDLER(wxCommandEvent, OnScriptDebugClear), "OnScriptDebugClear", false},
      {wxEVT_BUTTON, 6149, -1, EXPECT_HANDLER(wxCommandEvent, OnScriptDebugSave), "OnScriptDebugSave", false},
      {wxEVT_BUTTON, 7510, -1, EXPECT_HANDLER(wxCommandEvent, OnCorrelatePos), "OnCorrelatePos", true},
      {wxEVT_BUTTON, 7511, -1, EXPECT_HANDLER(wxCommandEvent, OnCorrelatePressure), "OnCorrelatePressure", true},
      {wxEVT_BUTTON, 7512, -1, EXPECT_HANDLER(wxCommandEvent, OnCorrelateAccept), "OnCorrelateAccept", true},
      {wxEVT_BUTTON, 7513, -1, EXPECT_HANDLER(wxCommandEvent, OnCorrelateReject), "OnCorrelateReject", true},
      {wxEVT_BUTTON, 7369, -1, EXPECT_HANDLER(wxCommandEvent, OnSpineResliceRef), "OnSpineResliceRef", true},
      {wxEVT_TOGGLEBUTTON, 7370, 7438, EXPECT_HANDLER(wxCommandEvent, OnSpineButton), "OnSpineButton", true},
      {wxEVT_BUTTON, 7439, 7461, EXPECT_HANDLER(wxCommandEvent, OnSpineDeleteButton), "OnSpineDeleteButton", true},
      {SCROLL_TYPES, 6168, -1, EXPECT_HANDLER(wxScrollEvent, OnOrthoSliceThick), "OnOrthoSliceThick", false},
      {SCROLL_TYPES, 6169, -1, EXPECT_HANDLER(wxScrollEvent, OnOrthoOpacity), "OnOrthoOpacity", false},
      {wxEVT_RADIOBOX, 6170, -1, EXPECT_HANDLER(wxCommandEvent, OnOrthoCompounding), "OnOrthoCompounding", false},
      {wxEVT_CHECKBOX, 6171, -1, EXPECT_HANDLER(wxCommandEvent, OnOrthoLinear), "OnOrthoLinear", false},
      {wxEVT_BUTTON, 6172, -1, EXPECT_HANDLER(wxCommandEvent, OnOrthoLocate), "OnOrthoLocate", false},
      {wxEVT_BUTTON, 6173, -1, EXPECT_HANDLER(wxCommandEvent, OnOrthoSaveLeft), "OnOrthoSaveLeft", false},
      {wxEVT_BUTTON, 6174, -1, EXPECT_HANDLER(wxCommandEvent, OnOrthoSaveRight), "OnOrthoSaveRight", false},
      {wxEVT_CHOICE, 6175, -1, EXPECT_HANDLER(wxCommandEvent, OnOrthoSurface), "OnOrthoSurface", false},
      {wxEVT_CHECKBOX, 6176, -1, EXPECT_HANDLER(wxCommandEvent, OnOrthoInvertCrop), "OnOrthoInvertCrop", false},
      {SCROLL_TYPES, 6152, -1, EXPECT_HANDLER(wxScrollEvent, OnResliceWidth), "OnResliceWidth", false},
      {SCROLL_TYPES, 6153, -1, EXPECT_HANDLER(wxScrollEvent, OnResliceHeight), "OnResliceHeight", false},
      {SCROLL_TYPES, 6154, -1, EXPECT_HANDLER(wxScrollEvent, OnResliceSliceThick), "OnResliceSliceThick", false},
      {SCROLL_TYPES, 6155, -1, EXPECT_HANDLER(wxScrollEvent, OnResliceOpacity), "OnResliceOpacity", false},
      {wxEVT_RADIOBOX, 6156, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceCompounding), "OnResliceCompounding", false},
      {wxEVT_CHECKBOX, 6157, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceLinear), "OnResliceLinear", false},
      {wxEVT_BUTTON, 6158, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceRotateX), "OnResliceRotateX", false},
      {wxEVT_BUTTON, 6159, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceRotateY), "OnResliceRotateY", false},
      {wxEVT_BUTTON, 6160, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceRotateZ), "OnResliceRotateZ", false},
      {wxEVT_BUTTON, 6161, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceSave), "OnResliceSave", false},
      {wxEVT_BUTTON, 6162, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceLocate), "OnResliceLocate", false},
      {wxEVT_BUTTON, 6163, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceVoxel), "OnResliceVoxel", false},
      {wxEVT_BUTTON, 6164, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceSize), "OnResliceSize", false},
      {wxEVT_BUTTON, 6165, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceLandmarks), "OnResliceLandmarks", false},
      {wxEVT_CHOICE, 6166, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceSurface), "OnResliceSurface", false},
      {wxEVT_CHECKBOX, 6167, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceInvertCrop), "OnResliceInvertCrop", false},
      {wxEVT_CHOICE, 6177, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeQuality), "OnVolumeQuality", false},
      {SCROLL_TYPES, 6178, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeTrans), "OnVolumeTrans", false},
      {SCROLL_TYPES, 6179, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeWetness), "OnVolumeWetness", false},
      {SCROLL_TYPES, 6180, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeClarity), "OnVolumeClarity", false},
      {SCROLL_TYPES, 6182, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeGradient), "OnVolumeGradient", false},
      {SCROLL_TYPES, 6183, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeFWHM), "OnVolumeFWHM", false},
      {wxEVT_BUTTON, 6184, -1, EXPECT_HANDLER(wxCommandEvent, OnConfigDICOM), "OnConfigDICOM", false},
      {wxEVT_BUTTON, 6185, -1, EXPECT_HANDLER(wxCommandEvent, OnConfigGraphics), "OnConfigGraphics", false},
      {wxEVT_CHOICE, 6186, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeLandmark), "OnVolumeLandmark", false},
      {SCROLL_TYPES, 6187, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeLandmarkRadius), "OnVolumeLandmarkRadius", false},
      {wxEVT_CHECKBOX, 6188, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeInvertLandmark), "OnVolumeInvertLandmark",
       false},
      {wxEVT_CHOICE, 6189, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeSurface), "OnVolumeSurface", false},
      {wxEVT_CHECKBOX, 6190, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeInvertCrop), "OnVolumeInvertCrop", false},
      {wxEVT_CHECKBOX, 6191, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeAntialiasCrop), "OnVolumeAntialiasCrop", false},
      {wxEVT_CHECKBOX, 6192, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeUseAlpha), "OnVolumeUseAlpha", false},
      {wxEVT_CHECKBOX, 6193, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeObjectColours), "OnVolumeObjectColours", false},
      {wxEVT_CHECKBOX, 6194, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeCropReslice), "OnVolumeCropReslice", false},
      {SCROLL_TYPES, 6195, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeCropXLow), "OnVolumeCropXLow", false},
      {SCROLL_TYPES, 6196, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeCropXHigh), "OnVolumeCropXHigh", false},
      {SCROLL_TYPES, 6197, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeCropYLow), "OnVolumeCropYLow", false},
      {SCROLL_TYPES, 6198, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeCropYHigh), "OnVolumeCropYHigh", false},
      {SCROLL_TYPES, 6199, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeCropZLow), "OnVolumeCropZLow", false},
      {SCROLL_TYPES, 6200, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeCropZHigh), "OnVolumeCropZHigh", false},
      {wxEVT_CHOICE, 6201, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeCmap), "OnVolumeCmap", false},
      {wxEVT_BUTTON, 6202, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeSave), "OnVolumeSave", false},
      {wxEVT_CHECKBOX, 6203, 6212, EXPECT_HANDLER(wxCommandEvent, OnVolumeEnabled), "OnVolumeEnabled", false},
      {wxEVT_BUTTON, 6213, 6222, EXPECT_HANDLER(wxCommandEvent, OnVolumeMaterial), "OnVolumeMaterial", false},
      {SCROLL_TYPES, 6223, 6232, EXPECT_HANDLER(wxScrollEvent, OnVolumeAlpha), "OnVolumeAlpha", false},
      {SCROLL_TYPES, 6233, 6242, EXPECT_HANDLER(wxScrollEvent, OnVolumeData), "OnVolumeData", false},
      {wxEVT_CHECKBOX, 6243, -1, EXPECT_HANDLER(wxCommandEvent, OnCmapVolume), "OnCmapVolume", false},
      {wxEVT_BUTTON, 6244, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeInvertAlpha), "OnVolumeInvertAlpha", false},
      {wxEVT_BUTTON, 6245, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeInvertData), "OnVolumeInvertData", false},
      {wxEVT_BUTTON, 6246, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeSortAlpha), "OnVolumeSortAlpha", false},
      {wxEVT_BUTTON, 6247, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeSortData), "OnVolumeSortData", false},
      {wxEVT_CHECKBOX, 7311, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessDispData), "OnThicknessDispData", false},
      {wxEVT_CHECKBOX, 7312, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessDispFunc), "OnThicknessDispFunc", false},
      {wxEVT_CHECKBOX, 7313, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessDispStep), "OnThicknessDispStep", false},
      {SCROLL_TYPES, 7337, -1, EXPECT_HANDLER(wxScrollEvent, OnThicknessSmooth), "OnThicknessSmooth", false},
      {SCROLL_TYPES, 7338, -1, EXPECT_HANDLER(wxScrollEvent, OnThicknessSmoothFill), "OnThicknessSmoothFill", false},
      {SCROLL_TYPES, 7339, -1, EXPECT_HANDLER(wxScrollEvent, OnThicknessOutlierReject), "OnThicknessOutlierReject",
       false},
      {SCROLL_TYPES, 7340, -1, EXPECT_HANDLER(wxScrollEvent, OnThicknessDistanceReject), "OnThicknessDistanceReject",
       false},
      {SCROLL_TYPES, 7341, -1, EXPECT_HANDLER(wxScrollEvent, OnThicknessScaleMM), "OnThicknessScaleMM", false},
      {SCROLL_TYPES, 7342, -1, EXPECT_HANDLER(wxScrollEvent, OnThicknessScaleHU), "OnThicknessScaleHU", false},
      {SCROLL_TYPES, 7343, -1, EXPECT_HANDLER(wxScrollEvent, OnThicknessZeroHU), "OnThicknessZeroHU", false},
      {SCROLL_TYPES, 7344, -1, EXPECT_HANDLER(wxScrollEvent, OnThicknessScaleHUMM), "OnThicknessScaleHUMM", false},
      {wxEVT_CHOICE, 7345, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessDispMap), "OnThicknessDispMap", false},
      {wxEVT_CHOICE, 7346, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessDispCol), "OnThicknessDispCol", false},
      {wxEVT_BUTTON, 7309, -1, EXPECT_HANDLER(wxCommandEvent, OnPressureResliceSave), "OnPressureResliceSave", false},
      {wxEVT_TOGGLEBUTTON, 7310, -1, EXPECT_HANDLER(wxCommandEvent, OnPressureApply), "OnPressureApply", false},
      {wxEVT_BUTTON, 7307, -1, EXPECT_HANDLER(wxCommandEvent, OnPanoramaSave), "OnPanoramaSave", false},
      {wxEVT_BUTTON, 7308, -1, EXPECT_HANDLER(wxCommandEvent, OnPanoramaRelative), "OnPanoramaRelative", false},
      {wxEVT_BUTTON, 7462, -1, EXPECT_HANDLER(wxCommandEvent, OnSpineResliceSave), "OnSpineResliceSave", false},
      {wxEVT_BUTTON, 7463, -1, EXPECT_HANDLER(wxCommandEvent, OnSpineDataSave), "OnSpineDataSave", false},
      {wxEVT_BUTTON, 7464, -1, EXPECT_HANDLER(wxCommandEvent, OnSpineFlip), "OnSpineFlip", false},
      {wxEVT_BUTTON, 7465, -1, EXPECT_HANDLER(wxCommandEvent, OnSpine3dalign), "OnSpine3dalign", false},
      {wxEVT_GRID_RANGE_SELECTED, 7466, -1, EXPECT_HANDLER(wxGridRangeSelectEvent, OnSpineClickGrid),
       "OnSpineClickGrid", false},
      {wxEVT_CHECKBOX, 7467, -1, EXPECT_HANDLER(wxCommandEvent, OnSpineDispLandmarkNames), "OnSpineDispLandmarkNames",
       false},
      {wxEVT_TEXT, 6143, -1, EXPECT_HANDLER(wxCommandEvent, OnCommentText), "OnCommentText", false},
      {wxEVT_TOGGLEBUTTON, 7468, -1, EXPECT_HANDLER(wxCommandEvent, OnUndoEnable), "OnUndoEnable", false},
      {wxEVT_CHECKBOX, 7469, 7477, EXPECT_HANDLER(wxCommandEvent, OnUndoGroup), "OnUndoGroup", false},
      {wxEVT_TEXT_ENTER, 7478, -1, EXPECT_HANDLER(wxCommandEvent, OnUndoMemory), "OnUndoMemory", false},
      {wxEVT_BUTTON, 7479, -1, EXPECT_HANDLER(wxCommandEvent, OnUndoStatus), "OnUndoStatus", false},
      {wxEVT_CHOICE, 7501, -1, EXPECT_HANDLER(wxCommandEvent, OnGlutFont), "OnGlutFont", false},
      {wxEVT_CHOICE, 7502, -1, EXPECT_HANDLER(wxCommandEvent, OnIconSize), "OnIconSize", false},
      {wxEVT_CHECKBOX, 7505, -1, EXPECT_HANDLER(wxCommandEvent, OnUseScrollbars), "OnUseScrollbars", false},
      {SCROLL_TYPES, 7550, -1, EXPECT_HANDLER(wxScrollEvent, OnDICOMCentre), "OnDICOMCentre", false},
      {SCROLL_TYPES, 7551, -1, EXPECT_HANDLER(wxScrollEvent, OnDICOMWidth), "OnDICOMWidth", false},
      {wxEVT_TEXT_ENTER, 7552, -1, EXPECT_HANDLER(wxCommandEvent, OnDICOMUnits), "OnDICOMUnits", false},
      {wxEVT_TEXT_ENTER, 7553, -1, EXPECT_HANDLER(wxCommandEvent, OnDICOMHum), "OnDICOMHum", false},
      {wxEVT_TEXT_ENTER, 7554, -1, EXPECT_HANDLER(wxCommandEvent, OnDICOMHub), "OnDICOMHub", false},
      {SCROLL_TYPES, 7555, -1, EXPECT_HANDLER(wxScrollEvent, OnDICOMFilter), "OnDICOMFilter", false},
      {SCROLL_TYPES, 7556, -1, EXPECT_HANDLER(wxScrollEvent, OnDICOMFilterZ), "OnDICOMFilterZ", false},
      {wxEVT_BUTTON, 7557, -1, EXPECT_HANDLER(wxCommandEvent, OnDICOMCalibrate), "OnDICOMCalibrate", true},
      {wxEVT_CHOICE, 6248, -1, EXPECT_HANDLER(wxCommandEvent, OnPosManualTran), "OnPosManualTran", false},
      {SCROLL_TYPES, 6249, -1, EXPECT_HANDLER(wxScrollEvent, OnPosManualSpan), "OnPosManualSpan", false},
      {wxEVT_CHOICE, 6250, -1, EXPECT_HANDLER(wxCommandEvent, OnPosManualRot), "OnPosManualRot", false},
      {SCROLL_TYPES, 6251, -1, EXPECT_HANDLER(wxScrollEvent, OnPosManualAngle), "OnPosManualAngle", false},
      {SCROLL_TYPES, 6252, -1, EXPECT_HANDLER(wxScrollEvent, OnPosManualRadius), "OnPosManualRadius", false},
      {SCROLL_TYPES, 6253, -1, EXPECT_HANDLER(wxScrollEvent, OnPosManualWidth), "OnPosManualWidth", false},
      {SCROLL_TYPES, 6254, -1, EXPECT_HANDLER(wxScrollEvent, OnPosManualHeight), "OnPosManualHeight", false},
      {wxEVT_TEXT_ENTER, 6255, -1, EXPECT_HANDLER(wxCommandEvent, OnPosManualXYScale), "OnPosManualXYScale", false},
      {wxEVT_TEXT_ENTER, 6256, -1, EXPECT_HANDLER(wxCommandEvent, OnPosManualZScale), "OnPosManualZScale", false},
      {wxEVT_BUTTON, 6257, -1, EXPECT_HANDLER(wxCommandEvent, OnPosManualOverride), "OnPosManualOverride", false},
      {wxEVT_CHOICE, 7482, -1, EXPECT_HANDLER(wxCommandEvent, OnShader), "OnShader", false},
      {SCROLL_TYPES, 7483, -1, EXPECT_HANDLER(wxScrollEvent, OnTranslucentLayers), "OnTranslucentLayers", false},
      {SCROLL_TYPES, 7484, -1, EXPECT_HANDLER(wxScrollEvent, OnLightingAmbient), "OnLightingAmbient", false},
      {SCROLL_TYPES, 7485, -1, EXPECT_HANDLER(wxScrollEvent, OnLightingFrontSide), "OnLightingFrontSide", false},
      {SCROLL_TYPES, 7486, -1, EXPECT_HANDLER(wxScrollEvent, OnLightingLeftRight), "OnLightingLeftRight", false},
      {SCROLL_TYPES, 7487, -1, EXPECT_HANDLER(wxScrollEvent, OnLightingUpDown), "OnLightingUpDown", false},
      {SCROLL_TYPES, 7488, -1, EXPECT_HANDLER(wxScrollEvent, OnLightingNearFar), "OnLightingNearFar", false},
      {wxEVT_CHOICE, 7489, -1, EXPECT_HANDLER(wxCommandEvent, OnLightingLandmark), "OnLightingLandmark", false},
      {SCROLL_TYPES, 7490, -1, EXPECT_HANDLER(wxScrollEvent, OnOcclusionRange), "OnOcclusionRange", false},
      {wxEVT_CHECKBOX, 7491, -1, EXPECT_HANDLER(wxCommandEvent, OnRadiantShadows), "OnRadiantShadows", false},
      {wxEVT_CHECKBOX, 7492, -1, EXPECT_HANDLER(wxCommandEvent, OnAmbientScatter), "OnAmbientScatter", false},
      {SCROLL_TYPES, 7493, -1, EXPECT_HANDLER(wxScrollEvent, OnFocusRange), "OnFocusRange", false},
      {SCROLL_TYPES, 7494, -1, EXPECT_HANDLER(wxScrollEvent, OnFocusDepth), "OnFocusDepth", false},
      {wxEVT_COLOURPICKER_CHANGED, 7503, -1, EXPECT_HANDLER(wxColourPickerEvent, OnBackgroundColour),
       "OnBackgroundColour", false},
      {wxEVT_CHECKBOX, 7504, -1, EXPECT_HANDLER(wxCommandEvent, OnBackgroundConst), "OnBackgroundConst", false},
      {SCROLL_TYPES, 6181, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeBright), "OnVolumeBright", false},
      {wxEVT_CHOICE, 7480, -1, EXPECT_HANDLER(wxCommandEvent, OnMiddleMouseOR), "OnMiddleMouseOR", false},
      {wxEVT_CHOICE, 7481, -1, EXPECT_HANDLER(wxCommandEvent, OnRightMouseOR), "OnRightMouseOR", false},
      {SCROLL_TYPES, 7506, -1, EXPECT_HANDLER(wxScrollEvent, OnMouseSensitivity), "OnMouseSensitivity", false},
      {SCROLL_TYPES, 7507, -1, EXPECT_HANDLER(wxScrollEvent, OnCursorRotation), "OnCursorRotation", false},
      {SCROLL_TYPES, 7508, -1, EXPECT_HANDLER(wxScrollEvent, OnCursorMovement), "OnCursorMovement", false},
      {SCROLL_TYPES, 7509, -1, EXPECT_HANDLER(wxScrollEvent, OnScrollZoom), "OnScrollZoom", false},
      {wxEVT_CHOICE, 7495, -1, EXPECT_HANDLER(wxCommandEvent, OnMaterialChoice), "OnMaterialChoice", false},
      {wxEVT_BUTTON, 7496, -1, EXPECT_HANDLER(wxCommandEvent, OnMaterialSave), "OnMaterialSave", false},
      {wxEVT_COLOURPICKER_CHANGED, 7497, -1, EXPECT_HANDLER(wxColourPickerEvent, OnMaterialColour), "OnMaterialColour",
       false},
      {SCROLL_TYPES, 7498, -1, EXPECT_HANDLER(wxScrollEvent, OnMaterialMetallic), "OnMaterialMetallic", false},
      {SCROLL_TYPES, 7499, -1, EXPECT_HANDLER(wxScrollEvent, OnMaterialAnisotropy), "OnMaterialAnisotropy", false},
      {SCROLL_TYPES, 7500, -1, EXPECT_HANDLER(wxScrollEvent, OnMaterialRoughness), "OnMaterialRoughness", false},
  };
}

std::vector<int> types_of(const expected_binding &e) {
  if (e.type != SCROLL_TYPES) return {e.type};
  return std::vector<int>(scroll_event_types, scroll_event_types + 9);
}

// Binds the table to a plain handler the way the main window binds it, each entry
// recording its index when it is reached.
struct probe {
  wxEvtHandler handler;
  std::vector<size_t> hits;
  explicit probe(const std::vector<event_binding> &table) {
    for (size_t i = 0; i < table.size(); ++i)
      handler.Bind(
          wxEventTypeTag<wxEvent>(table[i].type), [this, i](wxEvent &) { hits.push_back(i); }, table[i].id,
          table[i].last_id);
  }
  std::vector<size_t> send(int type, int id) {
    hits.clear();
    wxCommandEvent event(type, id);
    handler.ProcessEvent(event);
    return hits;
  }
};

TEST(event_table, has_928_entries_forming_336_bindings) {
  const std::vector<event_binding> table = main_frame_event_table();
  EXPECT_EQ(table.size(), 928u);
  size_t bindings = 0;
  for (size_t i = 0; i < table.size(); ++bindings) {
    if (table[i].type == wxEVT_SCROLL_TOP) {
      // A scroll binding: nine entries in order with one id and one handler.
      ASSERT_LE(i + 9, table.size());
      for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(table[i + k].type, scroll_event_types[k]) << "entry " << i + k;
        EXPECT_EQ(table[i + k].id, table[i].id);
        EXPECT_EQ(table[i + k].call, table[i].call);
      }
      i += 9;
    } else {
      ++i;
    }
  }
  EXPECT_EQ(bindings, 336u);
  EXPECT_EQ(expected_bindings().size(), 336u);
}

TEST(event_table, every_pair_reaches_its_handler_and_no_other_id_reaches_any) {
  const std::vector<event_binding> table = main_frame_event_table();
  probe p(table);
  // Which (type, id) pairs the table must answer, and with what.
  std::map<std::pair<int, int>, const expected_binding *> wanted;
  std::set<int> types;
  const std::vector<expected_binding> expected = expected_bindings();
  for (const expected_binding &e : expected)
    for (int type : types_of(e)) {
      types.insert(type);
      if (e.first < 0) {
        // Any id: try a few, including ids of other controls.
        for (int id : {0, 6001, 7000, 9999}) {
          const std::vector<size_t> hits = p.send(type, id);
          ASSERT_EQ(hits.size(), 1u) << e.handler << " id " << id;
          EXPECT_EQ(table[hits[0]].call, e.call) << e.handler;
        }
        continue;
      }
      const int last = e.last < 0 ? e.first : e.last;
      for (int id = e.first; id <= last; ++id) {
        EXPECT_TRUE(wanted.emplace(std::make_pair(type, id), &e).second) << "twice: " << e.handler << " " << id;
        const std::vector<size_t> hits = p.send(type, id);
        ASSERT_EQ(hits.size(), 1u) << e.handler << " id " << id;
        EXPECT_EQ(table[hits[0]].call, e.call) << e.handler << " id " << id;
      }
    }
  // Every other id of the program's range, under every type the table uses, reaches
  // nothing (the any-id types aside).
  for (int type : types) {
    bool any_id = false;
    for (const expected_binding &e : expected)
      if (e.first < 0 && e.type == type) any_id = true;
    if (any_id) continue;
    for (int id = 5990; id <= 7600; ++id) {
      if (wanted.count({type, id})) continue;
      EXPECT_TRUE(p.send(type, id).empty()) << "type " << type << " id " << id;
    }
  }
  // The ids between the object name fields and the opacity sliders stay unbound.
  for (int type : types)
    for (int id = 6666; id <= 6865; ++id)
      if (type != wxEVT_KEY_DOWN && type != wxEVT_MENU_OPEN && type != wxEVT_CLOSE_WINDOW) {
        EXPECT_TRUE(p.send(type, id).empty()) << id;
      }
}

// Sends an event of the handler's own class, so the stand-in can take it.
void send_to_frame(int type, int id, bool scroll) {
  if (scroll) {
    wxScrollEvent event(type, id, 3);
    main_win->GetEventHandler()->ProcessEvent(event);
  } else if (type == wxEVT_COLOURPICKER_CHANGED) {
    wxColourPickerEvent event(nullptr, id, *wxRED);
    main_win->GetEventHandler()->ProcessEvent(event);
  } else if (type == wxEVT_GRID_RANGE_SELECTED) {
    wxGridRangeSelectEvent event(id, type, nullptr, wxGridCellCoords(0, 0), wxGridCellCoords(1, 1));
    main_win->GetEventHandler()->ProcessEvent(event);
  } else {
    wxCommandEvent event(type, id);
    main_win->GetEventHandler()->ProcessEvent(event);
  }
}

using event_table_window = shell_fixture;

TEST_F(event_table_window, later_subsystems_handlers_are_reached_on_the_main_window) {
  ASSERT_TRUE(start({"dir=" + home}));
  ASSERT_NE(main_win, nullptr);
  size_t reached = 0;
  for (const expected_binding &e : expected_bindings()) {
    if (!e.stand_in) continue;
    const std::string note = std::string(e.handler) + ": not available yet";
    for (int type : types_of(e))
      for (int id : {e.first, e.last < 0 ? e.first : e.last}) {
        log.clear();
        send_to_frame(type, id, e.type == SCROLL_TYPES);
        EXPECT_TRUE(log.has(wxLOG_Debug, note)) << e.handler << " type " << type << " id " << id << "\n" << log.dump();
        ++reached;
      }
  }
  EXPECT_GT(reached, 105u);
  // A command from a control in the unbound range reaches nothing.
  log.clear();
  send_to_frame(wxEVT_TEXT_ENTER, 6700, false);
  send_to_frame(wxEVT_SLIDER, 6865, false);
  EXPECT_FALSE(log.contains("not available yet")) << log.dump();
}

// Commands of the controls on the pages and in the dialogs climb to the main window; a
// dialog would stop them unless it lets them through.
TEST_F(event_table_window, page_and_dialog_controls_reach_the_main_window) {
  ASSERT_TRUE(start({"dir=" + home}));
  ASSERT_NE(main_win, nullptr);
  // Each real handler shows that it ran: the comparison refuses in a script
  // for want of a surface, the creation into its own source object answers
  // with the error box.
  res->RES_THICKNESS_SURF->write((long)main_win->thick->alternate_surface->GetSelection());
  struct row {
    wxWindow *parent;
    int id;
    wxEventType type;
    const char *handler;
    std::function<bool()> ran;
  } rows[] = {
      {main_win->task_notebook->GetPage(0), ID_THICKNESS_FROM_SURFACE, wxEVT_BUTTON, "OnThicknessFromSurface",
       [&] { return log.has(wxLOG_Error, "There is no current surface to compare."); }},
      {main_win->visual_page_windows[4], ID_THICKNESS_SURF_CREATE, wxEVT_BUTTON, "OnThicknessSurfCreate",
       [&] { return boxes.size() == 1 && boxes[0].caption == "Invalid Destination Object"; }},
      {main_win->display_dialog, ID_DICOM_CALIBRATE, wxEVT_BUTTON, "OnDICOMCalibrate",
       [&] { return log.has(wxLOG_Debug, "OnDICOMCalibrate: not available yet"); }},
  };
  for (const row &r : rows) {
    ASSERT_NE(r.parent, nullptr) << r.handler;
    auto *button = new wxButton(r.parent, r.id, "x");
    log.clear();
    res->RES_IN_SCRIPT->write(r.id == ID_THICKNESS_FROM_SURFACE);
    wxCommandEvent click(r.type, r.id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    res->RES_IN_SCRIPT->write(false);
    EXPECT_TRUE(r.ran()) << r.handler << "\n" << log.dump();
    button->Destroy();
  }
}

} // namespace
