/*
 * Turns measurements, object facts and control events into the Draw page's texts, flags and stored
 * values. Lengths arrive in centimetres or pixels and are scaled to the printed unit in each text
 * function, with dashes standing in where there is nothing to measure. The setting controls are
 * driven by one table: a control's id finds its row, and the row tells how the event value becomes
 * the value to write.
 */
#include "app/logic/draw_page_rules.h"

#include "app/control_ids.h"

#include <cmath>

wxString volume_text(bool has_surface, bool has_contours, double cached, double surface) {
  if (!has_surface && !has_contours) return "Volume: ---.--- cm^3";
  double v = cached;
  // With a cached volume of 12 and a surface of 11.8, 12 is shown; if the surface gives 0.00005,
  // that is shown instead, as 0.050 mm^3.
  if (has_surface && (v == 0 || surface < 0.0001)) v = surface;
  // Small volumes, negative ones included, switch to mm^3, so 0.05 reads 50.000; above 10000 the
  // unit is m^3, so 20000 reads 0.020.
  if (v < 0.1) return wxString::Format("Volume: %.3lf mm^3", v / 0.001);
  if (v > 10000) return wxString::Format("Volume: %.3lf m^3", v / 1000000);
  return wxString::Format("Volume: %.3lf cm^3", v);
}

wxString area_text(bool found, double area, double xscale, double yscale) {
  if (!found || area < 0) return "Area: ---.--- mm^2";
  // The 100 is mm^2 per cm^2: 400 square pixels of 0.05 by 0.05 cm make 100.000 mm^2.
  return wxString::Format("Area: %.3lf mm^2", area * 100 * xscale * yscale);
}

wxString perimeter_text(bool found, double perimeter, double xscale) {
  if (!found) return "Perimeter: ---.--- mm";
  return wxString::Format("Perimeter: %.3lf mm", perimeter * 10 * xscale);
}

wxString position_text(bool has_surface, vertex3d c) {
  if (!has_surface) return "At: ---.-, ---.-, ---.- mm";
  return wxString::Format("At: %.1lf, %.1lf, %.1lf mm", c.x * 10, c.y * 10, c.z * 10);
}

wxString enclosed_text(const enclosed_values &v) {
  if (!v.sixteen_bit)
    return wxString::Format("Average %0.4f, range %.0f to %.0f, in %s", v.mean, v.minimum, v.maximum, v.name);
  // A raw mean of 1100 with hum 1 and hub -1000 is 100; a bmd_offset of 10 and bmd_scale of 1.5
  // then give a density of 60.
  const double mean = v.mean * v.hum + v.hub;
  const double lo = v.minimum * v.hum + v.hub;
  const double hi = v.maximum * v.hum + v.hub;
  const double density = (mean - v.bmd_offset) / v.bmd_scale;
  // With the default offset 0 and scale 1 the density equals the mean exactly, and the mg/cm^3
  // part is left out.
  if (density == mean)
    return wxString::Format("Average %.0f %s, range %.0f to %.0f, in %s", mean, v.units, lo, hi, v.name);
  return wxString::Format("Average %.0f %s (%.0f mg/cm^3), range %.0f to %.0f, in %s", mean, v.units, density, lo, hi,
                          v.name);
}

wxString no_intersection_text(const wxString &name) { return wxString::Format("%s does not intersect frame", name); }

// The bracket opened here is closed by threshold_values_text, so the two texts belong side by
// side.
wxString threshold_units_text(const wxString &units) { return wxString::Format("(%s:", units); }

wxString threshold_values_text(long lo, long hi, long anti, double centre, double width) {
  auto text = [&](long t) -> wxString {
    if (t == 0) return "none";
    // The factor is 1/256, so 256 levels span the window width and level 127 falls on its centre.
    // With centre 40 and width 400, level 191 gives 64 * 400 / 256 + 40 = 140.
    return wxString::Format("%.0lf", (t - 127) * width * 0.00390625 + centre);
  };
  return wxString::Format(" %s / %s / %s)", text(lo), text(hi), text(anti));
}

draw_enabling draw_enabling_for(const draw_facts &f) {
  draw_enabling e;
  e.all_update_delete_save = f.any_surface || f.any_contours;
  e.all_revert = f.any_surface;
  e.current_update_delete_save = f.current_surface || f.current_contours;
  // Reverting the current object takes both its surface and its contours, while reverting all asks
  // only that some surface exists.
  e.current_revert = f.current_surface && f.current_contours;
  e.contour_slider = f.current_contours;
  e.imports = f.pos_rec && f.frames != 0;
  e.cmap_checks = f.frames != 0;
  e.find = f.current_surface;
  return e;
}

