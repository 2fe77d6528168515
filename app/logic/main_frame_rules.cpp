/*
 * Turns plain values about the data, pages, tools and history into decisions and texts for the
 * main window. State comes in as arguments and nothing is kept between calls, so they need no
 * fixed order. Two functions reach outside: run_undo_steps calls the step it is given, and
 * choose_table_file opens a dialog through ui(). Notebook indexes shift with the optional tasks,
 * so task_page_at turns an index back into the page kind that see_switch_rule compares with.
 */
#include "app/logic/main_frame_rules.h"

#include "app/logic/visual_page_rules.h"
#include "core/ui_port.h"

#include <wx/filename.h>
#include <wx/gdicmn.h>

frame_items file_items_for(long frames, bool pos_rec, long visual_page, double zscale) {
  frame_items f;
  const bool any = frames > 0;
  f.open = frames == 0;
  f.document = any;
  f.export_frames = any;
  f.export_voxels = any && pos_rec && (visual_page == 1 || visual_page == 2);
  f.export_data = any && pos_rec && zscale != 0.0;
  return f;
}

long clamp_current_frame(long current, long frames) {
  if (current < frames) return current;
  return frames > 0 ? frames - 1 : 0;
}

play_step playback_decision(long current, long frames, const std::vector<uint64_t> &timestamps, int64_t elapsed_us) {
  // This must come before the lookups below: it guarantees that both current and current + 1 are
  // valid timestamp indexes. With no frames the second test already stops.
  if (current < 0 || current >= frames - 1 || (size_t)current + 1 >= timestamps.size()) return play_step::stop;
  const uint64_t t0 = timestamps[(size_t)current];
  const uint64_t t1 = timestamps[(size_t)current + 1];
  // The timestamps are unsigned, so a backward step would wrap to a huge gap without the test.
  // Both sides are cut to whole milliseconds before comparing: a difference of 339000 is 33 ms, so
  // 33900 us elapsed (33 ms) still waits and 34000 us advances.
  const int64_t gap_ms = t1 >= t0 ? (int64_t)((t1 - t0) / 10000) : 0;
  const int64_t elapsed_ms = elapsed_us / 1000;
  return gap_ms < elapsed_ms ? play_step::advance : play_step::wait;
}

int task_page_index(task_page_kind kind, bool pressure_task, bool spine_task) {
  // The fixed pages come first, so their enum value is their index. The spine page closes up when
  // the pressure page is absent: 6 with it, 5 without.
  if (kind <= TASK_SCRIPT) return kind;
  if (kind == TASK_PRESSURE) return pressure_task ? 5 : -1;
  if (kind == TASK_SPINE) return spine_task ? (pressure_task ? 6 : 5) : -1;
  return -1;
}

int visual_page_index(visual_page_kind kind, bool pressure_task, bool spine_task) {
  if (kind <= VISUAL_THICKNESS) return kind;
  if (kind == VISUAL_PRESSURE) return pressure_task ? 5 : -1;
  if (kind == VISUAL_PANORAMA) return pressure_task ? 6 : -1;
  // The pressure task adds two visual pages, so the spine page moves by two, from 5 to 7.
  if (kind == VISUAL_SPINE) return spine_task ? (pressure_task ? 7 : 5) : -1;
  return -1;
}

int task_page_at(long index, bool pressure_task, bool spine_task) {
  for (int k = TASK_DRAW; k <= TASK_SPINE; ++k)
    if (task_page_index((task_page_kind)k, pressure_task, spine_task) == index) return k;
  return -1;
}

void reslice_planes_of_page(int visual_kind, bool needed[4]) {
  // The range test keeps an unknown kind from indexing past the table; such a page needs no
  // planes.
  const bool known = visual_kind >= VISUAL_BLANK && visual_kind <= VISUAL_SPINE;
  for (int k = 0; k < 4; ++k)
    needed[k] = known && visual_page_table[visual_kind].planes[k];
}

see_outcome see_switch_rule(see_switch which, long lock, long tool, int task_page) {
  see_outcome o;
  // Any lock value other than 1 and 2 is handled as automatic.
  if (lock == 1 || lock == 2) {
    o.set = true;
    o.shown = lock == 1;
    o.locked = true;
    return o;
  }
  // `on` shows the display and a false `keep` hides it. When `on` is false but `keep` is true,
  // neither block below runs and the switch stays as it was: for draw and mark, tool 5 does this
  // on an unrelated page. For ssm the two are equal, so the switch is always set.
  bool on = false, keep = false;
  switch (which) {
  case see_switch::draw: {
    const bool page = task_page == TASK_DRAW || task_page == TASK_THICKNESS;
    on = tool == 3 || page;
    keep = tool == 3 || tool == 5 || page;
    break;
  }
  case see_switch::mark: {
    const bool page = task_page == TASK_LANDMARKS || task_page == TASK_SSM || task_page == TASK_SPINE;
    on = tool == 2 || page;
    keep = tool == 2 || tool == 5 || page;
    break;
  }
  case see_switch::ssm:
    on = keep = task_page == TASK_SSM;
    break;
  }
  if (on) {
    o.set = true;
    o.shown = true;
  }
  if (!keep) {
    o.set = true;
    o.shown = false;
  }
  return o;
}

