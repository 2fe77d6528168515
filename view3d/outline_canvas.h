#pragma once
// The 3D view: one OpenGL canvas showing the posed frames, their outlines and
// contours, the reslice planes, surfaces, curves, landmarks and the volume. Where
// it looks from, what it must rebuild and how it follows the settings live in
// outline_model (view); this class owns the GL objects, sets the GL state, runs
// the drawing passes of a paint in their fixed order and saves screenshots.

#include "core/write_gate.h"
#include "view3d/logic/outline_interaction.h"
#include "view3d/logic/outline_model.h"
#include "view3d/logic/paint_plan.h"
#include "view3d/logic/render_schedule.h"
#include "view3d/logic/spine_display.h"
#include "view3d/logic/surface_list.h"
#include "view3d/surface_vbos.h"
#include "views/window_port.h"

#include <wx/glcanvas.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <vector>

class reslice_internals;
class shader;
struct render_quality;
struct volume_targets;
struct texture_kind;
class qz_fonts;
struct screenshot_pixels;

class outline_canvas : public wxGLCanvas, public window_port, public outline_host {
public:
  // Makes no GL call: the GL state is set at the first paint.
  outline_canvas(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style, const wxString &name);
  ~outline_canvas() override;

  // ---- event handlers, bound from outline_canvas_bindings() -----------------------
  void OnSize(wxSizeEvent &event);
  void OnPaint(wxPaintEvent &event);
  void OnEraseBackground(wxEraseEvent &) {} // never erased between paints
  void OnMouse(wxMouseEvent &event);
  void OnScroll(wxScrollWinEvent &event);
  void OnKey(wxKeyEvent &event);

  // ---- placement (the model's, with the window's part) -----------------------------
  void DoSize(int width, int height) { view.do_size(width, height); }
  void setup_centre_of_gravity() { view.setup_centre_of_gravity(); }
  void set_cg(const vertex3d &c) { view.set_cg(c); }
  void set_focus(double fx, double fy) { view.set_focus(fx, fy); }
  void set_viewpoint(const vertex3d &vz, const vertex3d &vx) { view.set_viewpoint(vz, vx); }
  void get_viewpoint(vertex3d *vz, vertex3d *vx) const { view.get_viewpoint(vz, vx); }
  void locate_reslice_plane(int k) { view.locate_reslice_plane(k); }
  // World to eye coordinates as the view now shows them (the plane widgets turn
  // planes as seen here).
  const matrix16d &viewing_matrix() const { return view.modelview; }
  // The world point under window pixel (x, y) at window depth `depth`, or with
  // depth −1 at the depth drawn there; false (world untouched) over the background.
  bool click_to_world(vertex3d *world, int x, int y, double depth);
  bool world_to_click(const vertex3d &p, vertex2d *pixel) const { return view.world_to_click(p, pixel); }
  double get_sphere_factor(const vertex3d &p) const;
  // A filled sphere of radius r at the origin of the current model-view matrix.
  void draw_sphere(double r);

  // Saves what the view shows as PNG, JPEG (quality 95), BMP or TIFF, with the
  // framebuffer's alpha in PNG and TIFF under RES_BACKGROUND_CONST. False when
  // nothing could be saved (an error names the file when writing failed).
  bool dump_window(const write_pass &pass, const wxString &file_name, wxBitmapType type);

  outline_model view;
  outline_interaction mouse{view, *this};

  // ---- what the mouse and keys ask of the window (outline_events.cpp) -------------
  long set_tool(long n) override;
  void take_focus() override;
  bool depth_point(int x, int y, vertex3d *p) override;
  void redraw() override;
  void update() override;
  // While the volume is shown a change of the settings only marks the picture
  // stale: one render follows once a burst of changes has ended (render_schedule).
  // Otherwise the window is painted before returning.
  void repaint() override;
  void refresh() override;
  bar_values scroll_bar(bool horizontal) override;
  void scroll_to(bool horizontal, int position) override;
  bool ask_text(const wxString &message, const wxString &caption, wxString *text) override;
  // Hands the list to the Draw page's object operations as the command's client data.
  void object_operations(std::vector<int> *objects) override;
  const page_controls &pages() const override;

