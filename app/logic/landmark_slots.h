#pragma once
// The Landmarks page's choice of what to measure: the checked entries of its
// list (at most three, oldest first) and the slots A, B and C that hold them,
// kept in step with the landmark store. The page shows this state; the rules
// of checking, refreshing and renaming live here.

#include "core/landmark.h"

#include <optional>
#include <vector>

// The name a slot's field shows for a list text: when the part before the
// first ':' (the whole text without one) reads as a decimal integer, the part
// after it (empty without one); otherwise the whole text.
wxString name_shown_for(const wxString &text);
// The frame tag of a landmark: for a 2D landmark its z rounded to the
// nearest integer, halves away from zero (the least long when z is beyond
// long or not a number); -1 for every other kind.
long landmark_frame_tag(const landmark_t &l);

struct landmark_slot {
  bool used = false;
  wxString name;  // the list text of the landmark held; empty when free
  wxString field; // what the slot's name field shows
};

struct landmark_selection {
  std::vector<wxString> entries; // the checked list texts, oldest first
  landmark_slot slots[3];        // A, B and C

  bool selected(const wxString &text) const;
  // After a change of the store: entries whose text the store no longer
  // lists go (with their slots), then the selection is filled up to three
  // from the end of the store, each new entry into the first free slot.
  void refresh(const landmarks &store);
  // The user checked (or unchecked) the list item bearing `text`. A fourth
  // check drops the oldest entry and its slot first.
  void toggle(const wxString &text, bool checked);

  // The landmark a slot holds, by its index in the store; -1 for a free slot
  // or a name the store does not know.
  long landmark_of(const landmarks &store, int slot) const;

  enum class rename_outcome { nothing, refused, renamed };
  // Enter in slot `slot`'s field with `value`. A value equal to the name
  // shown changes nothing; a name the store's rules refuse, as given or as
  // kept (logged by them), or a name outside the spine scheme for a spine
  // landmark, is refused and the field shows the old name again; otherwise
  // the landmark takes the name kept, the form its landmark line reads back
  // (a warning tells when that is not the value), and becomes a spine
  // landmark when the name is a spine name, and its index goes to *index.
  // A value kept as the name shown changes nothing either.
  rename_outcome rename(landmarks &store, int slot, const wxString &value, long *index);

private:
  void free_slot_holding(const wxString &text);
  void take_free_slot(const wxString &text, const wxString &field);
};

// Where Find shows a 2D landmark: its frame (the frame tag) and its pixel in
// that frame (x and y over the pixel size, truncated toward zero); nothing
// when the frame lies outside the loaded ones or the pixel is beyond long.
struct frame_point {
  long frame = 0, x = 0, y = 0;
};
std::optional<frame_point> frame_point_of(const landmark_t &l, long frames, double xscale, double yscale);
