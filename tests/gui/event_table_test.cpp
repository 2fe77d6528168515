// The main window's bindings: every (event type, id) pair of the table reaches its
// handler, ranges included, ids outside the table reach nothing, and every scroll
// binding answers all nine scroll event types.

#include "app/event_tables.h"
#include "core/dynabuf.h"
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

// One row stands for one binding of the main window, not one table entry: a slider row covers nine
// entries of the real table, while the other rows cover one. Expanding a row into the types and
// ids it stands for is left to types_of() and to the id loop of the pair test.
struct expected_binding {
  // Holds a wx event type, or the marker SCROLL_TYPES, which is -2 and is never sent as an event.
  // types_of() must turn the marker into real types before the value reaches probe::send().
  int type; // SCROLL_TYPES for a slider bound to scroll events
  // First id the row answers. -1 is wxID_ANY, so the row then answers whatever id the event
  // carries; this is the case for the close, key and menu-open rows.
  int first;
  // Last id of a range, inclusive, or -1 when the row has no range. OnUndo with 6047 to 6086
  // therefore covers 40 ids, both ends among them, while 6001 with -1 covers 6001 alone.
  int last;
  // Compared by address with the call member of a table entry and never invoked by these tests, so
  // no MainFrame is needed to check the wiring.
  void (*call)(MainFrame &, wxEvent &);
  // Only names the row in failure messages; the comparison goes by call. When a row is changed,
  // this text has to be changed by hand along with the macro argument beside it.
  const char *handler;
};

// Despite its name this asserts nothing. It yields the address of the call_member instantiation
// for one event class and one MainFrame method. Both are template arguments, so a row that names
// the right method with a different event class refers to another function and the comparison of
// call fails. The method is given without MainFrame::, which the macro adds.
#define EXPECT_HANDLER(Event, method) &call_member<Event, &MainFrame::method>