  wxGLContext *context = nullptr;
  float key_light = 0, head_light = 0, specular_light = 0, ambient_light = 0;
  float key_light_position[4] = {};
  float light1_radial[4] = {};
  // The depth difference the ambient occlusion measures crevices in.
  float occlusion_unit = 0;
  qz_fonts *fonts = nullptr;
  shader *shaders = nullptr;
  bool need_init_gl = true;
  double last_paint_ms = 0;
  wxStopWatch paint_timer;

  // The scheduled renders of the volume, and the paints that ran the drawing
  // passes (whatever asked for them; an uncovered window shown again from the kept
  // picture does not count).
  render_schedule schedule;
  long renders = 0;

  bool frame_texture_valid = false;
  GLuint frame_texture = 0;
  int64_t frame_texture_width = 0, frame_texture_height = 0;
  bool plane_texture_valid[outline_reslice_planes] = {};
  GLuint plane_texture[outline_reslice_planes] = {};
  int64_t plane_texture_width[outline_reslice_planes] = {}, plane_texture_height[outline_reslice_planes] = {};
  // The size of the image each plane texture holds.
  long plane_image_width[outline_reslice_planes] = {}, plane_image_height[outline_reslice_planes] = {};

  // What this paint has drawn so far; the volume pass reads them.
  bool peeling_done = false;
  int layers_peeled = 0; // the layers that held fragments (peeling stops at an empty one)
  bool lines_drawn = false, all_outlines_drawn = false, landmarks_drawn = false, planes_drawn = false;
  bool surfaces_drawn = false;

  GLuint surface_vbos[outline_surface_slots] = {}, surface_ibos[outline_surface_slots] = {};
  GLuint curve_vbo = 0;
  GLuint contour_vbo = 0;
  long contour_vbo_points = 0;
  GLuint outline_vbo = 0;
  struct pooled_texture {
    GLuint name;
    GLenum internal_format, filter;
    int width, height;
  };
  std::vector<pooled_texture> texture_pool, textures_lent;
  int64_t surface_vertex_count[outline_surface_slots] = {}, surface_triangle_count[outline_surface_slots] = {},
          surface_cap_count[outline_surface_slots] = {};
  // Per slot: whether its sides alone, and its sides with the caps, close the surface.
  bool surface_closed[outline_surface_slots][2] = {};
  // The same, and the closed surface is one piece.
  bool surface_one_piece[outline_surface_slots][2] = {};
  // Per slot, worked out at the start of each surface pass: the eye meets the
  // surface on faces turned towards it first wherever it meets it (a closed surface
  // turned outwards that the near plane does not cut), so its faces turned away are
  // hidden and are not drawn.
  bool back_faces_hidden[outline_surface_slots] = {};
  // Per slot, from its last upload: how far its farthest point lies from its centre.
  double surface_reach[outline_surface_slots] = {};
  // Counts the surface uploads, geometry or colours.
  uint64_t surface_uploads = 0;

  // The buffer uploads go through this table, so tests can make the graphics
  // memory run out.
  const gl_buffer_calls *gl = &context_buffer_calls();
  // The driver's version string as the GL set-up reads it (tests replace it).
  static const char *(*gl_version)();
  // Uploads level 0 of the bound 2D texture from w × h RGBA texels; false when the
  // driver refuses it (tests make it refuse).
  static bool (*upload_texture)(int64_t w, int64_t h, const unsigned char *rgba);
  // Tests draw through this after the passes of every paint; null in the program.
  static void (*test_pass)(outline_canvas &canvas);
  // How many paints have worked out the shadow and occlusion (tests).
  long effects_worked_out = 0;

