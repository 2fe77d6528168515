// The configuration dialogs.

#include "app/event_tables.h"

// Builds a new vector on each call, which main_frame_event_table copies onto the end of the joined
// table. A row holds ids, an event type and a plain function pointer, but no window and no
// captured state; the frame is passed in when the handler is called. A row therefore refers to its
// control by id alone, and the control must be created with that same id or its events will not
// match the row. Handlers are named at compile time, so renaming or removing a MainFrame method
// means changing its row here too.
std::vector<event_binding> config_dialog_event_bindings() {
  // The second argument is the end of an id range, with -1 meaning a single id. The undo group row
  // covers several check boxes with one handler, which can tell them apart only through the event,
  // and any id numbered between its two ends falls in the range as well. The event class must suit
  // the event type because call_member casts without checking: a colour picker change needs
  // wxColourPickerEvent, not wxCommandEvent. wxEVT_TEXT fires on each edit, so the comment text is
  // followed as it is typed, while wxEVT_TEXT_ENTER waits for Enter and needs a text control
  // created with wxTE_PROCESS_ENTER.
  return {
      // "Comment on data" dialog
      KEL_BIND(ID_COMMENT_TEXT, -1, wxEVT_TEXT, wxCommandEvent, OnCommentText),
      // "Undo/Redo settings" dialog
      KEL_BIND(ID_UNDO_ENABLE, -1, wxEVT_TOGGLEBUTTON, wxCommandEvent, OnUndoEnable),
      KEL_BIND(ID_UNDO_GROUP_FIRST, ID_UNDO_GROUP_LAST, wxEVT_CHECKBOX, wxCommandEvent, OnUndoGroup),
      KEL_BIND(ID_UNDO_MEMORY, -1, wxEVT_TEXT_ENTER, wxCommandEvent, OnUndoMemory),
      KEL_BIND(ID_UNDO_STATUS, -1, wxEVT_BUTTON, wxCommandEvent, OnUndoStatus),
      // "View settings" dialog
      KEL_BIND(ID_GLUT_FONT, -1, wxEVT_CHOICE, wxCommandEvent, OnGlutFont),
      KEL_BIND(ID_ICON_SIZE, -1, wxEVT_CHOICE, wxCommandEvent, OnIconSize),
      KEL_BIND(ID_USE_SCROLLBARS, -1, wxEVT_CHECKBOX, wxCommandEvent, OnUseScrollbars),
      // "Image display configuration" dialog
      KEL_SCROLL(ID_DICOM_CENTRE, OnDICOMCentre),
      KEL_SCROLL(ID_DICOM_WIDTH, OnDICOMWidth),
      KEL_BIND(ID_DICOM_UNITS, -1, wxEVT_TEXT_ENTER, wxCommandEvent, OnDICOMUnits),
      KEL_BIND(ID_DICOM_HUM, -1, wxEVT_TEXT_ENTER, wxCommandEvent, OnDICOMHum),
      KEL_BIND(ID_DICOM_HUB, -1, wxEVT_TEXT_ENTER, wxCommandEvent, OnDICOMHub),
      KEL_SCROLL(ID_DICOM_FILTER, OnDICOMFilter),
      KEL_SCROLL(ID_DICOM_FILTER_Z, OnDICOMFilterZ),
      KEL_BIND(ID_DICOM_CALIBRATE, -1, wxEVT_BUTTON, wxCommandEvent, OnDICOMCalibrate),
      // "Image location configuration" dialog
      KEL_BIND(ID_POS_MANUAL_TRAN, -1, wxEVT_CHOICE, wxCommandEvent, OnPosManualTran),
      KEL_SCROLL(ID_POS_MANUAL_SPAN, OnPosManualSpan),
      KEL_BIND(ID_POS_MANUAL_ROT, -1, wxEVT_CHOICE, wxCommandEvent, OnPosManualRot),
      KEL_SCROLL(ID_POS_MANUAL_ANGLE, OnPosManualAngle),
      KEL_SCROLL(ID_POS_MANUAL_RADIUS, OnPosManualRadius),
      KEL_SCROLL(ID_POS_MANUAL_WIDTH, OnPosManualWidth),
      KEL_SCROLL(ID_POS_MANUAL_HEIGHT, OnPosManualHeight),
      KEL_BIND(ID_POS_MANUAL_XY_SCALE, -1, wxEVT_TEXT_ENTER, wxCommandEvent, OnPosManualXYScale),
      KEL_BIND(ID_POS_MANUAL_Z_SCALE, -1, wxEVT_TEXT_ENTER, wxCommandEvent, OnPosManualZScale),
      KEL_BIND(ID_POS_MANUAL_OVERRIDE, -1, wxEVT_BUTTON, wxCommandEvent, OnPosManualOverride),
      // "Graphics configuration" dialog
      KEL_BIND(ID_SHADER, -1, wxEVT_CHOICE, wxCommandEvent, OnShader),
      KEL_SCROLL(ID_TRANSLUCENT_LAYERS, OnTranslucentLayers),
      KEL_SCROLL(ID_LIGHTING_AMBIENT, OnLightingAmbient),
      KEL_SCROLL(ID_LIGHTING_FRONT_SIDE, OnLightingFrontSide),
      KEL_SCROLL(ID_LIGHTING_LEFT_RIGHT, OnLightingLeftRight),
      KEL_SCROLL(ID_LIGHTING_UP_DOWN, OnLightingUpDown),
      KEL_SCROLL(ID_LIGHTING_NEAR_FAR, OnLightingNearFar),
      KEL_BIND(ID_LIGHTING_LANDMARK, -1, wxEVT_CHOICE, wxCommandEvent, OnLightingLandmark),
      KEL_SCROLL(ID_OCCLUSION_RANGE, OnOcclusionRange),
      KEL_BIND(ID_RADIANT_SHADOWS, -1, wxEVT_CHECKBOX, wxCommandEvent, OnRadiantShadows),
      KEL_BIND(ID_AMBIENT_SCATTER, -1, wxEVT_CHECKBOX, wxCommandEvent, OnAmbientScatter),
      KEL_SCROLL(ID_FOCUS_RANGE, OnFocusRange),
      KEL_SCROLL(ID_FOCUS_DEPTH, OnFocusDepth),
      KEL_BIND(ID_BACKGROUND_COLOUR, -1, wxEVT_COLOURPICKER_CHANGED, wxColourPickerEvent, OnBackgroundColour),
      KEL_BIND(ID_BACKGROUND_CONST, -1, wxEVT_CHECKBOX, wxCommandEvent, OnBackgroundConst),
      KEL_SCROLL(ID_VOLUME_BRIGHT, OnVolumeBright),
      // "Mouse and cursor settings" dialog
      KEL_BIND(ID_MIDDLE_MOUSE_OR, -1, wxEVT_CHOICE, wxCommandEvent, OnMiddleMouseOR),
      KEL_BIND(ID_RIGHT_MOUSE_OR, -1, wxEVT_CHOICE, wxCommandEvent, OnRightMouseOR),
      KEL_SCROLL(ID_MOUSE_SENSITIVITY, OnMouseSensitivity),
      KEL_SCROLL(ID_CURSOR_ROTATION, OnCursorRotation),
      KEL_SCROLL(ID_CURSOR_MOVEMENT, OnCursorMovement),
      KEL_SCROLL(ID_SCROLL_ZOOM, OnScrollZoom),
      // "Material type" dialog
      KEL_BIND(ID_MATERIAL_CHOICE, -1, wxEVT_CHOICE, wxCommandEvent, OnMaterialChoice),
      KEL_BIND(ID_MATERIAL_SAVE, -1, wxEVT_BUTTON, wxCommandEvent, OnMaterialSave),
      KEL_BIND(ID_MATERIAL_COLOUR, -1, wxEVT_COLOURPICKER_CHANGED, wxColourPickerEvent, OnMaterialColour),
      KEL_SCROLL(ID_MATERIAL_METALLIC, OnMaterialMetallic),
      KEL_SCROLL(ID_MATERIAL_ANISOTROPY, OnMaterialAnisotropy),
      KEL_SCROLL(ID_MATERIAL_ROUGHNESS, OnMaterialRoughness),
  };
}
