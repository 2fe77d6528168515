/*
 * Translates between what dialog controls show and the values stored for them, without opening a
 * window. The functions keep no state of their own: the drag flag belongs to the caller, who
 * passes the same one to dynamic_slider_step at each scroll event. The two landmark functions work
 * as a pair, since a selection given to light_landmark_value is an index into the items
 * light_landmark_list built.
 */
#include "app/logic/settings_dialog_rules.h"

#include <algorithm>
#include <cmath>

double slider_value(const slider_scale &s, int position) { return position / s.scale + s.offset; }

int slider_position(const slider_scale &s, double value) {
  const double p = std::round((value - s.offset) * s.scale);
  // NaN passes through the rounding, and converting it to int is undefined, so it is caught before
  // the cast. Infinities are held by the clamp. On half_unit_slider the value 0.5 gives (0.5 + 1)
  // * 50 = position 75.
  if (std::isnan(p)) return s.lo;
  return (int)std::clamp(p, (double)s.lo, (double)s.hi);
}

wxString shader_refusal(shader_feature feature, long requested, uint64_t installed_programs) {
  if (installed_programs != 0) return wxString();
  const char *what = nullptr;
  bool wants = requested != 0;
  switch (feature) {
  case shader_feature::translucency:
    what = "Correct translucency";
    wants = requested > 0;
    break;
  case shader_feature::varying_background:
    what = "Varying background";
    wants = requested == 0; // clearing "Keep background constant"
    break;
  case shader_feature::shading:
    what = "Shaders";
    wants = requested > 0; // item 0 is "None"
    break;
  case shader_feature::occlusion:
    what = "Ambient occlusion";
    wants = requested > 0;
    break;
  case shader_feature::radiant_shadows:
    what = "Radiant shadows";
    break;
  case shader_feature::ambient_scatter:
    what = "Ambient scatter";
    break;
  }
  if (!wants) return wxString();
  return wxString(what) + " not currently available.\nThis feature requires at least OpenGL version 3.0.";
}

drag_action dynamic_slider_step(bool value_differs, bool thumb_track, bool *dragged) {
  if (value_differs) {
    // A plain write leaves *dragged as it was, so a drag that ends with a new value still gets its
    // end_drag at the next event without one.
    if (!thumb_track) return drag_action::write;
    *dragged = true;
    return drag_action::write_dragging;
  }
  if (!*dragged) return drag_action::nothing;
  *dragged = false;
  return drag_action::end_drag;
}

light_landmark_choice light_landmark_list(const landmarks &marks, const wxString &name) {
  light_landmark_choice c;
  landmarks::const_iterator found;
  const bool any = marks.find(name, &found);
  c.items.Add("(none)");
  for (auto it = marks.begin(); it != marks.end(); ++it) {
    if (it->kind == LMARK_DATA)
      c.items.Add(it->name);
    else if (it->kind == LMARK_SURFACE)
      c.items.Add(wxString::Format("%i:%s", (int)it->object, it->name));
    else
      continue;
    // The iterator is compared only when the name was found. The entry just added is the last one,
    // hence size - 1; kinds skipped above leave the selection at 0.
    if (any && it == found) c.selection = (int)c.items.size() - 1;
  }
  c.enabled = c.items.size() > 1;
  return c;
}

wxString light_landmark_value(const wxArrayString &items, int selection) {
  if (selection <= 0 || selection >= (int)items.size()) return "??";
  return items[selection];
}

long undo_memory_entry(const wxString &text, long current, wxString *reshow) {
  reshow->clear();
  long v = 0;
  if (text.empty() || !text.ToLong(&v, 10) || v < 0) {
    *reshow = wxString::Format("%li", current);
    return current;
  }
  if (v > undo_memory_cap) {
    *reshow = wxString::Format("%li", undo_memory_cap);
    return undo_memory_cap;
  }
  return v;
}

const int undo_group_bits[undo_group_boxes] = {1, 2, 3, 6, 7, 8, 9, 10, 11};

long undo_groups_with(long groups, int box, bool ticked) {
  if (box < 0 || box >= undo_group_boxes) return groups;
  // Boxes and bits do not run in step: box 3 stands for bit 6, so ticking it sets 64.
  const long bit = 1L << undo_group_bits[box];
  return ticked ? (groups | bit) : (groups & ~bit);
}

wxArrayString comment_lines_of(const wxString &text) {
  wxArrayString lines;
  if (text.empty()) return lines;
  // The '\0' turns off wxSplit's escape character, so a backslash before a line break stays
  // ordinary text.
  lines = wxSplit(text, '\n', '\0');
  if (!lines.empty() && lines.Last().empty()) lines.RemoveAt(lines.size() - 1);
  return lines;
}
