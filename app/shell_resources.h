#pragma once
// The resource values the application shell reads and writes, in one place.
//
// The resource catalogue is not part of the program yet: until it is, preferences are
// read from (and written to) the ini file `config` under their resource keywords with
// the catalogue's defaults, and the run-time values are held here. When the catalogue
// lands these functions read and write its resources instead, and the shell does not
// change.

#include <wx/string.h>

// Preferences (ini file, root group, resource keyword as key).
long shell_icon_size();     // RES_ICON_SIZE, -1
bool shell_pressure_task(); // RES_PRESSURE_TASK, false
bool shell_spine_task();    // RES_SPINE_TASK, false
void shell_set_pressure_task(bool on);
bool shell_expert_mode(); // RES_EXPERT_MODE, false
void shell_set_expert_mode(bool on);
bool shell_undo_enabled();     // RES_UNDO_ENABLED, true
long shell_display_features(); // RES_DISPLAY_FEATURES, 73100000
void shell_set_display_features(long value);
wxString shell_filename_stub(); // RES_FILENAME_STUB, "dorvanix_data"

// Addresses of the version page (primary and secondary) and of the home page. They are
// ini settings of their own, empty by default: with none set nothing is fetched.
wxString shell_version_address();
wxString shell_version_address_2();
wxString shell_home_page();

// Run-time values written at start-up and read by the main window.
struct shell_runtime {
  wxString script_filename;   // RES_SCRIPT_FILENAME
  wxString debug_filename;    // RES_DEBUG_FILENAME
  wxString ascii_filename;    // RES_ASCII_FILENAME
  wxString bin_im_filename;   // RES_BIN_IM_FILENAME
  wxString config_dir;        // RES_CONFIG_DIR
  wxString exec_dir;          // RES_EXEC_DIR
  wxString alert_string;      // RES_ALERT_STRING
  long buf_frames = 0;        // RES_BUF_FRAMES
  long buf_current_frame = 0; // RES_BUF_CURRENT_FRAME
  long tool = 0;              // RES_TOOL
  bool invert_bscan = false;  // RES_INVERT_BSCAN
  bool display_cog = true;    // RES_DISPLAY_COG
  bool lock_zoom = false;     // RES_LOCK_ZOOM
};
shell_runtime &shell_values();
// Back to the defaults (tests use it between start-ups).
void reset_shell_values();

// True with the group lines appended to message when the data file's resources (masks 1
// and 2) have unsaved changes. Without the catalogue nothing is ever unsaved.
bool shell_file_needs_save(wxString &message);
// Test hook: makes shell_file_needs_save report this text (empty: nothing unsaved).
void shell_set_unsaved_for_test(const wxString &groups);