// A list written out by hand, separate from main_frame_event_table(), so that an accidental change
// there shows up as a difference. A binding added to the main window needs a row here and new
// totals in the count test: an ordinary one adds 1 entry and 1 binding, a slider adds 9 entries
// and 1 binding.
std::vector<expected_binding> expected_bindings() {
  // The order of rows carries no meaning, because the test looks things up by type and id. A
  // handler may stand in several rows, as OnConfigPositions does for menu id 6040 and button id
  // 6260. An id may also recur under different types, as 6129 does for the changing and changed
  // splitter events. What may not recur is the same type with the same id. The four object ranges
  // hold 200 ids each, with a gap from 6666 to 6865 between the name fields and the opacity
  // sliders.
  return {
      {wxEVT_CLOSE_WINDOW, -1, -1, EXPECT_HANDLER(wxCloseEvent, OnClose), "OnClose"},
      {wxEVT_KEY_DOWN, -1, -1, EXPECT_HANDLER(wxKeyEvent, OnKeyDown), "OnKeyDown"},
      {wxEVT_MENU_OPEN, -1, -1, EXPECT_HANDLER(wxMenuEvent, OnMenuOpen), "OnMenuOpen"},
      {wxEVT_SPLITTER_SASH_POS_CHANGING, 6127, -1, EXPECT_HANDLER(wxSplitterEvent, OnLeftSplitterChanging),
       "OnLeftSplitterChanging"},
      {wxEVT_SPLITTER_SASH_POS_CHANGING, 6128, -1, EXPECT_HANDLER(wxSplitterEvent, OnRightSplitterChanging),
       "OnRightSplitterChanging"},
      {wxEVT_SPLITTER_SASH_POS_CHANGED, 6129, -1, EXPECT_HANDLER(wxSplitterEvent, OnNoteSplitterChanged),
       "OnNoteSplitterChanged"},
      {wxEVT_SPLITTER_SASH_POS_CHANGING, 6129, -1, EXPECT_HANDLER(wxSplitterEvent, OnNoteSplitterChanging),
       "OnNoteSplitterChanging"},
      {wxEVT_SPLITTER_SASH_POS_CHANGED, 6130, -1, EXPECT_HANDLER(wxSplitterEvent, OnTopBotSplitterChanged),
       "OnTopBotSplitterChanged"},
      {wxEVT_SPLITTER_SASH_POS_CHANGED, 6131, -1, EXPECT_HANDLER(wxSplitterEvent, OnLRSplitterChanged),
       "OnLRSplitterChanged"},
      {wxEVT_SPLITTER_SASH_POS_CHANGED, 6132, -1, EXPECT_HANDLER(wxSplitterEvent, OnCentreLRSplitterChanged),
       "OnCentreLRSplitterChanged"},
      {wxEVT_NOTEBOOK_PAGE_CHANGED, 6137, -1, EXPECT_HANDLER(wxBookCtrlEvent, OnTaskChanged), "OnTaskChanged"},
      {wxEVT_NOTEBOOK_PAGE_CHANGING, 6137, -1, EXPECT_HANDLER(wxBookCtrlEvent, OnTaskChanging), "OnTaskChanging"},
      {wxEVT_NOTEBOOK_PAGE_CHANGED, 6138, -1, EXPECT_HANDLER(wxBookCtrlEvent, OnVisualChanged), "OnVisualChanged"},
      {wxEVT_NOTEBOOK_PAGE_CHANGING, 6138, -1, EXPECT_HANDLER(wxBookCtrlEvent, OnVisualChanging), "OnVisualChanging"},
      {SCROLL_TYPES, 6142, -1, EXPECT_HANDLER(wxScrollEvent, OnFrameSlider), "OnFrameSlider"},
      {wxEVT_MENU, 6001, -1, EXPECT_HANDLER(wxCommandEvent, OnFileOpen), "OnFileOpen"},
      {wxEVT_MENU, 6002, -1, EXPECT_HANDLER(wxCommandEvent, OnDirOpen), "OnDirOpen"},
      {wxEVT_MENU, 6003, -1, EXPECT_HANDLER(wxCommandEvent, OnFileSave), "OnFileSave"},
      {wxEVT_MENU, 6004, -1, EXPECT_HANDLER(wxCommandEvent, OnFileSaveas), "OnFileSaveas"},
      {wxEVT_MENU, 6000, -1, EXPECT_HANDLER(wxCommandEvent, OnFileClose), "OnFileClose"},
      {wxEVT_MENU, 6006, -1, EXPECT_HANDLER(wxCommandEvent, OnSettingsOpen), "OnSettingsOpen"},
      {wxEVT_MENU, 6007, -1, EXPECT_HANDLER(wxCommandEvent, OnSettingsSaveas), "OnSettingsSaveas"},
      {wxEVT_MENU, 6008, -1, EXPECT_HANDLER(wxCommandEvent, OnSettingsReset), "OnSettingsReset"},
      {wxEVT_MENU, 6005, -1, EXPECT_HANDLER(wxCommandEvent, OnFileComment), "OnFileComment"},
      {wxEVT_MENU, 6015, -1, EXPECT_HANDLER(wxCommandEvent, OnFileExportData), "OnFileExportData"},
      {wxEVT_MENU, 6009, -1, EXPECT_HANDLER(wxCommandEvent, OnFileExportFrames), "OnFileExportFrames"},
      {wxEVT_MENU, 6014, -1, EXPECT_HANDLER(wxCommandEvent, OnFileExportVoxels), "OnFileExportVoxels"},
      {wxEVT_MENU, 6010, -1, EXPECT_HANDLER(wxCommandEvent, OnReviewSave), "OnReviewSave"},
      {wxEVT_MENU, 6011, -1, EXPECT_HANDLER(wxCommandEvent, OnOutlineSave), "OnOutlineSave"},
      {wxEVT_MENU, 6012, -1, EXPECT_HANDLER(wxCommandEvent, OnLeftSave), "OnLeftSave"},
      {wxEVT_MENU, 6013, -1, EXPECT_HANDLER(wxCommandEvent, OnRightSave), "OnRightSave"},
      {wxEVT_MENU, 6016, -1, EXPECT_HANDLER(wxCommandEvent, OnFileQuit), "OnFileQuit"},
      {wxEVT_MENU, 6047, 6086, EXPECT_HANDLER(wxCommandEvent, OnUndo), "OnUndo"},
      {wxEVT_MENU, 6087, 6126, EXPECT_HANDLER(wxCommandEvent, OnRedo), "OnRedo"},
      {wxEVT_MENU, 6044, -1, EXPECT_HANDLER(wxCommandEvent, OnEditUndo), "OnEditUndo"},
      {wxEVT_MENU, 6038, -1, EXPECT_HANDLER(wxCommandEvent, OnGUIMouse), "OnGUIMouse"},
      {wxEVT_MENU, 6043, -1, EXPECT_HANDLER(wxCommandEvent, OnEditExpertMode), "OnEditExpertMode"},
      {wxEVT_MENU, 6032, -1, EXPECT_HANDLER(wxCommandEvent, OnGUI2D), "OnGUI2D"},
      {wxEVT_MENU, 6033, -1, EXPECT_HANDLER(wxCommandEvent, OnGUI3D), "OnGUI3D"},
      {wxEVT_MENU, 6034, -1, EXPECT_HANDLER(wxCommandEvent, OnGUISize), "OnGUISize"},
      {wxEVT_MENU, 6035, -1, EXPECT_HANDLER(wxCommandEvent, OnGUILeft), "OnGUILeft"},
      {wxEVT_MENU, 6036, -1, EXPECT_HANDLER(wxCommandEvent, OnGUIRight), "OnGUIRight"},
      {wxEVT_MENU, 6037, -1, EXPECT_HANDLER(wxCommandEvent, OnGUIBoth), "OnGUIBoth"},
      {wxEVT_MENU, 6039, -1, EXPECT_HANDLER(wxCommandEvent, OnGUIDisplay), "OnGUIDisplay"},
      {wxEVT_MENU, 6040, -1, EXPECT_HANDLER(wxCommandEvent, OnConfigPositions), "OnConfigPositions"},
      {wxEVT_MENU, 6041, -1, EXPECT_HANDLER(wxCommandEvent, OnConfigDICOM), "OnConfigDICOM"},
      {wxEVT_MENU, 6042, -1, EXPECT_HANDLER(wxCommandEvent, OnConfigGraphics), "OnConfigGraphics"},
      {wxEVT_MENU, 6017, -1, EXPECT_HANDLER(wxCommandEvent, OnTaskDraw), "OnTaskDraw"},
      {wxEVT_MENU, 6025, -1, EXPECT_HANDLER(wxCommandEvent, OnTaskSSM), "OnTaskSSM"},
      {wxEVT_MENU, 6018, -1, EXPECT_HANDLER(wxCommandEvent, OnTaskLandmarks), "OnTaskLandmarks"},
      {wxEVT_MENU, 6024, -1, EXPECT_HANDLER(wxCommandEvent, OnTaskThickness), "OnTaskThickness"},
      {wxEVT_MENU, 6026, -1, EXPECT_HANDLER(wxCommandEvent, OnTaskScript), "OnTaskScript"},
      {wxEVT_MENU, 6022, -1, EXPECT_HANDLER(wxCommandEvent, OnTaskPressure), "OnTaskPressure"},
      {wxEVT_MENU, 6030, -1, EXPECT_HANDLER(wxCommandEvent, OnTaskSpine), "OnTaskSpine"},
      {wxEVT_MENU, 6019, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualBlank), "OnVisualBlank"},
      {wxEVT_MENU, 6020, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualOrtho), "OnVisualOrtho"},
      {wxEVT_MENU, 6021, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualReslice), "OnVisualReslice"},
      {wxEVT_MENU, 6028, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualVolume), "OnVisualVolume"},
      {wxEVT_MENU, 6027, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualThickness), "OnVisualThickness"},
      {wxEVT_MENU, 6023, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualPressure), "OnVisualPressure"},
      {wxEVT_MENU, 6029, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualPanorama), "OnVisualPanorama"},
      {wxEVT_MENU, 6031, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualSpine), "OnVisualSpine"},
      {wxEVT_MENU, 6133, -1, EXPECT_HANDLER(wxCommandEvent, OnHelpIndex), "OnHelpIndex"},
      {wxEVT_MENU, 6135, -1, EXPECT_HANDLER(wxCommandEvent, OnHelpOnline), "OnHelpOnline"},
      {wxEVT_MENU, 6134, -1, EXPECT_HANDLER(wxCommandEvent, OnHelpUpdate), "OnHelpUpdate"},
      {wxEVT_MENU, 6136, -1, EXPECT_HANDLER(wxCommandEvent, OnHelpAbout), "OnHelpAbout"},
      {wxEVT_MENU, 6258, -1, EXPECT_HANDLER(wxCommandEvent, OnClearRecord), "OnClearRecord"},
      {wxEVT_MENU, 6259, -1, EXPECT_HANDLER(wxCommandEvent, OnPlayPause), "OnPlayPause"},
      {wxEVT_MENU, 7514, 7520, EXPECT_HANDLER(wxCommandEvent, OnToggleTool), "OnToggleTool"},
      {wxEVT_MENU, 7521, -1, EXPECT_HANDLER(wxCommandEvent, OnToggleLockZoom), "OnToggleLockZoom"},
      {wxEVT_MENU, 6150, -1, EXPECT_HANDLER(wxCommandEvent, OnBscanInvert), "OnBscanInvert"},
      {wxEVT_MENU, 7522, -1, EXPECT_HANDLER(wxCommandEvent, OnToggleSeeOutlines), "OnToggleSeeOutlines"},
      {wxEVT_MENU, 6151, -1, EXPECT_HANDLER(wxCommandEvent, OnSeeInfo), "OnSeeInfo"},
      {wxEVT_MENU, 7523, -1, EXPECT_HANDLER(wxCommandEvent, OnToggleSeeMark), "OnToggleSeeMark"},
      {wxEVT_MENU, 7524, -1, EXPECT_HANDLER(wxCommandEvent, OnToggleSeeDraw), "OnToggleSeeDraw"},
      {wxEVT_BUTTON, 6260, -1, EXPECT_HANDLER(wxCommandEvent, OnConfigPositions), "OnConfigPositions"},
      {wxEVT_MENU, 7525, -1, EXPECT_HANDLER(wxCommandEvent, OnToggleSeeSSM), "OnToggleSeeSSM"},
      {wxEVT_MENU, 7526, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualBlank), "OnVisualBlank"},
      {wxEVT_MENU, 7527, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualReslice), "OnVisualReslice"},
      {wxEVT_MENU, 7528, -1, EXPECT_HANDLER(wxCommandEvent, OnVisualOrtho), "OnVisualOrtho"},
      {wxEVT_CHOICE, 6261, -1, EXPECT_HANDLER(wxCommandEvent, OnCurrentObject), "OnCurrentObject"},
      {SCROLL_TYPES, 6262, -1, EXPECT_HANDLER(wxScrollEvent, OnObjectSlider), "OnObjectSlider"},
      {wxEVT_BUTTON, 6265, -1, EXPECT_HANDLER(wxCommandEvent, OnSurfaceFind), "OnSurfaceFind"},
      {wxEVT_BUTTON, 6266, 6465, EXPECT_HANDLER(wxCommandEvent, OnObjectMaterial), "OnObjectMaterial"},
      {wxEVT_TEXT_ENTER, 6466, 6665, EXPECT_HANDLER(wxCommandEvent, OnObjectName), "OnObjectName"},
      {wxEVT_SLIDER, 6866, 7065, EXPECT_HANDLER(wxCommandEvent, OnObjectOpacity), "OnObjectOpacity"},
      {wxEVT_CHECKBOX, 7066, 7265, EXPECT_HANDLER(wxCommandEvent, OnObjectSolid), "OnObjectSolid"},
      {wxEVT_BUTTON, 7266, -1, EXPECT_HANDLER(wxCommandEvent, OnSurfaceAll), "OnSurfaceAll"},
      {wxEVT_BUTTON, 7267, -1, EXPECT_HANDLER(wxCommandEvent, OnSurfaceCurrent), "OnSurfaceCurrent"},
      {wxEVT_BUTTON, 7268, -1, EXPECT_HANDLER(wxCommandEvent, OnSaveAllSurface), "OnSaveAllSurface"},
      {wxEVT_BUTTON, 7269, -1, EXPECT_HANDLER(wxCommandEvent, OnDeleteAllSurface), "OnDeleteAllSurface"},
      {wxEVT_BUTTON, 7270, -1, EXPECT_HANDLER(wxCommandEvent, OnRevertAllSurface), "OnRevertAllSurface"},
      {wxEVT_BUTTON, 7271, -1, EXPECT_HANDLER(wxCommandEvent, OnResetAllSurface), "OnResetAllSurface"},
      {wxEVT_BUTTON, 7272, -1, EXPECT_HANDLER(wxCommandEvent, OnCompactSurface), "OnCompactSurface"},
      {wxEVT_BUTTON, 7273, -1, EXPECT_HANDLER(wxCommandEvent, OnCreateContours), "OnCreateContours"},
      {wxEVT_BUTTON, 7274, -1, EXPECT_HANDLER(wxCommandEvent, OnImportContours), "OnImportContours"},
      {wxEVT_BUTTON, 7275, -1, EXPECT_HANDLER(wxCommandEvent, OnDeleteCurrentSurface), "OnDeleteCurrentSurface"},
      {wxEVT_BUTTON, 7276, -1, EXPECT_HANDLER(wxCommandEvent, OnRevertCurrentSurface), "OnRevertCurrentSurface"},
      {wxEVT_BUTTON, 7277, -1, EXPECT_HANDLER(wxCommandEvent, OnResetCurrentSurface), "OnResetCurrentSurface"},
      {wxEVT_BUTTON, 7278, -1, EXPECT_HANDLER(wxCommandEvent, OnSaveCurrentSurface), "OnSaveCurrentSurface"},
      {wxEVT_BUTTON, 7279, -1, EXPECT_HANDLER(wxCommandEvent, OnImportSurface), "OnImportSurface"},
      {wxEVT_CHOICE, 7280, -1, EXPECT_HANDLER(wxCommandEvent, OnSurfaceResolution), "OnSurfaceResolution"},
      {wxEVT_CHOICE, 7281, -1, EXPECT_HANDLER(wxCommandEvent, OnSurfaceSmoothing), "OnSurfaceSmoothing"},
      {wxEVT_CHECKBOX, 7282, -1, EXPECT_HANDLER(wxCommandEvent, OnSurfaceConnectObjects), "OnSurfaceConnectObjects"},
      {wxEVT_CHECKBOX, 7283, -1, EXPECT_HANDLER(wxCommandEvent, OnSurfaceConnectHoles), "OnSurfaceConnectHoles"},
      {wxEVT_CHECKBOX, 7284, -1, EXPECT_HANDLER(wxCommandEvent, OnSurfaceCover), "OnSurfaceCover"},
      {wxEVT_CHOICE, 7285, -1, EXPECT_HANDLER(wxCommandEvent, OnSurfaceCompound), "OnSurfaceCompound"},
      {SCROLL_TYPES, 7286, -1, EXPECT_HANDLER(wxScrollEvent, OnSurfaceThick), "OnSurfaceThick"},
      {wxEVT_CHECKBOX, 7287, -1, EXPECT_HANDLER(wxCommandEvent, OnCmapBinary), "OnCmapBinary"},
      {wxEVT_CHECKBOX, 7288, -1, EXPECT_HANDLER(wxCommandEvent, OnCmapLabels), "OnCmapLabels"},
      {wxEVT_CHOICE, 7289, -1, EXPECT_HANDLER(wxCommandEvent, OnSegmentType), "OnSegmentType"},
      {SCROLL_TYPES, 7290, -1, EXPECT_HANDLER(wxScrollEvent, OnSegmentFrame), "OnSegmentFrame"},
      {SCROLL_TYPES, 7291, -1, EXPECT_HANDLER(wxScrollEvent, OnSegmentRange), "OnSegmentRange"},
      {SCROLL_TYPES, 7292, -1, EXPECT_HANDLER(wxScrollEvent, OnSegmentObjects), "OnSegmentObjects"},
      {wxEVT_CHECKBOX, 7293, -1, EXPECT_HANDLER(wxCommandEvent, OnSegmentConnected), "OnSegmentConnected"},
      {wxEVT_CHECKBOX, 7294, -1, EXPECT_HANDLER(wxCommandEvent, OnSegmentRidges), "OnSegmentRidges"},
      {wxEVT_CHECKBOX, 7295, -1, EXPECT_HANDLER(wxCommandEvent, OnSegmentValleys), "OnSegmentValleys"},
      {wxEVT_CHECKBOX, 7296, -1, EXPECT_HANDLER(wxCommandEvent, OnLinkObjectProps), "OnLinkObjectProps"},
      {SCROLL_TYPES, 7297, -1, EXPECT_HANDLER(wxScrollEvent, OnJumpThresh), "OnJumpThresh"},
      {SCROLL_TYPES, 7298, -1, EXPECT_HANDLER(wxScrollEvent, OnConcavityStrength), "OnConcavityStrength"},
      {SCROLL_TYPES, 7299, -1, EXPECT_HANDLER(wxScrollEvent, OnSimplifyThresh), "OnSimplifyThresh"},
      {SCROLL_TYPES, 7300, -1, EXPECT_HANDLER(wxScrollEvent, OnGreyLo), "OnGreyLo"},
      {SCROLL_TYPES, 7301, -1, EXPECT_HANDLER(wxScrollEvent, OnGreyHi), "OnGreyHi"},
      {SCROLL_TYPES, 7302, -1, EXPECT_HANDLER(wxScrollEvent, OnGreyAnti), "OnGreyAnti"},
      {SCROLL_TYPES, 7303, -1, EXPECT_HANDLER(wxScrollEvent, OnRedLo), "OnRedLo"},
      {SCROLL_TYPES, 7304, -1, EXPECT_HANDLER(wxScrollEvent, OnRedHi), "OnRedHi"},
      {SCROLL_TYPES, 7305, -1, EXPECT_HANDLER(wxScrollEvent, OnBlueLo), "OnBlueLo"},
      {SCROLL_TYPES, 7306, -1, EXPECT_HANDLER(wxScrollEvent, OnBlueHi), "OnBlueHi"},
      {wxEVT_BUTTON, 7354, -1, EXPECT_HANDLER(wxCommandEvent, OnSSMLoadModel), "OnSSMLoadModel"},
      {wxEVT_BUTTON, 7355, -1, EXPECT_HANDLER(wxCommandEvent, OnSSMFitLandmarks), "OnSSMFitLandmarks"},
      {wxEVT_BUTTON, 7356, -1, EXPECT_HANDLER(wxCommandEvent, OnSSMDoICP), "OnSSMDoICP"},
      {SCROLL_TYPES, 7358, -1, EXPECT_HANDLER(wxScrollEvent, OnSSMCpLim), "OnSSMCpLim"},
      {SCROLL_TYPES, 7359, -1, EXPECT_HANDLER(wxScrollEvent, OnSSMReviewCompounding), "OnSSMReviewCompounding"},
      {wxEVT_BUTTON, 7362, -1, EXPECT_HANDLER(wxCommandEvent, OnSSMMapPoints), "OnSSMMapPoints"},
      {wxEVT_BUTTON, 7363, -1, EXPECT_HANDLER(wxCommandEvent, OnSSMMapContours), "OnSSMMapContours"},
      {wxEVT_BUTTON, 7364, -1, EXPECT_HANDLER(wxCommandEvent, OnSSMInterpSubstruct), "OnSSMInterpSubstruct"},
      {wxEVT_BUTTON, 7365, -1, EXPECT_HANDLER(wxCommandEvent, OnSSMMapSurface), "OnSSMMapSurface"},
      {wxEVT_RADIOBOX, 7368, -1, EXPECT_HANDLER(wxCommandEvent, OnSSMRegType), "OnSSMRegType"},
      {wxEVT_CHECKLISTBOX, 7529, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksCheck), "OnLandmarksCheck"},
      {wxEVT_TEXT_ENTER, 7530, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksName), "OnLandmarksName"},
      {wxEVT_TEXT_ENTER, 7531, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksName), "OnLandmarksName"},
      {wxEVT_TEXT_ENTER, 7532, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksName), "OnLandmarksName"},
      {wxEVT_BUTTON, 7533, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksDelete), "OnLandmarksDelete"},
      {wxEVT_BUTTON, 7534, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksDelete), "OnLandmarksDelete"},
      {wxEVT_BUTTON, 7535, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksDelete), "OnLandmarksDelete"},
      {wxEVT_BUTTON, 7536, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksFind), "OnLandmarksFind"},
      {wxEVT_BUTTON, 7537, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksFind), "OnLandmarksFind"},
      {wxEVT_BUTTON, 7538, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksFind), "OnLandmarksFind"},
      {wxEVT_BUTTON, 7539, -1, EXPECT_HANDLER(wxCommandEvent, OnSaveLandmarks), "OnSaveLandmarks"},
      {wxEVT_BUTTON, 7540, -1, EXPECT_HANDLER(wxCommandEvent, OnDeleteLandmarks), "OnDeleteLandmarks"},
      {wxEVT_CHECKBOX, 7541, -1, EXPECT_HANDLER(wxCommandEvent, OnLandmarksSnap), "OnLandmarksSnap"},
      {wxEVT_LISTBOX, 7542, -1, EXPECT_HANDLER(wxCommandEvent, OnCurveChoose), "OnCurveChoose"},
      {wxEVT_TEXT_ENTER, 7543, -1, EXPECT_HANDLER(wxCommandEvent, OnCurveName), "OnCurveName"},
      {wxEVT_BUTTON, 7544, -1, EXPECT_HANDLER(wxCommandEvent, OnCurveDelete), "OnCurveDelete"},
      {wxEVT_BUTTON, 7545, -1, EXPECT_HANDLER(wxCommandEvent, OnCurveFind), "OnCurveFind"},
      {wxEVT_BUTTON, 7546, -1, EXPECT_HANDLER(wxCommandEvent, OnCurveSplit), "OnCurveSplit"},
      {wxEVT_CHECKBOX, 7547, -1, EXPECT_HANDLER(wxCommandEvent, OnCurveClosed), "OnCurveClosed"},
      {wxEVT_CHOICE, 7548, -1, EXPECT_HANDLER(wxCommandEvent, OnCurveObject), "OnCurveObject"},
      {SCROLL_TYPES, 7314, -1, EXPECT_HANDLER(wxScrollEvent, OnThicknessLine), "OnThicknessLine"},
      {SCROLL_TYPES, 7315, -1, EXPECT_HANDLER(wxScrollEvent, OnThicknessWidth), "OnThicknessWidth"},
      {wxEVT_CHOICE, 7316, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessType), "OnThicknessType"},
      {wxEVT_CHECKBOX, 7317, -1, EXPECT_HANDLER(wxCommandEvent, OnThickThreshold), "OnThickThreshold"},
      {wxEVT_CHECKBOX, 7318, -1, EXPECT_HANDLER(wxCommandEvent, OnThickEndoModel), "OnThickEndoModel"},
      {wxEVT_CHECKBOX, 7319, -1, EXPECT_HANDLER(wxCommandEvent, OnThickDEFromAC), "OnThickDEFromAC"},
      {wxEVT_CHECKBOX, 7320, -1, EXPECT_HANDLER(wxCommandEvent, OnThickLocalDensity), "OnThickLocalDensity"},
      {wxEVT_CHECKBOX, 7321, -1, EXPECT_HANDLER(wxCommandEvent, OnThickPostBlur), "OnThickPostBlur"},
      {wxEVT_CHECKBOX, 7322, -1, EXPECT_HANDLER(wxCommandEvent, OnThickMetal), "OnThickMetal"},
      {wxEVT_CHECKBOX, 7323, -1, EXPECT_HANDLER(wxCommandEvent, OnThickFWHM), "OnThickFWHM"},
      {wxEVT_CHECKBOX, 7324, -1, EXPECT_HANDLER(wxCommandEvent, OnThickReverse), "OnThickReverse"},
      {wxEVT_CHECKBOX, 7325, -1, EXPECT_HANDLER(wxCommandEvent, OnThickInnerLayer), "OnThickInnerLayer"},
      {wxEVT_CHECKBOX, 7326, -1, EXPECT_HANDLER(wxCommandEvent, OnThickOuterLayer), "OnThickOuterLayer"},
      {wxEVT_CHOICE, 7327, -1, EXPECT_HANDLER(wxCommandEvent, OnThickSmoothNormals), "OnThickSmoothNormals"},
      {wxEVT_CHOICE, 7328, -1, EXPECT_HANDLER(wxCommandEvent, OnThickCreateInner), "OnThickCreateInner"},
      {wxEVT_CHOICE, 7329, -1, EXPECT_HANDLER(wxCommandEvent, OnThickCreateOuter), "OnThickCreateOuter"},
      {wxEVT_CHECKBOX, 7330, -1, EXPECT_HANDLER(wxCommandEvent, OnThickCreateCaps), "OnThickCreateCaps"},
      {wxEVT_TEXT_ENTER, 7331, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessLevelA), "OnThicknessLevelA"},
      {wxEVT_TEXT_ENTER, 7332, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessLevelB), "OnThicknessLevelB"},
      {wxEVT_TEXT_ENTER, 7333, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessLevelC), "OnThicknessLevelC"},
      {wxEVT_TEXT_ENTER, 7334, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessGauss), "OnThicknessGauss"},
      {wxEVT_TEXT_ENTER, 7335, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessRect), "OnThicknessRect"},
      {wxEVT_CHOICE, 7336, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessSurface), "OnThicknessSurface"},
      {wxEVT_BUTTON, 7347, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessSurfFit), "OnThicknessSurfFit"},
      {wxEVT_BUTTON, 7348, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessFromSurface), "OnThicknessFromSurface"},
      {wxEVT_BUTTON, 7349, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessEstDensity), "OnThicknessEstDensity"},
      {wxEVT_BUTTON, 7350, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessFWHMDensity), "OnThicknessFWHMDensity"},
      {wxEVT_BUTTON, 7351, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessSurfLoad), "OnThicknessSurfLoad"},
      {wxEVT_BUTTON, 7352, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessSurfSave), "OnThicknessSurfSave"},
      {wxEVT_BUTTON, 7353, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessSurfCreate), "OnThicknessSurfCreate"},
      {wxEVT_BUTTON, 6144, -1, EXPECT_HANDLER(wxCommandEvent, OnScriptEditorOpen), "OnScriptEditorOpen"},
      {wxEVT_BUTTON, 6145, -1, EXPECT_HANDLER(wxCommandEvent, OnScriptEditorRun), "OnScriptEditorRun"},
      {wxEVT_BUTTON, 6146, -1, EXPECT_HANDLER(wxCommandEvent, OnScriptEditorSave), "OnScriptEditorSave"},
      {wxEVT_BUTTON, 6148, -1, EXPECT_HANDLER(wxCommandEvent, OnScriptDebugClear), "OnScriptDebugClear"},
      {wxEVT_BUTTON, 6149, -1, EXPECT_HANDLER(wxCommandEvent, OnScriptDebugSave), "OnScriptDebugSave"},
      {wxEVT_BUTTON, 7510, -1, EXPECT_HANDLER(wxCommandEvent, OnCorrelatePos), "OnCorrelatePos"},
      {wxEVT_BUTTON, 7511, -1, EXPECT_HANDLER(wxCommandEvent, OnCorrelatePressure), "OnCorrelatePressure"},
      {wxEVT_BUTTON, 7512, -1, EXPECT_HANDLER(wxCommandEvent, OnCorrelateAccept), "OnCorrelateAccept"},
      {wxEVT_BUTTON, 7513, -1, EXPECT_HANDLER(wxCommandEvent, OnCorrelateReject), "OnCorrelateReject"},
      {wxEVT_BUTTON, 7369, -1, EXPECT_HANDLER(wxCommandEvent, OnSpineResliceRef), "OnSpineResliceRef"},
      {wxEVT_TOGGLEBUTTON, 7370, 7438, EXPECT_HANDLER(wxCommandEvent, OnSpineButton), "OnSpineButton"},
      {wxEVT_BUTTON, 7439, 7461, EXPECT_HANDLER(wxCommandEvent, OnSpineDeleteButton), "OnSpineDeleteButton"},
      {SCROLL_TYPES, 6168, -1, EXPECT_HANDLER(wxScrollEvent, OnOrthoSliceThick), "OnOrthoSliceThick"},
      {SCROLL_TYPES, 6169, -1, EXPECT_HANDLER(wxScrollEvent, OnOrthoOpacity), "OnOrthoOpacity"},
      {wxEVT_RADIOBOX, 6170, -1, EXPECT_HANDLER(wxCommandEvent, OnOrthoCompounding), "OnOrthoCompounding"},
      {wxEVT_CHECKBOX, 6171, -1, EXPECT_HANDLER(wxCommandEvent, OnOrthoLinear), "OnOrthoLinear"},
      {wxEVT_BUTTON, 6172, -1, EXPECT_HANDLER(wxCommandEvent, OnOrthoLocate), "OnOrthoLocate"},
      {wxEVT_BUTTON, 6173, -1, EXPECT_HANDLER(wxCommandEvent, OnOrthoSaveLeft), "OnOrthoSaveLeft"},
      {wxEVT_BUTTON, 6174, -1, EXPECT_HANDLER(wxCommandEvent, OnOrthoSaveRight), "OnOrthoSaveRight"},
      {wxEVT_CHOICE, 6175, -1, EXPECT_HANDLER(wxCommandEvent, OnOrthoSurface), "OnOrthoSurface"},
      {wxEVT_CHECKBOX, 6176, -1, EXPECT_HANDLER(wxCommandEvent, OnOrthoInvertCrop), "OnOrthoInvertCrop"},
      {SCROLL_TYPES, 6152, -1, EXPECT_HANDLER(wxScrollEvent, OnResliceWidth), "OnResliceWidth"},
      {SCROLL_TYPES, 6153, -1, EXPECT_HANDLER(wxScrollEvent, OnResliceHeight), "OnResliceHeight"},
      {SCROLL_TYPES, 6154, -1, EXPECT_HANDLER(wxScrollEvent, OnResliceSliceThick), "OnResliceSliceThick"},
      {SCROLL_TYPES, 6155, -1, EXPECT_HANDLER(wxScrollEvent, OnResliceOpacity), "OnResliceOpacity"},
      {wxEVT_RADIOBOX, 6156, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceCompounding), "OnResliceCompounding"},
      {wxEVT_CHECKBOX, 6157, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceLinear), "OnResliceLinear"},
      {wxEVT_BUTTON, 6158, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceRotateX), "OnResliceRotateX"},
      {wxEVT_BUTTON, 6159, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceRotateY), "OnResliceRotateY"},
      {wxEVT_BUTTON, 6160, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceRotateZ), "OnResliceRotateZ"},
      {wxEVT_BUTTON, 6161, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceSave), "OnResliceSave"},
      {wxEVT_BUTTON, 6162, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceLocate), "OnResliceLocate"},
      {wxEVT_BUTTON, 6163, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceVoxel), "OnResliceVoxel"},
      {wxEVT_BUTTON, 6164, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceSize), "OnResliceSize"},
      {wxEVT_BUTTON, 6165, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceLandmarks), "OnResliceLandmarks"},
      {wxEVT_CHOICE, 6166, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceSurface), "OnResliceSurface"},
      {wxEVT_CHECKBOX, 6167, -1, EXPECT_HANDLER(wxCommandEvent, OnResliceInvertCrop), "OnResliceInvertCrop"},
      {wxEVT_CHOICE, 6177, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeQuality), "OnVolumeQuality"},
      {SCROLL_TYPES, 6178, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeTrans), "OnVolumeTrans"},
      {SCROLL_TYPES, 6179, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeWetness), "OnVolumeWetness"},
      {SCROLL_TYPES, 6180, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeClarity), "OnVolumeClarity"},
      {SCROLL_TYPES, 6182, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeGradient), "OnVolumeGradient"},
      {SCROLL_TYPES, 6183, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeFWHM), "OnVolumeFWHM"},
      {wxEVT_BUTTON, 6184, -1, EXPECT_HANDLER(wxCommandEvent, OnConfigDICOM), "OnConfigDICOM"},
      {wxEVT_BUTTON, 6185, -1, EXPECT_HANDLER(wxCommandEvent, OnConfigGraphics), "OnConfigGraphics"},
      {wxEVT_CHOICE, 6186, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeLandmark), "OnVolumeLandmark"},
      {SCROLL_TYPES, 6187, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeLandmarkRadius), "OnVolumeLandmarkRadius"},
      {wxEVT_CHECKBOX, 6188, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeInvertLandmark), "OnVolumeInvertLandmark"},
      {wxEVT_CHOICE, 6189, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeSurface), "OnVolumeSurface"},
      {wxEVT_CHECKBOX, 6190, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeInvertCrop), "OnVolumeInvertCrop"},
      {wxEVT_CHECKBOX, 6191, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeAntialiasCrop), "OnVolumeAntialiasCrop"},
      {wxEVT_CHECKBOX, 6192, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeUseAlpha), "OnVolumeUseAlpha"},
      {wxEVT_CHECKBOX, 6193, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeObjectColours), "OnVolumeObjectColours"},
      {wxEVT_CHECKBOX, 6194, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeCropReslice), "OnVolumeCropReslice"},
      {SCROLL_TYPES, 6195, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeCropXLow), "OnVolumeCropXLow"},
      {SCROLL_TYPES, 6196, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeCropXHigh), "OnVolumeCropXHigh"},
      {SCROLL_TYPES, 6197, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeCropYLow), "OnVolumeCropYLow"},
      {SCROLL_TYPES, 6198, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeCropYHigh), "OnVolumeCropYHigh"},
      {SCROLL_TYPES, 6199, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeCropZLow), "OnVolumeCropZLow"},
      {SCROLL_TYPES, 6200, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeCropZHigh), "OnVolumeCropZHigh"},
      {wxEVT_CHOICE, 6201, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeCmap), "OnVolumeCmap"},
      {wxEVT_BUTTON, 6202, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeSave), "OnVolumeSave"},
      {wxEVT_CHECKBOX, 6203, 6212, EXPECT_HANDLER(wxCommandEvent, OnVolumeEnabled), "OnVolumeEnabled"},
      {wxEVT_BUTTON, 6213, 6222, EXPECT_HANDLER(wxCommandEvent, OnVolumeMaterial), "OnVolumeMaterial"},
      {SCROLL_TYPES, 6223, 6232, EXPECT_HANDLER(wxScrollEvent, OnVolumeAlpha), "OnVolumeAlpha"},
      {SCROLL_TYPES, 6233, 6242, EXPECT_HANDLER(wxScrollEvent, OnVolumeData), "OnVolumeData"},
      {wxEVT_CHECKBOX, 6243, -1, EXPECT_HANDLER(wxCommandEvent, OnCmapVolume), "OnCmapVolume"},
      {wxEVT_BUTTON, 6244, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeInvertAlpha), "OnVolumeInvertAlpha"},
      {wxEVT_BUTTON, 6245, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeInvertData), "OnVolumeInvertData"},
      {wxEVT_BUTTON, 6246, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeSortAlpha), "OnVolumeSortAlpha"},
      {wxEVT_BUTTON, 6247, -1, EXPECT_HANDLER(wxCommandEvent, OnVolumeSortData), "OnVolumeSortData"},
      {wxEVT_CHECKBOX, 7311, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessDispData), "OnThicknessDispData"},
      {wxEVT_CHECKBOX, 7312, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessDispFunc), "OnThicknessDispFunc"},
      {wxEVT_CHECKBOX, 7313, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessDispStep), "OnThicknessDispStep"},
      {SCROLL_TYPES, 7337, -1, EXPECT_HANDLER(wxScrollEvent, OnThicknessSmooth), "OnThicknessSmooth"},
      {SCROLL_TYPES, 7338, -1, EXPECT_HANDLER(wxScrollEvent, OnThicknessSmoothFill), "OnThicknessSmoothFill"},
      {SCROLL_TYPES, 7339, -1, EXPECT_HANDLER(wxScrollEvent, OnThicknessOutlierReject), "OnThicknessOutlierReject"},
      {SCROLL_TYPES, 7340, -1, EXPECT_HANDLER(wxScrollEvent, OnThicknessDistanceReject), "OnThicknessDistanceReject"},
      {SCROLL_TYPES, 7341, -1, EXPECT_HANDLER(wxScrollEvent, OnThicknessScaleMM), "OnThicknessScaleMM"},
      {SCROLL_TYPES, 7342, -1, EXPECT_HANDLER(wxScrollEvent, OnThicknessScaleHU), "OnThicknessScaleHU"},
      {SCROLL_TYPES, 7343, -1, EXPECT_HANDLER(wxScrollEvent, OnThicknessZeroHU), "OnThicknessZeroHU"},
      {SCROLL_TYPES, 7344, -1, EXPECT_HANDLER(wxScrollEvent, OnThicknessScaleHUMM), "OnThicknessScaleHUMM"},
      {wxEVT_CHOICE, 7345, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessDispMap), "OnThicknessDispMap"},
      {wxEVT_CHOICE, 7346, -1, EXPECT_HANDLER(wxCommandEvent, OnThicknessDispCol), "OnThicknessDispCol"},
      {wxEVT_BUTTON, 7309, -1, EXPECT_HANDLER(wxCommandEvent, OnPressureResliceSave), "OnPressureResliceSave"},
      {wxEVT_TOGGLEBUTTON, 7310, -1, EXPECT_HANDLER(wxCommandEvent, OnPressureApply), "OnPressureApply"},
      {wxEVT_BUTTON, 7307, -1, EXPECT_HANDLER(wxCommandEvent, OnPanoramaSave), "OnPanoramaSave"},
      {wxEVT_BUTTON, 7308, -1, EXPECT_HANDLER(wxCommandEvent, OnPanoramaRelative), "OnPanoramaRelative"},
      {wxEVT_BUTTON, 7462, -1, EXPECT_HANDLER(wxCommandEvent, OnSpineResliceSave), "OnSpineResliceSave"},
      {wxEVT_BUTTON, 7463, -1, EXPECT_HANDLER(wxCommandEvent, OnSpineDataSave), "OnSpineDataSave"},
      {wxEVT_BUTTON, 7464, -1, EXPECT_HANDLER(wxCommandEvent, OnSpineFlip), "OnSpineFlip"},
      {wxEVT_BUTTON, 7465, -1, EXPECT_HANDLER(wxCommandEvent, OnSpine3dalign), "OnSpine3dalign"},
      {wxEVT_GRID_RANGE_SELECTED, 7466, -1, EXPECT_HANDLER(wxGridRangeSelectEvent, OnSpineClickGrid),
       "OnSpineClickGrid"},
      {wxEVT_CHECKBOX, 7467, -1, EXPECT_HANDLER(wxCommandEvent, OnSpineDispLandmarkNames), "OnSpineDispLandmarkNames"},
      {wxEVT_TEXT, 6143, -1, EXPECT_HANDLER(wxCommandEvent, OnCommentText), "OnCommentText"},
      {wxEVT_TOGGLEBUTTON, 7468, -1, EXPECT_HANDLER(wxCommandEvent, OnUndoEnable), "OnUndoEnable"},
      {wxEVT_CHECKBOX, 7469, 7477, EXPECT_HANDLER(wxCommandEvent, OnUndoGroup), "OnUndoGroup"},
      {wxEVT_TEXT_ENTER, 7478, -1, EXPECT_HANDLER(wxCommandEvent, OnUndoMemory), "OnUndoMemory"},
      {wxEVT_BUTTON, 7479, -1, EXPECT_HANDLER(wxCommandEvent, OnUndoStatus), "OnUndoStatus"},
      {wxEVT_CHOICE, 7501, -1, EXPECT_HANDLER(wxCommandEvent, OnGlutFont), "OnGlutFont"},
      {wxEVT_CHOICE, 7502, -1, EXPECT_HANDLER(wxCommandEvent, OnIconSize), "OnIconSize"},
      {wxEVT_CHECKBOX, 7505, -1, EXPECT_HANDLER(wxCommandEvent, OnUseScrollbars), "OnUseScrollbars"},
      {SCROLL_TYPES, 7550, -1, EXPECT_HANDLER(wxScrollEvent, OnDICOMCentre), "OnDICOMCentre"},
      {SCROLL_TYPES, 7551, -1, EXPECT_HANDLER(wxScrollEvent, OnDICOMWidth), "OnDICOMWidth"},
      {wxEVT_TEXT_ENTER, 7552, -1, EXPECT_HANDLER(wxCommandEvent, OnDICOMUnits), "OnDICOMUnits"},
      {wxEVT_TEXT_ENTER, 7553, -1, EXPECT_HANDLER(wxCommandEvent, OnDICOMHum), "OnDICOMHum"},
      {wxEVT_TEXT_ENTER, 7554, -1, EXPECT_HANDLER(wxCommandEvent, OnDICOMHub), "OnDICOMHub"},
      {SCROLL_TYPES, 7555, -1, EXPECT_HANDLER(wxScrollEvent, OnDICOMFilter), "OnDICOMFilter"},
      {SCROLL_TYPES, 7556, -1, EXPECT_HANDLER(wxScrollEvent, OnDICOMFilterZ), "OnDICOMFilterZ"},
      {wxEVT_BUTTON, 7557, -1, EXPECT_HANDLER(wxCommandEvent, OnDICOMCalibrate), "OnDICOMCalibrate"},
      {wxEVT_CHOICE, 6248, -1, EXPECT_HANDLER(wxCommandEvent, OnPosManualTran), "OnPosManualTran"},
      {SCROLL_TYPES, 6249, -1, EXPECT_HANDLER(wxScrollEvent, OnPosManualSpan), "OnPosManualSpan"},
      {wxEVT_CHOICE, 6250, -1, EXPECT_HANDLER(wxCommandEvent, OnPosManualRot), "OnPosManualRot"},
      {SCROLL_TYPES, 6251, -1, EXPECT_HANDLER(wxScrollEvent, OnPosManualAngle), "OnPosManualAngle"},
      {SCROLL_TYPES, 6252, -1, EXPECT_HANDLER(wxScrollEvent, OnPosManualRadius), "OnPosManualRadius"},
      {SCROLL_TYPES, 6253, -1, EXPECT_HANDLER(wxScrollEvent, OnPosManualWidth), "OnPosManualWidth"},
      {SCROLL_TYPES, 6254, -1, EXPECT_HANDLER(wxScrollEvent, OnPosManualHeight), "OnPosManualHeight"},
      {wxEVT_TEXT_ENTER, 6255, -1, EXPECT_HANDLER(wxCommandEvent, OnPosManualXYScale), "OnPosManualXYScale"},
      {wxEVT_TEXT_ENTER, 6256, -1, EXPECT_HANDLER(wxCommandEvent, OnPosManualZScale), "OnPosManualZScale"},
      {wxEVT_BUTTON, 6257, -1, EXPECT_HANDLER(wxCommandEvent, OnPosManualOverride), "OnPosManualOverride"},
      {wxEVT_CHOICE, 7482, -1, EXPECT_HANDLER(wxCommandEvent, OnShader), "OnShader"},
      {SCROLL_TYPES, 7483, -1, EXPECT_HANDLER(wxScrollEvent, OnTranslucentLayers), "OnTranslucentLayers"},
      {SCROLL_TYPES, 7484, -1, EXPECT_HANDLER(wxScrollEvent, OnLightingAmbient), "OnLightingAmbient"},
      {SCROLL_TYPES, 7485, -1, EXPECT_HANDLER(wxScrollEvent, OnLightingFrontSide), "OnLightingFrontSide"},
      {SCROLL_TYPES, 7486, -1, EXPECT_HANDLER(wxScrollEvent, OnLightingLeftRight), "OnLightingLeftRight"},
      {SCROLL_TYPES, 7487, -1, EXPECT_HANDLER(wxScrollEvent, OnLightingUpDown), "OnLightingUpDown"},
      {SCROLL_TYPES, 7488, -1, EXPECT_HANDLER(wxScrollEvent, OnLightingNearFar), "OnLightingNearFar"},
      {wxEVT_CHOICE, 7489, -1, EXPECT_HANDLER(wxCommandEvent, OnLightingLandmark), "OnLightingLandmark"},
      {SCROLL_TYPES, 7490, -1, EXPECT_HANDLER(wxScrollEvent, OnOcclusionRange), "OnOcclusionRange"},
      {wxEVT_CHECKBOX, 7491, -1, EXPECT_HANDLER(wxCommandEvent, OnRadiantShadows), "OnRadiantShadows"},
      {wxEVT_CHECKBOX, 7492, -1, EXPECT_HANDLER(wxCommandEvent, OnAmbientScatter), "OnAmbientScatter"},
      {SCROLL_TYPES, 7493, -1, EXPECT_HANDLER(wxScrollEvent, OnFocusRange), "OnFocusRange"},
      {SCROLL_TYPES, 7494, -1, EXPECT_HANDLER(wxScrollEvent, OnFocusDepth), "OnFocusDepth"},
      {wxEVT_COLOURPICKER_CHANGED, 7503, -1, EXPECT_HANDLER(wxColourPickerEvent, OnBackgroundColour),
       "OnBackgroundColour"},
      {wxEVT_CHECKBOX, 7504, -1, EXPECT_HANDLER(wxCommandEvent, OnBackgroundConst), "OnBackgroundConst"},
      {SCROLL_TYPES, 6181, -1, EXPECT_HANDLER(wxScrollEvent, OnVolumeBright), "OnVolumeBright"},
      {wxEVT_CHOICE, 7480, -1, EXPECT_HANDLER(wxCommandEvent, OnMiddleMouseOR), "OnMiddleMouseOR"},
      {wxEVT_CHOICE, 7481, -1, EXPECT_HANDLER(wxCommandEvent, OnRightMouseOR), "OnRightMouseOR"},
      {SCROLL_TYPES, 7506, -1, EXPECT_HANDLER(wxScrollEvent, OnMouseSensitivity), "OnMouseSensitivity"},
      {SCROLL_TYPES, 7507, -1, EXPECT_HANDLER(wxScrollEvent, OnCursorRotation), "OnCursorRotation"},
      {SCROLL_TYPES, 7508, -1, EXPECT_HANDLER(wxScrollEvent, OnCursorMovement), "OnCursorMovement"},
      {SCROLL_TYPES, 7509, -1, EXPECT_HANDLER(wxScrollEvent, OnScrollZoom), "OnScrollZoom"},
      {wxEVT_CHOICE, 7495, -1, EXPECT_HANDLER(wxCommandEvent, OnMaterialChoice), "OnMaterialChoice"},
      {wxEVT_BUTTON, 7496, -1, EXPECT_HANDLER(wxCommandEvent, OnMaterialSave), "OnMaterialSave"},
      {wxEVT_COLOURPICKER_CHANGED, 7497, -1, EXPECT_HANDLER(wxColourPickerEvent, OnMaterialColour), "OnMaterialColour"},
      {SCROLL_TYPES, 7498, -1, EXPECT_HANDLER(wxScrollEvent, OnMaterialMetallic), "OnMaterialMetallic"},
      {SCROLL_TYPES, 7499, -1, EXPECT_HANDLER(wxScrollEvent, OnMaterialAnisotropy), "OnMaterialAnisotropy"},
      {SCROLL_TYPES, 7500, -1, EXPECT_HANDLER(wxScrollEvent, OnMaterialRoughness), "OnMaterialRoughness"},
  };
}

