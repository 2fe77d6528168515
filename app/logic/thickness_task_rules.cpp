/*
 * Holds the Thickness task page's rules: what each technique fixes or fits, how level texts become
 * values and back, which surfaces can be mapped, and how result files are named. Levels are stored
 * in the fit's own units, with fitted_level standing for a value left to the fit; blur alone is
 * converted, between a sigma in cm and a full width in mm. The surface lists are rebuilt from the
 * slots each time, with the earlier selection passed in and the new one handed back for the next
 * rebuild.
 */
#include "app/logic/thickness_task_rules.h"

#include "core/file_name_part.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

constexpr double fwhm_per_sigma = 2.3548; // full width at half maximum of a unit Gaussian

// A level is open to entry exactly when it is not fitted, so enabled is derived from fitted. The
// layers and widen_line members stay at their defaults for the caller to change.
thickness_technique preset(std::array<bool, 6> flags, std::array<bool, level_count> fitted, bool estimate) {
  thickness_technique t;
  t.writes = true;
  t.flags = flags;
  t.fitted = fitted;
  for (int l = 0; l < level_count; ++l)
    t.enabled[l] = !fitted[l];
  t.estimate_with_surfaces = estimate;
  return t;
}

// Reads the whole text as one number in the "C" locale, blanks first allowed.
std::optional<double> read_number(const wxString &text) {
  // Made once and kept for the life of the program. With the user's locale, a decimal comma
  // setting would stop the reading of "1.5" at the point.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  const std::string s = text.ToStdString();
  if (s.empty()) return std::nullopt;
  const char *start = s.c_str();
  char *end = nullptr;
  // strtod_l leaves errno alone on success, so an old ERANGE would otherwise reject a good number.
  errno = 0;
  const double v = strtod_l(start, &end, c_locale);
  // Refuses text with no number, anything left over ("12 mm", or even a trailing blank), values
  // out of range, and the "inf" and "nan" that strtod accepts.
  if (end == start || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  return v;
}

} // namespace

const std::array<const char *, 9> &technique_names() {
  // The position is the type number that technique_of takes, so the two must keep the same order.
  static const std::array<const char *, 9> names = {"Manual",      "Auto threshold", "FWHM", "CBM v1", "CBM v2",
                                                    "Endo CBM v2", "SSC-CBM",        "HRTC", "Offset"};
  return names;
}

std::optional<thickness_technique> technique_of(long type) {
  constexpr bool T = true, F = false;
  switch (type) {
  // Manual does not go through preset: it opens the levels for entry and leaves writes, flags and
  // fitted at their defaults.
  case 0: {
    thickness_technique manual;
    manual.enabled = {T, T, T, T, T};
    manual.estimate_with_surfaces = true;
    return manual;
  }
  case 1:
    return preset({T, F, T, F, F, T}, {T, T, T, T, T}, false);
  case 2:
    return preset({T, F, F, F, F, T}, {T, T, T, T, T}, false);
  case 3:
    return preset({F, F, F, F, F, T}, {T, F, T, T, T}, true);
  case 4:
    return preset({F, T, F, F, F, T}, {T, F, T, F, F}, true);
  case 5:
    return preset({F, T, F, F, T, T}, {T, F, T, F, F}, true);
  case 6:
    return preset({F, F, F, T, T, T}, {T, T, T, T, T}, true);
  case 7: {
    thickness_technique t = preset({F, F, T, F, T, T}, {T, T, T, T, T}, false);
    t.widen_line = true;
    return t;
  }
  case 8: {
    thickness_technique t = preset({F, F, F, F, F, F}, {T, T, T, T, T}, false);
    t.layers = false;
    return t;
  }
  default:
    return std::nullopt;
  }
}

bool level_text_readable(const wxString &text) { return read_number(text).has_value(); }

double level_from_text(const wxString &text, bool blur) {
  const std::optional<double> n = read_number(text);
  // Empty or unreadable text hands the level to the fit; level_text_readable tells that case from
  // a typed number.
  if (!n) return fitted_level;
  // A width of 4.71 mm is stored as a sigma of about 0.2 cm, which show_level turns back into
  // "4.71".
  return blur ? *n / (10 * fwhm_per_sigma) : *n;
}

level_display show_level(double value, bool blur, std::optional<double> fitted_value) {
  const auto text = [blur](double v) {
    return blur ? wxString::Format("%.2lf", 10 * v * fwhm_per_sigma) : wxString::Format("%.0lf", v);
  };
  // An exact comparison with the marker. The second member is true when the level is left to the
  // fit, whether or not a fitted value exists to show.
  if (value != fitted_level) return {text(value), false};
  if (fitted_value) return {text(*fitted_value), true};
  return {wxString(), true};
}

