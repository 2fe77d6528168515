/*
 * One table of pages drives the notebook: it says which reslice planes, panorama and lower views a
 * page uses, and the engine functions read it through a lookup that turns an unknown kind into
 * Blank. A page change frees what the new page does not keep and then makes what it lacks, so
 * engines that both pages use live on. The remaining functions keep no state and compute slab
 * thickness, crop lists and plane orientations from their arguments alone.
 */
#include "app/logic/visual_page_rules.h"

#include "core/landmark.h"

#include <algorithm>
#include <cmath>

// clang-format off
const visual_page_row visual_page_table[8] = {
    {"Blank",     nullptr,             {false, false, false, false}, panorama_use::none,      lower_view::blank},
    {"Ortho",     "ortho.htm",         {false, true,  true,  false}, panorama_use::none,      lower_view::centre_and_corner},
    {"Reslice",   "reslice.htm",       {true,  false, false, false}, panorama_use::none,      lower_view::centre},
    {"Volume",    "volume.htm",        {false, false, false, false}, panorama_use::none,      lower_view::centre},
    {"Thickness", "vis_thickness.htm", {false, false, false, false}, panorama_use::none,      lower_view::centre},
    {"Pressure",  "vis_pressure.htm",  {false, false, false, true},  panorama_use::keep_size, lower_view::centre},
    {"Panorama",  "panorama.htm",      {false, false, false, false}, panorama_use::plain,     lower_view::centre},
    {"Spine",     "spine_intro.htm",   {false, false, false, true},  panorama_use::none,      lower_view::centre},
};
// clang-format on

int visual_page_count(bool pressure_task, bool spine_task) {
  // Spine is the last page, so its index plus one is the count.
  if (spine_task) return visual_page_index(VISUAL_SPINE, pressure_task, spine_task) + 1;
  return pressure_task ? 7 : 5;
}

int visual_page_at(long index, bool pressure_task, bool spine_task) {
  for (int k = VISUAL_ORTHO; k <= VISUAL_SPINE; ++k)
    if (visual_page_index((visual_page_kind)k, pressure_task, spine_task) == index) return k;
  return VISUAL_BLANK;
}

namespace {
const visual_page_row &row_of(int kind) {
  return visual_page_table[kind >= VISUAL_BLANK && kind <= VISUAL_SPINE ? kind : VISUAL_BLANK];
}
} // namespace

// From Pressure to Spine, plane 3 is on in both rows and keeps its engine, while the panorama is
// freed; from Ortho to Reslice, planes 1 and 2 go before plane 0 is made.
void free_engines_for(int kind, const engine_factory &f) {
  const visual_page_row &row = row_of(kind);
  for (int k = 0; k < 4; ++k)
    if (!row.planes[k] && f.has_plane(k)) f.free_plane(k);
  if (f.has_panorama()) f.free_panorama();
}

// Run free_engines_for first: planes are made only where has_plane denies them, but the panorama
// is made without asking has_panorama.
void make_engines_for(int kind, const engine_factory &f) {
  const visual_page_row &row = row_of(kind);
  if (row.panorama != panorama_use::none) f.make_panorama(row.panorama == panorama_use::keep_size);
  for (int k = 3; k >= 0; --k)
    if (row.planes[k] && !f.has_plane(k)) f.make_plane(k);
}

double slice_half_thickness(long v, long width, long height, double xscale, double yscale) {
  // For 512 x 512 pixels of 0.05 cm the base is about 18.1 cm; v = 200 gives all of it and v = 100
  // a quarter, about 4.5 cm.
  double base = ((double)width * xscale + (double)height * yscale) * 0.35355339059327373;
  // Written as a negation so that a NaN base, for which every comparison is false, also falls back
  // to 50.
  if (!(base > 0)) base = 50;
  return base * (double)v * (double)v / 40000.0;
}

wxString value_label(double value) { return wxString::Format(" %5.2lf  ", value); }

int opacity_slider_position(double opacity) { return (int)(opacity * 100); }

// An item's place differs from its object index as soon as an object lacks a surface: for {false,
// false, true} item 1 has the value 2. A missing name gives an empty label.
std::vector<crop_item> crop_surface_items(const std::vector<bool> &has_surface, const std::vector<wxString> &names) {
  std::vector<crop_item> items{{"(none)", crop_none}};
  for (size_t i = 0; i < has_surface.size(); ++i)
    if (has_surface[i]) items.push_back({i < names.size() ? names[i] : wxString(), (int)i});
  if (items.size() > 1) items.push_back({"(all)", crop_all});
  return items;
}

int crop_selection_after(bool surface_changed, int selected, size_t count) {
  if (surface_changed || selected < 0 || (size_t)selected >= count) return 0;
  return selected;
}

// Perpendicular unit vectors stay so. With normal (0, 0, 1) and up (0, 1, 0), 'X' gives normal (0,
// 1, 0) and up (0, 0, -1); four such turns restore the start.
plane_orientation quarter_turn(char axis, const plane_orientation &p) {
  switch (axis) {
  case 'X':
    return {p.up, -p.normal};
  case 'Y':
    return {p.normal.cross(p.up), p.up};
  case 'Z':
    return {p.normal, p.up.cross(p.normal)};
  default:
    return p;
  }
}

landmark_plane plane_through(vertex3d a, vertex3d b, vertex3d c) {
  // Moving B keeps a - b from being zero, since the up vector is divided by its length below.
  if (b == a) b = a + vertex3d{0, 1, 0};
  // The order of the points sets the side the normal faces: A (0, 0, 0), B (1, 0, 0), C (0, 1, 0)
  // give (0, 0, -1) with up (-1, 0, 0); exchanging B and C reverses the normal.
  vertex3d n = (a - c).cross(a - b);
  const double length = n.length();
  if (length != 0) n = n / length;
  if (n.x == 0 && n.y == 0 && n.z == 0) n = {0, 0, 1};
  const vertex3d u = (a - b) / (a - b).length();
  return {n, a, u};
}

bool plane_through_slots(const landmarks &store, const wxString slots[3], landmark_plane *out) {
  vertex3d p[3];
  for (int i = 0; i < 3; ++i) {
    // Returning here leaves *out untouched, so the caller must test the result before using it.
    if (slots[i].empty()) return false;
    landmarks::const_iterator found;
    p[i] = store.find(slots[i], &found) ? found->position : vertex3d{0, 0, 0};
  }
  *out = plane_through(p[0], p[1], p[2]);
  return true;
}

int size_slider_position(long pixels) { return (int)std::clamp(pixels, 24L, 5000L); }
