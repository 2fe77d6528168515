// The 3D view under Xvfb: what an empty scene paints, which pipeline it draws
// with, its event table, how often it paints, how it sizes, and the frame
// rectangle placed by its matrices.

#include "support/write_passes.h"
#include "view3d_fixture.h"

#include "resources/frame_pose.h"
#include "view3d/shader.h"
#include "views/gl_clear.h"
#include "views/gl_paint_guard.h"

#include <wx/image.h>

#include <cstdlib>

TEST_F(view3d_fixture, an_empty_scene_is_the_background_colour) {
  show(160, 120);
  screenshot_pixels p = canvas->window_pixels();
  ASSERT_EQ(p.width, 160);
  ASSERT_EQ(p.height, 120);
  EXPECT_EQ(count(p, wxColour(128, 128, 128)), 160 * 120);
  res->RES_BACKGROUND->write("#102030");
  EXPECT_EQ(count(canvas->window_pixels(), wxColour(16, 32, 48)), 160 * 120);
  // A colour that does not parse is the default grey.
  res->RES_BACKGROUND->write("not a colour");
  EXPECT_EQ(count(canvas->window_pixels(), wxColour(128, 128, 128)), 160 * 120);
  EXPECT_EQ(canvas->GetBackgroundColour(), wxColour(128, 128, 128));
}

// Run a second time with MESA_GL_VERSION_OVERRIDE=2.1, where the driver itself
// reports OpenGL 2.
TEST_F(view3d_fixture, programs_are_used_only_when_installed_and_chosen) {
  const char *override = getenv("MESA_GL_VERSION_OVERRIDE");
  const bool gl2 = override && override[0] == '2';
  show(120, 90);
  EXPECT_EQ(canvas->view.programs_installed, !gl2);
  EXPECT_EQ(canvas->view.use_shaders, !gl2); // RES_SHADER starts at 2
  for (long model : {-1L, 4L, 0L, 3L}) {
    res->RES_SHADER->write(model);
    EXPECT_EQ(canvas->view.use_shaders, !gl2 && model >= 0 && model <= 3) << model;
  }
  EXPECT_EQ(count(canvas->window_pixels(), wxColour(128, 128, 128)), 120 * 90);
}

TEST_F(view3d_fixture, an_opengl_2_driver_keeps_the_fixed_function_pipeline) {
  outline_canvas::gl_version = [] { return "2.1 Mesa"; };
  show(120, 90);
  EXPECT_FALSE(canvas->view.programs_installed);
  EXPECT_EQ(canvas->shaders->installed, 0u);
  res->RES_SHADER->write(0);
  EXPECT_FALSE(canvas->view.use_shaders);
  EXPECT_EQ(count(canvas->window_pixels(), wxColour(128, 128, 128)), 120 * 90);
}

TEST_F(view3d_fixture, the_event_table_binds_31_entries_in_order) {
  const wxEventType expected[] = {wxEVT_SIZE,
                                  wxEVT_PAINT,
                                  wxEVT_ERASE_BACKGROUND,
                                  wxEVT_LEFT_DOWN,
                                  wxEVT_LEFT_UP,
                                  wxEVT_LEFT_DCLICK,
                                  wxEVT_MIDDLE_DOWN,
                                  wxEVT_MIDDLE_UP,
                                  wxEVT_MIDDLE_DCLICK,
                                  wxEVT_RIGHT_DOWN,
                                  wxEVT_RIGHT_UP,
                                  wxEVT_RIGHT_DCLICK,
                                  wxEVT_AUX1_DOWN,
                                  wxEVT_AUX1_UP,
                                  wxEVT_AUX1_DCLICK,
                                  wxEVT_AUX2_DOWN,
                                  wxEVT_AUX2_UP,
                                  wxEVT_AUX2_DCLICK,
                                  wxEVT_MOTION,
                                  wxEVT_LEAVE_WINDOW,
                                  wxEVT_ENTER_WINDOW,
                                  wxEVT_MOUSEWHEEL,
                                  wxEVT_SCROLLWIN_TOP,
                                  wxEVT_SCROLLWIN_BOTTOM,
                                  wxEVT_SCROLLWIN_LINEUP,
                                  wxEVT_SCROLLWIN_LINEDOWN,
                                  wxEVT_SCROLLWIN_PAGEUP,
                                  wxEVT_SCROLLWIN_PAGEDOWN,
                                  wxEVT_SCROLLWIN_THUMBTRACK,
                                  wxEVT_SCROLLWIN_THUMBRELEASE,
                                  wxEVT_KEY_DOWN};
  const std::vector<canvas_binding> table = outline_canvas_bindings();
  ASSERT_EQ(table.size(), std::size(expected));
  for (size_t i = 0; i < table.size(); ++i)
    EXPECT_EQ(table[i].type, expected[i]) << i;
  // The bindings reach the handlers: a scroll event repaints at once, a mouse
  // event (its handler still to come) does not.
  show(200, 150);
  pump();
  paints = 0;
  wxScrollWinEvent bottom(wxEVT_SCROLLWIN_BOTTOM, 0, wxHORIZONTAL);
  canvas->GetEventHandler()->ProcessEvent(bottom);
  EXPECT_EQ(paints, 1);
  wxMouseEvent press(wxEVT_LEFT_DOWN);
  canvas->GetEventHandler()->ProcessEvent(press);
  EXPECT_EQ(paints, 1);
}