  // One quad over the viewport through a screen-space program: texture_a on unit
  // 1, texture_b on unit 2. With no stage above 0 it copies texture_a's colour
  // (composite: for blending one, one-minus-source-alpha over the view) and
  // texture_b's depth; otherwise the stage of the shadow, occlusion (with
  // occlusion_unit) or blur program with p1 to p3. With occlusion_p, a shadow stage
  // and an occlusion stage are drawn in one pass by the shadow's program, p1 and p2
  // the shadow's and occlusion_p the occlusion's three; the occlusion goes to colour
  // attachment 1 in its first stages and to the alpha of attachment 0 in its last.
  // Otherwise more than one stage above 0 draws nothing. False when nothing was drawn.
  bool draw_pixel_texture(unsigned texture_a, bool composite, unsigned texture_b, float radiant_stage,
                          float occlusion_stage, float focus_pass, float p1, float p2, float p3,
                          const float *occlusion_p = nullptr);

protected:
  // One paint: the set-up its marks ask for, the passes, then the read-back of the
  // whole window into *capture (RGBA with `alpha`) before the swap. False when it
  // could not paint (another paint holds the GL, or the context cannot be used).
  bool paint(bool swap, screenshot_pixels *capture = nullptr, bool alpha = false);

  // The shadow and occlusion textures of the draw list (0 where not made); the
  // caller deletes them. With both effects on, a class's occlusion is the alpha of
  // its shadow's texture, handed back as both.
  void calculate_shadows(int *slots, float (*colours)[4], long count, unsigned *opaque_shadow,
                         unsigned *translucent_shadow, unsigned *opaque_occlusion, unsigned *translucent_occlusion);
  bool shadow_targets_usable();
  // The translucent entries and planes by depth peeling; false (nothing drawn)
  // when it cannot run, and the caller blends them sorted instead.
  // With `alternate_faces` (one closed translucent surface, nothing else peeled) each
  // layer draws only the faces it can hold: turned to the eye, then away, in turn.
  bool depth_peel(int *slots, float (*colours)[4], long count, unsigned translucent_shadow,
                  unsigned translucent_occlusion, bool alternate_faces = false);
  // The internal format a texture needs to take a copy of the window's depth buffer.
  GLenum window_depth_format();
  // A viewport-sized 2D texture (or width × height when given), clamped to its
  // edges, left bound to unit 0's target.
  GLuint make_screen_texture(GLenum internal_format, GLenum filter, int width = -1, int height = -1);
  // A viewport-sized texture (or width × height) as make_screen_texture makes it,
  // taken from those given back by earlier passes when one of its format, filter and
  // size is there (its content is then left over). Given back, it is kept for the next taker;
  // without `keep` (a pass that failed may have left it without storage), and when
  // not taken from here, it is deleted.
  GLuint take_screen_texture(GLenum internal_format, GLenum filter, int width = -1, int height = -1);
  // The size the half-resolution passes work at: half the viewport's, rounded up.
  int half_viewport_width() const { return (view.viewport.width + 1) / 2; }
  int half_viewport_height() const { return (view.viewport.height + 1) / 2; }
  void give_back_texture(GLuint texture, bool keep = true);
  // A class's shadow and occlusion textures, the occlusion only when it is not
  // kept in the shadow's.
  void give_back_effect_textures(GLuint shadow, GLuint occlusion, bool keep = true);
  // The shadow and occlusion textures of the last paint that worked them out, with
  // every value they were worked out from (effects_inputs): a paint that changes
  // none of those (the frame stepped, a curve drawn, the background) takes them as
  // they are. Dropped when a paint has no effects.
  struct kept_effects {
    std::vector<double> inputs;
    unsigned opaque_shadow = 0, translucent_shadow = 0, opaque_occlusion = 0, translucent_occlusion = 0;
  };
  kept_effects effects_kept;
  std::vector<double> effects_inputs(const std::vector<surface_entry> &list) const;
  void drop_kept_effects();
  void empty_texture_pool();
  // The volume of the Volume page over the scene drawn so far (outline_volume*.cpp).
  // With reset it deletes the kept textures instead and draws nothing. True when
  // it drew.
  bool volume_render(bool rebuild_texture, bool rebuild_maps, bool reset);

private:
  // The scheduled render: the timer set for when it is due, and what it runs.
  wxTimer render_timer;
  void schedule_render(bool settle);
  void arm_render_timer();
  void on_render_timer();
  // The last whole picture with the volume, in a framebuffer of the window's size,
  // so that uncovering the window does not render again; false when there is none
  // of this size.
  GLuint kept_fbo = 0, kept_colour = 0;
  int kept_width = 0, kept_height = 0;
  bool kept_valid = false;
  void keep_picture();
  bool show_kept_picture();
  // The volume pass with its progress dialog and Cancel.
  void render_volume_pass();