// Lists the event types a row has to answer, so callers can loop over them without treating
// sliders as a special case. OnFileOpen gives one type and OnFrameSlider gives nine.
std::vector<int> types_of(const expected_binding &e) {
  // The marker is tested first because -2 must not get into the result, where it would be sent as
  // if it were an event type.
  if (e.type != SCROLL_TYPES) return {e.type};
  // Copies the array that the count test also checks the table against, so both tests share one
  // definition of what a scroll binding is. The 9 must stay equal to the length of that array.
  return std::vector<int>(scroll_event_types, scroll_event_types + 9);
}

// Binds the table to a plain handler the way the main window binds it, each entry
// recording its index when it is reached.
struct probe {
  // A bare handler with no window behind it, so the matching of types and ids is tested without
  // starting the program. wxEvtHandler cannot be copied, hence neither can a probe, and that keeps
  // the this pointer captured by the lambdas pointing at the right object.
  wxEvtHandler handler;
  // Table indices reached by the latest send(). Callers use them to index the same table the probe
  // was built from, so that table must not be reordered in between.
  std::vector<size_t> hits;
  // Reads the table only while it runs. The lambdas keep the index and not a reference to the
  // entry, so the probe itself does not depend on how long the table lives.
  explicit probe(const std::vector<event_binding> &table) {
    // id and last_id are passed to Bind() unchanged, so it is wxWidgets that decides what a range
    // or a -1 matches, just as it does for a real window. Each lambda takes a plain wxEvent, which
    // lets one signature serve all the event types in the table.
    for (size_t i = 0; i < table.size(); ++i)
      handler.Bind(
          wxEventTypeTag<wxEvent>(table[i].type), [this, i](wxEvent &) { hits.push_back(i); }, table[i].id,
          table[i].last_id);
  }
  // Sends one event and returns the indices it reached. The lambdas do not call Skip(), so
  // wxWidgets stops at the first entry that matches: the result is empty for an unbound pair and
  // holds one index for a bound one. Were two entries to match the same pair, the one bound later
  // would be found first, and its index would be the one returned.
  std::vector<size_t> send(int type, int id) {
    // Without this the result would still contain the index from the previous call, and a pair
    // that reaches nothing would look bound.
    hits.clear();
    // wxWidgets selects handlers by the type and id stored in the event, not by its C++ class. A
    // wxCommandEvent can therefore stand in for close, key, scroll and grid events here, because
    // the lambdas look at nothing beyond the base class. Real handlers need their own class, which
    // is why send_to_frame() builds several.
    wxCommandEvent event(type, id);
    // Processing is synchronous, so hits is complete when this returns. The returned flag is not
    // needed, since an empty hits already says that nothing matched.
    handler.ProcessEvent(event);
    // Returned as a copy, so a caller can hold on to one result while sending further events.
    return hits;
  }
};

