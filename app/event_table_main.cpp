// The main window's own commands: keys, the frame slider, the Edit menu's history and
// Expert mode, the Task and Visual menus, the toolbar's tools and display switches, and
// the commands bound without a control.

#include "app/event_tables.h"

// Rows are matched by id and event type, so commands with different ids can share a handler:
// OnVisualBlank, OnVisualOrtho and OnVisualReslice each answer a Visual menu id and a separate
// command id. The undo, redo and toolbar tool rows span a range instead, where one handler serves
// every id from the first to the last and only the event's own id tells which was chosen. An id
// numbered between the two ends is caught by that row as well.
std::vector<event_binding> main_window_event_bindings() {
  // The first row has -1 for both ids, which wxWidgets takes as any id. KEL_SCROLL expands to nine
  // rows, so the vector is longer than the list reads, and one drag of the slider can call
  // OnFrameSlider many times before the thumb is released. The type must be the one the control
  // sends: the configuration buttons send wxEVT_BUTTON, and a row with wxEVT_MENU would compile
  // for them but not fire.
  return {
      // The main window itself
      KEL_BIND(-1, -1, wxEVT_KEY_DOWN, wxKeyEvent, OnKeyDown),
      KEL_SCROLL(ID_FRAME_SLIDER, OnFrameSlider),
      // Edit menu
      KEL_BIND(ID_UNDO_FIRST, ID_UNDO_LAST, wxEVT_MENU, wxCommandEvent, OnUndo),
      KEL_BIND(ID_REDO_FIRST, ID_REDO_LAST, wxEVT_MENU, wxCommandEvent, OnRedo),
      KEL_BIND(ID_EDIT_EXPERT, -1, wxEVT_MENU, wxCommandEvent, OnEditExpertMode),
      // Task menu
      KEL_BIND(ID_TASK_DRAW, -1, wxEVT_MENU, wxCommandEvent, OnTaskDraw),
      KEL_BIND(ID_TASK_SSM, -1, wxEVT_MENU, wxCommandEvent, OnTaskSSM),
      KEL_BIND(ID_TASK_LANDMARKS, -1, wxEVT_MENU, wxCommandEvent, OnTaskLandmarks),
      KEL_BIND(ID_TASK_THICKNESS, -1, wxEVT_MENU, wxCommandEvent, OnTaskThickness),
      KEL_BIND(ID_TASK_SCRIPT, -1, wxEVT_MENU, wxCommandEvent, OnTaskScript),
      KEL_BIND(ID_TASK_PRESSURE, -1, wxEVT_MENU, wxCommandEvent, OnTaskPressure),
      KEL_BIND(ID_TASK_SPINE, -1, wxEVT_MENU, wxCommandEvent, OnTaskSpine),
      // Visual menu
      KEL_BIND(ID_VISUAL_BLANK, -1, wxEVT_MENU, wxCommandEvent, OnVisualBlank),
      KEL_BIND(ID_VISUAL_ORTHO, -1, wxEVT_MENU, wxCommandEvent, OnVisualOrtho),
      KEL_BIND(ID_VISUAL_RESLICE, -1, wxEVT_MENU, wxCommandEvent, OnVisualReslice),
      KEL_BIND(ID_VISUAL_VOLUME, -1, wxEVT_MENU, wxCommandEvent, OnVisualVolume),
      KEL_BIND(ID_VISUAL_THICKNESS, -1, wxEVT_MENU, wxCommandEvent, OnVisualThickness),
      KEL_BIND(ID_VISUAL_PRESSURE, -1, wxEVT_MENU, wxCommandEvent, OnVisualPressure),
      KEL_BIND(ID_VISUAL_PANORAMA, -1, wxEVT_MENU, wxCommandEvent, OnVisualPanorama),
      KEL_BIND(ID_VISUAL_SPINE, -1, wxEVT_MENU, wxCommandEvent, OnVisualSpine),
      // Toolbar
      KEL_BIND(ID_TOOL_DRAG, ID_TOOL_ZOOM, wxEVT_MENU, wxCommandEvent, OnToggleTool),
      KEL_BIND(ID_LOCK_ZOOM, -1, wxEVT_MENU, wxCommandEvent, OnToggleLockZoom),
      KEL_BIND(ID_BSCAN_INVERT, -1, wxEVT_MENU, wxCommandEvent, OnBscanInvert),
      KEL_BIND(ID_SEE_OUTLINES, -1, wxEVT_MENU, wxCommandEvent, OnToggleSeeOutlines),
      KEL_BIND(ID_SEE_INFO, -1, wxEVT_MENU, wxCommandEvent, OnSeeInfo),
      KEL_BIND(ID_SEE_MARK, -1, wxEVT_MENU, wxCommandEvent, OnToggleSeeMark),
      KEL_BIND(ID_SEE_DRAW, -1, wxEVT_MENU, wxCommandEvent, OnToggleSeeDraw),
      // Bound without a control
      KEL_BIND(ID_CONFIG_POSITIONS_BUTTON, -1, wxEVT_BUTTON, wxCommandEvent, OnConfigPositions),
      KEL_BIND(ID_SEE_SSM, -1, wxEVT_MENU, wxCommandEvent, OnToggleSeeSSM),
      KEL_BIND(ID_VISUAL_BLANK_COMMAND, -1, wxEVT_MENU, wxCommandEvent, OnVisualBlank),
      KEL_BIND(ID_VISUAL_RESLICE_COMMAND, -1, wxEVT_MENU, wxCommandEvent, OnVisualReslice),
      KEL_BIND(ID_VISUAL_ORTHO_COMMAND, -1, wxEVT_MENU, wxCommandEvent, OnVisualOrtho),
      // Volume visual page
      KEL_BIND(ID_VOLUME_CONFIG_DICOM, -1, wxEVT_BUTTON, wxCommandEvent, OnConfigDICOM),
      KEL_BIND(ID_VOLUME_CONFIG_GRAPHICS, -1, wxEVT_BUTTON, wxCommandEvent, OnConfigGraphics),
  };
}