TEST_F(view3d_fixture, a_batch_of_changes_paints_once) {
  show(120, 90);
  pump();
  paints = 0;
  res->RES_GLUT_FONT->write_no_changeprocs(6);
  res->RES_SEE_OUTLINES->write_no_changeprocs(0);
  res->RES_LIGHTING_FRONT_SIDE->write_no_changeprocs(0.1);
  res->RES_OUTLINE_VIEWZ_Y->write_no_changeprocs(0.3);
  res->RES_XTRANS->write_no_changeprocs(1.0);
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(paints, 1); // before the batch returns
  pump();
  EXPECT_EQ(paints, 1);
  EXPECT_FALSE(canvas->view.need_fonts);
}

TEST_F(view3d_fixture, resizing_fits_the_zoom_unless_it_is_locked) {
  show(300, 200);
  auto fitted = [&] {
    const wxSize s = canvas->GetSize();
    return 1.5 * std::min(s.x, s.y) * res->RES_XSCALE->value / canvas->view.extent;
  };
  EXPECT_DOUBLE_EQ(canvas->view.zoom, fitted());
  frame->SetClientSize(400, 360);
  pump();
  EXPECT_DOUBLE_EQ(canvas->view.zoom, fitted());
  EXPECT_DOUBLE_EQ(res->RES_OUTLINE_ZOOM->value, canvas->view.zoom);
  EXPECT_EQ(canvas->view.client_width, 400);
  const double before = canvas->view.zoom;
  res->RES_LOCK_ZOOM->write(true);
  frame->SetClientSize(250, 250);
  pump();
  EXPECT_EQ(canvas->view.zoom, before);
  EXPECT_EQ(canvas->view.client_width, 250);
}

// A scene larger than the window shows its bars when they are asked for, the
// client area giving them room; page down moves by a thumb; without the setting
// they go again.
TEST_F(view3d_fixture, scroll_bars_show_for_a_scene_larger_than_the_window_when_asked_for) {
  res->RES_LOCK_ZOOM->write(true);
  show(300, 200);
  res->RES_OUTLINE_ZOOM->write(5.0);
  pump();
  const int p = scene_pixels(canvas->view.extent, canvas->view.zoom, res->RES_XSCALE->value);
  ASSERT_EQ(p, 5000);
  EXPECT_LE(canvas->GetScrollRange(wxHORIZONTAL), 1); // the toolkit's hidden bar
  EXPECT_EQ(canvas->GetClientSize(), wxSize(300, 200));
  res->RES_USE_SCROLLBARS->write(true);
  pump();
  const wxSize client = canvas->GetClientSize();
  EXPECT_LT(client.x, 300);
  EXPECT_LT(client.y, 200);
  EXPECT_EQ(wxSize(canvas->view.client_width, canvas->view.client_height), client);
  for (int o : {wxHORIZONTAL, wxVERTICAL}) {
    EXPECT_EQ(canvas->GetScrollRange(o), p) << o;
    EXPECT_EQ(canvas->GetScrollThumb(o), o == wxHORIZONTAL ? client.x : client.y) << o;
  }
  const int from = canvas->GetScrollPos(wxHORIZONTAL);
  EXPECT_EQ(from, canvas->view.scroll_x);
  wxScrollWinEvent down(wxEVT_SCROLLWIN_PAGEDOWN, 0, wxHORIZONTAL);
  canvas->GetEventHandler()->ProcessEvent(down);
  pump();
  EXPECT_EQ(canvas->view.scroll_x, from + client.x);
  EXPECT_EQ(canvas->GetScrollPos(wxHORIZONTAL), from + client.x);
  res->RES_USE_SCROLLBARS->write(false);
  pump();
  EXPECT_LE(canvas->GetScrollRange(wxHORIZONTAL), 1);
  EXPECT_LE(canvas->GetScrollRange(wxVERTICAL), 1);
  EXPECT_EQ(canvas->GetClientSize(), wxSize(300, 200));
  EXPECT_EQ(canvas->view.client_width, 300);
}

TEST_F(view3d_fixture, a_paint_refused_during_another_is_made_after_it) {
  show(120, 90);
  pump();
  wxFrame other(nullptr, wxID_ANY, "other");
  ASSERT_TRUE(begin_gl_paint(&other));
  paints = 0;
  canvas->Refresh();
  canvas->Update();
  pump();
  EXPECT_EQ(paints, 0);
  end_gl_paint();
  pump();
  EXPECT_EQ(paints, 1);
}

