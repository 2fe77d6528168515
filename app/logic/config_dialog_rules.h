#pragma once
// The image display and image location dialogs' decisions that need no window: slider
// ranges and positions, which controls are usable, how typed numbers are read, and the
// texts the dialogs show.

#include <wx/string.h>

struct slider_range {
  int lo = 0;
  int hi = 0;
  bool operator==(const slider_range &o) const { return lo == o.lo && hi == o.hi; }
};

// The client width a dialog needs for the window manager's title bar to show
// its whole title (title_width: the title in the dialog's font), the bar's
// buttons and icon beside it; never less than the width its controls take.
int width_for_title(int client_width, int title_width);

// A text field's number: the whole text but surrounding blanks, finite. False for an
// empty field, a word or a number followed by anything else.
bool parse_field_number(const wxString &text, double *value);

// ---- image display ---------------------------------------------------------------------

struct display_facts {
  bool from_volume = false; // RES_BUF_DICOM: the frames keep the values of a volume format
  bool eight_bit = false;   // the loaded volume has 8-bit values only
  bool labels = false;      // RES_CMAP_LABELS
  wxString data_units;      // the units the loaded data names, "??" for none
  wxString units;           // RES_DICOM_UNITS
  double hum = 1, hub = 0;  // raw to data units
};

struct window_ranges {
  slider_range centre, width;
};
window_ranges display_window_ranges(const display_facts &f);

// Where a window slider stands for a value: at its end when the value lies beyond the
// range, else at the value truncated toward zero. The value itself is not changed.
int window_slider_position(double value, slider_range range);

struct display_enabling {
  bool units = false;      // the units field
  bool conversion = false; // the multiplier and offset fields
  bool window = false;     // the window centre and width sliders
  bool smoothing = false;  // both smoothing sliders
  bool calibrate = false;  // "Calibrate for BMD"
};
display_enabling display_enabling_for(const display_facts &f);

wxString multiplier_text(double hum);
wxString offset_text(double hub);
wxString brightness_heading_text(const wxString &units);
wxString bmd_formula_text(double bmd_offset, double bmd_scale);
wxString phantom_text(const wxString &phantom);

enum class multiplier_entry { accepted, not_a_number, not_positive };
multiplier_entry check_multiplier(const wxString &text, double *value);
// The warning of a refused multiplier (empty for an accepted one).
wxString multiplier_warning(multiplier_entry entry, const wxString &units);
wxString offset_not_a_number_warning(const wxString &units);
// Given whenever the offset held is the one that maps unsigned storage to signed values.
bool offset_entry_warns(double current_offset);
wxString offset_storage_warning(const wxString &units);

// ---- image location --------------------------------------------------------------------

// A typed frame spacing or pixel size in mm. A word is refused, and so is a
// pixel size of 0: every pixel would land on one point and the scales divide
// by it downstream. A NaN, an infinity or a number beyond the geometry bound
// is out of range, which the dialog says (location_range_warning).
enum class location_entry { accepted, refused, out_of_range };
location_entry check_location_field(const wxString &text, bool pixel_size, double *value);
wxString location_range_warning();
wxString four_decimals(double value);

struct pos_status {
  wxString location;
  bool location_enabled = false;
  wxString size;
  bool size_enabled = false;
};
pos_status pos_status_for(long frames, bool pos_rec, bool manual, long width, long height);

// The width or height slider: the image's extent in whole mm, 5 to 1000.
constexpr slider_range image_size_range{5, 1000};
int image_size_slider_position(long pixels, double scale_cm);
// The span slider: the span rounded to whole mm, -1000 to 1000.
constexpr slider_range span_range{-1000, 1000};
int span_slider_position(double span_mm);

// A sweep axis as the choices show it: values from a file beyond the four entries count
// as none.
int sweep_axis_selection(long axis);

// A sweep that only translates along the frames' normal, over two frames or more: the
// frames then form a regular stack.
bool elevational_stack_sweep(long translation, long rotation, long frames);
// The frame spacing (mm) such a sweep's span gives, or 0 for any other sweep.
double elevational_spacing_mm(long translation, long rotation, double span_mm, long frames);

struct location_facts {
  long frames = 0;
  bool pos_rec = false;        // RES_POS_REC
  bool manual = false;         // RES_POS_MANUAL
  bool data_positions = false; // the loaded volume brought positions of its own
  long translation = 0;        // RES_POS_MANUAL_TRAN
  long rotation = 0;           // RES_POS_MANUAL_ROT
};
struct location_enabling {
  bool controls = false; // the two choices, the width and height sliders and both fields
  bool span = false;
  bool rotation = false; // the angle and offset sliders
  bool override_shown = false;
  wxString override_label;
};
location_enabling location_enabling_for(const location_facts &f);