// The two totals fit together: with 74 scroll bindings and 262 others there are 74 + 262 = 336
// bindings and 74 * 9 + 262 = 928 entries. If only the entry total is off, a scroll block has
// probably lost or gained a type; if both are off by one, an ordinary binding was added or
// removed.
TEST(event_table, has_928_entries_forming_336_bindings) {
  const std::vector<event_binding> table = main_frame_event_table();
  EXPECT_EQ(table.size(), 928u);
  size_t bindings = 0;
  // The step counts bindings and not entries; the body moves i on by 9 or by 1 itself. Any new
  // branch in the body must advance i too, or the loop would not end.
  for (size_t i = 0; i < table.size(); ++bindings) {
    // The first of the nine types marks the start of a block. A block with its types out of order
    // either fails the comparison below or has its leading entries counted as separate bindings,
    // which upsets the total.
    if (table[i].type == wxEVT_SCROLL_TOP) {
      // A scroll binding: nine entries in order with one id and one handler.
      ASSERT_LE(i + 9, table.size());
      // A fatal check has already established that nine entries remain, so i + k stays inside the
      // table.
      for (int k = 0; k < 9; ++k) {
        // Order is checked along with presence, position by position against scroll_event_types.
        // This test depends on that order to recognise a block; delivery of events does not.
        EXPECT_EQ(table[i + k].type, scroll_event_types[k]) << "entry " << i + k;
        // Comparing with the first entry of the block catches two sliders whose entries have
        // become mixed, which the types alone would not show.
        EXPECT_EQ(table[i + k].id, table[i].id);
        // All nine must lead to one function. A slider whose drag and release types went to
        // different handlers would pass the two checks above and fail here.
        EXPECT_EQ(table[i + k].call, table[i].call);
      }
      // Jumps past the whole block. With the loop step this counts the nine entries as a single
      // binding.
      i += 9;
    } else {
      // An ordinary entry is a binding by itself, even when it covers a range: OnUndo answers 40
      // ids and still counts once.
      ++i;
    }
  }
  // Counted from the real table, by grouping its entries into blocks.
  EXPECT_EQ(bindings, 336u);
  // Ties the list written by hand to the same total, so a binding added only to the table or only
  // to the list is noticed even before single pairs are compared.
  EXPECT_EQ(expected_bindings().size(), 336u);
}