// The cast truncates to whole millimetres: 1.29 cm gives position 12, which reads back as 1.2 cm.
int line_slider_position(double line_cm) { return (int)(10 * line_cm); }
double line_from_slider(int position) { return position / 10.0; }

wxString line_width_label(long width, double xscale_cm) {
  return wxString::Format("Line width (pixels), = %.2lf mm:", 2.0 * (double)width * xscale_cm * 10);
}

wxString value_units(bool image_data, const wxString &units) { return image_data ? units : wxString("??"); }

std::array<wxString, 3> level_density_labels(const wxString &units) {
  return {wxString::Format("Outer density (%s)", units), wxString::Format("Cortical density (%s)", units),
          wxString::Format("Inner density (%s)", units)};
}

// A number below 1 sets no limit, so 0 passes with anything; two equal layers, such as 5 and 5, do
// not.
bool layers_in_order(long outer, long inner) { return outer < 1 || inner < 1 || outer < inner; }

thickness_lists rebuild_thickness_lists(const std::vector<thickness_slot> &slots, thickness_current before, bool replay,
                                        int alternate_before, bool offered) {
  thickness_lists l;
  l.current.push_back("(none)");
  // Pairs "(none)" with -1, so that current and current_objects share their indices.
  l.current_objects.push_back(-1);
  for (size_t i = 0; i < slots.size(); ++i) {
    l.alternate.push_back(slots[i].name);
    if (slots[i].has_surface) {
      l.current.push_back(slots[i].name);
      l.current_objects.push_back((int)i);
    }
  }
  // Compared unsigned: no selection before gives the first entry.
  l.alternate_selection = (unsigned)alternate_before < l.alternate.size() ? alternate_before : 0;
  l.have_surfaces = l.current.size() > 1;
  if (!l.have_surfaces)
    l.note = std::any_of(slots.begin(), slots.end(), [](const thickness_slot &s) { return s.has_contours; })
                 ? "No object has a surface to map: \"Update\" under \"All objects\" on the Draw page makes them "
                   "from the objects' contours."
                 : "No object has a surface to map: draw an object's contours on the Draw page, then press "
                   "\"Update\".";
  // The current object, or the one kept aside since its surface went: kept
  // aside until its surface is back, and current again when an undo or redo
  // gave it back.
  const long wanted = before.object >= 0 ? before.object : before.away;
  // The search starts after "(none)", whose -1 must not match a wanted object.
  const auto entry = std::find(l.current_objects.begin() + 1, l.current_objects.end(), wanted);
  const bool back = wanted >= 0 && entry != l.current_objects.end();
  // A current object that still has its surface stays selected. One kept aside is selected again
  // only on a replay; if its surface returns in another way, neither branch runs and it is not
  // reselected here.
  if (back && (before.object >= 0 || replay))
    l.current_selection = (int)(entry - l.current_objects.begin());
  else if (!back)
    l.away = wanted;
  // Until a surface has been offered, the first one is chosen in place of "(none)".
  if (!offered && l.have_surfaces && l.current_selection == 0) l.current_selection = 1;
  l.mapping_enabled = l.current_selection > 0;
  return l;
}

// Takes the slots by value because it clears surfaces in its own copy, which lets a loss pass down
// a chain: if slot 0 has no surface, slot 1 made from it is cleared, and then slot 2 made from
// slot 1.
std::vector<int> orphaned_layers(std::vector<thickness_slot> slots) {
  std::vector<int> layers, cleared;
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].has_surface && slots[i].source >= 0) layers.push_back((int)i);
  for (int k : layers) {
    const int source = slots[k].source;
    // A source index beyond the list counts as a lost surface.
    if (source < (int)slots.size() && slots[source].has_surface) continue;
    slots[k].has_surface = false;
    cleared.push_back(k);
  }
  return cleared;
}

wxFileName script_thickness_name(const wxString &results_name, const wxString &results_dir, const wxString &data_name,
                                 const wxString &surface, bool load_name, bool *unnamed) {
  wxFileName name(results_name);
  name.SetPath(results_dir);
  const wxString ext = load_name ? wxString("bin") : wxFileName(data_name).GetExt();
  if (ext.empty())
    name.ClearExt();
  else
    name.SetExt(ext);
  wxString entry = surface;
  // Trimmed before the emptiness test, so a surface name of blanks alone counts as unnamed, and
  // the results name is then returned without a surface part or suffix.
  entry.Trim(true);
  *unnamed = entry.empty();
  if (entry.empty()) return name;
  entry.Replace(" ", "_");
  entry = file_name_part(entry);
  // Results "scan" and surface "left femur" give "scan_left_femur_thick_dat" when loading,
  // provided file_name_part leaves the entry as it is.
  name.SetName((name.GetName().empty() ? entry : name.GetName() + "_" + entry) + (load_name ? "_thick_dat" : ""));
  return name;
}