  void InitGL();
  // See outline_priming.cpp.
  void prime_document_passes();
  bool document_passes_primed = false;
  void InitViewport();
  void make_fonts();
  void fill_outline_buffer();
  void run_pass(outline_pass pass);

  // The passes of the scene; each stays empty until its drawing lands.
  void setup_lighting();
  void draw_background(bool depth_peeling);
  void draw_orientation();
  void generate_bscan_texture(long frame);
  void generate_reslice_texture(int plane);
  bool display_current_frame(long frame, bool depth_peeling);
  void display_reslice_plane(int plane, bool depth_peeling);
  // The current frame has a pose to be drawn at; reslice plane k has an image to show.
  bool frame_placed(long frame) const;
  bool reslice_plane_shown(int plane) const;
  // The part the current frame and the planes share: an image of width × height
  // 8-bit pixels as `texture` (false, texture invalid, when it could not be made),
  // and a 20-float quad (four positions, then four texture coordinates) drawn
  // textured at the plane opacity, with `to_ndc` as the program's matrix.
  bool load_texture(GLuint texture, const unsigned char *image, long width, long height, const texture_kind &kind,
                    int64_t *texture_width, int64_t *texture_height);
  void draw_textured_quad(GLuint texture, const float *quad, const matrix16d &to_ndc, bool depth_peeling);
  // How the bound plane texture is sampled.
  static void plane_texture_sampling();
  void display_outlines_and_contours();
  void display_curves();
  void display_landmarks();
  void display_thickness();
  void display_surfaces();
  // The outline pass's parts: the contour point buffer, entering and leaving one
  // frame's plane, a frame's outline, one contour from its first point in the
  // buffer, and the reslice planes' outlines.
  void generate_contour_vao();
  void draw_start_frame(const float *M, const float *P, const float *colour);
  void draw_stop_frame();
  void plane_vertex_source(long count);
  void draw_outline();
  void draw_contour(const contour *c, long first);
  void draw_plane_outlines();
  // One surface slot from its buffers (ambient_occlusion: where the occlusion is
  // read from, as occlusion_read gives it); the surface pass's buffer upkeep and
  // centre-of-gravity marks.
  void draw_surface(unsigned slot, const float *colour, bool depth_peeling, bool radiant_shadows, int ambient_occlusion,
                    bool depth_only, bool radial_depth);
  // 1 when a slot's caps are drawn (its object is solid), else 0: the entry of
  // surface_closed and surface_one_piece that tells of what is drawn.
  int caps_drawn(unsigned slot) const;
  bool update_surface_buffers(int slot);
  void draw_centre_marks(const std::vector<surface_entry> &list);
  // A curve's line; one curve with its point spheres (radius in sphere factors)
  // and, when asked, its name.
  void draw_curve(const curve *c, const float *colour);
  void draw_one_curve(const curve &c, float alpha, double radius, bool label);
  // The spine display of the landmark pass; lines in the current colour.
  void display_spine();
  static void draw_lines(const std::vector<world_line> &lines);
  // RES_BACKGROUND counts as light.
  bool light_background() const;
  // Text at a world point, moved by `offset` font sizes.
  void draw_label(const wxString &text, const vertex3d &at, const vertex3d &offset, const float *colour,
                  bool peeling = false);
  void depth_of_field();
  // The volume render's stages: the data texture (false with the GL error when the graphics memory
  // ran out ten times), the maps and visible box, the window's depth as W × H
  // (scaled down by s), the slices, and the GL state the other passes expect.
  bool build_volume_texture(reslice_internals *engine, GLenum *error);
  void build_volume_maps(bool object_colours);
  void copy_volume_depth(GLuint fbo, GLuint depth, GLenum depth_format, int W, int H, long s);
  void draw_volume_slices(volume_targets *t, const render_quality &q, bool object_colours, bool opaque_drawn);
  void restore_volume_state(bool radiant_shadows);
};

// The canvas's static event table, in binding order.
struct canvas_binding {
  wxEventType type;
  void (*call)(outline_canvas &canvas, wxEvent &event);
};
std::vector<canvas_binding> outline_canvas_bindings();