// Works in two directions. The first loop goes from the expected rows to the table and shows that
// nothing is absent or misdirected. The later loops go over ids that no row claims and show that
// the table has nothing extra. Neither direction alone would establish that table and list agree.
TEST(event_table, every_pair_reaches_its_handler_and_no_other_id_reaches_any) {
  // The same vector builds the probe and is indexed with the results, so an index in hits refers
  // to the entry that was bound under it.
  const std::vector<event_binding> table = main_frame_event_table();
  probe p(table);
  // Which (type, id) pairs the table must answer, and with what.
  std::map<std::pair<int, int>, const expected_binding *> wanted;
  // Gathers the event types in use, with scroll rows already expanded into nine, for the negative
  // loops below. A set keeps a type such as wxEVT_MENU, which many rows share, from being swept
  // more than once.
  std::set<int> types;
  // Held in a local variable because wanted stores pointers to its elements. It must not be
  // resized or replaced while that map is in use.
  const std::vector<expected_binding> expected = expected_bindings();
  // Each row is tried under each of its types. OnVolumeAlpha, with ten ids and nine scroll types,
  // makes 90 separate pairs.
  for (const expected_binding &e : expected)
    for (int type : types_of(e)) {
      // Done before the branch for any-id rows, so their types are in the set as well; the loops
      // below then have to leave them out explicitly.
      types.insert(type);
      if (e.first < 0) {
        // Any id: try a few, including ids of other controls.
        for (int id : {0, 6001, 7000, 9999}) {
          // The ids cannot be tried exhaustively for an any-id row, so a few samples stand for the
          // rest. 6001 belongs to a menu command, which shows that an id in use elsewhere does not
          // divert the event, because the type has to match as well.
          const std::vector<size_t> hits = p.send(type, id);
          // This check is fatal because the next line reads hits[0], which does not exist when
          // nothing was reached.
          ASSERT_EQ(hits.size(), 1u) << e.handler << " id " << id;
          // The index says which entry answered, and its call must be the same function the row
          // names. Counting hits alone would accept an entry wired to the wrong handler.
          EXPECT_EQ(table[hits[0]].call, e.call) << e.handler;
        }
        // Any-id rows are not entered in wanted, since no finite list of pairs could describe
        // them. The sweep below must skip their types for that reason.
        continue;
      }
      // Turns a single id into a range of one. Button 7266 with last -1 gives 7266 to 7266, while
      // 6266 to 6465 stays as it is and gives 200 ids.
      const int last = e.last < 0 ? e.first : e.last;
      // Both ends are included, matching how wxWidgets treats the last id given to Bind(). Trying
      // the end ids is what exposes a range that is one too short.
      for (int id = e.first; id <= last; ++id) {
        // emplace() refuses a key that is already there, so second is false when two rows claim
        // the same type and id. That would be a mistake in the list itself, and the first row
        // keeps its place in the map.
        EXPECT_TRUE(wanted.emplace(std::make_pair(type, id), &e).second) << "twice: " << e.handler << " " << id;
        // The pair is sent whether or not it was new, so a clash within the list does not hide a
        // wrong entry in the table.
        const std::vector<size_t> hits = p.send(type, id);
        // Fatal for the same reason as above: the following line needs one hit to read. The
        // message carries the id because a range can fail at one id and hold at the others.
        ASSERT_EQ(hits.size(), 1u) << e.handler << " id " << id;
        // For a range, each id must lead to the same function. An entry of a neighbouring range
        // that reached too far could answer first and would be caught here, for example at 6466,
        // where button ids end and text field ids begin.
        EXPECT_EQ(table[hits[0]].call, e.call) << e.handler << " id " << id;
      }
    }
  // Every other id of the program's range, under every type the table uses, reaches
  // nothing (the any-id types aside).
  for (int type : types) {
    // Worked out from the rows instead of a fixed list of types, so a further any-id row is
    // allowed for here without editing this loop.
    bool any_id = false;
    for (const expected_binding &e : expected)
      if (e.first < 0 && e.type == type) any_id = true;
    // For these types every id reaches a handler by design, so the expectation of silence below
    // does not apply.
    if (any_id) continue;
    // The bounds enclose the ids named in the rows, from 6000 up to 7557, with a margin at both
    // ends. The margin shows ranges that begin too early or run on too long. If ids above 7600
    // come into use, the upper bound has to grow with them.
    for (int id = 5990; id <= 7600; ++id) {
      // The key contains the type, so an id is passed over only under the type that binds it. 6001
      // is skipped for wxEVT_MENU and still has to be silent for wxEVT_BUTTON.
      if (wanted.count({type, id})) continue;
      // Not fatal, so one run reports all stray pairs. When an id is bound in the table but absent
      // from the list, this is the check that names it.
      EXPECT_TRUE(p.send(type, id).empty()) << "type " << type << " id " << id;
    }
  }
  // The ids between the object name fields and the opacity sliders stay unbound.
  for (int type : types)
    for (int id = 6666; id <= 6865; ++id)
      if (type != wxEVT_KEY_DOWN && type != wxEVT_MENU_OPEN && type != wxEVT_CLOSE_WINDOW) {
        // Unlike the sweep above, this does not consult wanted. A binding for an id from 6666 to
        // 6865 that was added to both the table and the list would satisfy the sweep and still
        // fail here. The three types left out are the any-id ones, which answer these ids as they
        // answer all others.
        EXPECT_TRUE(p.send(type, id).empty()) << id;
      }
}

