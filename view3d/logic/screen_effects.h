#pragma once
// What the 3D view's screen-space effects decide before any GL call: the
// depth-of-field blur and its passes, the reach of the ambient occlusion, where
// light 1 looks from and what its shadow map covers, which depth textures a
// peeled layer writes and reads, the format that lets the window's depth
// buffer be copied into a texture, and the symbols a surface program is built with.

#include "core/geometry.h"
#include "surface/surf_mesh.h"

#include <string>
#include <vector>

// The settings as the effects use them: a settings file cannot make a paint run
// without end or blur past the slider's reach.
long effect_translucent_layers(long layers);
long effect_occlusion_range(long range);
double effect_focus_range(double range);

// ---- depth of field ----------------------------------------------------------------

// The window depth of the view's centre: 0.5 in an orthographic view, else that
// of the point eye_distance in front of the eye, kept within 0.2 to 0.9.
float focus_centre_depth(long view_angle, const matrix16d &projection, double eye_distance);
// The depth in focus for RES_FOCUS_DEPTH f: 0, 0.5 and 1 give 0.2, c and 0.9; f
// is held within 0 to 1 (the centre when not a number).
float focus_depth(double f, float centre);
// The blur radius in pixels, growing with the distance of the focus from the
// nearer end of the depth range.
float focus_radius(int client_height, double range, float z);

enum class blur_image { colour_copy, intermediate, view };
struct blur_pass {
  blur_image source, target;
  float width, increment;
};
// One pass up to r 8, two up to 64 (s = √r), three above (s = ∛r): each pass
// samples at most about 8 increments to each side.
std::vector<blur_pass> focus_passes(float r);

// ---- ambient occlusion -------------------------------------------------------------

struct occlusion_plan {
  float unit = 0;        // S / 250
  float reach = 0;       // pixels covered by one unit
  float steps = 0;       // filter steps, at most 4
  float step_length = 0; // reach / steps
  float a = 0;           // range × step length
  float depth_range = 0; // unit × range
  // Blurs across and then along the rows: 1, or 0 when the reach is under a pixel.
  long repeats = 0;
  // Pixels between the blur's taps, at scale_depth from the eye in a perspective
  // view (0 in an orthographic one); taps lie closer together the farther away.
  float spacing = 0;
  double scale_depth = 0;
};
// Taps each side of a pixel in one blur; the Gaussian's deviation is half of them.
constexpr int occlusion_taps = 4;
// S the scene's extent, E the eye distance, R the range (clamped by the caller),
// xscale centimetres per pixel at zoom 1.
occlusion_plan plan_occlusion(double extent, double eye_distance, long range, double zoom, double xscale,
                              bool perspective);

// ---- what the eye sees of a closed surface ------------------------------------------

// Whether a sphere, or each of n points, lies wholly beyond the near plane of a
// view (modelview rigid, the eye looking down its -z): then of a closed surface
// within the sphere, or with those vertices, the eye meets a face turned towards
// it first, and the faces turned away may be left out of a depth map seen from
// the eye. A surface is asked of its bounding sphere first, then of its points.
bool beyond_near_plane(const matrix16d &modelview, double near_plane, const vertex3d &centre, double radius);
bool beyond_near_plane(const matrix16d &modelview, double near_plane, const point_t *points, int64_t n);

// ---- light 1 as a shadow caster ----------------------------------------------------

enum class light_kind { directional, point, landmark };
light_kind light_kind_of(float w);

// The view from light 1 (light_view) and its distance v from the view's centre.
struct light_frame {
  matrix16d view;
  double distance = 0;
};
light_frame light_view(const float *key_light_position, double extent, double eye_distance, const matrix16d &modelview);

// A box about every listed surface's bounding sphere, in the light's view.
struct light_box {
  vertex3d lo, hi;
  bool empty = true;
  void add(const vertex3d &centre, double radius);
};

// The light's projection, widened to the window's aspect k so that shadow-map
// texels stay square and the whole box is covered; half_width is the box's
// half-width the blur width follows.
struct light_projection {
  matrix16d matrix;
  double half_width = 0;
};
light_projection project_light(light_kind kind, const light_box &box, double aspect, double distance);

// The width of one shadow-map texel in screen pixels, rounded; 0 skips the blur.
int shadow_blur_width(double zoom, double half_width, int client_width, double xscale);

// ---- depth peeling -------------------------------------------------------------------

enum class peel_texture { none, depth_a, depth_b, depth_c, accumulator, layer };
struct peel_targets {
  peel_texture depth, previous, colour;
};
peel_targets peel_layer(int i);

// The depth format of a texture the window's depth buffer can be copied into.
enum class depth_format { depth24_stencil8, depth16, depth24, depth32f, depth32 };
depth_format depth_copy_format(int stencil_bits, int depth_bits, bool float_depth);

// ---- surface programs ----------------------------------------------------------------

// Where a surface program reads the occlusion from, given the textures of the
// shadow and of the occlusion (0 for none): 0 nowhere, 1 the occlusion's texture,
// 2 the alpha of the shadow's, when both are one texture.
int occlusion_read(unsigned shadow_texture, unsigned occlusion_texture);

// The symbols a surface program is built with for one draw, so that what the draw
// switches off is left out of it: the depth placed radially about a light at a
// landmark (the only switch of a depth-only draw), the peeled layer's depth test,
// the shadow texture and where the occlusion is read from (occlusion_read).
std::vector<std::string> depth_program_symbols(bool radial_depth);
std::vector<std::string> surface_program_symbols(bool radial_depth, bool depth_peeling, bool radiant_shadows,
                                                 int ambient_occlusion);
