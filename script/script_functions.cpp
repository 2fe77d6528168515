/*
 * Answers, from a function's label and the text of its arguments, how the interpreter should read
 * a call: the fewest arguments, the form they take, the reslice plane concerned and the choice
 * entry meant. Labels are sorted by exact name or by prefix and suffix, so a new table entry gets
 * its argument kind from its spelling. The plane lookup builds on the kind lookup. Text that does
 * not convert or match comes back as an empty optional, which leaves the error message to the
 * caller.
 */
#include "script/script_functions.h"

#include <wx/defs.h>

const std::map<wxString, int> &script_function_table() {
  static const std::map<wxString, int> table = {
      // Files.
      {"FILE_OPEN", 1},
      {"FILE_CLOSE", 0},
      {"FILE_SAVE", 0},
      {"FILE_SAVEAS", 1},
      // Draw page.
      {"SURFACE_ALL", 0},
      {"SURFACE_RESOLUTION", 1},
      {"SURFACE_SMOOTH_TYPE", 1},
      {"SURFACE_SMOOTHING", 1},
      {"CURRENT_OBJECT", 1},
      {"RENAME_CURRENT", 1},
      {"SURFACE_CURRENT", 0},
      {"SAVE_CURRENT_SURFACE", 0},
      {"IMPORT_SURFACE", 1},
      {"OBJECT_OPACITY", 2},
      // Thickness page and calibration.
      {"THICKNESS_SURFACE", 1},
      {"THICKNESS_ALTERNATE", 1},
      {"THICKNESS_SURF_FIT", 0},
      {"THICKNESS_COMPARE", 0},
      {"THICKNESS_CREATE", 0},
      {"THICKNESS_SURF_SAVE", 0},
      {"THICKNESS_SURF_LOAD", 0},
      {"THICKNESS_SAVE_ALTERNATE", 0},
      {"THICKNESS_EST_DENSITY", 0},
      {"DICOM_CALIBRATE", 0},
      // 3D view placement.
      {"ORIENT_3D", 6},
      {"LOCATE_3D", 3},
      {"SCROLL_3D", 2},
      // Arrow keys.
      {"ROTATE_3D", 1},
      {"TWIST_3D", 1},
      {"MOVE_3D", 1},
      {"ROTATE_RESLICE", 1},
      {"TWIST_RESLICE", 1},
      {"ROTATE_RESLICE_3D", 1},
      {"TWIST_RESLICE_3D", 1},
      {"MOVE_RESLICE", 1},
      {"MOVE_ORTHO_LEFT", 1},
      {"MOVE_ORTHO_RIGHT", 1},
      {"OFFSET_REVIEW", 1},
      {"OFFSET_RESLICE", 1},
      {"OFFSET_ORTHO_LEFT", 1},
      {"OFFSET_ORTHO_RIGHT", 1},
      // Wheel steps.
      {"ZOOM_3D", 1},
      {"ZOOM_REVIEW", 1},
      {"ZOOM_RESLICE", 1},
      {"ZOOM_ORTHO_LEFT", 1},
      {"ZOOM_ORTHO_RIGHT", 1},
      // Screenshots.
      {"SAVE_3D", 1},
      {"SAVE_REVIEW", 1},
      {"SAVE_RESLICE", 1},
      {"SAVE_ORTHO_LEFT", 1},
      {"SAVE_ORTHO_RIGHT", 1},
  };
  return table;
}

const std::map<wxString, int> &script_key_names() {
  static const std::map<wxString, int> keys = {
      {"left", WXK_LEFT}, {"up", WXK_UP}, {"right", WXK_RIGHT}, {"down", WXK_DOWN}};
  return keys;
}

script_arg_kind script_arg_kind_of(const wxString &label) {
  if (label == "ORIENT_3D" || label == "LOCATE_3D" || label == "SCROLL_3D") return script_arg_kind::reals;
  if (label.StartsWith("ZOOM_")) return script_arg_kind::wheel;
  // SAVE_CURRENT_SURFACE shares the prefix but saves no screenshot; excluded here, it matches no
  // later prefix either and ends as none.
  if (label.StartsWith("SAVE_") && label != "SAVE_CURRENT_SURFACE") return script_arg_kind::picture;
  for (const char *prefix : {"ROTATE_", "TWIST_", "MOVE_", "OFFSET_"})
    if (label.StartsWith(prefix)) return script_arg_kind::key;
  return script_arg_kind::none;
}

int script_plane_of(const wxString &label) {
  if (script_arg_kind_of(label) == script_arg_kind::none) return -1;
  // The second suffix is needed because ROTATE_RESLICE_3D ends in "_3D" yet belongs to plane 0,
  // while MOVE_3D matches no suffix and gives -1.
  if (label.EndsWith("_RESLICE") || label.EndsWith("_RESLICE_3D")) return 0;
  if (label.EndsWith("_ORTHO_LEFT")) return 2;
  if (label.EndsWith("_ORTHO_RIGHT")) return 1;
  return -1;
}

std::optional<double> script_real(const wxString &text) {
  double v = 0;
  // ToCDouble ignores the user's locale, so "0.5" reads alike where the decimal sign is a comma;
  // trailing text, as in "0.5mm", makes it fail.
  if (text.empty() || !text.ToCDouble(&v)) return std::nullopt;
  return v;
}

std::optional<long> script_pixel(const wxString &text) {
  long v = 0;
  if (text.empty() || !text.ToLong(&v, 10)) return std::nullopt;
  return v;
}

std::optional<size_t> script_find_entry(const std::vector<wxString> &entries, const wxString &text) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].IsSameAs(text, false)) return i;
  return std::nullopt;
}

std::optional<size_t> script_choice_entry(const script_choice &choice, const script_call &call) {
  // The name decides when the call carries no object or the objects do not pair one to one with
  // the entries; args must then hold at least one text.
  if (call.object < 0 || choice.objects.size() != choice.entries.size())
    return script_find_entry(choice.entries, call.args[0]);
  // With two objects named "femur" at entries 1 and 2, a name search would stop at 1 both times;
  // the object number reaches entry 2. An object not listed gives no entry, without falling back
  // to the name.
  for (size_t i = 0; i < choice.objects.size(); ++i)
    if (choice.objects[i] == call.object) return i;
  return std::nullopt;
}
