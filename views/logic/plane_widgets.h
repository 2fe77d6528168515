#pragma once
// What the three plane widgets decide, without a window: the trackball turns a
// reslice plane, the trackgrid slides it within itself and the trackzgrid along
// its normal, by drags and by arrow keys. The canvases (views/trackball.*,
// views/trackgrid.*) pass their events here and draw what the state holds. The
// plane is looked up by index in RES_RESLICE at every event.

#include "core/geometry.h"
#include "core/reslice_info.h"
#include "views/logic/trackball_maths.h"

#include <vector>

// What a key press comes to.
enum class widget_key {
  passed_on,     // not the widget's key: skip it
  ignored,       // an arrow that moves nothing: consumed, no repaint
  moved,         // the widget changed: repaint
  focus_next,    // Tab
  focus_previous // Shift+Tab
};

// Tab, Shift+Tab, or passed on (null when the key is an arrow).
bool widget_common_key(int key, bool shift, widget_key *out);

// The plane of RES_RESLICE with that index when it is located and has a builder.
reslice_info *movable_plane(int index);

// The drag state kept in RES_DYNAMIC_UPDATE: a press (or an entry with the
// button held) asks for the coarse sampling, a release (or leaving) clears it.
void begin_plane_drag();
void end_plane_drag();

struct trackball_state {
  int last_x = 0, last_y = 0;
  quat_t orientation;
};
// A drag step to client pixel (x, y) of a cw x ch widget: the sphere always
// turns, the plane (turned as seen through `view`) only when movable.
void trackball_motion(trackball_state &s, int index, int x, int y, int cw, int ch, const matrix16d &view);
widget_key trackball_key(trackball_state &s, int index, int key, bool shift, const matrix16d &view);

struct grid_state {
  int last_x = 0, last_y = 0;
  double offset_x = 0, offset_y = 0; // grid slid, in view units (8 across)
  vertex3d step;                     // trackzgrid: the move of a full-width drag
};
void trackgrid_motion(grid_state &s, int index, int x, int y, int cw, int ch);
widget_key trackgrid_key(grid_state &s, int index, int key, bool shift);
// A trackzgrid drag starts: the step along the plane's normal when it is located.
void trackzgrid_start(grid_state &s, int index, int x);
void trackzgrid_motion(grid_state &s, int index, int x, int cw);
widget_key trackzgrid_key(grid_state &s, int index, int key, bool shift);

// Where the lines of a grid slid by `offset` lie in the view's -4 to 4: one unit
// apart through every point a whole number away from the offset.
std::vector<double> grid_line_positions(double offset);
