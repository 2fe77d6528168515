#pragma once
// The 3D view below its window: where it looks from and how far it sees (the centre
// and size of the scene, orientation, zoom, perspective, scrolling, the matrices),
// the marks that tell the next paint what to rebuild, and the change procedure
// that turns changes of the 66 settings the view shows into those marks. The
// canvas answers the few questions only a window can through canvas_port and does
// every GL call.

#include "core/contour.h"
#include "core/dynabuf.h"
#include "resources/dq_resource.h"
#include "view3d/logic/view_geometry.h"
#include "views/logic/canvas_model.h"

#include <vector>

// Surface slots: the objects 0 to 199 and the fitted shape model's surface 200.
constexpr int outline_surface_slots = 201;
constexpr int outline_reslice_planes = 4;

class outline_model {
public:
  // Subscribes to the 66 settings in their order, taking the frame size, zoom and
  // view angle, and places the four reslice planes. Makes no GL call.
  explicit outline_model(canvas_port &port);
  // Withdraws the change procedure from every setting first.
  ~outline_model();
  outline_model(const outline_model &) = delete;
  outline_model &operator=(const outline_model &) = delete;

  // The change procedure, once per batch that changed a watched setting.
  void outline_canvas_changed();

  // Sizing for the client size w × h: fits the zoom when the window's full size or
  // the extent moved since the last fit (not with RES_LOCK_ZOOM nor while a
  // landmark is dragged), then the scroll offsets and bars.
  void do_size(int w, int h);
  // A scroll event of one orientation.
  void on_scroll(bool horizontal, scroll_kind kind, int position, int range, int thumb, int event_position);

  // The centre and extent from the posed frames and the landmarks other than 2D
  // ones; then sizes and asks for a paint.
  void setup_centre_of_gravity();
  void initialise_cg_counters() { counters = cg_counters(); }
  void add_point_to_cg_counters(const vertex3d &p) { counters.add(p); }
  // The four corners of a frame with this pose.
  void add_bscan_to_cg_counters(const counted_array_ptr<float> &pose);
  void set_cg_based_on_counters(double scale);

  void set_cg(const vertex3d &c);
  // Fractions clamped to 0 .. 1; the offsets follow, the bars at the next sizing.
  void set_focus(double fx, double fy);
  // Writes the six orientation settings in one batch. A view x, or a view z
  // orthogonal to it, of length 0 spans no view: the old one is kept.
  void set_viewpoint(vertex3d vz, vertex3d vx);
  // The latest written orientation, orthogonalised; the default one when the
  // stored vectors span no view.
  void get_viewpoint(vertex3d *vz, vertex3d *vx) const;

  // The projection and view matrices for the current size, zoom, angle, centre
  // and scroll offsets. True when the window size differs from the last call's
  // (the GL viewport must be set and the window cleared).
  bool init_viewport();
  // The world point under window pixel (x, y) at window depth `depth`.
  vertex3d click_to_world(int x, int y, double depth) const;
  bool world_to_click(const vertex3d &p, vertex2d *pixel) const;
  double get_sphere_factor(const vertex3d &p, int font_size) const;

  // The half vectors of reslice plane k; nothing while it is not located.
  void locate_reslice_plane(int k);
  // The probe calibration transform of the current settings.
  void compute_calibration();
  // Drops the curve being drawn, giving its object back its opacity.
  void abandon_drawn_curve();

  canvas_port &port;
  pmf_functor<outline_model> *change_proc = nullptr;
  std::vector<base_res_t *> watched; // in subscription order

  // ---- placement ---------------------------------------------------------------
  matrix16d modelview, projection, world_to_ndc;
  float modelview_f[16] = {}, projection_f[16] = {}, world_to_ndc_f[16] = {};
  matrix16d calibration;
  vertex3d plane_half_width[outline_reslice_planes], plane_half_height[outline_reslice_planes],
      plane_half_depth[outline_reslice_planes];
  vertex3d cg_applied, cg;
  gl_viewport viewport;
  int client_width = 1, client_height = 1;
  int frame_width = 0, frame_height = 0;
  double zoom = 1;
  cg_counters counters;
  double extent = 10;
  int scroll_x = 0, scroll_y = 0;
  double eye_distance = 0;
  double near_plane = 0; // its distance from the eye
  long view_angle = 0;
  double focus_x = 0.5, focus_y = 0.5;

  // ---- what the next paint must rebuild ----------------------------------------
  bool need_cg = true;
  bool need_outline_buffer = true;
  bool need_lighting = true;
  bool surface_buffers_stale[outline_surface_slots] = {};
  bool surface_colours_stale[outline_surface_slots] = {};
  bool contours_changed = false;
  bool need_viewport = true;
  bool need_fonts = false;
  bool frame_texture_changed = false;
  bool plane_texture_changed[outline_reslice_planes] = {};
  bool need_volume_texture = false;
  bool need_volume_reset = false;
  bool need_volume_maps = false;

  // ---- what is shown and how ---------------------------------------------------
  bool have_scene = false;  // posed frames or landmarks: the drawing passes run
  bool use_shaders = false; // drawing with the programs
  bool programs_installed = false;
  bool volume_active = false;
  // The user cancelled the volume's last render: it stays out of the picture until
  // a setting of the volume, or the view (a turn, the zoom, the view angle), changes.
  bool volume_cancelled = false;
  // The picture holds the volume drawn at a drag's lower quality.
  bool coarse_volume = false;
  bool wireframe = false;

  // ---- the drags the view itself must know of ----------------------------------
  bool zooming = false;         // a zoom drag keeps the scroll fractions
  bool moving_landmark = false; // no zoom fit while a landmark is dragged
  long selected_landmark = -1;  // the landmark moved, in RES_LANDMARKS
  vertex3d landmark_position;   // where it will be put, drawn in place of its own
  curve drawn_curve;            // the curve being drawn on a surface
  double saved_opacity = 1;     // its object's opacity before drawing
  bool moving_curve_point = false;
  // The objects gathered by the erase sweep, shown faded.
  std::vector<int> objects_to_delete;

  // ---- sizing memory -----------------------------------------------------------
  bool changing_scrollbars = false;
  bool scrollbarx_on = false, scrollbary_on = false;
  int fit_width = -1, fit_height = -1;
  double fit_extent = -1;
  int gl_viewport_width = -1, gl_viewport_height = -1;

private:
  void watch(base_res_t *r);
  void set_scroll_bars(int W, int H, int w, int h);
  bool landmarks_exist() const;
  double xscale() const;
};
