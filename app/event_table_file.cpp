// The File menu's data and settings commands.

#include "app/event_tables.h"

// Each row pairs one menu id with one MainFrame handler; the -1 in second place means that the row
// covers that single id and no range. The vector is built afresh on each call and binds nothing
// itself: rows take effect once bind_event_table has walked them.
std::vector<event_binding> file_menu_event_bindings() {
  return {
      // File menu
      KEL_BIND(ID_FILE_OPEN, -1, wxEVT_MENU, wxCommandEvent, OnFileOpen),
      KEL_BIND(ID_DIR_OPEN, -1, wxEVT_MENU, wxCommandEvent, OnDirOpen),
      KEL_BIND(ID_FILE_SAVE, -1, wxEVT_MENU, wxCommandEvent, OnFileSave),
      KEL_BIND(ID_FILE_SAVEAS, -1, wxEVT_MENU, wxCommandEvent, OnFileSaveas),
      KEL_BIND(ID_FILE_CLOSE, -1, wxEVT_MENU, wxCommandEvent, OnFileClose),
      KEL_BIND(ID_SETTINGS_OPEN, -1, wxEVT_MENU, wxCommandEvent, OnSettingsOpen),
      KEL_BIND(ID_SETTINGS_SAVEAS, -1, wxEVT_MENU, wxCommandEvent, OnSettingsSaveas),
      KEL_BIND(ID_SETTINGS_RESET, -1, wxEVT_MENU, wxCommandEvent, OnSettingsReset),
      KEL_BIND(ID_FILE_EXPORT_DATA, -1, wxEVT_MENU, wxCommandEvent, OnFileExportData),
      KEL_BIND(ID_FILE_EXPORT_FRAMES, -1, wxEVT_MENU, wxCommandEvent, OnFileExportFrames),
      KEL_BIND(ID_FILE_EXPORT_VOXELS, -1, wxEVT_MENU, wxCommandEvent, OnFileExportVoxels),
  };
}
