#pragma once
// What the 3D view's picking tools decide, fed plain values and the document:
// the crossings of the pointer's line with the visible surfaces, the crossing a
// modified press steps to, the name of a new surface curve, the Thickness
// page's gap and frame, and the Erase tool's sweep: which contours the pointer
// catches and what the group operation does with them.

#include "core/contour.h"
#include "core/geometry.h"
#include "core/surf_intersection.h"
#include "view3d/logic/view_geometry.h"

#include <vector>
#include <wx/string.h>

// ---- surfaces under the pointer -------------------------------------------------------

// The crossings along a line with every visible surface, nearest (smallest
// signed distance) first.
struct crossing_list {
  std::vector<double> distances; // mm from the near point, positive away from the viewer
  std::vector<vertex3d> positions, normals, directions;
  std::vector<int> objects;
  std::vector<wxString> texts;
  size_t size() const { return distances.size(); }
  bool empty() const { return distances.empty(); }
};
// The crossings of the line through p and q with the surface of every object in
// use that has one and an opacity above 0.
crossing_list crossings_under(const vertex3d &p, const vertex3d &q);

// An object in use with a surface and an opacity above 0.
bool visible_surface(long object);
struct surface_hit {
  int object = -1; // -1: none
  surf_intersection_t hit;
  double distance = 1e10; // mm from p
};
// The visible surface whose crossing of the line through p and q lies nearest p,
// leaving out the objects in `skip`.
surface_hit nearest_surface(const vertex3d &p, const vertex3d &q, const std::vector<int> &skip = {});

// A Measure press, or a Mark press placing a landmark, with a modifier steps on
// to the next crossing; without one it goes back to the first.
long next_hit_cycle(long cycle, bool modified);
// The crossing of n (n > 0) that the counter chooses.
size_t chosen_crossing(long cycle, size_t n);

// ---- measuring ------------------------------------------------------------------------

// The gap in cm from the crossing nearest the start of a line to the next one
// along it, from the crossings' signed distances in mm sorted ascending: the
// distances fall in size to the nearest, then the next is the one beyond. 0
// when there is no such pair.
double thickness_gap(const std::vector<double> &distances);

struct measure_frame {
  long frame = -1;        // -1: no frame has a pose
  matrix16d to_frame;     // world to frame centimetres
  double frame_order = 0; // frame 1's depth less frame 0's, with two posed frames
};
// The posed frame whose plane lies nearest P; frames without a pose are passed over.
measure_frame nearest_frame(const vertex3d &P, const matrix16d &calibration);

// ---- the sweep ------------------------------------------------------------------------

// The pointer square: centred on (x1, y1) and f wide when x2 or y2 is -1,
// else spanning both points and f more.
struct sweep_square {
  double x = 0, y = 0, half = 0;
};
sweep_square square_of(long x1, long y1, long x2, long y2, double sensitivity);
// Window pixels wholly to one side of the square.
bool beside_square(const std::vector<vertex3d> &pixels, const sweep_square &s);

// A contour caught by the sweep: its object and place in that object's set of
// the frame whose list holds it.
struct caught_contour {
  int object = 0;
  long index = 0;
  bool operator==(const caught_contour &) const = default;
};
using caught_lists = std::vector<std::vector<caught_contour>>; // one list per frame

// Whether contour `index` of `object`'s set on `frame` is in the sweep's lists.
bool is_caught(const caught_lists &lists, long frame, int object, long index);

// Adds to `lists` the contours of objects without a surface (only the current
// object with RES_TOOL_JUST_CURRENT) in posed frames near the square whose
// projection passes within the square's half size of its centre; clears the
// concavities of the contours tried and not caught. False with RES_SEE_DRAW
// clear or nothing added.
bool catch_contours(const sweep_square &s, const matrix16d &world_to_ndc, const gl_viewport &viewport,
                    const matrix16d &calibration, caught_lists *lists);

// Object extent and frame extent of a change (-2 none, -1 several), and the
// objects whose contours changed, in index order.
struct group_change {
  long object = -2, frame = -2;
  std::vector<long> objects;
};
// Deletes the caught contours (target -1) or moves them into object `target`
// (those already there stay); emptied contours lose their points and
// concavities, their set its area. The change to pass to updated_object, one
// call per changed object: a call for all objects would take every object's
// surface for changed contours.
group_change contour_group_operation(long target, caught_lists &lists);
// Empties every list and every contour's concavities in every frame.
void end_contour_group(caught_lists &lists);
