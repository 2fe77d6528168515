#pragma once
// The Draw page's controls and the state its handlers and its refresh share. The main
// window owns one; every control of the page is kept by its id.

#include "app/logic/draw_page_rules.h"
#include "core/colour.h"

#include <map>
#include <vector>

class wxBitmapButton;
class wxBoxSizer;
class wxCheckBox;
class wxColour;
class wxChoice;
class wxFlexGridSizer;
class wxScrolledWindow;
class wxSlider;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

// One row of the "Object properties" box, with the material values its bitmap shows.
struct draw_object_row {
  wxBoxSizer *sizer = nullptr;
  wxBitmapButton *material = nullptr;
  wxTextCtrl *name = nullptr;
  wxSlider *opacity = nullptr;
  wxCheckBox *cap = nullptr;
  colour_t colour;
  double metallic = 0, roughness = 0, anisotropy = 0;
};

struct draw_page {
  wxScrolledWindow *panel = nullptr;
  std::map<int, wxWindow *> controls; // every control with an id
  wxStaticText *position = nullptr;   // "At: ..."
  wxFlexGridSizer *threshold_grid = nullptr;
  wxStaticText *threshold_units = nullptr, *threshold_values = nullptr;
  wxBoxSizer *rows_sizer = nullptr;
  wxWindow *rows_parent = nullptr;
  std::vector<draw_object_row> rows; // as many as slots in use were drawn
  // Set by a dragged slider's handler before it writes, so the refresh its own write
  // causes leaves the slider under the pointer alone.
  bool dont_change_draw_task = false;
  // The current contour's read-out last put in the status bar, kept to be said
  // again under the object's new name while the bar still shows it.
  struct {
    enclosed_values values; // values.name: the object's name it was said with
    bool encloses = false;
    long object = -1;
    wxString shown;
  } readout;

  template <class T> T *get(int id) const {
    auto it = controls.find(id);
    return it == controls.end() ? nullptr : static_cast<T *>(it->second);
  }
};

// The background of the current object's buttons: half-way between the button face and
// the object's colour, fully opaque.
wxColour half_way_tint(colour_t colour);
