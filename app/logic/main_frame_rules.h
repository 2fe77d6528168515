#pragma once
// The main window's rules that need no window: which File items and tools the data
// allows, where the current frame goes when frames come and go, when playback moves
// on, how the display switches follow their locks, what a tool click does, which
// notebook page a Task or Visual item means, and the texts of the Undo and Redo menus.

#include <cstdint>
#include <functional>
#include <vector>
#include <wx/string.h>

// ---- File menu and tools -------------------------------------------------------------

struct frame_items {
  bool open = false;     // Open and Open directory
  bool document = false; // Edit comment, Close, Save, Save as, Rewind and Play
  bool export_frames = false;
  bool export_voxels = false;
  bool export_data = false;
};
// visual_page is RES_CURRENT_VISUAL_PAGE; the resliced data export needs the Ortho or
// Reslice page, the image data export a frame spacing.
frame_items file_items_for(long frames, bool pos_rec, long visual_page, double zscale);

// The current frame after the frame count changed: the last frame when it lies past
// the end, 0 with no frames, otherwise unchanged.
long clamp_current_frame(long current, long frames);

// ---- playback ------------------------------------------------------------------------

enum class play_step { stop, wait, advance };
// One idle pulse of playback at frame `current` of `frames`. Timestamps are in 0.1 us;
// the gap to the next frame, in whole milliseconds, must be below the time since Play
// or Rewind (elapsed_us). A timestamp that goes backwards counts as no gap, so playback
// never stalls on it. Stops at the last frame and where a timestamp is missing.
play_step playback_decision(long current, long frames, const std::vector<uint64_t> &timestamps, int64_t elapsed_us);

// ---- notebook pages --------------------------------------------------------------------

enum task_page_kind { TASK_DRAW, TASK_SSM, TASK_LANDMARKS, TASK_THICKNESS, TASK_SCRIPT, TASK_PRESSURE, TASK_SPINE };
enum visual_page_kind {
  VISUAL_BLANK,
  VISUAL_ORTHO,
  VISUAL_RESLICE,
  VISUAL_VOLUME,
  VISUAL_THICKNESS,
  VISUAL_PRESSURE,
  VISUAL_PANORAMA,
  VISUAL_SPINE
};
// The Pressure task page and the Pressure and Panorama visual pages exist with the
// pressure task, the Spine pages with the spine task, each after the fixed pages in
// this order. Index of a page in its notebook, or -1 when it does not exist.
int task_page_index(task_page_kind kind, bool pressure_task, bool spine_task);
int visual_page_index(visual_page_kind kind, bool pressure_task, bool spine_task);
// The page at an index, or -1 when there is none.
int task_page_at(long index, bool pressure_task, bool spine_task);
// Which reslice planes a visual page shows (and so needs image builders for):
// the Reslice page plane 0, the Ortho page planes 1 and 2, the Pressure and
// Spine pages plane 3.
void reslice_planes_of_page(int visual_kind, bool needed[4]);

// ---- display switches ----------------------------------------------------------------

enum class see_switch { draw, mark, ssm };
struct see_outcome {
  bool set = false; // the switch and its tool are set to `shown`; otherwise left as they are
  bool shown = false;
  bool locked = false; // the tool shows its locked icon
};
// lock: 0 automatic, 1 always shown, 2 always hidden; tool is RES_TOOL; task_page the
// page shown in the task notebook (task_page_kind, -1 none).
see_outcome see_switch_rule(see_switch which, long lock, long tool, int task_page);
// The next lock or outline state of a click on its switch: 0, 1, 2, 0, ...
long next_switch_state(long value);

// ---- tools -----------------------------------------------------------------------------

constexpr int TOOL_FIRST_ID = 7514;
constexpr int TOOL_COUNT = 7;
struct tool_click {
  bool select = false;      // a new tool: write RES_TOOL = id - TOOL_FIRST_ID
  bool press_again = false; // the current tool was clicked: it stays pressed
  bool flip_just_current = false;
};
// A click on tool `id` that left it `now_pressed`.
tool_click tool_click_outcome(int id, bool now_pressed);
// Whether SetTool may select tool number `tool` (1 to 7).
bool set_tool_allowed(long tool, bool enabled, bool pressed);

// ---- undo and redo menus ---------------------------------------------------------------

constexpr int UNDO_MENU_ENTRIES = 40;
// Entry i (from 0) of the history: " 1: <description>", with the accelerator on entry 0.
wxString undo_entry_label(int i, const wxString &description, bool redo);
// The confirmation for entry k (from 0); helps[i] is the help text of entry i.
// The steps are listed in the order they are taken, newest first.
wxString undo_question(int k, const std::vector<wxString> &helps, bool redo);
// The question before an edit not yet entered is taken on Redo: as a new
// change it ends the steps to redo, `redo_steps` newest first.
wxString pending_edit_ends_redo_question(const std::vector<wxString> &redo_steps);
// Runs `step` up to `count` times and stops at the first that fails, so a step is never
// replayed onto a state it was not recorded against. Returns the steps that succeeded.
int run_undo_steps(int count, const std::function<bool()> &step);

// ---- status bar ------------------------------------------------------------------------

// Field 2: the data file's full path, or for imported image data "<source> data: <path>".
wxString status_file_text(const wxString &path, long frames, bool buf_dicom, bool volume_loaded,
                          const wxString &source);

// ---- view grabs ----------------------------------------------------------------------

// The file types of the "Grab ... window" dialogs, filters 0 to 3.
extern const char *const grab_wildcard;
struct grab_target {
  wxString path;
  int type = 0;           // the wxBitmapType of the chosen filter
  bool completed = false; // the suffix was appended to the name as typed
};
// The file a grab writes: the chosen path, with the filter's suffix appended when the
// file name (not its folders) has no '.'; the format is always the filter's.
grab_target grab_target_for(const wxString &path, int filter);
// The path with `suffix` appended when its file name (not its folders) has no '.'.
wxString name_with_suffix(const wxString &path, const wxString &suffix);
// The save dialog of a comma-separated table (filters "CSV file" and "TXT file"),
// titled `title`, asking before an existing file with overwrite_prompt (else such
// a file is added to): the chosen path, with the chosen filter's suffix appended
// when the file name has no '.', or empty when cancelled. *completed: the suffix
// was appended.
wxString choose_table_file(const wxString &title, bool overwrite_prompt, bool *completed);
