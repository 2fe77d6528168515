// The 3D view's state and change procedure without a window: what it subscribes
// to, which marks each change sets, what it repaints and says, how it centres,
// sizes, scrolls and turns.

#include "views/fake_port.h"

#include "core/landmark.h"
#include "core/objects.h"
#include "core/reslice_info.h"
#include "resources/res_catalogue.h"
#include "resources/res_objects.h"
#include "support/posed_frames.h"
#include "support/store_fixture.h"
#include "view3d/logic/outline_model.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// Counts refreshes separately from the repaints and relayouts that the base port counts, so a test
// can tell which of the three the model asked for.
struct view3d_port : fake_port {
  int refreshes = 0;
  void refresh() override { ++refreshes; }
};

class outline_model_test : public catalogue_fixture {
protected:
  // The port belongs to the fixture and each model to its test's body, so the model is destroyed
  // first and never outlives the port it was given.
  view3d_port port;

  // Construction reads the settings, so whatever a test wants the model to start with has to be
  // written before this call. Later writes reach the model through its change procedure instead.
  std::unique_ptr<outline_model> make() {
    auto m = std::make_unique<outline_model>(port);
    return m;
  }
  // Every mark cleared and the counts zeroed, so a row shows only what it sets.
  void clear_marks(outline_model &m) {
    // A mark left out here would carry over from an earlier row and let a later one pass without
    // setting it, so a new mark in the model has to be added to this list.
    m.need_cg = m.need_outline_buffer = m.need_lighting = m.contours_changed = m.need_viewport = false;
    m.need_fonts = m.frame_texture_changed = m.need_volume_texture = m.need_volume_reset = false;
    m.need_volume_maps = false;
    std::fill(std::begin(m.plane_texture_changed), std::end(m.plane_texture_changed), false);
    std::fill(std::begin(m.surface_buffers_stale), std::end(m.surface_buffers_stale), false);
    std::fill(std::begin(m.surface_colours_stale), std::end(m.surface_colours_stale), false);
    port.repaints = port.refreshes = port.relayouts = 0;
  }
  static void add_landmark(lmark_t kind, vertex3d at) {
    landmark_t l;
    l.kind = kind;
    l.position = at;
    res->RES_LANDMARKS->value->push_back(l);
    // Appending to the list directly tells nobody. This write is what runs the change procedures,
    // so the model learns of the landmark.
    res->LANDMARK->write(-1, -2, -2, -2);
  }
};

} // namespace

