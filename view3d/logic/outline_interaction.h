#pragma once
// The 3D view's mouse and keys below the window: the tool a middle or right
// button selects for its press, turning, twisting and panning the view (Drag),
// zooming and changing the view angle (Drag zoom and the wheel), moving and
// scaling the fitted shape model, the key commands and their dialogs, and the
// picks of the Mark, Draw, Measure and Erase tools with the Erase tool's sweep.
// Fed plain events by the canvas; what only a window can do goes through
// outline_host, questions through the ui port.
//
// Landmarks, curves and points being moved are held by index, and a change of
// the landmarks, curves or contours that this class did not make (an undo in
// the middle of a drag) drops the drag, so nothing is used after it went.

#include "view3d/logic/outline_model.h"
#include "view3d/logic/outline_picking.h"
#include "views/logic/editor_host.h"
#include "views/logic/mouse_input.h"
#include "views/logic/tool_override.h"

#include <cstdint>
#include <vector>

struct outline_host {
  virtual ~outline_host() = default;
  // Selects tool n - 1 as its toolbar button would; the previous tool plus one,
  // or -1 (nothing changed) for a refused n.
  virtual long set_tool(long n) = 0;
  virtual void take_focus() {}
  // The scene point drawn under window pixel (x, y); false over the background.
  virtual bool depth_point(int x, int y, vertex3d *p) = 0;
  // Asks for a paint, and paints now.
  virtual void redraw() = 0;
  virtual void update() = 0;
  virtual bar_values scroll_bar(bool horizontal) = 0;
  // A thumb-track scroll of one bar to `position`.
  virtual void scroll_to(bool horizontal, int position) = 0;
  // A text entry with OK and Cancel over the view; false on Cancel.
  virtual bool ask_text(const wxString &message, const wxString &caption, wxString *text) = 0;
  // The Draw page's object operations for these objects.
  virtual void object_operations(std::vector<int> *objects) = 0;
  virtual const page_controls &pages() const { return default_page_controls(); }
};

// A release the view never saw (a dialog opened meanwhile took the pointer)
// shows as the pointer moving on, or coming back, with no button held: while a
// gesture is open such an event ends it as leaving the view would, and comes back
// as a leave; every other event comes back as it is.
mouse_input seen_end(const mouse_input &e, bool gesture_open);

class outline_interaction {
public:
  outline_interaction(outline_model &view, outline_host &host);
  ~outline_interaction();
  outline_interaction(const outline_interaction &) = delete;
  outline_interaction &operator=(const outline_interaction &) = delete;

  void on_mouse(const mouse_input &e);
  // A key with its modifiers (wx key code); false when the view does not use it.
  bool on_key(int key, bool control, bool shift);

  // ---- navigation --------------------------------------------------------------
  bool rotating = false;
  bool moving_model = false;
  bool angling = false;
  int64_t mouse_x = 0, mouse_y = 0; // the press point, moved along by some drags
  double zoom_at_press = 1;
  long angle_at_press = 0;
  tool_override overrides;
  bool gesture_open = false; // a press seen, its release or leave not yet
  bool updown = false;       // the model twist's last dominant direction was vertical

  // ---- picking -----------------------------------------------------------------
  vertex3d landmark_normal;
  int landmark_object = 0;
  long selected_point = -1; // in drawn_curve, or in curve selected_curve
  long selected_curve = -1; // in RES_CURVE; -1: the point is drawn_curve's
  int64_t hit_cycle = 0;

  // ---- the sweep ---------------------------------------------------------------
  bool selecting_contours = false;
  bool selecting_objects = false;
  caught_lists selected_contours;
  bool selection_active = false;
  bool selection_dialog_up = false;

private:
  outline_model &view;
  outline_host &host;
  pmf_functor<outline_interaction> *change_proc = nullptr;
  std::vector<base_res_t *> watched;
  bool applying = false; // our own batch: its flags are no outside change

  void changed();
  void apply();
  void raise(flag_res_t *flag, long index, long count);

  void press(const mouse_input &e);
  void motion(const mouse_input &e);
  void release(const mouse_input &e);
  void wheel(const mouse_input &e);
  void copy_locked_zoom();

  void view_drag(const mouse_input &e, double dx, double dy);
  void pan(double dx, double dy);
  void model_drag(const mouse_input &e);
  void zoom_release(const mouse_input &e);

  // Picks (outline_picks.cpp).
  double pick_radius() const;
  bool far_point(int x, int y, vertex3d *q) const;
  void mark_press(const mouse_input &e, const vertex3d &p);
  void mark_drag(const mouse_input &e);
  void mark_release();
  void draw_press(const mouse_input &e);
  void draw_drag(const mouse_input &e);
  void draw_release();
  void measure_press(const mouse_input &e);
  void erase_press(const mouse_input &e);
  void curve_operation(long index, curve::iterator a, curve::iterator b);
  void replace_patch(int object, const surf_intersection_t &hit);
  void set_object_opacity(int object, double opacity);

  // The sweep (outline_sweep.cpp).
  void start_contour_sweep(const mouse_input &e);
  void start_object_sweep(int object);
  void sweep_motion(const mouse_input &e);
  void sweep_end(const mouse_input &e);
  bool select_object(long x1, long y1, long x2, long y2);
  void drop_sweep();

  // Keys (outline_keys.cpp).
  void centre_dialog();
  void scroll_dialog();
  void view_dialog();
  void arrow(int key, bool control, bool shift);
};
