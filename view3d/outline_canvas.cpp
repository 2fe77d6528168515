/*
 * Runs the window that shows the 3D scene with OpenGL, and owns the context, shader programs,
 * fonts, textures and buffers. State that needs no graphics calls sits in `view`, whose need_
 * marks say what must be rebuilt; a paint makes the context current, works through those marks,
 * runs the passes chosen from the settings, then swaps the buffers. The first paint also does the
 * one-time set-up, so nothing before it may count on GL objects existing. Because a volume is slow
 * to draw, resize and expose events schedule its render instead of painting at once.
 */
#include "view3d/outline_canvas.h"
#include "views/gl_globals.h"

#include "core/stage_times.h"
#include "resources/res_catalogue.h"
#include "view3d/qz_fonts.h"
#include "view3d/shader.h"
#include "views/gl_clear.h"
#include "views/gl_paint_guard.h"
#include "views/gl_read_back.h"
#include "views/scroll_events.h"
#include "volume/colour_tables.h"
#include "volume/dicom_utility.h"

#include <GL/glu.h>
#include <wx/dcclient.h>
#include <wx/log.h>

// Held as a pointer so that another function can stand in for the driver's answer. glGetString
// needs a current context, which InitGL has because paint calls it after SetCurrent.
const char *(*outline_canvas::gl_version)() = [] { return (const char *)glGetString(GL_VERSION); };
// When set, it is called after the scene's passes but before the capture, the kept picture and the
// swap, so whatever it draws appears in all three.
void (*outline_canvas::test_pass)(outline_canvas &) = nullptr;

outline_canvas::outline_canvas(wxWindow *parent, int id, const wxPoint &pos, const wxSize &size, long style,
                               const wxString &name)
    : wxGLCanvas(parent, id, wxglcanvas_attrib_list, pos, size, style, name), window_port(this), view(*this) {
  paint_timer.Start();
  // Only the context object is made here. GL set-up waits for the first paint, when the window is
  // shown and the context can be made current.
  context = new wxGLContext(this);
  const wxSize client = GetClientSize();
  view.viewport = gl_viewport{0, 0, client.x, client.y};
  unsigned char c[3];
  background_rgb(c);
  SetBackgroundColour(wxColour(c[0], c[1], c[2]));
  shaders = new shader;
  for (const canvas_binding &b : outline_canvas_bindings()) {
    // The bound lambda outlives the loop, so it holds its own copy of the call and no reference to
    // b.
    auto call = b.call;
    Bind(wxEventTypeTag<wxEvent>(b.type), [this, call](wxEvent &event) { call(*this, event); });
  }
  render_timer.SetOwner(this);
  Bind(wxEVT_TIMER, [this](wxTimerEvent &) { on_render_timer(); });
}

outline_canvas::~outline_canvas() {
  // Stopped first, so that no timer event starts a render while the members are being taken down.
  render_timer.Stop();
  // The programs, atlas, textures and buffers belong to the context: freed with it
  // current, or gone with the context when it cannot be made current.
  if (context && !need_init_gl && IsShownOnScreen() && SetCurrent(*context)) {
    if (kept_fbo) {
      glDeleteFramebuffers(1, &kept_fbo);
      glDeleteRenderbuffers(1, &kept_colour);
    }
    glDeleteTextures(1, &frame_texture);
    glDeleteTextures(outline_reslice_planes, plane_texture);
    glDeleteBuffers(outline_surface_slots, surface_vbos);
    glDeleteBuffers(outline_surface_slots, surface_ibos);
    for (GLuint *b : {&curve_vbo, &contour_vbo, &outline_vbo})
      glDeleteBuffers(1, b);
    drop_kept_effects();
    empty_texture_pool();
  } else {
    if (fonts) fonts->forget();
    shaders->forget();
  }
  // The context goes last: the fonts were given the shaders pointer, and both may hold GL names
  // that can be deleted only while the context exists.
  delete fonts;
  delete shaders;
  delete context;
}

// ---- events --------------------------------------------------------------------------

void outline_canvas::OnSize(wxSizeEvent &event) {
  event.Skip();
  const wxSize c = GetClientSize();
  // A size event that arrives while the view is changing its own scrollbars does not run do_size
  // again, though the redraw below still follows.
  if (!view.changing_scrollbars) view.do_size(c.x, c.y);
  if (view.volume_active) {
    schedule_render(false);
    return;
  }
  // Update carries out the paint at once instead of leaving it to the event queue, so the scene
  // keeps up with the window's edge.
  Refresh(true);
  Update();
}

