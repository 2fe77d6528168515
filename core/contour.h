#pragma once
// The records of the user's segmentation: 2-D contours in frame pixels, the
// contours of one object on one frame, 3-D curves on surfaces and objects.
// All of them copy deeply (plain vectors and strings) and hold no resources.
// Measures live in contour.cpp, editing operations in contour_ops.cpp.

#include "core/colour.h"
#include "core/geometry.h"
#include "core/surf_intersection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <wx/string.h>

// One closed or open 2-D polyline, vertices in pixels of its frame (pixel
// column c covers x from c to c + 1).
struct contour {
  using iterator = std::vector<vertex2d>::iterator;

  std::vector<vertex2d> vertices;
  // A segment joins the last vertex back to the first.
  bool closed = false;
  // One value per vertex after update_concave; empty otherwise.
  std::vector<double> concavity;

  // Signed area in square pixels: with y down, clockwise on screen is negative.
  // An open contour is measured without its missing closing segment.
  double area() const;
  // The signed area; writes the centroid when the area is not 0.
  double centroid_and_area(vertex2d *centroid) const;
  // Length of the polyline (closing segment included when closed), y
  // differences scaled by aspect (RES_YSCALE / RES_XSCALE).
  double perimeter(double aspect) const;
  // Even-odd test; the segment from the last vertex to the first always counts.
  bool point_inside(vertex2d p) const;

  // Editing (contour_ops.cpp). Iterators point into vertices; "within tol"
  // means a squared distance strictly below tol*tol.
  // Whether pt is on the contour: *a == *b at a vertex hit, the segment's two
  // ends at a segment hit; untouched on a miss.
  bool close(vertex2d pt, iterator *a, iterator *b, double tol);
  // The same for one of the contour's own vertices, ignoring v and its segments.
  bool close(iterator v, iterator *a, iterator *b, double tol);
  // Where pt lies on the segment s-e: 0 nowhere, 1 at s, 2 at e, 3 inside.
  int close_to_segment(vertex2d pt, iterator s, iterator e, double tol);
  // Ends a drawn stroke lifted at pt: cuts off the lead-in and closes it where
  // the pen came back onto the stroke's first half, or leaves it open.
  bool finish(vertex2d pt, double tol);
  // Thins the vertices by farthest-point splitting to tol pixels.
  void simplify(double tol);
  // Fills concavity: per vertex, the area of the deepest bay it lies in over
  // the squared width of the bay's mouth, kept only at the peaks.
  void update_concave();

  // Repair (contour_repair.cpp). Pulls vertices past neighbouring crossings
  // and off collinear runs: bit 1 when crossings were found or a vertex moved,
  // bit 2 when crossings remain.
  int make_simple();
};

// The contours of one object on one frame: outer contours and holes alike.
struct contour_set {
  std::vector<contour> contours;
  // Frame number; -1 for a cleared set.
  int32_t frame = -1;
  // Pixel box of the region map: first column, first row, columns, rows.
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  // Pixel where the last region map found its fast fill inconsistent; -1, -1 if none.
  int32_t fault_x = -1;
  int32_t fault_y = -1;
  // Enclosed area in square pixels, holes subtracted; -1 = not measured since the last change.
  double area = -1.0;
  vertex2d centroid;

  // Sum of the contours' perimeters; -1 when there are none.
  double perimeter(double aspect) const;
  // Removes every contour and marks the set cleared and unmeasured; box, fault
  // point and centroid keep their values.
  void clear();

  using iterator = std::vector<contour>::iterator;
  // Measures the set (box, area, centroid; holes by nesting) and, unless
  // measure_only, returns its map with margin extra pixels on every side:
  // width x height values, row by row, value (col, row) for frame pixel
  // (left + col, top + row). Near the boundary 12 x the signed distance to it
  // (positive inside), farther away 32700 inside and -32700 outside. Null when
  // measure_only or when no contour is closed with vertices (region_map.cpp).
  // A map that cannot be made is logged as an error, or with `failure` given
  // its text is put there instead (for a caller off the main thread).
  std::unique_ptr<int16_t[]> region(int margin, bool measure_only, std::string *failure = nullptr);
  // Removes crossings between contours p and q, or empties one of two copies:
  // bit 4 a copy emptied, 8 crossings changed, 16 crossings remain.
  int make_non_overlapping(iterator p, iterator q);
  // Repairs the contours within tol of near (all of them when tol <= 0) and
  // drops contours left empty; the union of the bits above.
  int make_simple(double tol, vertex2d near);
};

// One polyline on a surface, points in the world (centimetres).
struct curve {
  using iterator = std::vector<surf_intersection_t>::iterator;

  std::vector<surf_intersection_t> points;
  bool closed = false;
  // Set while the points lie on the current surface of the curve's object.
  bool on_surface = false;
  // Unique among curves.
  wxString name;
  // The object whose surface the curve lies on.
  int32_t object = 0;

  // The contour operations on the points' positions, with 3-D distances.
  bool close(vertex3d pt, iterator *a, iterator *b, double tol);
  bool close(iterator v, iterator *a, iterator *b, double tol);
  int close_to_segment(vertex3d pt, iterator s, iterator e, double tol);
  // As contour::finish, but a return onto the second half leaves the curve open
  // (and succeeds) instead of refusing.
  bool finish(vertex3d pt, double tol);
  void simplify(double tol);
};

// Every curve of the document.
using curve_set = std::vector<curve>;

// One object: its contour sets per frame and its display properties.
struct contour_object {
  // One set per frame with contours, in increasing frame order, frames unique.
  std::vector<contour_set> sets;
  // Planimetric volume in cubic centimetres, cached for display.
  double volume = 0.0;
  wxString name;
  colour_t colour;
  double opacity = 1.0;
  double roughness = 0.4;
  double metallic = 0.0;
  double anisotropy = 0.0;
  // Surface closed with end caps and drawn as a solid.
  bool solid = true;

  // Adds a copy of c to the set of that frame, creating the set in frame order
  // when there is none, and marks the set unmeasured (objects.cpp).
  std::vector<contour_set>::iterator insert_at_frame(int frame, const contour &c);
};

// Whether segment a1-a2 crosses segment b1-b2 strictly inside both (touching
// ends do not cross); parallel segments whose ends coincide within 0.05 pixel
// count as the same segment. *out receives the crossing point.
bool segment_intersection(vertex2d a1, vertex2d a2, vertex2d b1, vertex2d b2, vertex2d *out);
// Whether c lies on the line through a and b; *out becomes whichever of b and c
// is nearer to a. *out is untouched when c is off the line.
bool segment_parallel(vertex2d a, vertex2d b, vertex2d c, vertex2d *out);
