#pragma once
// What the frame view shows of the rest of the document where it meets the
// frame's plane: surface cuts with their centres, the shape model's target
// points, landmarks, surface curves and the thickness fitter's sampling lines.
// Each function answers window positions (see image_to_window) and colours;
// the canvas only draws them.

#include "analysis/thickness.h"
#include "core/colour.h"
#include "core/contour.h"
#include "core/landmark.h"
#include "surface/fit_model.h"
#include "views/logic/overlay_geometry.h"

#include <optional>
#include <vector>
#include <wx/string.h>

struct rgba_f {
  float r = 0, g = 0, b = 0, a = 1;
  bool operator==(const rgba_f &) const = default;
};

// An object's colour made lighter when it is dark and darker when it is light,
// so that marks on the object stand apart from its own outline.
rgba_f lightened_or_darkened(colour_t c);

// World centimetres into a frame: x and y in pixels, z the signed distance from
// the frame's plane in centimetres.
struct frame_transform {
  matrix16d to_frame; // world cm to frame cm
  double xscale = 0.01, yscale = 0.01;
  vertex3d operator()(const vertex3d &world) const;
};
// The current frame's, under the current calibration and pixel size; none when
// the frame has no pose.
std::optional<frame_transform> current_frame_transform();

// A label at window point p: drawn from one pixel below and left of it, moved
// a little right and up.
overlay_label point_label(const wxString &text, vertex2d p);

// ---- surface cuts ----------------------------------------------------------------------

struct surface_cut_marks {
  // Window positions of each cut contour of two points or more; a closed one
  // ends with its first point again.
  std::vector<std::vector<vertex2d>> strips;
  bool centre = false;             // the centroid lies within half a pixel of the plane
  std::vector<line_segment> cross; // its two strokes
  overlay_label label;             // the object's name there
};
// `cut`: the surface's cut with the frame plane, in frame pixels. `centroid`:
// the surface's centroid brought into the frame, none without a pose or with
// the display of centres off. Nothing at all when the cut has no contour.
surface_cut_marks surface_cut_geometry(const contour_set &cut, const image_to_window &map,
                                       const std::optional<vertex3d> &centroid, double xscale, const wxString &name);

// ---- shape-model target points -----------------------------------------------------------

struct target_mark {
  vertex2d at;          // window
  bool matched = false; // within the search range of a model vertex: bright red, else dark red
};
// The half-width, in pixels of width RES_XSCALE, of the slab in which target
// points show: the display compounding slider's value, or half a pixel at 0.
double target_slab(int compounding);
// Every target point near the plane that is not in `chosen` (ascending), then
// once for every model vertex whose closest target point it is, within the
// search range, that point again as matched. Nothing without a pose.
std::vector<target_mark> target_point_marks(const fit_model &model, const std::vector<unsigned> &chosen,
                                            const std::optional<frame_transform> &to_frame, int compounding,
                                            int search_range, const image_to_window &map);

// ---- landmarks ----------------------------------------------------------------------------

struct landmark_mark {
  vertex2d at; // window
  rgba_f colour;
  // A surface landmark's dashed circle, 37 window points, its radius the
  // landmark's distance from the plane.
  std::vector<vertex2d> circle;
  overlay_label label; // the name at the point
};
struct landmark_drag {
  bool dragging = false;
  const landmark_t *landmark = nullptr; // the one dragged, inside the list
  vertex2d pos;                         // the pointer, frame pixels
};
// The half-width in centimetres of the slab in which landmarks show: half the
// spacing of regular frames, or a quarter of the two pixel sizes for freehand data.
double landmark_slab(double xscale, double yscale, double zscale);
// The landmarks on frame `frame` (2D ones) or near its plane (the others, only
// with a pose; surface landmarks within four slab half-widths). `objects`: the
// 201 object records whose colours surface landmarks take (null: none).
std::vector<landmark_mark> landmark_marks(const landmarks &list, const std::optional<frame_transform> &to_frame,
                                          double xscale, double yscale, double zscale, long frame,
                                          const landmark_drag &drag, const contour_object *objects,
                                          const image_to_window &map);

// ---- surface curves -----------------------------------------------------------------------

// One segment of a curve within 5 pixels of the plane, in frame pixels (z too).
struct clipped_segment {
  bool drawn = false;
  // Two ends, or, when it pierces the plane, the strip B, crossing, A.
  std::vector<vertex3d> line;
  std::vector<float> alpha; // 1 - |z| / 5 at each point, 1 at the crossing
  bool crosses = false;     // line[1] is the crossing, marked with a dot
  vertex2d middle;          // the middle of the clipped segment
};
// The segment from a to b (frame pixels, z in pixels from the plane) clipped to
// the slab -5 <= z <= 5; not drawn when both ends lie beyond the same side.
clipped_segment clip_curve_segment(vertex3d a, vertex3d b);

struct curve_vertex {
  vertex2d at; // window
  float alpha = 1;
};
struct curve_piece {
  std::vector<curve_vertex> line; // a segment, or a strip through the plane
  bool dot = false;               // line[1] pierces the plane
};
struct curve_marks {
  rgba_f colour; // the object's, lightened or darkened
  std::vector<curve_piece> pieces;
  bool labelled = false;
  overlay_label label; // the name, at the first piece drawn
};
// The curve's segments near the plane (closed curves start from the last point,
// open ones from the first). Nothing without a pose.
curve_marks curve_geometry(const curve &c, const std::optional<frame_transform> &to_frame,
                           const contour_object *objects, const image_to_window &map);

// ---- the thickness line --------------------------------------------------------------------

struct thickness_marks {
  bool shown = false;
  std::vector<line_segment> dotted; // the neighbouring sampling lines
  line_segment main;                // the line through the surface point, solid
  struct point {
    vertex2d at;
    rgba_f colour;
  };
  std::vector<point> edges; // the fitted edges along the main line, in drawing order
};
// Shown only when the fitter holds a profile sampled in `frame`; edges only when
// the fit succeeded.
thickness_marks thickness_geometry(const thickness &t, long frame, const image_to_window &map);
