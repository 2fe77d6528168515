#pragma once
// What the frame view's editor asks of its surroundings: the main window's tool
// switch and status bar, the view's scroll bars, and the few controls of the
// analysis pages it reads. The canvas answers from the windows; tests answer
// with a double.

#include "views/logic/canvas_sizing.h"

#include <wx/string.h>

// The analysis pages' controls that the frame view reads, as the main window
// gives them.
struct page_controls {
  virtual ~page_controls() = default;
  // The shape-model page's label naming the model's next undefined landmark:
  // "none" when every one is placed or no model is loaded.
  virtual wxString ssm_next_landmark() const = 0;
  // The shape-model page's "Display compounding:" slider, 0 to 50: the
  // half-thickness in pixels of the slab where target points are reachable.
  virtual int ssm_display_compounding() const = 0;
  // The shape-model page's search-range slider, 0 to the maximum the target
  // points set (the value the closest-point search uses).
  virtual int ssm_search_range() const = 0;
  // The spine landmark a button of the Spine page armed: its side, 0 to 2, or
  // negative when none is armed; and its vertebra row.
  virtual int spine_armed_side() const = 0;
  virtual int spine_armed_vertebra() const = 0;
};

// The controls as the pages start: no model ("none"), compounding 0, the
// search range the fits hold, nothing armed.
const page_controls &default_page_controls();

struct editor_host {
  virtual ~editor_host() = default;
  // Selects tool n - 1 for n from 1 to 7 as its toolbar button would and returns
  // the previous tool plus one; -1, changing nothing, for any other n or a tool
  // that is disabled or already selected.
  virtual long set_tool(long n) = 0;
  // Gives the view the keyboard focus.
  virtual void take_focus() {}
  // Field 1 of the main window's status bar.
  virtual void status_text(const wxString &text) = 0;
  // The view's scroll bar: position, thumb size and range.
  virtual bar_values scroll_bar(bool horizontal) = 0;
  virtual const page_controls &pages() const { return default_page_controls(); }
  // The Volume page's choice of stored colour maps back to its first, blank
  // entry: the rows were edited and no longer match a stored map.
  virtual void reset_volume_map_choice() {}
};
