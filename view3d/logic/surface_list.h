#pragma once
// Which surfaces a paint of the 3D view draws, in what order and how: the slots
// to visit, the draw list sorted by opacity, each entry's colour and whether it is
// drawn opaque, translucent or not at all, and whether shadows and peeling run.

#include "view3d/logic/scene_colours.h"

#include <vector>

// The slots a surface pass visits: the objects in use while objects are shown,
// then the shape model's slot 200 while it is shown.
std::vector<int> surface_slots(bool see_draw, bool see_ssm, long max_objects);

struct surface_entry {
  int slot = 0;
  double opacity = 1;
  unsigned char rgb[3] = {};
  rgba colour{};
  bool opaque = false;
  bool translucent = false;
};

struct surface_style {
  bool programs_installed = false;
  long shader = 2; // RES_SHADER
  bool wireframe = false;
  bool volume_active = false;
};

// Sorts by opacity, highest first; equal opacities keep their order (ascending
// slots). Objects gathered for deletion show at 0.15 first.
void sort_surface_list(std::vector<surface_entry> &list, const std::vector<int> &to_delete);
// Each entry's colour (alpha 0: not drawn) and class.
void classify_surfaces(std::vector<surface_entry> &list, const surface_style &s);

// Some Mesa 5 drivers keep the last colour of one batch for the next: around the
// surface pass an empty batch makes them take the colour just set. True for a
// driver version string that names such a driver.
bool needs_empty_batch(const char *gl_version);
