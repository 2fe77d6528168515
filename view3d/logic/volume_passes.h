#pragma once
// How the volume is lit by the key light when radiant shadows are on: which way
// the slices face (towards the viewer, tilted towards a distant light, or as
// pyramids fanning out from a near one), how many passes are drawn and in which
// order, and what each pass hands the program. Plain values in, plain values out.

#include "view3d/logic/volume_geometry.h"

#include <string>
#include <vector>

// Where the key light is for the volume: off (no radiant shadows or no key
// light), a direction (light at infinity) or a point.
enum class volume_light { none, infinity, finite };

volume_light volume_light_kind(bool radiant_shadows, float key_light, const float key_light_position[4]);

// The tilt τ of the slicing normal towards a light at infinity whose eye-space
// direction has z component `light_z`: 0.5 across the view axis, down to 0 at 30°
// from it and beyond.
double slicing_tilt(double light_z);

// The slicing normal for a light at infinity: the view axis tilted by the tilt
// towards the light (`behind` false) or away from it (`behind` true).
vertex3d tilted_normal(const vertex3d &light, bool behind);

// The four triangles of the pyramid that fans out from a near light (apex at the
// origin, base at z = h/2), and the unit normal of each.
std::vector<std::vector<vertex3d>> pyramid_triangles(double h);
vertex3d triangle_normal(const std::vector<vertex3d> &t);

// The two depth ranges of the pyramid slicing, widened to whole steps: along the
// view axis (where the slicing starts) and over the four faces (where it ends).
struct pyramid_ranges {
  slice_range view, faces;
};
pyramid_ranges pyramid_depth_ranges(const std::vector<vertex3d> &corners, const vertex3d &p0, double step);

struct volume_light_inputs {
  bool radiant_shadows = false;
  bool ambient_scatter = false;
  bool opaque_drawn = false; // O: opaque geometry was drawn before the volume
  volume_light kind = volume_light::none;
  float key_light = 0, head_light = 0, specular_light = 0, ambient_light = 0;
  float key_light_z = 0;  // third component of the key light position (a direction's z at infinity)
  long brightness = 0;    // RES_VOLUME_BRIGHTNESS
  double faces_high = 0;  // near light: high end of the pyramid's face range
  double light_eye_z = 0; // near light: its eye-space z
  double light_ndc_z = 0; // near light: its depth after the projection
};

struct volume_pass {
  bool front_to_back = true;
  int program = 15;
  float lighting[4] = {};
  bool depth_writing = false;
  bool opaque_shadows = false;
};

struct volume_pass_plan {
  bool B = false, F = false, O = false;
  int usual_program = 15; // P0
  float usual_lighting[4] = {};
  float light1_z = 0;
  std::vector<volume_pass> passes; // one or two
};

volume_pass_plan plan_volume_passes(const volume_light_inputs &in);

// The first light pair starts dark-flagged (alpha 0) when a near light sits
// inside the draw box (texture coordinates strictly inside) and on the screen
// (its projection within 1 of the origin of normalised device coordinates).
bool light_inside_view(volume_light kind, const vertex3d &light_texture, const volume_box &box, double ndc_x,
                       double ndc_y);

// The symbols a pass's program is built with for the paint's settings, so that
// what they switch off is left out of it: smoothed levels (`interpolation` 2 and
// above), ambient light shut out by the data around (`occlusion`, in voxels, above
// 0) and the object labels' colours.
std::vector<std::string> volume_program_symbols(int interpolation, long occlusion, bool object_labels);