void outline_canvas::OnScroll(wxScrollWinEvent &event) {
  const int o = event.GetOrientation();
  // Passes the bar's position, range and thumb along with the event, so the view works out the
  // scroll from plain numbers and needs no access to the window's event types.
  view.on_scroll(o == wxHORIZONTAL, scroll_kind_of(event.GetEventType()), GetScrollPos(o), GetScrollRange(o),
                 GetScrollThumb(o), event.GetPosition());
}

void outline_canvas::OnPaint(wxPaintEvent &) {
  // A paint handler has to create this object even though the drawing goes through OpenGL; on some
  // platforms the window otherwise stays marked as needing a paint and the event keeps coming
  // back.
  wxPaintDC dc(this);
  if (!dc.IsOk()) {
    wxLogDebug("DC not OK in outline_canvas");
    return;
  }
  // The volume takes long to render: an uncovered window shows its last picture
  // again, and one without a picture of its size gets a render soon.
  if (view.volume_active) {
    if (!show_kept_picture()) schedule_render(false);
    return;
  }
  paint(true);
  stage_mark("3D view drawn");
}

// ---- GL set-up -----------------------------------------------------------------------

void outline_canvas::InitGL() {
  glEnable(GL_DEPTH_TEST);
  // With LEQUAL, something drawn later at exactly the same depth replaces what is there, which the
  // default LESS would reject.
  glDepthFunc(GL_LEQUAL);
  glClearDepth(1.0);
  glEnable(GL_BLEND);
  // Blending is on but this function simply overwrites, so a pass that wants transparency sets its
  // own function and has to put this one back for those after it.
  glBlendFunc(GL_ONE, GL_ZERO);
  // The fourth component 0 makes this a direction along +z and not a position.
  const GLfloat overhead[4] = {0, 0, 1, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, overhead);
  glLightfv(GL_LIGHT2, GL_POSITION, overhead);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glDisable(GL_LIGHT1);
  glDisable(GL_LIGHT2);
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_CULL_FACE);
  // Faces are not culled, so back faces are seen too; two-sided lighting reverses their normals to
  // light them.
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  // Black ambient, diffuse and specular terms mean the lights add nothing by default, and what
  // shows is the emission that follows glColor.
  const GLfloat black[4] = {0, 0, 0, 1}, none[4] = {0, 0, 0, 0};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
  // Lines, spheres and textured planes show their colour unshaded.
  glColorMaterial(GL_FRONT_AND_BACK, GL_EMISSION);
  // Enabled only after glColorMaterial has chosen emission; the other way round, the current
  // colour would at once overwrite the default ambient and diffuse material.
  glEnable(GL_COLOR_MATERIAL);
  for (GLenum cap :
       {GL_ALPHA_TEST, GL_DITHER, GL_FOG, GL_COLOR_LOGIC_OP, GL_STENCIL_TEST, GL_TEXTURE_1D, GL_TEXTURE_2D})
    glDisable(cap);
  plain_pixel_transfer();
  clear_to_background();

  const char *version = gl_version();
  glGenTextures(1, &frame_texture);
  glGenTextures(outline_reslice_planes, plane_texture);
  view.use_shaders = false;
  glGenBuffers(outline_surface_slots, surface_vbos);
  glGenBuffers(outline_surface_slots, surface_ibos);
  glGenBuffers(1, &contour_vbo);
  // A newly generated buffer name has no storage yet, so the recorded size starts at zero.
  contour_vbo_points = 0;
  glGenBuffers(1, &curve_vbo);
  glGenBuffers(1, &outline_vbo);
  // An OpenGL 2 driver, or programs that fail to install, leave the view on the
  // fixed-function pipeline for the whole run.
  if (!(version && version[0] == '2')) {
    // Only a version string that starts with 2 skips the installation; a null string still tries
    // it.
    const bool installed = shaders->install(0x7fffff);
    const long model = res->RES_SHADER->value;
    view.use_shaders = installed && model >= 0 && model <= 3;
  }
  // Kept apart from use_shaders: with a RES_SHADER value outside 0..3 the programs can be
  // installed while the view still draws without them. Paint tests this one before it keeps a
  // picture.
  view.programs_installed = shaders->installed != 0;
  // Comes after the installation because the fonts are handed the shaders object.
  make_fonts();
  view.modelview.identity();
  for (int i = 0; i < 16; ++i)
    view.modelview_f[i] = (float)view.modelview.m[i];
  view.setup_centre_of_gravity();
}

// Also called from paint when the font setting changes. Both callers have the context current,
// which the replaced object needs to free its atlas.
void outline_canvas::make_fonts() {
  delete fonts;
  fonts = new qz_fonts((int)res->RES_GLUT_FONT->value, shaders);
  fonts->antialias(true);
}

