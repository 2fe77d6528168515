#pragma once
// The Draw page's decisions that need no window: the texts of its read-outs, the
// grey thresholds in data units, which buttons the objects allow, whether a label
// image can be shown as labels, and what each setting control writes.

#include "core/geometry.h"

#include <cstddef>
#include <vector>
#include <wx/string.h>

// ---- read-outs -------------------------------------------------------------------------

// The volume of the current object. `cached` is its planimetric volume, `surface` the
// volume of its surface (both cm^3). The planimetric volume wins while it is not 0 and the
// surface is not open (an open surface's volume is below 0.0001 and is shown as it is).
wxString volume_text(bool has_surface, bool has_contours, double cached, double surface);
// Area in square pixels (negative: unmeasured, or no set) and pixel sizes in cm.
wxString area_text(bool found, double area, double xscale, double yscale);
// `perimeter` is the set's perimeter in pixels of width xscale.
wxString perimeter_text(bool found, double perimeter, double xscale);
// The surface's centroid in cm.
wxString position_text(bool has_surface, vertex3d centroid);

// What value_inside_region found, and how to put it into words.
struct enclosed_values {
  double mean = 0, minimum = 0, maximum = 0; // raw pixel values
  bool sixteen_bit = false;                  // 16-bit DICOM values: convert to data units
  double hum = 1, hub = 0;                   // rescale slope and intercept
  double bmd_offset = 0, bmd_scale = 1;      // density calibration
  wxString units;
  wxString name; // the object's
};
wxString enclosed_text(const enclosed_values &v);
wxString no_intersection_text(const wxString &name);

// The grey thresholds (8-bit levels, 0 = none) in the data units of the display window.
wxString threshold_units_text(const wxString &units);
wxString threshold_values_text(long lo, long hi, long anti, double centre, double width);

// ---- enabling --------------------------------------------------------------------------

struct draw_facts {
  bool any_surface = false;      // some object in use has a surface
  bool any_contours = false;     // some object in use has contours
  bool current_surface = false;  // the current object has a surface
  bool current_contours = false; // the current object has contours
  bool pos_rec = false;          // RES_POS_REC
  long frames = 0;               // RES_BUF_FRAMES
};
struct draw_enabling {
  bool all_update_delete_save = false;
  bool all_revert = false;
  bool current_update_delete_save = false;
  bool current_revert = false;
  bool contour_slider = false;
  bool imports = false; // "Import surface", "Create from label data", "Import from data files"
  bool cmap_checks = false;
  bool find = false;
};
draw_enabling draw_enabling_for(const draw_facts &f);

// ---- label data ------------------------------------------------------------------------

// Whether 16-bit pixels hold label values: every pixel but the padding (0: none) maps
// through slope and intercept to within 0.01 of a whole number from 0 to 255. No pixel
// counted is accepted.
bool labels_acceptable(const unsigned short *pixels, size_t count, unsigned short padding, double hum, double hub);

// ---- setting controls ------------------------------------------------------------------

enum class setting_value { choice, choice_less_one, ticked, position };
enum setting_flag : unsigned {
  SETTING_GEOMETRY = 1,   // the surface geometry changed: Update rebuilds
  SETTING_COMPOUND = 2,   // the compounding changed: Update recompounds
  SETTING_DRAG = 4,       // a dragged slider: nothing when unmoved, no refresh of its own write
  SETTING_LABELS_OFF = 8, // ticking turns label colouring off in the same batch
};
struct setting_handler {
  int id;
  setting_value value;
  const wchar_t *resource; // keyword of the long or bool resource written
  unsigned flags;
};
const std::vector<setting_handler> &draw_setting_handlers();
const setting_handler *draw_setting_handler(int id);
// The value a setting control writes: its selection, selection - 1, tick or position.
long setting_value_of(const setting_handler &h, long event_value);