bool labels_acceptable(const unsigned short *pixels, size_t count, unsigned short padding, double hum, double hub) {
  double highest = 0, lowest = 1e10;
  bool counted = false;
  for (size_t i = 0; i < count; ++i) {
    // A padding of 0 means there is none, so pixels of 0 are then checked like the rest.
    if (padding != 0 && pixels[i] == padding) continue;
    const double v = pixels[i] * hum + hub;
    // The slack absorbs rounding in the slope. A slope of 0.5 turns raw 3 into 1.5, which ends the
    // scan at once.
    if (std::fabs(v - std::round(v)) > 0.01) return false;
    counted = true;
    if (v > highest) highest = v;
    if (v < lowest) lowest = v;
  }
  // The range is judged after the scan, so a value of -0.005 passes the whole-number test but is
  // refused here.
  return !counted || (lowest >= 0 && highest < 256);
}

const std::vector<setting_handler> &draw_setting_handlers() {
  using enum setting_value;
  // Built on the first call and kept until the program ends, so the row pointers
  // draw_setting_handler hands out stay valid. Flags can be combined, as for the thickness slider;
  // 0 means no special treatment.
  static const std::vector<setting_handler> table = {
      {ID_SURFACE_RESOLUTION, choice, L"RES_SURFACE_RESOLUTION", SETTING_GEOMETRY},
      {ID_SURFACE_SMOOTHING, choice, L"RES_SURFACE_SMOOTHING", SETTING_GEOMETRY},
      {ID_SURFACE_CONNECT_OBJECTS, ticked, L"RES_SURFACE_CONNECT_OBJECTS", SETTING_GEOMETRY},
      {ID_SURFACE_CONNECT_HOLES, ticked, L"RES_SURFACE_CONNECT_HOLES", SETTING_GEOMETRY},
      {ID_SURFACE_COVER, ticked, L"RES_SURFACE_COVER", SETTING_GEOMETRY},
      {ID_SURFACE_COMPOUND, choice_less_one, L"RES_SURFACE_COMPOUND_TYPE", SETTING_COMPOUND},
      {ID_SURFACE_THICK, position, L"RES_SURFACE_COMPOUND_THICK", SETTING_COMPOUND | SETTING_DRAG},
      {ID_CMAP_BINARY, ticked, L"RES_CMAP_BINARY", SETTING_LABELS_OFF},
      {ID_SEGMENT_TYPE, choice, L"RES_SEGMENT_TYPE", 0},
      {ID_SEGMENT_FRAME, position, L"RES_SEGMENT_FRAME", 0},
      {ID_SEGMENT_RANGE, position, L"RES_SEGMENT_RANGE", SETTING_DRAG},
      {ID_SEGMENT_OBJECTS, position, L"RES_SEGMENT_OBJECTS", SETTING_DRAG},
      {ID_SEGMENT_CONNECTED, ticked, L"RES_SEGMENT_CONNECTED", 0},
      {ID_SEGMENT_RIDGES, ticked, L"RES_SEGMENT_RIDGES", 0},
      {ID_SEGMENT_VALLEYS, ticked, L"RES_SEGMENT_VALLEYS", 0},
      {ID_JUMP_THRESH, position, L"RES_JUMP_THRESH", SETTING_DRAG},
      {ID_CONCAVITY_STRENGTH, position, L"RES_CONCAVITY_STRENGTH", SETTING_DRAG},
      {ID_SIMPLIFY_THRESH, position, L"RES_SIMPLIFY_THRESH", SETTING_DRAG},
      {ID_GREY_LO, position, L"RES_CMAP_GREY_LO", 0},
      {ID_GREY_HI, position, L"RES_CMAP_GREY_HI", 0},
      {ID_GREY_ANTI, position, L"RES_CMAP_GREY_ANTI", 0},
      {ID_RED_LO, position, L"RES_CMAP_RED_LO", 0},
      {ID_RED_HI, position, L"RES_CMAP_RED_HI", 0},
      {ID_BLUE_LO, position, L"RES_CMAP_BLUE_LO", 0},
      {ID_BLUE_HI, position, L"RES_CMAP_BLUE_HI", 0},
  };
  return table;
}

// Returns the first row with the id, so a second row for the same control would never be reached.
// An id outside the table gives nullptr, which callers must test.
const setting_handler *draw_setting_handler(int id) {
  for (const setting_handler &h : draw_setting_handlers())
    if (h.id == id) return &h;
  return nullptr;
}

long setting_value_of(const setting_handler &h, long event_value) {
  switch (h.value) {
  case setting_value::choice_less_one:
    // The first entry, selection 0, is stored as -1.
    return event_value - 1;
  case setting_value::ticked:
    return event_value != 0 ? 1 : 0;
  // Choices and slider positions are written unchanged.
  default:
    return event_value;
  }
}
