/*
 * Works out what the two dialogs show and accept from plain values passed in, keeping no state, so
 * the functions may be called in any order. Typed text goes through one strict reader, then a sign
 * or range check, and reaches the caller's variable only when accepted. The slider functions go
 * the other way, from doubles to whole positions inside a range, and the enabling functions turn
 * facts about the loaded data into flags.
 */
#include "app/logic/config_dialog_rules.h"

#include "core/geometry_limits.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// A bound truncated toward zero, kept inside what a slider can hold.
int slider_bound(double v) {
  // Casting a NaN or an oversized double to int is undefined, hence the test and the clamp. The
  // limits stay one inside int's own so that ordered can add 1 without overflow.
  if (std::isnan(v)) return 0;
  return (int)std::clamp(std::trunc(v), (double)INT_MIN + 1, (double)INT_MAX - 1);
}

// A slider needs a maximum above its minimum.
slider_range ordered(int a, int b) {
  slider_range r{std::min(a, b), std::max(a, b)};
  // Equal bounds are widened upwards: 5 and 5 become 5 to 6.
  if (r.hi <= r.lo) r.hi = r.lo + 1;
  return r;
}

bool sixteen_bit(const display_facts &f) { return f.from_volume && !f.eight_bit && !f.labels; }

// The field's text, blanks around it dropped, read whole as a C-locale number.
bool field_double(const wxString &text, double *value) {
  // Trims a copy, right end first and then left. Both callers pass a local variable and copy it
  // out only after their own checks.
  wxString t = text;
  t.Trim(true).Trim(false);
  return !t.empty() && t.ToCDouble(value);
}

} // namespace

