#include "app/logic/landmark_slots.h"

#include "resources/landmark_lines.h"
#include "resources/section_text.h"

#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <limits>

wxString name_shown_for(const wxString &text) {
  const wxString before = text.BeforeFirst(':');
  long number = 0;
  if (!before.ToLong(&number)) return text;
  return text.Find(':') == wxNOT_FOUND ? wxString() : text.AfterFirst(':');
}

namespace {

// Whether v converts to long; false for NaN. A crafted landmark file can hold
// coordinates far beyond this, whose conversion would be undefined.
bool fits_long(double v) {
  constexpr double bound = 0x1p62;
  return v > -bound && v < bound;
}

} // namespace

long landmark_frame_tag(const landmark_t &l) {
  if (l.kind != LMARK_2D) return -1;
  // No frame has this tag, and neither do the other kinds.
  if (!fits_long(l.position.z)) return std::numeric_limits<long>::min();
  return std::lround(l.position.z);
}

bool landmark_selection::selected(const wxString &text) const {
  return std::find(entries.begin(), entries.end(), text) != entries.end();
}

void landmark_selection::free_slot_holding(const wxString &text) {
  for (landmark_slot &s : slots)
    if (s.used && s.name == text) {
      s = landmark_slot();
      return;
    }
}

void landmark_selection::take_free_slot(const wxString &text, const wxString &field) {
  for (landmark_slot &s : slots)
    if (!s.used) {
      s = {true, text, field};
      return;
    }
}

void landmark_selection::refresh(const landmarks &store) {
  std::vector<wxString> listed;
  for (const landmark_t &l : store)
    listed.push_back(landmark_list_text(l));
  for (auto e = entries.begin(); e != entries.end();) {
    if (std::find(listed.begin(), listed.end(), *e) != listed.end()) {
      ++e;
      continue;
    }
    free_slot_holding(*e);
    e = entries.erase(e);
  }
  for (size_t i = store.size(); i-- > 0 && entries.size() < 3 && entries.size() < store.size();) {
    if (selected(listed[i])) continue;
    entries.push_back(listed[i]);
    take_free_slot(listed[i], store[i].name);
  }
}

void landmark_selection::toggle(const wxString &text, bool checked) {
  if (checked) {
    if (entries.size() >= 3) {
      free_slot_holding(entries.front());
      entries.erase(entries.begin());
    }
    entries.push_back(text);
    take_free_slot(text, name_shown_for(text));
    return;
  }
  const auto e = std::find(entries.begin(), entries.end(), text);
  if (e == entries.end()) return;
  free_slot_holding(text);
  entries.erase(e);
}

long landmark_selection::landmark_of(const landmarks &store, int slot) const {
  if (slot < 0 || slot > 2 || !slots[slot].used) return -1;
  landmarks::const_iterator at;
  return store.find(slots[slot].name, &at) ? long(at - store.begin()) : -1;
}

landmark_selection::rename_outcome landmark_selection::rename(landmarks &store, int slot, const wxString &value,
                                                              long *index) {
  if (slot < 0 || slot > 2) return rename_outcome::nothing;
  landmark_slot &s = slots[slot];
  const wxString old_text = s.name, old_name = name_shown_for(old_text);
  if (value == old_name) return rename_outcome::nothing;
  const long i = landmark_of(store, slot);
  if (i < 0) return rename_outcome::nothing;
  landmark_t &l = store[(size_t)i];
  // The name is judged as given, and as its line will read it back: a surface
  // landmark's list text begins with its object, which no rule of the name
  // itself may see.
  const wxString kept = landmark_line_name(value);
  landmark_t renamed = l;
  renamed.name = kept;
  const wxString new_text = landmark_list_text(renamed);
  landmarks::iterator taken;
  if (!landmarks::name_allowed(value, l.kind) ||
      (kept != old_name && !store.check_name(new_text, l.kind, false, &taken))) {
    s.field = old_name;
    return rename_outcome::refused;
  }
  // The spine rule: a data or spine landmark is a spine landmark exactly
  // when it bears a spine name, as its line reads back. A landmark of another
  // kind keeps its kind (its line is of that kind whatever its name), and
  // with it its object, normal or frame.
  landmark_t scratch;
  scratch.name = kept;
  scratch.kind = LMARK_SPINE;
  landmarks::create_indices_from_name(scratch);
  const bool spine_rule = l.kind == LMARK_DATA || l.kind == LMARK_SPINE;
  if (scratch.kind != LMARK_SPINE && l.kind == LMARK_SPINE) {
    s.field = old_name;
    wxLogWarning("In-appropriate name for a spine landmark.");
    return rename_outcome::refused;
  }
  if (kept != value) wxLogWarning("%s", kept_name_warning("landmark", value, kept));
  s.field = kept;
  if (kept == old_name) return rename_outcome::nothing;
  if (spine_rule && scratch.kind == LMARK_SPINE) {
    l.kind = LMARK_SPINE;
    l.side = scratch.side;
    l.vertebra = scratch.vertebra;
  }
  const auto e = std::find(entries.begin(), entries.end(), old_text);
  if (e != entries.end()) *e = new_text;
  l.name = kept;
  s.name = new_text;
  *index = i;
  return rename_outcome::renamed;
}

std::optional<frame_point> frame_point_of(const landmark_t &l, long frames, double xscale, double yscale) {
  const long frame = landmark_frame_tag(l);
  const double x = l.position.x / xscale, y = l.position.y / yscale;
  if (l.kind != LMARK_2D || frame < 0 || frame >= frames || !fits_long(x) || !fits_long(y)) return std::nullopt;
  return frame_point{frame, long(x), long(y)};
}
