#pragma once
// The arithmetic of the 3D view's placement on the screen, fed plain values: the
// centre and size of the scene, the view orientation, the projection window and
// matrices, window pixels to world points and back, the size of marks, the zoom
// fit and the scroll offsets, and the half vectors of a reslice plane. Lengths in
// centimetres, angles in degrees, window sizes in pixels (y down, as the toolkit
// gives them).

#include "core/geometry.h"

struct reslice_info;

// ---- centre and extent -------------------------------------------------------------

struct cg_counters {
  vertex3d sum{0, 0, 0};
  vertex3d max{-1e10, -1e10, -1e10};
  vertex3d min{1e10, 1e10, 1e10};
  double count = 0;

  void add(const vertex3d &p);
  // The four corners (0, H), (0, 0), (W, 0), (W, H) of a frame W × H cm placed in
  // the world by `frame_to_world`.
  void add_frame(const matrix16d &frame_to_world, double W, double H);
};

struct scene_centre {
  vertex3d cg{0, 0, 0};
  double extent = 10;
};
// The mean of the counted points, and 2 × scale × the length of the largest offset
// from it to the bounding box per axis; (0, 0, 0) and 10 with nothing counted, and
// an extent of 0 becomes 10.
scene_centre centre_from_counters(const cg_counters &c, double scale);

// ---- orientation -----------------------------------------------------------------

// View z (towards the viewer) and view x (to the right); up is z × x.
struct view_axes {
  vertex3d z{0, 0, 1};
  vertex3d x{1, 0, 0};
};
// x normalised, z made orthogonal to x and normalised; a zero vector stays zero.
view_axes orthogonalised(const vertex3d &z, const vertex3d &x);
// Both vectors of an orthogonalised pair are non-zero, so they span a view.
bool usable_axes(const view_axes &a);

// ---- zoom, view angle and scrolling ------------------------------------------------

// The perspective's full opening angle, held within 0 (orthographic) to 90.
long usable_view_angle(long angle);
// The scene's size in window pixels: the integer part of extent × zoom / xscale,
// 0 when not a number and saturated far below the int range.
int scene_pixels(double extent, double zoom, double xscale);
// Window pixels per centimetre, zoom / xscale, held where the scene spans from
// 1 / zoomed_extent_limit to zoomed_extent_limit pixels (the most scene_pixels
// counts), so that the window on the scene neither shrinks to nothing nor grows
// without bound, whatever the zoom and the pixel size (0 or not a number included).
double pixels_per_cm(double zoom, double xscale, double extent);
// The zoom that shows 1.5 scenes across the smaller side of a window W × H; 0 when
// there is nothing to fit to (the caller keeps its zoom).
double fitted_zoom(int W, int H, double xscale, double extent);
// The offset of a window `client` pixels wide on a scene p pixels wide at fraction
// `focus`: the integer part of (p − client) × focus (+ 0.5 when rounding), 0 when the
// scene fits.
int focus_offset(int p, int client, double focus, bool round);
// The fraction of a bar of `range` at position q for a window `client` wide; `old`
// when the bar leaves no room to scroll.
double focus_of_position(int q, int range, int client, double old);

// ---- projection ------------------------------------------------------------------

struct view_window {
  double left = 0, right = 0, bottom = 0, top = 0;
};
// The part of the scene plane a window w × h shows at `pixels_per_cm`: centred
// where the scene fits in a direction, else placed by the scroll offsets. A
// window of no size counts as one pixel, so the part is never empty.
view_window window_on_scene(int w, int h, double pixels_per_cm, double extent, int scroll_x, int scroll_y);

struct view_projection {
  matrix16d projection;
  double eye_distance = 0; // from the eye to the centre
  double near_plane = 0, far_plane = 0;
};
// Orthographic for view_angle 0, else a perspective whose opening angle spans the
// scene's half size at the eye distance, with the near plane never closer than a
// sixteenth of that distance.
view_projection make_projection(const view_window &w, double extent, long view_angle);
// World to eye: the eye at distance d from cg along view z, looking at cg.
matrix16d make_modelview(const vertex3d &cg, const view_axes &axes, double d);

// ---- pixels and world --------------------------------------------------------------

struct gl_viewport {
  int x = 0, y = 0, width = 1, height = 1;
};
// The world point under window pixel (x, y) at window depth `depth` (0 near, 1 far).
vertex3d window_to_world(const matrix16d &modelview, const matrix16d &projection, const gl_viewport &v, double x,
                         double y, double depth);
// The window pixel of a world point, and its window depth as z.
vertex3d world_to_window(const matrix16d &world_to_ndc, const gl_viewport &v, const vertex3d &p);
// A depth read back under the pointer lies on something drawn (not the
// background nor the far plane).
bool depth_hits_scene(float depth);

// The world length at p that shows as a tenth of the font size: constant on the
// screen at any depth in perspective.
double sphere_factor(int font_size, double xscale, double zoom, long view_angle, const matrix16d &modelview,
                     double eye_distance, const vertex3d &p);

// ---- reslice planes ----------------------------------------------------------------

struct plane_vectors {
  vertex3d half_width, half_height, half_depth;
};
// Half the plane's width along up × normal, half its height along up, and its
// slice half thickness along the normal, in world centimetres.
plane_vectors locate_plane(const reslice_info &plane, double xscale);