TEST_F(view3d_fixture, an_outline_buffer_the_driver_cannot_hold_is_filled_at_the_next_paint) {
  show(120, 90);
  canvas->gl = &exhaustible_buffers::calls();
  exhaustible_buffers::data = true;
  canvas->view.need_outline_buffer = true;
  canvas->window_pixels();
  EXPECT_TRUE(canvas->view.need_outline_buffer);
  exhaustible_buffers::data = false;
  canvas->window_pixels();
  EXPECT_FALSE(canvas->view.need_outline_buffer);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// One frame of 100 x 50 pixels of 0.1 cm, turned; the test draws the view's
// frame rectangle through the view's own matrices where the frame lies, and its
// corners land where world_to_click says. The picture is left in build/tests for
// a person to look at.
TEST_F(view3d_fixture, the_frame_rectangle_lands_where_the_view_maps_its_corners) {
  res->RES_XSCALE->write(0.1);
  res->RES_YSCALE->write(0.1);
  show(400, 300);
  load_posed_frames(100, 50, {{0, 0, 0, 20, 30, 10}});
  ASSERT_TRUE(canvas->view.have_scene);
  const float *pose = bufp->positions[0].get();
  const matrix16d frame_world = frame_to_world(pose);
  drawing = [&](outline_canvas &c) {
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd((c.view.modelview * frame_world).m);
    glColor3f(1, 0, 0);
    glBindBuffer(GL_ARRAY_BUFFER, c.outline_vbo);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, nullptr);
    glDrawArrays(GL_LINE_LOOP, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  };
  for (long angle : {40L, 0L}) {
    res->RES_OUTLINE_VIEW_ANGLE->write(angle);
    const screenshot_pixels p = canvas->window_pixels();
    ASSERT_GT(count(p, wxColour(255, 0, 0)), 300) << angle;
    // Every corner of the rectangle has red within a pixel of where it maps.
    for (const vertex3d &corner : {vertex3d(0, 0, 0), vertex3d(10, 0, 0), vertex3d(10, 5, 0), vertex3d(0, 5, 0)}) {
      vertex2d px;
      ASSERT_TRUE(canvas->world_to_click(frame_world * corner, &px));
      int red = 0;
      for (int y = (int)px.y - 1; y <= (int)px.y + 2; ++y)
        for (int x = (int)px.x - 1; x <= (int)px.x + 2; ++x)
          if (x >= 0 && y >= 0 && x < p.width && y < p.height) red += at(p, x, y) == wxColour(255, 0, 0);
      EXPECT_GT(red, 0) << angle << " at " << px.x << ", " << px.y;
    }
    // The centre of the scene is the middle of the window.
    vertex2d centre;
    canvas->world_to_click(canvas->view.cg, &centre);
    EXPECT_NEAR(centre.x, 200, 1) << angle;
    EXPECT_NEAR(centre.y, 149, 1) << angle;
    // A pixel at a given depth always has a world point, and it maps back there.
    vertex3d back;
    ASSERT_TRUE(canvas->click_to_world(&back, 200, 149, 0.5));
    vertex2d again;
    canvas->world_to_click(back, &again);
    EXPECT_NEAR(again.x, 200, 1e-6) << angle;
    EXPECT_NEAR(again.y, 149, 1e-6) << angle;
    if (angle == 40) {
      ASSERT_TRUE(dump_picture(canvas, wxGetCwd() + "/view3d.png", wxBITMAP_TYPE_PNG));
    }
  }
  // Over the background there is no depth to pick.
  vertex3d w(7, 7, 7);
  EXPECT_FALSE(canvas->click_to_world(&w, 2, 2, -1));
  EXPECT_EQ(w, vertex3d(7, 7, 7));
}

// A placeholder view asked to paint while the 3D view holds the GL neither
// paints nor makes its own context current in the middle of the 3D view's work.
TEST_F(view3d_fixture, a_placeholder_view_leaves_a_paint_under_way_alone) {
  show(120, 90);
  struct placeholder : wxGLCanvas {
    wxGLContext *context = nullptr;
    explicit placeholder(wxWindow *parent) : wxGLCanvas(parent, wxID_ANY, wxglcanvas_attrib_list) {
      Bind(wxEVT_PAINT, [this](wxPaintEvent &) { paint_background(this, context); });
    }
    ~placeholder() override { delete context; }
  };
  wxFrame *host = new wxFrame(nullptr, wxID_ANY, "placeholder");
  placeholder *view = new placeholder(host);
  host->SetClientSize(60, 40);
  host->Show();
  pump();
  ASSERT_TRUE(view->IsShownOnScreen());
  ASSERT_TRUE(begin_gl_paint(canvas));
  ASSERT_TRUE(canvas->SetCurrent(*canvas->context));
  glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
  view->Refresh();
  view->Update();
  float clear[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[0], 0.25f);
  EXPECT_EQ(clear[2], 0.75f);
  end_gl_paint();
  pump();
  host->Destroy();
  pump();
}
