#pragma once
// The reslice and corner views' mouse and keys as plain values: rotating and
// stepping the plane, panning, zooming by drag and wheel, placing, dragging
// and erasing landmarks, and the calipers. The canvas forwards its events and
// draws; the histogram editor of the Volume page takes the Drag tool's presses
// there through `histogram_press` and the gesture through `histogram_event`.

#include "core/geometry.h"
#include "views/logic/editor_host.h"
#include "views/logic/mouse_input.h"
#include "views/logic/reslice_model.h"
#include "views/logic/tool_override.h"

#include <functional>

struct plane_pose {
  vertex3d normal, centre, up;
};
// Turn (gamma, about the up vector), tilt (beta, about the in-plane horizontal
// axis) and twist (alpha, about the normal) in degrees, then a step d (cm)
// along the old normal.
plane_pose turned_plane(const plane_pose &p, double gamma, double beta, double alpha, double d);
// A mouse drag of (dx, dy) window heights turns the plane by
// sqrt(dx² + dy²) × 90 degrees about the in-plane axis across the drag.
plane_pose dragged_plane(const plane_pose &p, double dx, double dy);

class reslice_interaction {
public:
  reslice_interaction(reslice_model &view, editor_host &host);

  reslice_model &view;
  editor_host &host;
  tool_override override_tool;

  bool zoom_dragging = false, pan_dragging = false, plane_rotating = false, landmark_dragging = false;
  bool handle_dragging = false;
  int drag_start_x = 0, drag_start_y = 0, drag_offset_x = 0, drag_offset_y = 0;
  double drag_zoom = 1;
  long dragged_landmark = -1;
  vertex2d landmark_drag_pos;

  // Repaints the window before returning (the canvas sets it).
  std::function<void()> repaint = [] {};
  // The Volume page's histogram: a Drag press, and the events of its gesture.
  std::function<void(const mouse_input &)> histogram_press;
  std::function<void(const mouse_input &)> histogram_event;

  void on_mouse(const mouse_input &e);
  // False when the key is not the views' (it then travels on).
  bool on_key(int key_code, bool shift);

  // The pointer in image pixels.
  vertex2d image_point(const mouse_input &e) const;

private:
  bool corner() const { return view.role == reslice_view_role::corner; }
  double_res_t *zoom_res() const { return view.zoom_res(); }
  void write_zoom(double z);
  void copy_locked_zoom(bool one_batch);
  void wheel_zoom(const mouse_input &e);
  void zoom_drag_event(const mouse_input &e);
  void landmark_event(const mouse_input &e, reslice_info *plane);
  void rotate_event(const mouse_input &e, reslice_info *plane);
  void pan_event(const mouse_input &e);
  void tool_press(const mouse_input &e, reslice_info *plane);
  void mark_press(const mouse_input &e, reslice_info *plane);
  void measure_press(const mouse_input &e);
  void erase_press(const mouse_input &e, reslice_info *plane);
  bool step_frame(int by);
};
