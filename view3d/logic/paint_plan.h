#pragma once
// The order in which a paint of the 3D view runs its drawing passes, from the
// display switches of the moment: the textures first, then the backdrop, the lines
// and marks, the planes (before the surfaces when they are opaque), the surfaces,
// the volume and the full-window effects.

#include <vector>

enum class outline_pass {
  frame_texture,  // rebuild the current frame's texture
  plane_textures, // rebuild the marked reslice planes' textures
  background,
  orientation, // patient orientation letters
  outlines,    // frame outlines and contours
  curves,
  landmarks,
  thickness,      // the thickness fit's sampling lines
  current_frame,  // the current frame's textured plane
  reslice_planes, // the four reslice planes
  surfaces,
  volume,
  depth_of_field,
};

struct paint_switches {
  bool frame_texture_changed = false;
  bool orientation_known = false; // DICOM data with a known orientation, RES_DISPLAY_COG set
  bool see_outlines = false;      // RES_SEE_OUTLINES not 0
  bool see_draw = false;
  bool see_mark = false;
  bool see_ssm = false;
  bool thickness_page = false; // the Thickness visual page is current
  double reslice_opacity = 1;
  bool volume_active = false;
};

// The passes of a paint with a scene, up to and including the volume.
std::vector<outline_pass> scene_passes(const paint_switches &s);

struct paint_outcome {
  bool volume_active = false; // still set after the volume pass
  bool surfaces_drawn = false;
  bool peeling_done = false; // depth peeling drew the planes among its layers
  bool lit_shadows = false;  // radiant shadows with a head light or a key light in front
};
// The passes after the volume. Translucent planes come after the surfaces unless
// depth peeling drew them or the volume is shown.
std::vector<outline_pass> closing_passes(const paint_switches &s, const paint_outcome &o);