// Checks the subscriptions from both ends: the model's own list, name by name and in order, and
// then the worry lists of the whole store, before and after the model is destroyed.
TEST_F(outline_model_test, subscribes_to_66_settings_in_order_and_withdraws_from_all) {
  auto m = make();
  const char *expected[] = {"RES_BACKGROUND",
                            "RES_BACKGROUND_CONST",
                            "RES_BUF_CURRENT_FRAME",
                            "RES_BUF_FRAMES",
                            "RES_BUF_WIDTH",
                            "RES_BUF_HEIGHT",
                            "RES_XTRANS",
                            "RES_YTRANS",
                            "RES_ZTRANS",
                            "RES_AZIMUTH",
                            "RES_ELEVATION",
                            "RES_ROLL",
                            "RES_XSCALE",
                            "RES_YSCALE",
                            "RES_CMAP_CHANGED",
                            "RES_OUTLINE_ZOOM",
                            "RES_OUTLINE_VIEW_ANGLE",
                            "FINDING_LOCATION",
                            "RES_RESLICE_OPACITY",
                            "RES_CORRECTED_POS",
                            "RES_CORRECTED_PRESSURE",
                            "RESLICE",
                            "SURFACE",
                            "RES_POS_REC",
                            "RES_DICOM_REDRAW",
                            "RES_MASKED_DATA",
                            "RES_CMAP_LABELS",
                            "OBJECT",
                            "CONT",
                            "LANDMARK",
                            "RES_SEE_OUTLINES",
                            "RES_SEE_DRAW",
                            "RES_SEE_MARK",
                            "RES_SEE_SSM",
                            "RES_TOOL_JUST_CURRENT",
                            "CURRENT_OBJECT",
                            "RES_CURRENT_VISUAL_PAGE",
                            "RES_REDISPLAY_THICKNESS",
                            "RES_REDISPLAY_VOLUME",
                            "RES_UPDATE_VOLUME",
                            "RES_UPDATE_VOLUME_MAP",
                            "RES_DISPLAY_PIXELS",
                            "RES_DISPLAY_COG",
                            "RES_SPINE_DISP_LANDMARK_NAMES",
                            "RES_SHADER",
                            "RES_TRANSLUCENT_LAYERS",
                            "RES_OCCLUSION_RANGE",
                            "RES_RADIANT_SHADOWS",
                            "RES_AMBIENT_SCATTER",
                            "RES_FOCUS_RANGE",
                            "RES_FOCUS_DEPTH",
                            "RES_LIGHTING_FRONT_SIDE",
                            "RES_LIGHTING_LEFT_RIGHT",
                            "RES_LIGHTING_UP_DOWN",
                            "RES_LIGHTING_NEAR_FAR",
                            "RES_LIGHTING_LANDMARK",
                            "RES_LIGHTING_AMBIENT",
                            "RES_GLUT_FONT",
                            "CURVE",
                            "RES_USE_SCROLLBARS",
                            "RES_OUTLINE_VIEWX_X",
                            "RES_OUTLINE_VIEWX_Y",
                            "RES_OUTLINE_VIEWX_Z",
                            "RES_OUTLINE_VIEWZ_X",
                            "RES_OUTLINE_VIEWZ_Y",
                            "RES_OUTLINE_VIEWZ_Z"};
  // The loop below indexes both lists together, so the test must stop here if their lengths
  // differ.
  ASSERT_EQ(m->watched.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(wxString(m->watched[i]->name), expected[i]) << i;
  // The pointer is copied out because m is gone after the reset, and the second search still needs
  // the value to look for.
  base_functor *f = m->change_proc;
  std::vector<base_res_t *> holding;
  // This walk covers every setting in the store and not just those in watched, so a count of 66
  // also rules out a subscription that the model's own list leaves out.
  for (base_res_t *r = base_res_t::all_resources; r; r = r->next_resource)
    if (*r->match_proc(&r->worry_list, f)) holding.push_back(r);
  EXPECT_EQ(holding.size(), 66u);
  m.reset();
  // match_proc returns the address of the link where the search ended, so a null link means that
  // the functor is no longer in that setting's list.
  for (base_res_t *r : holding)
    EXPECT_EQ(*r->match_proc(&r->worry_list, f), nullptr) << wxString(r->name);
}

TEST_F(outline_model_test, construction_takes_the_settings_it_keeps) {
  // The store takes no NaN; set straight, it stands for a value gone bad.
  res->RES_OUTLINE_ZOOM->value = std::nan("");
  res->RES_OUTLINE_VIEW_ANGLE->write(200);
  res->RES_XTRANS->write(2.0);
  reslice_info *planes = res->RES_RESLICE->value;
  // The plane is marked as located before the model is made, because construction measures only
  // located planes. Plane 0 is left unlocated for comparison and keeps a zero half height.
  planes[2].located = true;
  auto m = make();
  EXPECT_EQ(m->zoom, 1);        // not a number: 1
  EXPECT_EQ(m->view_angle, 90); // held to 0-90
  EXPECT_EQ(m->frame_width, 512);
  EXPECT_EQ(m->calibration.get_t(), vertex3d(2, 0, 0));
  EXPECT_EQ(m->drawn_curve.object, -1);
  EXPECT_EQ(m->extent, 10);
  for (bool t : m->plane_texture_changed)
    EXPECT_TRUE(t);
  // Half the frame's 512 pixels times the pixel size 0.01 gives a half height of 2.56.
  EXPECT_NEAR(m->plane_half_height[2].y, 512 * 0.5 * 0.01, 1e-12);
  EXPECT_EQ(m->plane_half_height[0], vertex3d()); // not located
  for (bool t : {m->need_cg, m->need_outline_buffer, m->need_lighting, m->need_viewport})
    EXPECT_TRUE(t);
  // Work that needs a font change, a frame or shader programs is not marked at the start, in
  // contrast to the centre, buffers, lighting and viewport, which must be set up before the first
  // drawing.
  EXPECT_FALSE(m->need_fonts || m->frame_texture_changed || m->have_scene || m->use_shaders);
}

// Row by row: what one change marks and whether it repaints.
TEST_F(outline_model_test, each_change_sets_its_marks) {
  res->RES_SURFACE->value[2] = reinterpret_cast<surface_interp *>(0x1); // only its presence is read
  // An unlocated plane has no size. This gives the row for one reslice plane a half width above
  // zero to check.
  res->RES_RESLICE->value[1].located = true;
  // Each row holds a change, a test of the marks it must leave and the exact number of repaints. A
  // 0 is as much a requirement as a 1: it says that the change shows nothing in the present mode.
  const struct {
    const char *what;
    std::function<void()> change;
    std::function<bool(const outline_model &)> marks;
    int repaints;
  } rows[] = {
      {"display pixels", [] { res->RES_DISPLAY_PIXELS->write(true); },
       [](const outline_model &m) {
         return m.frame_texture_changed && m.plane_texture_changed[0] && m.plane_texture_changed[3];
       },
       1},
      {"colour tables", [] { res->RES_CMAP_CHANGED->write(-1, -2, -2, -2); },
       [](const outline_model &m) { return m.frame_texture_changed && m.plane_texture_changed[2]; }, 1},
      {"font", [] { res->RES_GLUT_FONT->write(5); }, [](const outline_model &m) { return m.need_fonts; }, 1},
      {"lighting", [] { res->RES_LIGHTING_AMBIENT->write(0.5); },
       [](const outline_model &m) { return m.need_lighting; }, 1},
      {"contours", [] { res->CONT->write(1, 0, -2, -2); },
       [](const outline_model &m) { return m.contours_changed && !m.need_lighting; }, 1},
      {"pixel size", [] { res->RES_XSCALE->write(0.02); },
       [](const outline_model &m) {
         return m.need_outline_buffer && m.contours_changed && m.need_viewport && !m.need_cg;
       },
       1},
      {"frame size", [] { res->RES_BUF_WIDTH->write(300); },
       [](const outline_model &m) { return m.frame_width == 300 && m.need_outline_buffer && m.need_viewport; }, 1},
      {"view vector", [] { res->RES_OUTLINE_VIEWX_Y->write(0.5); },
       [](const outline_model &m) { return m.need_viewport; }, 1},
      {"current frame without frames", [] { res->RES_BUF_CURRENT_FRAME->write(3); },
       [](const outline_model &m) { return !m.frame_texture_changed; }, 0},
      {"volume texture off the Volume page", [] { res->RES_UPDATE_VOLUME->write(-1, -2, -2, -2); },
       [](const outline_model &m) { return m.need_volume_texture && m.need_volume_maps; }, 0},
      {"one surface", [] { res->SURFACE->write(3, -2, -2, -2); },
       [](const outline_model &m) {
         // Surface 2 has data too, so its unset mark shows that an index in the write limits the
         // work to that one surface. The next row writes -1 and reaches surfaces 0 and 200 alike.
         return m.surface_buffers_stale[3] && !m.surface_buffers_stale[2] && !m.surface_buffers_stale[200];
       },
       1},
      {"all surfaces", [] { res->SURFACE->write(-1, -2, -2, -2); },
       [](const outline_model &m) { return m.surface_buffers_stale[0] && m.surface_buffers_stale[200]; }, 1},
      {"objects with surfaces", [] { res->OBJECT->write(-1, -2, -2, -2); },
       [](const outline_model &m) { return m.surface_colours_stale[2] && !m.surface_colours_stale[1]; }, 1},
      {"one reslice plane", [] { res->RESLICE->write(1, -2, -2, -2); },
       [](const outline_model &m) {
         return m.plane_texture_changed[1] && !m.plane_texture_changed[0] && m.plane_half_width[1].length() > 0;
       },
       1},
      {"outlines switch", [] { res->RES_SEE_OUTLINES->write(2); },
       [](const outline_model &m) { return !m.need_viewport && !m.frame_texture_changed; }, 1},
      {"shader without programs", [] { res->RES_SHADER->write(1); },
       [](const outline_model &m) { return !m.use_shaders; }, 1},
  };
  auto m = make();
  // The rows share one model and one store. Only the marks and counts are reset between them,
  // while the values written stay, so the order of rows can matter when one is added.
  for (const auto &row : rows) {
    clear_marks(*m);
    row.change();
    EXPECT_TRUE(row.marks(*m)) << row.what;
    EXPECT_EQ(port.repaints, row.repaints) << row.what;
  }
  // The made-up pointer must be gone before anything else uses the list, since following it would
  // crash.
  res->RES_SURFACE->value[2] = nullptr;
}

// write_no_changeprocs stores the value and leaves its notice pending. make_pending_writes_happen
// then delivers all five together, and the model must gather the marks of the whole batch before
// it asks for one repaint, even though one of the changes also recentres.
TEST_F(outline_model_test, a_batch_of_five_changes_repaints_once) {
  auto m = make();
  clear_marks(*m);
  res->RES_GLUT_FONT->write_no_changeprocs(6);
  res->RES_SEE_OUTLINES->write_no_changeprocs(0);
  res->RES_LIGHTING_FRONT_SIDE->write_no_changeprocs(0.1);
  res->RES_OUTLINE_VIEWZ_Y->write_no_changeprocs(0.3);
  res->RES_XTRANS->write_no_changeprocs(1.0); // recentres too
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(port.repaints, 1);
  EXPECT_TRUE(m->need_fonts && m->need_lighting && m->need_viewport);
}

TEST_F(outline_model_test, zoom_and_perspective_changes_are_announced) {
  auto m = make();
  port.W = 600, port.H = 400;
  m->do_size(600, 400); // the window's own fit
  // The fit takes the smaller side: 1.5 * 400 * 0.01 / 10 = 0.6. The model writes this to the
  // store itself, and the alert stays blank because only a zoom set from elsewhere is announced.
  const double fitted = 1.5 * 400 * 0.01 / 10;
  EXPECT_DOUBLE_EQ(m->zoom, fitted);
  EXPECT_DOUBLE_EQ(res->RES_OUTLINE_ZOOM->value, fitted);
  EXPECT_EQ(res->RES_ALERT_STRING->value, " ");
  res->RES_OUTLINE_ZOOM->write(2.5);
  EXPECT_EQ(res->RES_ALERT_STRING->value, "Outline zoom factor 2.50");
  EXPECT_EQ(m->zoom, 2.5);
  // The model falls back to 1 for a zoom that is not positive, and the message reports the zoom in
  // use and not the number written.
  res->RES_OUTLINE_ZOOM->write(-1.0); // not a usable zoom: 1
  EXPECT_EQ(m->zoom, 1);
  EXPECT_EQ(res->RES_ALERT_STRING->value, "Outline zoom factor 1.00");
  res->RES_OUTLINE_VIEW_ANGLE->write(30);
  EXPECT_EQ(res->RES_ALERT_STRING->value, "Outline perspective is 30 degrees");
  EXPECT_EQ(m->view_angle, 30);
  res->RES_OUTLINE_VIEW_ANGLE->write(0);
  EXPECT_EQ(res->RES_ALERT_STRING->value, "Outline view is orthographic");
  res->RES_OUTLINE_VIEW_ANGLE->write(-20); // the same orthographic view: nothing said
  res->RES_ALERT_STRING->write(" ");
  // The angle is held to 0 at the lower end, so going from -20 to -30 leaves the view as it was
  // and there is nothing to announce.
  res->RES_OUTLINE_VIEW_ANGLE->write(-30);
  EXPECT_EQ(res->RES_ALERT_STRING->value, " ");
}

// There is a scene when there are frames with recorded positions or when there is at least one
// landmark. The steps below take these away and give them back in turn, to show that either one is
// enough.
TEST_F(outline_model_test, the_scene_follows_posed_frames_and_landmarks) {
  auto m = make();
  load_posed_frames(4, 4, {{0, 0, 0, 0, 0, 0}});
  EXPECT_TRUE(m->have_scene);
  EXPECT_TRUE(m->frame_texture_changed);
  // No frames left and no landmarks: nothing to show.
  res->RES_BUF_FRAMES->write(0);
  EXPECT_FALSE(m->have_scene);
  EXPECT_TRUE(m->need_volume_reset);
  // The load had set this mark. With no frames left there is no picture to upload, so the mark is
  // withdrawn and does not wait for the next drawing.
  EXPECT_FALSE(m->frame_texture_changed);
  // With one landmark left the scene stays.
  res->RES_BUF_FRAMES->write(1);
  add_landmark(LMARK_DATA, vertex3d(1, 1, 1));
  res->RES_BUF_FRAMES->write(0);
  EXPECT_TRUE(m->have_scene);
  // Frames without recorded positions make no scene of their own.
  res->RES_LANDMARKS->value->clear();
  res->RES_POS_REC->write(false);
  res->RES_BUF_FRAMES->write(1);
  EXPECT_FALSE(m->have_scene);
}

// Being on page 3 and rendering the volume are separate states. Entering the page starts the
// rendering, a reslice plane change stops it while the page stays open, and a display switch or
// leaving the page changes it again.
TEST_F(outline_model_test, volume_rendering_follows_the_page_and_stops_at_a_plane_change) {
  auto m = make();
  res->RES_CURRENT_VISUAL_PAGE->write(3);
  EXPECT_TRUE(m->volume_active);
  EXPECT_TRUE(m->need_volume_maps);
  clear_marks(*m);
  res->RES_UPDATE_VOLUME_MAP->write(-1, -2, -2, -2);
  EXPECT_EQ(port.repaints, 1); // shown now
  res->RESLICE->write(0, -2, -2, -2);
  EXPECT_FALSE(m->volume_active);
  res->RES_SEE_MARK->write(true); // a display switch on the Volume page starts it again
  EXPECT_TRUE(m->volume_active);
  res->RES_CURRENT_VISUAL_PAGE->write(1);
  EXPECT_FALSE(m->volume_active);
}

TEST_F(outline_model_test, changes_shown_only_in_some_modes) {
  auto m = make();
  clear_marks(*m);
  // A change of current object is invisible while all objects are drawn, so it asks for no
  // repaint. It counts only once RES_TOOL_JUST_CURRENT is on.
  res->CURRENT_OBJECT->write(2);
  EXPECT_EQ(port.repaints, 0);
  res->RES_TOOL_JUST_CURRENT->write(true);
  // The counts are cleared again so that a repaint caused by the switch itself is not taken for
  // one caused by the object change that follows.
  clear_marks(*m);
  res->CURRENT_OBJECT->write(3);
  EXPECT_EQ(port.repaints, 1);
  // Translucent layers matter only to the programs.
  clear_marks(*m);
  res->RES_TRANSLUCENT_LAYERS->write(3);
  EXPECT_EQ(port.repaints, 0);
  // No programs are built in a test without a window, so the flag is set by hand. The write to
  // RES_SHADER after it is needed because use_shaders is worked out when that setting changes.
  m->programs_installed = true;
  res->RES_SHADER->write(3);
  EXPECT_TRUE(m->use_shaders);
  clear_marks(*m);
  res->RES_TRANSLUCENT_LAYERS->write(4);
  EXPECT_EQ(port.repaints, 1);
  // With programs: -1 and 4 draw without them, 0 to 3 with them.
  for (long s : {-1L, 4L, 0L, 2L}) {
    res->RES_SHADER->write(s);
    EXPECT_EQ(m->use_shaders, s >= 0 && s <= 3) << s;
  }
}

// While a curve is drawn on a surface, the object's own opacity is kept in saved_opacity and
// another value is in force. Dropping the curve has to put 0.6 back over the 0.8, or the object
// would keep the temporary opacity.
TEST_F(outline_model_test, a_surface_change_drops_the_curve_being_drawn) {
  auto m = make();
  res->RES_OBJECT->value[4].opacity = 0.8;
  m->drawn_curve.object = 4;
  m->saved_opacity = 0.6;
  m->drawn_curve.points.resize(3);
  m->drawn_curve.closed = m->drawn_curve.on_surface = true;
  m->moving_curve_point = true;
  res->SURFACE->write(4, -2, -2, -2);
  EXPECT_EQ(res->RES_OBJECT->value[4].opacity, 0.6);
  // An object index of -1 means that no curve is being drawn. The points and the flags are reset
  // with it, so the next curve does not start with leftovers from this one.
  EXPECT_EQ(m->drawn_curve.object, -1);
  EXPECT_TRUE(m->drawn_curve.points.empty());
  EXPECT_FALSE(m->drawn_curve.closed || m->drawn_curve.on_surface || m->moving_curve_point);
}

// A colour that parses is passed to the port as written. Any text that does not parse is replaced
// by #808080, so the port is never handed the bad string.
TEST_F(outline_model_test, background_that_does_not_parse_is_grey) {
  auto m = make();
  res->RES_BACKGROUND->write("#102030");
  EXPECT_EQ(port.background, "#102030");
  res->RES_BACKGROUND->write("no colour at all");
  EXPECT_EQ(port.background, "#808080");
}

// The frame sits at (1, 2, 3) without rotation and a pixel is 0.1 wide, so pixel (20, 10) lies at
// (1 + 2, 2 + 1, 3) = (3, 3, 3).
TEST_F(outline_model_test, finding_a_location_centres_on_the_frame_pixel) {
  auto m = make();
  load_posed_frames(100, 50, {{1, 2, 3, 0, 0, 0}});
  res->RES_XSCALE->write(0.1);
  res->RES_YSCALE->write(0.1);
  // Both coordinates are stored without running any procedure, so the model finds the complete
  // pair when FINDING_LOCATION sets it off.
  res->FIND_LOCATION_X->write_no_changeprocs(20);
  res->FIND_LOCATION_Y->write_no_changeprocs(10);
  res->FINDING_LOCATION->write(-1, -2, -2, -2);
  EXPECT_EQ(m->cg, vertex3d(3, 3, 3));
}

TEST_F(outline_model_test, centre_and_extent_of_frames_and_landmarks) {
  auto m = make();
  m->setup_centre_of_gravity();
  // With nothing in the scene the centre is the origin and the extent 10. The extent is a divisor
  // in the zoom's fit, so it must not be 0.
  EXPECT_EQ(m->cg, vertex3d(0, 0, 0));
  EXPECT_EQ(m->extent, 10);
  res->RES_XSCALE->write(0.1);
  res->RES_YSCALE->write(0.1);
  load_posed_frames(100, 50, {{0, 0, 0, 0, 0, 0}});
  EXPECT_EQ(m->cg, vertex3d(5, 2.5, 0));
  // The frame measures 10 by 5, its diagonal is about 11.18, and the extent is 1.5 times that,
  // 16.77.
  EXPECT_NEAR(m->extent, 16.77, 0.005);
  // A landmark of this kind has no part in the centre: counting its (100, 100, 0) would pull the
  // centre far off the frame.
  add_landmark(LMARK_2D, vertex3d(100, 100, 0));
  m->setup_centre_of_gravity();
  EXPECT_EQ(m->cg, vertex3d(5, 2.5, 0));
  add_landmark(LMARK_SURFACE, vertex3d(5, 2.5, 5));
  m->setup_centre_of_gravity();
  // The centre is the mean of the frame's four corners and the landmark: z is (0 + 0 + 0 + 0 + 5)
  // / 5 = 1, and x and y stay because the landmark sits over the middle of the frame.
  EXPECT_EQ(m->cg, vertex3d(5, 2.5, 1));
  // A frame without a pose is not counted.
  bufp->positions[0] = counted_array_ptr<float>();
  m->setup_centre_of_gravity();
  // Without the frame's corners the surface landmark is the only point left, so the centre falls
  // on it.
  EXPECT_EQ(m->cg, vertex3d(5, 2.5, 5));
}

// The focus is held to 0 to 1 in both directions. The view vectors are brought to length 1 and
// made perpendicular before they are stored, and a pair that cannot be is refused as a whole.
TEST_F(outline_model_test, focus_and_viewpoint_setters) {
  auto m = make();
  m->set_focus(1.5, -0.2);
  EXPECT_EQ(m->focus_x, 1);
  EXPECT_EQ(m->focus_y, 0);
  EXPECT_EQ(port.refreshes, 1);
  vertex3d vz, vx;
  m->set_viewpoint(vertex3d(0, 0, 2), vertex3d(3, 0, 0));
  m->get_viewpoint(&vz, &vx);
  EXPECT_EQ(vz, vertex3d(0, 0, 1));
  EXPECT_EQ(vx, vertex3d(1, 0, 0));
  // The right vector is kept and the front vector gives way: (1, 1, 0) less its part along (1, 0,
  // 0) leaves (0, 1, 0).
  m->set_viewpoint(vertex3d(1, 1, 0), vertex3d(1, 0, 0));
  EXPECT_EQ(res->RES_OUTLINE_VIEWZ_Y->value, 1);
  EXPECT_EQ(res->RES_OUTLINE_VIEWZ_X->value, 0);
  // Vectors that span no view leave the old one.
  m->set_viewpoint(vertex3d(0, 0, 1), vertex3d(0, 0, 0));
  m->set_viewpoint(vertex3d(2, 0, 0), vertex3d(1, 0, 0));
  m->get_viewpoint(&vz, &vx);
  EXPECT_EQ(vz, vertex3d(0, 1, 0));
  EXPECT_EQ(vx, vertex3d(1, 0, 0));
  // Stored vectors that span none read as the default view.
  res->RES_OUTLINE_VIEWX_X->write(0.0);
  m->get_viewpoint(&vz, &vx);
  EXPECT_EQ(vz, vertex3d(0, 0, 1));
  EXPECT_EQ(vx, vertex3d(1, 0, 0));
  // A viewpoint written earlier in the same batch is seen.
  res->RES_OUTLINE_VIEWX_Z->write_no_changeprocs(1.0);
  m->get_viewpoint(&vz, &vx);
  EXPECT_EQ(vx, vertex3d(0, 0, 1));
  // The pending write is carried out here so that it does not stay queued beyond this test.
  base_res_t::make_pending_writes_happen();
}

TEST_F(outline_model_test, resizing_refits_the_zoom_unless_locked) {
  auto m = make();
  port.W = 600, port.H = 400;
  clear_marks(*m);
  m->do_size(600, 400);
  EXPECT_DOUBLE_EQ(m->zoom, 1.5 * 400 * 0.01 / 10);
  // The recentring inside the fit sizes again without fitting again.
  EXPECT_EQ(port.refreshes, 1);
  EXPECT_TRUE(m->need_viewport);
  EXPECT_EQ(m->client_width, 600);
  port.W = 300;
  m->do_size(300, 400);
  EXPECT_DOUBLE_EQ(m->zoom, 1.5 * 300 * 0.01 / 10);
  // A window of no size has nothing to fit to.
  port.W = 0;
  m->do_size(0, 400);
  // The last fit, 1.5 * 300 * 0.01 / 10 = 0.45, is kept, since fitting to a width of 0 would give
  // a zoom of 0.
  EXPECT_DOUBLE_EQ(m->zoom, 1.5 * 300 * 0.01 / 10);
  res->RES_LOCK_ZOOM->write(true);
  port.W = 1000;
  m->do_size(1000, 400);
  // Without the lock the smaller side, 400, would bring the zoom back to 0.6.
  EXPECT_DOUBLE_EQ(m->zoom, 1.5 * 300 * 0.01 / 10);
}

TEST_F(outline_model_test, scroll_bars_show_only_when_asked_for_and_needed) {
  // The lock keeps the zoom at 1 through do_size, so the scene is 10 / 0.01 = 1000 pixels wide and
  // high. The figures below depend on that.
  res->RES_LOCK_ZOOM->write(true);
  auto m = make();
  port.W = 400, port.H = 300;
  m->do_size(400, 300); // scene 1000 px, window 400 x 300
  // A range of 0 stands for a hidden bar. The scene is scrolled all the same: a focus of 0.5 puts
  // it at (1000 - 400) / 2 = 300.
  EXPECT_EQ(port.bars[1].range, 0);
  EXPECT_EQ(port.relayouts, 0);
  EXPECT_EQ(m->scroll_x, 300);
  res->RES_USE_SCROLLBARS->write(true);
  EXPECT_EQ(port.bars[1].position, 300);
  EXPECT_EQ(port.bars[1].thumb, 400);
  EXPECT_EQ(port.bars[1].range, 1000);
  EXPECT_EQ(port.bars[0].range, 1000);
  // The layout is redone when the bars appear or disappear, because they change the room left for
  // the drawing. It happens once here and a second time when the smaller scene hides them.
  EXPECT_EQ(port.relayouts, 1);
  // A scene smaller than the window needs none.
  res->RES_OUTLINE_ZOOM->write(0.2);
  EXPECT_EQ(port.bars[1].range, 0);
  // At zoom 0.2 the scene is 200 pixels, less than either side of the window, so there is no range
  // to scroll. The focus keeps its 0.5 and is not worked out again from an empty range.
  EXPECT_EQ(m->scroll_x, 0);
  EXPECT_EQ(m->focus_x, 0.5);
  EXPECT_EQ(port.relayouts, 2);
}

// A page is the thumb's length, 400, and positions stay within 0 and 1000 - 400 = 600: 100 goes to
// 500, but 300 stops at 600 instead of 700. The line steps are tried only at the ends, where they
// must not move.
TEST_F(outline_model_test, scrolling_moves_by_the_bar) {
  res->RES_LOCK_ZOOM->write(true);
  res->RES_USE_SCROLLBARS->write(true);
  auto m = make();
  port.W = 400, port.H = 300;
  m->do_size(400, 300);
  const struct {
    scroll_kind kind;
    int from, to;
  } cases[] = {
      {scroll_kind::page_down, 100, 500}, {scroll_kind::page_down, 300, 600}, {scroll_kind::page_up, 500, 100},
      {scroll_kind::line_down, 600, 600}, {scroll_kind::line_up, 0, 0},       {scroll_kind::bottom, 10, 600},
      {scroll_kind::top, 300, 0},
  };
  for (const auto &c : cases) {
    port.repaints = 0;
    // The arguments after the kind are the bar's position, range and thumb, and then the tracked
    // position, which matters only for thumb_track.
    m->on_scroll(true, c.kind, c.from, 1000, 400, 0);
    EXPECT_EQ(m->scroll_x, c.to) << c.from;
    EXPECT_EQ(port.bars[1].position, c.to) << c.from;
    EXPECT_EQ(port.repaints, 1);
  }
  m->on_scroll(false, scroll_kind::thumb_track, 0, 1000, 300, 350);
  EXPECT_EQ(m->scroll_y, 350);
  // Tracking takes the last argument as it is: 350 out of a range of 1000 - 300 = 700 makes a
  // focus of 0.5.
  EXPECT_DOUBLE_EQ(m->focus_y, 0.5);
}

// Takes a point to the window and back, once in the orthographic view (0) and once in perspective
// (40), with a rotated frame in the scene. The point lies off the centre, because a wrong scale or
// axis would not show at the centre itself.
TEST_F(outline_model_test, clicks_map_to_world_points_and_back) {
  auto m = make();
  res->RES_XSCALE->write(0.1);
  res->RES_YSCALE->write(0.1);
  load_posed_frames(100, 50, {{0, 0, 0, 10, 20, 30}});
  port.W = 640, port.H = 480;
  m->do_size(640, 480);
  for (long angle : {0L, 40L}) {
    res->RES_OUTLINE_VIEW_ANGLE->write(angle);
    // The matrices are built here from the angle just written, so this has to come before any
    // mapping. It also records the centre they were built for in cg_applied.
    m->init_viewport();
    const vertex3d p = m->cg + vertex3d(1, -2, 0.5);
    vertex2d pixel;
    ASSERT_TRUE(m->world_to_click(p, &pixel));
    // Normalised depth runs from -1 to 1 and window depth from 0 to 1, hence the half and the
    // shift.
    const double depth = (m->world_to_ndc * p).z / 2 + 0.5;
    const vertex3d back = m->click_to_world((int)pixel.x, (int)pixel.y, depth);
    // Whole pixels: the error is below a pixel's size.
    EXPECT_LT((back - p).length(), 0.1 / m->zoom) << angle;
    // The same way back without cutting the pixel to whole numbers. It separates the rounding of a
    // click from an error in the matrices, so the tolerance can be far tighter.
    const vertex3d exact = window_to_world(m->modelview, m->projection, m->viewport, pixel.x, pixel.y, depth);
    EXPECT_NEAR((exact - p).length(), 0, 1e-9) << angle;
  }
  EXPECT_EQ(m->cg_applied, m->cg);
}

// Whatever the zoom, pixel size or window size, the matrices handed to GL stay finite.
TEST_F(outline_model_test, no_zoom_pixel_size_or_window_makes_the_projection_infinite) {
  // Without the lock do_size would replace the extreme zooms below with a fitted one, and they
  // would never reach the projection.
  res->RES_LOCK_ZOOM->write(true);
  auto m = make();
  port.W = 400, port.H = 300;
  m->do_size(400, 300);
  // The rows cover a very large zoom, one near the top of the double range, one so small that its
  // reciprocal overflows to infinity, a pixel size of zero and a negative one, and a window of no
  // size.
  const struct {
    double zoom, xscale;
    int w, h;
  } cases[] = {{1e20, 0.01, 400, 300}, {1e300, 0.01, 400, 300}, {1e-310, 0.01, 400, 300},
               {1, 0, 400, 300},       {1, -0.01, 400, 300},    {1, 0.01, 0, 0}};
  auto finite = [](const matrix16d &a) {
    return std::all_of(a.m, a.m + 16, [](double v) { return std::isfinite(v); });
  };
  for (const auto &c : cases)
    for (long angle : {0L, 40L}) {
      res->RES_OUTLINE_ZOOM->write(c.zoom);
      res->RES_XSCALE->write(c.xscale);
      res->RES_OUTLINE_VIEW_ANGLE->write(angle);
      m->do_size(c.w, c.h);
      m->init_viewport();
      EXPECT_TRUE(finite(m->projection) && finite(m->world_to_ndc))
          << c.zoom << " " << c.xscale << " " << c.w << " " << angle;
      vertex2d pixel;
      // Whether the point can be mapped is left open here, so the result is not checked. Only the
      // coordinates have to be finite.
      m->world_to_click(m->cg, &pixel);
      EXPECT_TRUE(std::isfinite(pixel.x) && std::isfinite(pixel.y)) << c.zoom << " " << c.xscale << " " << angle;
    }
}