// Sends an event of the handler's own class, so the handler can take it.
void send_to_frame(int type, int id, bool scroll) {
  // The main window's handlers take a reference to a specific event class, unlike the lambdas of
  // probe, so the object sent must really be of that class. The scroll case is chosen by a flag
  // because nine types share one class; the colour and grid cases are recognised by their type.
  if (scroll) {
    // type decides which of the nine scroll events this is, and 3 is the slider position a handler
    // would read from it.
    wxScrollEvent event(type, id, 3);
    // GetEventHandler() returns the top of the window's handler stack, so a handler pushed onto
    // the window sees the event first, as it would for real input.
    main_win->GetEventHandler()->ProcessEvent(event);
  } else if (type == wxEVT_COLOURPICKER_CHANGED) {
    // This constructor sets the event type itself, so only the id is passed on. The null first
    // argument is the generating object, which means GetEventObject() returns null for an event
    // made here.
    wxColourPickerEvent event(nullptr, id, *wxRED);
    main_win->GetEventHandler()->ProcessEvent(event);
  } else if (type == wxEVT_GRID_RANGE_SELECTED) {
    // The id comes before the type here, the reverse of the other constructors. Both are integers,
    // so exchanging them would compile and give an event that matches no binding. The two corners
    // describe a block of two rows by two columns.
    wxGridRangeSelectEvent event(id, type, nullptr, wxGridCellCoords(0, 0), wxGridCellCoords(1, 1));
    main_win->GetEventHandler()->ProcessEvent(event);
  } else {
    // The remaining case suits handlers that take a wxCommandEvent. Close, key, menu-open,
    // splitter and notebook handlers take other classes, so those types must not be sent through
    // this function.
    wxCommandEvent event(type, id);
    main_win->GetEventHandler()->ProcessEvent(event);
  }
}