long next_switch_state(long value) { return (value + 1) % 3; }

tool_click tool_click_outcome(int id, bool now_pressed) {
  tool_click c;
  if (id < TOOL_FIRST_ID || id >= TOOL_FIRST_ID + TOOL_COUNT) return c;
  if (now_pressed) {
    c.select = true;
    return c;
  }
  // A click that leaves the tool unpressed was on the current one. Only ids 7517 and 7519 also
  // flip.
  c.press_again = true;
  c.flip_just_current = id == TOOL_FIRST_ID + 3 || id == TOOL_FIRST_ID + 5;
  return c;
}

bool set_tool_allowed(long tool, bool enabled, bool pressed) {
  return tool >= 1 && tool <= TOOL_COUNT && enabled && !pressed;
}

wxString undo_entry_label(int i, const wxString &description, bool redo) {
  wxString label = wxString::Format("%2i: ", i + 1) + description;
  if (i == 0) label += redo ? "\tCtrl+Y" : "\tCtrl+Z";
  return label;
}

wxString undo_question(int k, const std::vector<wxString> &helps, bool redo) {
  // An entry without a help text reads as empty instead of indexing past the list.
  auto help = [&](int i) { return i >= 0 && (size_t)i < helps.size() ? helps[(size_t)i] : wxString(); };
  if (k == 0) return help(0) + "?";
  wxString q = redo ? "Redo will perform the following:" : "Undo will perform the following:";
  for (int j = 0; j <= k; ++j)
    q += "\n " + help(j);
  return q;
}

wxString pending_edit_ends_redo_question(const std::vector<wxString> &redo_steps) {
  wxString q = "Nothing is redone: the text typed in the field is a new change, which ends the steps to redo.";
  q += redo_steps.size() == 1 ? "\nThis step is lost:" : "\nThese steps are lost:";
  for (const wxString &d : redo_steps)
    q += "\n " + d;
  q += "\n\nSelect OK to enter the text, or Cancel to leave it typed.";
  return q;
}

int run_undo_steps(int count, const std::function<bool()> &step) {
  int done = 0;
  // The count is tested first, so no extra step is taken once it is reached; a zero or negative
  // count runs none.
  while (done < count && step())
    ++done;
  return done;
}

wxString status_file_text(const wxString &path, long frames, bool buf_dicom, bool volume_loaded,
                          const wxString &source) {
  if (frames > 0 && buf_dicom && volume_loaded) return source + " data: " + path;
  return path;
}

// ---- view grabs ----------------------------------------------------------------------

const char *const grab_wildcard = "PNG file|*.png|JPEG file|*.jpeg|Windows bitmap|*.bmp|TIFF file|*.tiff";

grab_target grab_target_for(const wxString &path, int filter) {
  static const struct {
    const char *suffix;
    wxBitmapType type;
  } kinds[] = {{".png", wxBITMAP_TYPE_PNG},
               {".jpeg", wxBITMAP_TYPE_JPEG},
               {".bmp", wxBITMAP_TYPE_BMP},
               {".tiff", wxBITMAP_TYPE_TIFF}};
  // The table's order must match the filters in grab_wildcard, since the filter number is the
  // index. A number outside 0 to 3 falls back to PNG.
  const auto &k = kinds[filter >= 0 && filter < 4 ? filter : 0];
  grab_target t{name_with_suffix(path, k.suffix), k.type};
  t.completed = t.path != path;
  return t;
}

wxString name_with_suffix(const wxString &path, const wxString &suffix) {
  // Any dot in the name counts, so "scan.v2" gets no suffix, while "data.d/scan" does.
  return wxFileName(path).GetFullName().Contains(".") ? path : path + suffix;
}

wxString choose_table_file(const wxString &title, bool overwrite_prompt, bool *completed) {
  int filter = 0;
  const char *const tables = "CSV file|*.csv|TXT file|*.txt";
  const wxString chosen = overwrite_prompt ? ui().file_chooser(title, wxString(), wxString(), tables, true, &filter)
                                           : ui().adding_file_chooser(title, wxString(), wxString(), tables, &filter);
  // A cancelled dialog must stay empty: adding a suffix would turn it into a file named ".csv".
  const wxString path = chosen.empty() ? chosen : name_with_suffix(chosen, filter == 0 ? ".csv" : ".txt");
  *completed = path != chosen;
  return path;
}
