#pragma once
// The application shell's decisions, kept free of windows so they can be tested
// without a display: where the configuration lives, the default save names, what
// the command line asks for, the layout and icon size for a screen, the 3D size
// text, the new-version note counter and which web addresses may be followed.

#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/string.h>

#include <string>
#include <vector>

// ---- configuration directory and ini file -------------------------------------------

struct config_location {
  wxString config_dir; // the home directory, or the "dir=" directory
  wxString ini_dir;    // the folder that holds the ini file (".Kelmorant" or the "dir=" directory)
  wxString ini_file;   // full path of the ini file to open
  wxString old_ini;    // full path of the ini file found in config_dir (may not exist)
  bool from_dir_arg = false;
};

// args are the command-line arguments after the program name.
config_location choose_config_location(const wxArrayString &args, const wxString &home);

// Makes the ".Kelmorant" folder with "volumes" and "materials" (mode 0700) and moves an
// ini file left in the home directory into it. With a "dir=" argument it does nothing.
// Failures are ignored: the ini file is still opened (and written at exit) by name.
void prepare_config_location(const config_location &where);

// ---- default save names ------------------------------------------------------------

struct save_names {
  wxString dq;  // full path of the data file
  wxString dxi; // full path of its frames file
  long number = 1;
};

// The first n from 1 for which neither "<dir>/<stub>_n.dq" nor "<dir>/<stub>_n.dxi" exists.
save_names default_save_names(const wxString &dir, const wxString &stub);

// ---- command line ------------------------------------------------------------------

enum class command_file_kind { none, data_file, script, image_file };

struct command_line_plan {
  wxString file; // the last argument, a ".dxi" name turned into its ".dq" twin
  command_file_kind kind = command_file_kind::none;
  wxString script_output;                 // "dq_debug" beside the script, same extension
  bool run_script_after = false;          // "-s..." before the last argument
  bool close_after_script_option = false; // that option contains a "c"
  wxString after_script_output;
  wxArrayString unused; // a warning for each argument left unread, naming it and why
  // "--help" was given: the forms the line takes are told on standard output,
  // and nothing else is done.
  bool help = false;
  // An option the program lacks was given: what `unused` says is told on
  // standard error, and the program ends at once with usage_status.
  bool refused = false;
};

// The status a program refusing its command line ends with.
constexpr int usage_status = 2;

// A ".dxi" name stands for its ".dq" twin (".DXI" for ".DQ").
wxString dq_twin_of(const wxString &name);
// The script's name with its base name replaced by "dq_debug".
wxString script_output_name(const wxString &script);
// What the arguments after the program name ask for.
command_line_plan plan_command_line(const wxArrayString &args);
// The forms the command line takes, as told to a user who gave another.
wxString command_line_forms();
// What the plan's `unused` says, as one message.
wxString command_line_message(const command_line_plan &plan);
// A data file or image data named to be opened that does not exist is not
// opened: the plan opens nothing and says so. A settings folder named by
// "dir=" that does not exist is named too.
void check_command_file(const wxArrayString &args, command_line_plan *plan);
// Whether the line names by "dir=" a settings folder that is not there.
bool settings_folder_missing(const wxArrayString &args);

// The toolkit turns its arguments into text by the locale's character set:
// it drops one that has no form there (a file named in Latin-1 under UTF-8)
// and may read another as other bytes than the file system's. It is given
// each argument that is not ASCII as an ASCII stand-in, which no option it
// takes can be mistaken for.
std::vector<std::string> toolkit_arguments(const std::vector<std::string> &given);
// The arguments the toolkit left of what toolkit_arguments gave it, with each
// stand-in the argument it stands for, as the program holds file names.
wxArrayString program_arguments(const wxArrayString &left, const std::vector<std::string> &given);

// ---- executable directory ----------------------------------------------------------

// The directory of the running executable, from /proc/self/exe; empty if unreadable.
wxString executable_dir();

// ---- layout and sizes --------------------------------------------------------------

// The visual notebook goes under the task notebook for frames narrower than 1280.
bool narrow_frame(int width);
// A width in pixels as converted from dialog units, widened by 10 % (positive widths only).
int widen_converted_width(int width);

struct icon_choice {
  int size_index; // 0: 24 pixels, 1: 32, 2: 48
  int pixels;
};
// Icon size from the setting (-1: by the frame's outer width).
icon_choice choose_icon_size(long setting, int frame_width);

// Splits "W x H" at blanks, tabs, line ends, commas, semicolons and x/X; true when exactly
// two tokens, read as base-10 integers from their leading digits (0 when none).
bool parse_3d_size(const wxString &text, long *width, long *height);

struct splitter_limits {
  int size;      // splitter width (or height)
  int sash_size; // sash thickness
  int min_pane;  // minimum pane size
};
// Whether a requested 3D view size fits the splitters.
bool size_3d_fits(long width, long height, const splitter_limits &lr, const splitter_limits &topbot);

// The least height of a notebook page in the notebook splitter, under the tabs:
// room for a scrolled page with its scroll bar.
constexpr int least_note_page = 64;
// The least width and height the frame keeps for each view when it is made
// smaller: room for the view's scroll bars.
constexpr int least_view = 64;

// Sash limits of the three splitters that have a changing handler. The notebook
// splitter keeps 60 pixels above the sash and 64 below, or `least_pane` on
// either side when the notebooks need more.
int limit_note_sash(int proposed, int client_height, int least_pane);
int limit_right_sash(int proposed, int client_width, int pane_size);
int limit_left_sash(int proposed, bool right_split, int right_sash, int left_sash, int frame_client_width,
                    int pane_size);

// ---- version note and check --------------------------------------------------------

// The version line of the About box: version and revision date.
wxString about_version();

constexpr long DISPLAY_FEATURES_BASE = 73100000;

// Whole minutes from the reference instant (30 September 2025, local time) to now,
// signed and truncated toward zero.
long minutes_since_release_reference(const wxDateTime &now);
// From one day after the reference the online check runs at every start.
bool version_check_due(long minutes);

struct version_note {
  bool show = false;
  long remaining = 0;     // the "%li more time(s)" count
  long value_on_ok = 0;   // RES_DISPLAY_FEATURES after OK
  long value_on_stop = 0; // after "Don't display again"
};
version_note plan_version_note(long display_features);

// Only http and https addresses are followed.
bool is_web_address(const wxString &address);
// The address that follows "Original location: " in a page's trimmed text; empty if none.
wxString original_location(const wxString &page_text);