using event_table_window = shell_fixture;

// A command from a control in the unbound range reaches no handler: nothing is logged
// and no box is asked.
TEST_F(event_table_window, commands_of_unbound_controls_reach_nothing) {
  // Fatal, because nothing below has meaning unless the program has started with its main window.
  ASSERT_TRUE(start({"dir=" + home}));
  // send_to_frame() dereferences main_win without a check of its own, so the test has to stop here
  // if there is none.
  ASSERT_NE(main_win, nullptr);
  // Startup may log messages of its own. Clearing them makes the later expectation concern only
  // the two events sent below.
  log.clear();
  // 6700 lies inside the gap. The type is the one bound for the name fields just before it, whose
  // range ends at 6665, so a range that ran on too far would answer.
  send_to_frame(wxEVT_TEXT_ENTER, 6700, false);
  // 6865 is the last id of the gap, directly before the first opacity slider at 6866. Sent with
  // the sliders' own type, it catches a range that begins one id too early.
  send_to_frame(wxEVT_SLIDER, 6865, false);
  // The log is written out on failure, since its text is the best hint as to which handler ran.
  EXPECT_TRUE(log.entries().empty()) << log.dump();
  // Boxes are not cleared beforehand, so this also requires that starting the program asked
  // nothing.
  EXPECT_TRUE(boxes.empty());
}