void outline_canvas::InitViewport() {
  const bool resized = view.init_viewport();
  if (resized) glViewport(0, 0, view.client_width, view.client_height);
  // The projection is loaded even when the size is unchanged, since this runs for any change that
  // sets need_viewport. The matrix mode then returns to modelview before the lighting is set, as
  // GL transforms light positions by the modelview matrix.
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(view.projection.m);
  glMatrixMode(GL_MODELVIEW);
  // A light placed at a landmark is given in world coordinates.
  if (key_light_position[3] != 0 && !view.need_lighting) setup_lighting();
  glDrawBuffer(GL_BACK);
  if (resized) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The frame rectangle the outline pass draws in every frame's plane. A driver out
// of memory leaves the mark set, so the next paint tries again.
void outline_canvas::fill_outline_buffer() {
  const resource_t &r = *res;
  const float W = float(view.frame_width * r.RES_XSCALE->value), H = float(view.frame_height * r.RES_YSCALE->value);
  // Four x, y pairs in order round the rectangle: (0, H), (0, 0), (W, 0), (W, H), in world units
  // as the frame's pixels times the scale.
  const float corners[8] = {0, H, 0, 0, W, 0, W, H};
  // Clears errors left by earlier calls, so that the test at the end sees only this upload. The
  // bound of 64 ends the loop even if the driver keeps reporting an error.
  for (int i = 0; i < 64 && gl->get_error() != GL_NO_ERROR; ++i) {
  }
  gl->bind_buffer(GL_ARRAY_BUFFER, outline_vbo);
  gl->buffer_data(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  gl->bind_buffer(GL_ARRAY_BUFFER, 0);
  view.need_outline_buffer = gl->get_error() == GL_OUT_OF_MEMORY;
}

// ---- the paint pass ------------------------------------------------------------------

bool outline_canvas::paint(bool swap, screenshot_pixels *capture, bool alpha) {
  // Each return after this point must be matched by end_gl_paint. A false result means that
  // nothing was drawn.
  if (!begin_gl_paint(this)) return false;
  if (!IsShownOnScreen() || !context->IsOK() || !SetCurrent(*context)) {
    wxLogDebug("DC not OK in outline_canvas");
    end_gl_paint();
    return false;
  }
  const resource_t &r = *res;
  ++renders;
  schedule.drawn();
  // Remembered so that a cancellation during this paint can be told from an earlier one.
  const bool cancelled_before = view.volume_cancelled;
  if (need_init_gl) {
    InitGL();
    need_init_gl = false;
  }
  // The set-up above must come first, as it creates the buffer that fill_outline_buffer fills.
  // Lighting goes before the viewport because InitViewport sets a positioned light again only when
  // need_lighting is clear.
  if (view.need_lighting) {
    setup_lighting();
    view.need_lighting = false;
  }
  if (view.need_outline_buffer) fill_outline_buffer();
  if (view.need_viewport) {
    InitViewport();
    view.need_viewport = false;
  }
  if (view.need_fonts) {
    make_fonts();
    view.need_fonts = false;
  }
  if (view.need_volume_reset) {
    volume_render(false, false, true);
    view.need_volume_reset = false;
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(view.modelview.m);
  // Restarted after the set-up work, so the measured time covers clearing, drawing and swapping
  // but no rebuilding of fonts or buffers.
  paint_timer.Start();
  clear_to_background();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (view.have_scene) {
    paint_switches s;
    s.frame_texture_changed = view.frame_texture_changed;
    s.orientation_known = r.RES_BUF_DICOM->value && r.RES_DISPLAY_COG->value && dicom_utility::dicom.oriented;
    s.see_outlines = r.RES_SEE_OUTLINES->value != 0;
    s.see_draw = r.RES_SEE_DRAW->value;
    s.see_mark = r.RES_SEE_MARK->value;
    s.see_ssm = r.RES_SEE_SSM->value;
    s.thickness_page = r.RES_CURRENT_VISUAL_PAGE->value == 4;
    s.reslice_opacity = r.RES_RESLICE_OPACITY->value;
    s.volume_active = view.volume_active;
    // The passes set these as they draw, and closing_passes is chosen from the outcome, so values
    // from the last paint must not remain.
    lines_drawn = all_outlines_drawn = landmarks_drawn = planes_drawn = false;
    surfaces_drawn = peeling_done = false;
    for (outline_pass p : scene_passes(s))
      run_pass(p);
    paint_outcome o;
    // A settings change let through while the volume was built may have ended it.
    o.volume_active = s.volume_active && view.volume_active;
    o.surfaces_drawn = surfaces_drawn;
    o.peeling_done = peeling_done;
    // The same two light conditions are among those that make plan_volume_passes set F, the
    // front-to-back pass.
    o.lit_shadows = r.RES_RADIANT_SHADOWS->value && (head_light > 0 || key_light_position[2] >= 0);
    for (outline_pass p : closing_passes(s, o))
      run_pass(p);
  } else if (!document_passes_primed && view.use_shaders) {
    prime_document_passes();
    document_passes_primed = true;
  }
  // The guard is released before the nested paint takes it again. That paint starts with
  // volume_cancelled already set, so the same cancellation does not trigger another round.
  if (view.volume_cancelled && !cancelled_before) {
    // The picture holds a volume cut short: it is drawn again without it.
    end_gl_paint();
    return paint(swap, capture, alpha);
  }
  if (test_pass) test_pass(*this);
  // Read before the swap, after which the contents of the back buffer are undefined.
  if (capture) *capture = read_back_buffer(0, view.client_width, view.client_height, alpha);
  // Any paint without the volume voids the kept picture, so an old volume is not shown again in
  // its place.
  if (view.volume_active && view.programs_installed)
    keep_picture();
  else
    kept_valid = false;

  // glFinish waits until the card is done, so the time taken below includes the rendering itself;
  // glFlush only hands the commands over.
  if (view.volume_active)
    glFinish();
  else
    glFlush();
  if (swap) SwapBuffers();
  end_gl_paint();
  const double ms = paint_timer.TimeInMicro().ToDouble() / 1000;
  // Paints made while RES_DYNAMIC_VOLUME is on are left out, as their lowered quality would make
  // the recorded time too short to judge a full one by.
  if (view.volume_active && !r.RES_DYNAMIC_VOLUME->value) last_paint_ms = ms;
  return true;
}

// Carries out one pass and leaves the order to scene_passes and closing_passes. Texture passes
// have to come before the passes that draw with those textures.
void outline_canvas::run_pass(outline_pass pass) {
  const resource_t &r = *res;
  const long frame = r.RES_BUF_CURRENT_FRAME->value;
  switch (pass) {
  case outline_pass::frame_texture:
    generate_bscan_texture(frame);
    // The pass list was built from a copy of this mark, so clearing it here does not alter the
    // paint under way.
    view.frame_texture_changed = false;
    break;
  case outline_pass::plane_textures:
    for (int k = 0; k < outline_reslice_planes; ++k)
      if (view.plane_texture_changed[k]) generate_reslice_texture(k);
    break;
  case outline_pass::background:
    draw_background(false);
    break;
  case outline_pass::orientation:
    draw_orientation();
    break;
  case outline_pass::outlines:
    display_outlines_and_contours();
    break;
  case outline_pass::curves:
    display_curves();
    break;
  case outline_pass::landmarks:
    display_landmarks();
    break;
  case outline_pass::thickness:
    display_thickness();
    break;
  case outline_pass::current_frame:
    display_current_frame(frame, false);
    break;
  case outline_pass::reslice_planes:
    for (int k = 0; k < outline_reslice_planes; ++k)
      display_reslice_plane(k, false);
    break;
  case outline_pass::surfaces:
    display_surfaces();
    break;
  case outline_pass::volume:
    render_volume_pass();
    break;
  case outline_pass::depth_of_field:
    depth_of_field();
    break;
  }
}

// ---- pixels and world ----------------------------------------------------------------

bool outline_canvas::click_to_world(vertex3d *world, int x, int y, double depth) {
  // A depth of −1 asks for the depth buffer's value under the pixel; any other depth is used as
  // given, without touching the context.
  if (depth == -1) {
    wxClientDC dc(this);
    if (!dc.IsOk()) {
      wxLogDebug("DC not OK in outline_canvas motion");
      return false;
    }
    if (!SetCurrent(*context)) return false;
    float d = 0;
    // Window rows count from the top and GL rows from the bottom: in a viewport 600 high, y = 0
    // reads row 599.
    glReadPixels(x, view.viewport.height - 1 - y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
    // Where the depth shows no scene, the result is false and *world is left as it was.
    if (!depth_hits_scene(d)) return false;
    depth = d;
  }
  *world = view.click_to_world(x, y, depth);
  return true;
}

double outline_canvas::get_sphere_factor(const vertex3d &p) const {
  // Before the first paint there are no fonts, and the size passed is 0.
  return view.get_sphere_factor(p, fonts ? fonts->size() : 0);
}

void outline_canvas::draw_sphere(double r) {
  // One quadric serves every canvas and lives until the program ends; it is plain GLU memory that
  // belongs to no context. If the allocation fails, the sphere is left out and the next call tries
  // again.
  static GLUquadric *quadp = nullptr;
  if (!quadp) quadp = gluNewQuadric();
  if (!quadp) return;
  gluQuadricDrawStyle(quadp, GLU_FILL);
  gluSphere(quadp, r, 8, 8);
}