bool parse_field_number(const wxString &text, double *value) {
  double v = 0;
  // The reader can take words such as inf for numbers, so finiteness is tested separately.
  if (!field_double(text, &v) || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// ---- image display ---------------------------------------------------------------------

window_ranges display_window_ranges(const display_facts &f) {
  if (!f.from_volume || f.eight_bit) return {{0, 255}, {1, 255}};
  if (f.units == "HU") return {{-1000, 3000}, {1, 4000}};
  if (f.units == "GY") return {{0, 100}, {1, 100}};
  // The ends of the raw 16-bit range in data units. With hum 1 and hub -32768 the centre runs from
  // -32768 to 32767 and the width from 1 to 65535. A negative hum puts lo above hi, which ordered
  // and fabs both allow for.
  const double lo = 0 * f.hum + f.hub, hi = 65535 * f.hum + f.hub;
  return {ordered(slider_bound(lo), slider_bound(hi)), ordered(1, slider_bound(std::fabs(hi - lo)))};
}

// In a centre range of -1000 to 3000, a value of 3500 stands at 3000 and -12.7 at -12.
int window_slider_position(double value, slider_range range) {
  if (value < range.lo) return range.lo;
  if (value > range.hi) return range.hi;
  return (int)std::trunc(value);
}

// Units can be typed only when the data names none, and the conversion fields also need 16-bit
// values. Calibration looks at the units in use instead of those the data names, so unnamed data
// given HU can be calibrated.
display_enabling display_enabling_for(const display_facts &f) {
  const bool sixteen = sixteen_bit(f), unnamed = f.data_units == "??";
  display_enabling e;
  e.units = unnamed && !f.labels;
  e.conversion = unnamed && sixteen;
  e.window = e.smoothing = sixteen;
  e.calibrate = sixteen && f.units == "HU";
  return e;
}

wxString multiplier_text(double hum) { return wxString::Format("%.3lf", hum); }
wxString offset_text(double hub) { return wxString::Format("%.0lf", hub); }
wxString brightness_heading_text(const wxString &units) {
  return wxString::Format("from %s to display brightness : ", units);
}
// The offset is subtracted, so its sign is flipped and always printed: 12.5 appears as "HU
// -12.500" and -3 as "HU +3.000".
wxString bmd_formula_text(double bmd_offset, double bmd_scale) {
  return wxString::Format(" = ( HU %+.3lf ) / %.3lf", -bmd_offset, bmd_scale);
}
wxString phantom_text(const wxString &phantom) { return phantom + " phantom."; }

multiplier_entry check_multiplier(const wxString &text, double *value) {
  double v = 0;
  if (!parse_field_number(text, &v)) return multiplier_entry::not_a_number;
  // A multiplier of zero would turn every raw value into the offset alone.
  if (v <= 0) return multiplier_entry::not_positive;
  *value = v;
  return multiplier_entry::accepted;
}

wxString multiplier_warning(multiplier_entry entry, const wxString &units) {
  switch (entry) {
  case multiplier_entry::not_a_number:
    return wxString::Format("Raw data multiplier in conversion to %s not a number", units);
  case multiplier_entry::not_positive:
    return wxString::Format("Raw data multiplier in conversion to %s must be greater than zero", units);
  case multiplier_entry::accepted:
    break;
  }
  return wxString();
}

wxString offset_not_a_number_warning(const wxString &units) {
  return wxString::Format("Raw data offset in conversion to %s not a number", units);
}

// An exact comparison is enough because a double holds -32768 exactly; -32767.9 gives no warning.
bool offset_entry_warns(double current_offset) { return current_offset == -32768.0; }

wxString offset_storage_warning(const wxString &units) {
  return wxString::Format("Raw data offset in conversion to %s is currently -32768.0.\nThis is required for internal "
                          "conversion between signed and unsigned integers.\nPlease be careful what you change this "
                          "value to.",
                          units);
}

// ---- image location --------------------------------------------------------------------

location_entry check_location_field(const wxString &text, bool pixel_size, double *value) {
  double v = 0;
  // Uses field_double and not parse_field_number, so that an infinity gets as far as the geometry
  // check and is reported as out of range instead of merely refused.
  if (!field_double(text, &v)) return location_entry::refused;
  if (!geometry_value_ok(v)) return location_entry::out_of_range;
  if (pixel_size && v == 0) return location_entry::refused;
  *value = v;
  return location_entry::accepted;
}

wxString location_range_warning() { return GEOMETRY_DIALOG_REFUSAL; }

wxString four_decimals(double value) { return wxString::Format("%.4lf", value); }

pos_status pos_status_for(long frames, bool pos_rec, bool manual, long width, long height) {
  pos_status s;
  // Having no frames outranks the position flags: both texts say so and both enabled flags stay
  // false.
  if (frames < 1) {
    s.location = s.size = "(no images loaded)";
    return s;
  }
  if (pos_rec) {
    s.location = manual ? "Location has been manually defined" : "Location is defined by data";
    s.location_enabled = true;
  } else {
    s.location = "(no locations defined)";
  }
  s.size = wxString::Format("Image is %li by %li pixels", width, height);
  s.size_enabled = true;
  return s;
}

int image_size_slider_position(long pixels, double scale_cm) {
  // Centimetres to millimetres, with 0.5 added so that the later truncation rounds: 512 pixels of
  // 0.05 cm give 256.5, shown as 256.
  const double mm = 10.0 * (double)pixels * scale_cm + 0.5;
  // The negated comparison catches NaN as well as large values before the cast; NaN goes to the
  // low end, the rest to the high end.
  if (!(mm < image_size_range.hi)) return std::isnan(mm) ? image_size_range.lo : image_size_range.hi;
  return std::clamp((int)std::trunc(mm), image_size_range.lo, image_size_range.hi);
}

int span_slider_position(double span_mm) {
  if (std::isnan(span_mm)) return 0;
  // Clamped while still a double, so a huge span cannot overflow the cast. Halves round away from
  // zero: -12.5 becomes -13.
  return (int)std::clamp(std::round(span_mm), (double)span_range.lo, (double)span_range.hi);
}

int sweep_axis_selection(long axis) { return axis >= 1 && axis <= 3 ? (int)axis : 0; }

bool elevational_stack_sweep(long translation, long rotation, long frames) {
  return translation == 1 && sweep_axis_selection(rotation) == 0 && frames >= 2;
}

// The span covers the gaps between frames: 45 mm over 10 frames is 5 mm. The stack test guarantees
// two frames, so the divisor is at least 1.
double elevational_spacing_mm(long translation, long rotation, double span_mm, long frames) {
  if (!elevational_stack_sweep(translation, rotation, frames)) return 0;
  return span_mm / (double)(frames - 1);
}

location_enabling location_enabling_for(const location_facts &f) {
  location_enabling e;
  // Locations that came with the data lock the controls until they are overridden by hand; with
  // none recorded, the controls are open straight away.
  if (f.frames >= 1 && !(f.pos_rec && !f.manual)) {
    e.controls = true;
    e.span = sweep_axis_selection(f.translation) > 0;
    e.rotation = sweep_axis_selection(f.rotation) > 0;
  }
  e.override_shown = f.frames >= 1 && f.pos_rec && f.data_positions;
  e.override_label = f.manual ? "Reset to original values" : "Change location and size";
  return e;
}

// A 200 wide title needs 200 * 5 / 4 + 120 = 370, so a client width of 300 grows to 370 and one of
// 400 stays.
int width_for_title(int client_width, int title_width) {
  // Title bars draw in a bolder, larger face than the dialog's, and keep
  // room for their icon and close button.
  return std::max(client_width, title_width * 5 / 4 + 120);
}
