/*
 * Decides which slots are visited, then orders the entries and gives each its colour and pass.
 * sort_surface_list lowers the opacity of entries due for deletion and classify_surfaces reads
 * that opacity, so sorting comes first.
 */
#include "view3d/logic/surface_list.h"

#include <algorithm>
#include <cstring>

std::vector<int> surface_slots(bool see_draw, bool see_ssm, long max_objects) {
  std::vector<int> slots;
  // Object slots end at 199, so none of them collides with the shape model's 200.
  if (see_draw)
    for (int k = 0; k < std::min(max_objects, 200L); ++k)
      slots.push_back(k);
  if (see_ssm) slots.push_back(200);
  return slots;
}

void sort_surface_list(std::vector<surface_entry> &list, const std::vector<int> &to_delete) {
  for (surface_entry &e : list)
    if (std::find(to_delete.begin(), to_delete.end(), e.slot) != to_delete.end()) e.opacity = 0.15;
  // Insertion: an entry passes its predecessor only while strictly more opaque.
  for (size_t i = 1; i < list.size(); ++i)
    for (size_t j = i; j > 0 && float(list[j].opacity) > float(list[j - 1].opacity); --j)
      std::swap(list[j], list[j - 1]);
}

void classify_surfaces(std::vector<surface_entry> &list, const surface_style &s) {
  for (surface_entry &e : list) {
    // Compared as float, so an opacity that rounds to 1 counts as opaque.
    const float o = float(e.opacity);
    e.colour = {e.rgb[0] / 255.f, e.rgb[1] / 255.f, e.rgb[2] / 255.f, o};
    e.opaque = e.translucent = false;
    float &alpha = e.colour[3];
    if (s.programs_installed && s.shader == 3 && o == 1) {
      // Clear Phong thickens towards the outline: it needs the translucent pass.
      alpha = 0.9999f;
      if (s.wireframe) {
        alpha = 1;
        e.opaque = true;
      } else if (s.volume_active)
        alpha = 0;
      else
        e.translucent = true;
    } else if (s.wireframe && o > 0) {
      // Wireframe is tested before the volume, so a faint surface is still drawn solid; at opacity
      // 0 neither class is set.
      alpha = 1;
      e.opaque = true;
    } else if (s.volume_active && o < 1)
      alpha = 0;
    else if (o == 1)
      e.opaque = true;
    else if (o > 0)
      e.translucent = true;
  }
}

bool needs_empty_batch(const char *gl_version) { return gl_version && std::strstr(gl_version, "Mesa 5"); }
