#pragma once
// The frame view's mouse and keys, below the window: drawing, growing, editing,
// splitting, merging, erasing and re-assigning contours, the mask region of the
// Select tool, panning, windowing and read-outs, zooming, landmarks, shape-model
// target points, calipers and the thickness line. Fed plain events (kind,
// window position, buttons, wheel) by the canvas, which draws what it keeps;
// questions go through the ui port, the main window through editor_host.
//
// Contours being edited are named by object, frame and index and looked up
// when used, never kept as pointers: an edit that adds a contour to a set, or an
// undo between two clicks, moves the contours in memory.

#include "core/contour.h"
#include "core/geometry.h"
#include "views/logic/editor_host.h"
#include "views/logic/mouse_input.h"
#include "views/logic/tool_override.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class review_model;

// The frames hold 16-bit DICOM values (not loaded as 8-bit data).
bool sixteen_bit_data();

// A contour of the object table by place.
struct contour_ref {
  long object = -1;
  long frame = -1;
  long index = -1;
  bool operator==(const contour_ref &) const = default;
};

class frame_editor {
public:
  frame_editor(review_model &view, editor_host &host);
  ~frame_editor();
  frame_editor(const frame_editor &) = delete;
  frame_editor &operator=(const frame_editor &) = delete;

  // One mouse event of the view; repaints the view before returning when what
  // it shows changed.
  void on_mouse(const mouse_input &e);
  // A key pressed in the view (wx key code); false when the view does not use it.
  bool on_key(int key_code);

  // --- what the display reads ---
  // The contour being drawn (the editor's own) or the one whose vertex is being
  // dragged (in the object table); null when idle.
  contour *stroke();
  // The contour a polyline is attached to, null when none.
  contour *attached_contour();
  // Whether c was gathered by the Erase tool.
  bool in_erase_list(const contour *c);

  bool drawing_polyline = false;
  bool drawing_stroke = false;
  bool editing_vertex = false;
  bool moved = false;
  bool selecting = false;
  long edit_vertex = -1;
  long attach_object = -1;
  int attach_direction = 0;
  bool erasing = false;
  bool erase_click = false;
  bool erase_dialog_shown = false;
  std::vector<contour_ref> erase_list;
  contour_set selection;
  // The region map of `selection`, only while the masking question is open.
  std::unique_ptr<int16_t[]> selection_map;

  bool window_dragging = false;
  bool pan_dragging = false;
  double drag_window_centre = 0, drag_window_width = 0;
  bool zoom_dragging = false;
  int drag_start_x = 0, drag_start_y = 0;
  int drag_offset_x = 0, drag_offset_y = 0;
  double drag_zoom = 1;
  bool thickness_dragging = false;
  vertex3d thickness_start;
  bool landmark_dragging = false;
  vertex2d landmark_drag_pos;
  long dragged_landmark = -1; // index in RES_LANDMARKS
  bool erasing_targets = false;
  std::vector<unsigned> chosen_targets; // ascending

  // Vertices whose concavity reaches this are bridged over in the outline and
  // removed by the Erase tool's concavity operation; the X and Z keys scale it.
  static double concave_thresh;

private:
  review_model &view;
  editor_host &host;

  // Per event.
  vertex2d p; // image position
  int pixel_x = 0, pixel_y = 0;
  double tol = 1; // click tolerance in image pixels
  bool has_pose = false;
  matrix16d to_frame; // world to frame centimetres, with a pose
  vertex2d click_v;   // image position of the last press
  tool_override overrides;
  vertex2d ssm_v;
  bool invalid = false;

  std::unique_ptr<contour> drawn; // the stroke or polyline being drawn
  contour_ref edited;             // the contour whose vertex is dragged
  contour edit_before;            // that contour as the press found it, for an edit refused at its end
  contour_ref attached;           // the contour a polyline is attached to

  static contour_set *set_at(long object, long frame);
  static contour *contour_at(const contour_ref &r);
  // Every object's contours on one frame, as a step found them: a step whose
  // change the user refuses gives them back whole, a set made since taken out
  // again.
  using frame_sets = std::vector<std::optional<contour_set>>;
  static frame_sets sets_on_frame(long frame);
  static void restore_frame_sets(long frame, const frame_sets &kept);

  // The objects the contour tools reach: those offered, or only the current one
  // with RES_TOOL_JUST_CURRENT.
  std::vector<long> tool_objects() const;
  // Calls f(ref, contour) for each contour of the current frame that the contour
  // tools reach, objects and sets in order, until f returns true; whether it did.
  template <class F> bool each_tool_contour(F f) {
    const long frame = current_frame();
    for (long o : tool_objects()) {
      contour_set *set = set_at(o, frame);
      for (size_t k = 0; set && k < set->contours.size(); ++k)
        if (f(contour_ref{o, frame, (long)k}, set->contours[k])) return true;
    }
    return false;
  }

  void prepare(const mouse_input &e);
  void dispatch(const mouse_input &e);
  void tool_press(const mouse_input &e);
  int event_y(const mouse_input &e) const; // window y, from the bottom with an inverted display
  bool pixel_in_frame() const;
  long current_frame() const;

  // Contours.
  void draw_press();
  void stroke_event(const mouse_input &e);
  void end_stroke();
  void click();
  void polyline_click();
  bool hit_contour(bool vertices_only, contour_ref *hit, long *vertex, bool *on_segment, long *segment_end);
  void insert_drawn();
  void edit_event(const mouse_input &e);
  void end_edit();
  // Each true when it changed the sets, *into then the object it put a
  // contour into.
  bool split_edited(contour &c, long *into);
  bool merge_edited(vertex2d at, long *into);
  void mask();
  void erase_press();
  void gather_erase(bool clear_concavity);
  void erase_event(const mouse_input &e);
  void end_erase();
  void erase_vertices();
  void group_operation();
  // An erase changed this contour (and its set must be measured again).
  void note_change(const contour_ref &ref);
  std::vector<contour_ref> touched;

  // Navigation.
  void drag_press(const mouse_input &e);
  void pixel_readout();
  wxString window_readout(double centre, double width) const;
  void pan_event(const mouse_input &e);
  void window_event(const mouse_input &e);
  void wheel_zoom(const mouse_input &e);
  void zoom_drag_event(const mouse_input &e);
  void write_zoom(double z);
  void copy_locked_zoom();

  // Landmarks, target points, measuring.
  vertex3d into_frame(const vertex3d &world, bool two_d) const;
  bool in_reach(const vertex3d &world, bool two_d) const;
  long landmark_in_reach(bool only_2d_without_pose) const;
  void mark_press();
  void landmark_event(const mouse_input &e);
  bool erase_landmark();
  void erase_targets_press();
  void target_event(const mouse_input &e);
  double target_slab() const;
  bool target_in_slab(const vertex3d &mm, vertex2d *uv) const;
  void measure_press();
  void thickness_event(const mouse_input &e);
};
