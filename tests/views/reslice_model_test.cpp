// What the reslice and corner views show, what they subscribe to, and what their
// change procedure recomputes and repaints.

#include "reslice_view_fixture.h"

#include "views/logic/reslice_model.h"

#include <memory>
#include <set>

namespace {

// Builds a reslice_model on the fake port, writes resources and then looks at the model's flags,
// sizes and offsets and at the port's repaint count. Assigning a plane's fields tells the model
// nothing; it catches up when RESLICE is written. The window is 400 × 400, so its centre is 200
// pixels from each edge.
class reslice_model_test : public reslice_view_fixture {
protected:
  std::unique_ptr<reslice_model> make(reslice_view_role role = reslice_view_role::centre) {
    auto m = std::make_unique<reslice_model>(port, role);
    m->do_size(400, 400);
    return m;
  }
};

TEST(reslice_source, the_first_of_planes_0_3_2_with_an_engine_is_shown) {
  struct source_case {
    bool engines[4];
    bool panorama, panoramic;
    int plane;
    bool shows_panorama;
  };
  // Plane 3 comes before plane 2, and -1 means that no plane is shown. A panorama is shown when no
  // plane qualifies, or beside plane 3 when the data is panoramic; with ordinary data the plane
  // alone is shown.
  const source_case cases[] = {
      {{true, false, true, false}, false, false, 0, false},    {{false, false, true, true}, false, false, 3, false},
      {{false, true, false, false}, false, false, -1, false}, // plane 1 is the corner view's
      {{false, false, false, true}, true, true, 3, true},     // panoramic data wins
      {{false, false, false, true}, true, false, 3, false},    {{false, false, false, false}, true, false, -1, true},
      {{false, false, false, false}, false, false, -1, false},
  };
  for (const source_case &c : cases) {
    const shown_source s = choose_source(c.engines, c.panorama, c.panoramic);
    EXPECT_EQ(s.plane, c.plane);
    EXPECT_EQ(s.panorama, c.shows_panorama);
  }
}

TEST_F(reslice_model_test, the_views_watch_28_and_23_resources) {
  // RES_BUF_FRAMES is subscribed twice: a batch still calls the procedure once.
  auto distinct = [](const std::vector<base_res_t *> &w) { return std::set<base_res_t *>(w.begin(), w.end()).size(); };
  // Counted as a set because of the double entry. Adding or dropping a watched resource changes
  // these numbers.
  EXPECT_EQ(distinct(make()->watched), 28u);
  EXPECT_EQ(distinct(make(reslice_view_role::corner)->watched), 23u);
}

TEST_F(reslice_model_test, a_located_plane_with_an_engine_gives_an_image_of_its_size) {
  auto m = make();
  EXPECT_FALSE(m->have_image);
  // The model already exists here, so its size can only come from the RESLICE write below.
  plane(2).width = 300;
  plane(2).height = 200;
  give_engine(2);
  res->RESLICE->write(2, -2, -2, -2);
  EXPECT_TRUE(m->have_image);
  EXPECT_EQ(m->image_width, 300);
  EXPECT_EQ(m->image_height, 200);
  EXPECT_TRUE(m->need_intersections);
}

TEST_F(reslice_model_test, reslice_naming_another_plane_neither_recomputes_nor_repaints) {
  give_engine(2);
  auto m = make();
  res->RESLICE->write(2, -2, -2, -2);
  // Cleared by hand, as nothing in the test uses up the flag. Otherwise the first write would
  // still show when the second is checked.
  m->need_intersections = false;
  const int before = port.repaints;
  res->RESLICE->write(1, -2, -2, -2);
  EXPECT_FALSE(m->need_intersections);
  EXPECT_EQ(port.repaints, before);
  res->RESLICE->write(-1, -2, -2, -2); // several planes
  EXPECT_TRUE(m->need_intersections);
}

TEST_F(reslice_model_test, the_corner_view_follows_plane_1_only) {
  give_engine(1);
  give_engine(2);
  auto corner = make(reslice_view_role::corner);
  // Plane 2 has an engine too, so it is the role that makes the corner pass over it, not a lack of
  // anything to show.
  res->RESLICE->write(2, -2, -2, -2);
  EXPECT_FALSE(corner->need_intersections);
  res->RESLICE->write(1, -2, -2, -2);
  EXPECT_TRUE(corner->need_intersections);
  EXPECT_TRUE(corner->have_image);
}

TEST_F(reslice_model_test, an_unlocated_corner_plane_takes_its_size_but_shows_nothing) {
  plane(1).width = 100;
  plane(1).height = 50;
  auto corner = make(reslice_view_role::corner);
  give_engine(1, false);
  // Changed after the model was built with a width of 100. Finding 120 afterwards shows that the
  // size is read again at the write, even for a plane that gives no image.
  plane(1).width = 120;
  res->RESLICE->write(1, -2, -2, -2);
  EXPECT_FALSE(corner->have_image);
  EXPECT_EQ(corner->image_width, 120);
}

TEST_F(reslice_model_test, frames_changing_marks_the_histogram_without_repainting) {
  auto m = make();
  const int before = port.repaints;
  res->RES_BUF_FRAMES->write(5);
  EXPECT_TRUE(m->need_histogram);
  EXPECT_EQ(port.repaints, before);
}

TEST_F(reslice_model_test, a_zoom_holds_the_window_centre_and_reads_out) {
  // 1000 pixels overflow the window at each zoom used here, which leaves the offsets room to move.
  plane(2).width = plane(2).height = 1000;
  give_engine(2);
  res->RES_LOCK_ZOOM->write(true); // keep the fit from changing the zoom
  auto m = make();
  res->RESLICE->write(2, -2, -2, -2);
  m->offset_x = 0;
  res->RES_CENTRE_ZOOM->write(2);
  EXPECT_EQ(m->offset_x, 200); // (2 / 1 × (0 + 200) − 200)
  res->RES_CENTRE_ZOOM->write(1.5);
  EXPECT_EQ(res->RES_ALERT_STRING->value, "Centre zoom factor 1.50");
  // Tells the model that the offsets were already set for the coming zoom. Without the flag, going
  // from 1.5 to 3 would give 2 × (37 + 200) − 200 = 274. The flag serves for one zoom change and
  // is then cleared.
  m->offsets_from_mouse = true;
  m->offset_x = 37;
  res->RES_CENTRE_ZOOM->write(3);
  EXPECT_EQ(m->offset_x, 37);
  EXPECT_FALSE(m->offsets_from_mouse);
}

TEST_F(reslice_model_test, the_corner_zoom_reads_out_as_the_corner) {
  give_engine(1);
  res->RES_LOCK_ZOOM->write(true);
  auto m = make(reslice_view_role::corner);
  res->RES_CORNER_ZOOM->write(1.25);
  EXPECT_EQ(res->RES_ALERT_STRING->value, "Corner zoom factor 1.25");
}

// Only the width overflows: 1000 pixels in 400 give an offset of 500 − 200 = 300, while the 300
// rows fit and their offset stays as it was.
TEST_F(reslice_model_test, a_found_location_centres_the_overflowing_direction) {
  plane(2).width = 1000;
  plane(2).height = 300;
  give_engine(2);
  res->RES_LOCK_ZOOM->write(true);
  auto m = make();
  res->RESLICE->write(2, -2, -2, -2);
  ASSERT_EQ(m->zoomed_width, 1000);
  m->offset_y = 0;
  res->FINDING_LOCATION->write(-1, -2, -2, -2);
  EXPECT_EQ(m->offset_x, 300);
  EXPECT_EQ(m->offset_y, 0);
}

} // namespace