// Commands of the controls on the pages and in the dialogs climb to the main window; a
// dialog would stop them unless it lets them through.
TEST_F(event_table_window, page_and_dialog_controls_reach_the_main_window) {
  // The probe tests show that the table matches the right pairs. This test covers what they
  // cannot: that an event raised deep in the window tree gets as far as the main window and runs
  // the real handler there.
  ASSERT_TRUE(start({"dir=" + home}));
  ASSERT_NE(main_win, nullptr);
  // Each real handler shows that it ran: the comparison refuses in a script
  // for want of a surface, the creation into its own source object answers
  // with the error box.
  res->RES_THICKNESS_SURF->write((long)main_win->thick->alternate_surface->GetSelection());
  // The three rows use parents in different parts of the window tree: a task page, a visual page
  // and a dialog. The dialog is the critical one, because wxDialog sets wxWS_EX_BLOCK_EVENTS by
  // default and command events then stop at it.
  struct row {
    // Where the temporary button is placed, and so where the event begins its climb. It is read
    // while the array is being built, so the main window and its pages must exist by then.
    wxWindow *parent;
    // The id of a real control. The binding is found by this number and not by the window object,
    // so a temporary button with the same id triggers the same handler.
    int id;
    wxEventType type;
    const char *handler;
    // Asked after the click, and looks for a trace that only the handler in question leaves. The
    // conditions capture by reference and so see the log and the boxes as they are at that moment.
    // Boxes are not cleared between rows: the creation row wants exactly one, so a box from an
    // earlier row would make it fail.
    std::function<bool()> ran;
  } rows[] = {
      {main_win->task_notebook->GetPage(0), ID_THICKNESS_FROM_SURFACE, wxEVT_BUTTON, "OnThicknessFromSurface",
       [&] { return log.has(wxLOG_Error, "There is no current surface to compare."); }},
      {main_win->visual_page_windows[4], ID_THICKNESS_SURF_CREATE, wxEVT_BUTTON, "OnThicknessSurfCreate",
       [&] { return boxes.size() == 1 && boxes[0].caption == "Invalid Destination Object"; }},
      {main_win->display_dialog, ID_DICOM_CALIBRATE, wxEVT_BUTTON, "OnDICOMCalibrate",
       [&] {
         // The text is that of the handler's own message, so rewording it there needs the same
         // change here.
         return log.has(
             wxLOG_Message,
             "To calibrate for BMD, you need to position two landmarks in the phantom rods / compartments, one at "
             "each end of the phantom, in the same frame. Ideally you should also locate two further landmarks at "
             "the same ends of the phantom in another frame.");
       }},
  };
  // One 16-bit frame without landmarks: the calibration says what it needs.
  bufp->images.push_back(cip_t(nullptr, new unsigned short[4](), 4));
  // Width and height have to agree with the pixel array above: 2 * 2 = 4, the number of 16-bit
  // values allocated for the frame. Larger values would describe pixels that are not there.
  res->RES_BUF_WIDTH->write(2L);
  res->RES_BUF_HEIGHT->write(2L);
  // One frame, to go with the one image added above. The image list and these resources are filled
  // separately and must be kept in step by hand.
  res->RES_BUF_FRAMES->write(1L);
  // Written before the loop begins, so the frame is fully described by the time the calibration
  // row sends its click.
  res->RES_BUF_DICOM->write(true);
  // The rows run in order against one running program, so whatever a handler changes is still
  // there for the next row. Rows that need a particular state have to set it up or be placed
  // accordingly.
  for (const row &r : rows) {
    // A button needs a parent window, so a null one ends the test here with the name of the row
    // instead of failing inside wxWidgets.
    ASSERT_NE(r.parent, nullptr) << r.handler;
    // Created with plain new because wxWidgets windows belong to their parent. It serves as a
    // starting point for the event at the right depth, with no need to find the real control.
    auto *button = new wxButton(r.parent, r.id, "x");
    // Removes messages of the previous row, so that a leftover line cannot satisfy this row's
    // condition.
    log.clear();
    // True for the comparison row alone, whose refusal is expected to go to the log when in a
    // script. The other two rows run as if a user had clicked.
    res->RES_IN_SCRIPT->write(r.id == ID_THICKNESS_FROM_SURFACE);
    // Built by hand instead of simulating the mouse, so the test does not depend on focus, on the
    // page being visible or on the dialog being open.
    wxCommandEvent click(r.type, r.id);
    // A real click names its button as the source. Setting it here gives the same to any code on
    // the way up that asks for the event object.
    click.SetEventObject(button);
    // Processing starts at the button and not at the main window, which is the point of the test:
    // wxWidgets passes a command event from parent to parent until one of them handles it. Sending
    // it straight to main_win, as send_to_frame() does, would succeed even if a dialog held it
    // back.
    button->GetEventHandler()->ProcessEvent(click);
    // Reset before the condition is examined, so the script state ends with this click whatever
    // the outcome.
    res->RES_IN_SCRIPT->write(false);
    // Not fatal, so that the button below is still removed and the remaining rows are still tried
    // after a failure.
    EXPECT_TRUE(r.ran()) << r.handler << "\n" << log.dump();
    // Takes the button off its parent and deletes it. Otherwise it would stay on the page, sharing
    // an id with the real control, until the page itself is destroyed. The pointer must not be
    // used after this.
    button->Destroy();
  }
}

} // namespace
