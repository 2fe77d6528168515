// The Ortho and Reslice pages: slab thickness and opacity labels, slider releases,
// the crop-surface lists, quarter turns, landmark placing, sizing to the data and
// the size sliders.

#include "shell_fixture.h"

#include "analysis/reslice_internals.h"
#include "app/control_ids.h"
#include "core/landmark.h"
#include "core/objects.h"
#include "resources/data_sections.h"
#include "support/call_proc.h"
#include "support/posed_frames.h"
#include "support/tiny_surface.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobox.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <string>

namespace {

// Feeds slider, list, button and check box events to the main window and checks the reslice
// planes, the labels and the lists that follow. Plane 0 belongs to the Reslice page, planes 1 and
// 2 to the Ortho page. A plane gets its engine when its page is shown, so tests that need one load
// frames and then switch page with command(). Whether a control causes a rebuild is seen through
// reslices_during, which notes the plane named in each RESLICE batch while an action runs.
class visual_page_controls : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
  }
  void TearDown() override {
    // Goes to the Blank page first, so neither page is on show while surfaces and frames are taken
    // away.
    command(ID_VISUAL_BLANK);
    // The surfaces go out of the document before they are deleted.
    drop_surfaces();
    bufp->clear(0, 0);
    res->RES_BUF_FRAMES->write(0);
    shell_fixture::TearDown();
  }
  // Two posed frames of w x h pixels of `scale` cm, parallel to z = 0, 1 mm apart.
  void load_frames(int w, int h, double scale) {
    bufp->clear(0, 0);
    // Written without change procedures, so nothing reacts to a new scale before the frames that
    // belong to it are there.
    res->RES_XSCALE->write_no_changeprocs(scale);
    res->RES_YSCALE->write_no_changeprocs(scale);
    // The values run from 1 to 250, so no pixel is 0, and the frames differ: pixel (0, 0) is 1 in
    // frame 0 and 51 in frame 1.
    load_posed_frames(w, h, {{0, 0, 0, 0, 0, 0}, {0, 0, 0.1f, 0, 0, 0}},
                      [](int f, int x, int y) { return 1 + (x * 13 + y * 7 + f * 50) % 250; });
    settle();
  }
  // The position travels in the event; the slider widget itself is not moved.
  static void scroll(int id, wxEventType type, int position) {
    wxScrollEvent e(type, id, position);
    main_win->GetEventHandler()->ProcessEvent(e);
  }
  static void choose(wxChoice *choice, int item) {
    // SetSelection sends no event in wxWidgets, so the one a user's choice would cause is built
    // and sent by hand.
    choice->SetSelection(item);
    wxCommandEvent e(wxEVT_CHOICE, choice->GetId());
    e.SetInt(item);
    main_win->GetEventHandler()->ProcessEvent(e);
  }
  static reslice_info &plane(int k) { return res->RES_RESLICE->value[k]; }
  static std::vector<std::string> items(wxChoice *choice) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
      out.push_back(choice->GetString(i).utf8_string());
    return out;
  }
  // The planes RESLICE names, one per batch, while `action` runs.
  static std::vector<long> reslices_during(const std::function<void()> &action) {
    std::vector<long> planes;
    // The procedure refers to two locals, the list and itself, so it has to be taken off RESLICE
    // again before the function returns.
    call_proc note([&] { planes.push_back(res->RESLICE->extents[0]); });
    res->RESLICE->add_proc(&note);
    action();
    res->RESLICE->remove_worry(&note);
    return planes;
  }
};

void expect_near(vertex3d got, vertex3d want, double tolerance = 1e-12) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST_F(visual_page_controls, ortho_thickness_follows_the_drag_and_sets_both_planes_on_release) {
  load_frames(512, 512, 0.01);
  command(ID_VISUAL_ORTHO);
  ASSERT_NE(plane(1).engine, nullptr);
  // The label grows with the square of the position: 100 is half of 200 and gives a quarter of
  // 72.41, which is 18.10. Position 1 gives 72.41 / 40000, about 0.002, shown as 0.00.
  const struct {
    int position;
    const char *label;
  } rows[] = {{200, " 72.41  "}, {100, " 18.10  "}, {1, "  0.00  "}, {0, "  0.00  "}};
  for (const auto &r : rows) {
    const std::vector<long> built =
        reslices_during([&] { scroll(ID_ORTHO_SLICE_THICK, wxEVT_SCROLL_THUMBTRACK, r.position); });
    EXPECT_EQ(main_win->ortho_thickness_label->GetLabel(), r.label);
    // During a drag just the label moves; no plane is built and the stored thickness stays 0.
    EXPECT_TRUE(built.empty());
    EXPECT_EQ(plane(1).slice_half_thickness, 0);
  }
  const std::vector<long> built =
      reslices_during([&] { scroll(ID_ORTHO_SLICE_THICK, wxEVT_SCROLL_THUMBRELEASE, 100); });
  EXPECT_EQ(built, (std::vector<long>{1, 2}));
  // The label is the full slab in mm, the field half of it in cm: 18.10 mm is 1.810 cm, and half
  // of that 0.905.
  EXPECT_NEAR(plane(1).slice_half_thickness, 0.905, 1e-3);
  EXPECT_EQ(plane(2).slice_half_thickness, plane(1).slice_half_thickness);
  EXPECT_EQ(main_win->ortho_thickness_label->GetLabel(), " 18.10  ");

  // "M&in" on a thin slab stores the mode and builds nothing.
  scroll(ID_ORTHO_SLICE_THICK, wxEVT_SCROLL_CHANGED, 0);
  main_win->ortho_compound_radio->SetSelection(1);
  wxCommandEvent radio(wxEVT_RADIOBOX, ID_ORTHO_COMPOUNDING);
  EXPECT_TRUE(reslices_during([&] { main_win->GetEventHandler()->ProcessEvent(radio); }).empty());
  EXPECT_EQ(plane(1).compound, RESLICE_MINIMUM);
  EXPECT_EQ(plane(2).compound, RESLICE_MINIMUM);

  // Nearest samples on both planes, then linear again.
  main_win->ortho_linear_check->SetValue(true);
  // This event carries no state and is sent twice with opposite results, so the handler goes by
  // the box itself.
  wxCommandEvent check(wxEVT_CHECKBOX, ID_ORTHO_LINEAR);
  main_win->GetEventHandler()->ProcessEvent(check);
  EXPECT_FALSE(plane(1).linear || plane(2).linear);
  main_win->ortho_linear_check->SetValue(false);
  main_win->GetEventHandler()->ProcessEvent(check);
  EXPECT_TRUE(plane(1).linear && plane(2).linear);
}

TEST_F(visual_page_controls, opacity_written_elsewhere_shows_on_both_pages) {
  // In floating point 0.29 * 100 comes out just below 29, so the slider, cut to a whole number,
  // stands at 28 while the label rounds to 0.29.
  res->RES_RESLICE_OPACITY->write(0.29);
  for (auto [slider, label] : {std::pair{main_win->ortho_opacity_slider, main_win->ortho_opacity_label},
                               std::pair{main_win->reslice_opacity_slider, main_win->reslice_opacity_label}}) {
    EXPECT_EQ(slider->GetValue(), 28);
    EXPECT_EQ(label->GetLabel(), "  0.29  ");
  }
  // Unlike thickness, opacity is written while the drag is still going on, and the other page's
  // slider follows.
  scroll(ID_ORTHO_OPACITY, wxEVT_SCROLL_THUMBTRACK, 64);
  EXPECT_DOUBLE_EQ(res->RES_RESLICE_OPACITY->read(nullptr), 0.64);
  EXPECT_EQ(main_win->reslice_opacity_slider->GetValue(), 64);
}

TEST_F(visual_page_controls, crop_lists_follow_objects_and_surfaces) {
  load_frames(32, 32, 0.05);
  command(ID_VISUAL_ORTHO);
  wxChoice *ortho = main_win->ortho_surface_choice, *reslice = main_win->reslice_surface_choice;
  EXPECT_EQ(items(ortho), (std::vector<std::string>{"(none)"}));
  EXPECT_FALSE(ortho->IsEnabled());
  contour_object *objects = res->RES_OBJECT->value;
  objects[3].name = "Femur";
  objects[7].name = "Tibia";
  res->RES_SURFACE->value[3] = tiny_surface(3);
  res->RES_SURFACE->value[7] = tiny_surface(7);
  // Filling the array in place tells nobody; this write is what makes both lists fill again.
  res->SURFACE->write(-1, -2, -2, -2);
  const std::vector<std::string> listed{"(none)", "Femur", "Tibia", "(all)"};
  EXPECT_EQ(items(ortho), listed);
  EXPECT_EQ(items(reslice), listed);
  EXPECT_TRUE(ortho->IsEnabled());

  // The item is a place in the list, not an object number: item 2 is "Tibia", which is object 7.
  // The Ortho choice goes to both of its planes.
  choose(ortho, 2);
  EXPECT_EQ(plane(1).surface, 7);
  EXPECT_EQ(plane(2).surface, 7);
  choose(reslice, 3);
  // "(all)" is stored as -2 and "(none)" as -1; other values are object numbers.
  EXPECT_EQ(plane(0).surface, -2);

  // A renamed object keeps the choice; a surface change drops the crop.
  objects[7].name = "Tibia 2";
  res->OBJECT->write(7, -2, -2, -2);
  EXPECT_EQ(ortho->GetSelection(), 2);
  EXPECT_EQ(ortho->GetString(2), "Tibia 2");
  EXPECT_EQ(plane(1).surface, 7);
  res->SURFACE->write(7, -2, -2, -2);
  EXPECT_EQ(ortho->GetSelection(), 0);
  EXPECT_EQ(reslice->GetSelection(), 0);
  // Plane 0 was cropped by all surfaces and not by number 7 alone, yet it loses its crop too.
  for (int k : {0, 1, 2})
    EXPECT_EQ(plane(k).surface, -1) << k;
}

TEST_F(visual_page_controls, quarter_turns_of_the_free_plane) {
  load_frames(32, 32, 0.05);
  command(ID_VISUAL_RESLICE);
  ASSERT_NE(plane(0).engine, nullptr);
  // Off the origin, so a turn about the origin instead of the plane's centre would show as a moved
  // centre.
  const vertex3d centre(0.3, 0.4, 0.05);
  // Results of one turn from normal +z and up +y. The vector along the named axis stays: Y keeps
  // up, Z keeps the normal, and X carries the normal to +y and up to -z.
  const struct {
    int id;
    vertex3d normal, up;
  } rows[] = {{ID_RESLICE_ROTATE_X, {0, 1, 0}, {0, 0, -1}},
              {ID_RESLICE_ROTATE_Y, {-1, 0, 0}, {0, 1, 0}},
              {ID_RESLICE_ROTATE_Z, {0, 0, 1}, {1, 0, 0}}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.id);
    // Each row starts from the same exact pose, so rounding or a failure in one does not reach the
    // next.
    plane(0).set_reslice_plane_position({0, 0, 1}, centre, {0, 1, 0}, true);
    EXPECT_EQ(reslices_during([&] { button(r.id); }), (std::vector<long>{0}));
    expect_near(plane(0).normal, r.normal);
    expect_near(plane(0).up, r.up);
    expect_near(plane(0).centre, centre);
    // Three more turns complete the circle.
    for (int i = 0; i < 3; ++i)
      button(r.id);
    expect_near(plane(0).normal, {0, 0, 1});
    expect_near(plane(0).up, {0, 1, 0});
  }
}

TEST_F(visual_page_controls, the_free_plane_through_three_landmarks) {
  load_frames(32, 32, 0.05);
  landmarks &store = *res->RES_LANDMARKS->value;
  // The slots hold names, not positions, so the store is emptied and filled again under the same
  // three names.
  auto place = [&](vertex3d a, vertex3d b, vertex3d c) {
    store.clear();
    store.add(a, "A", LMARK_DATA);
    store.add(b, "B", LMARK_DATA);
    store.add(c, "C", LMARK_DATA);
    main_win->landmark_slots[0] = "A";
    main_win->landmark_slots[1] = "B";
    main_win->landmark_slots[2] = "C";
  };
  // Without the plane's engine (Blank page) nothing happens.
  place({0, 0, 0}, {0, -1, 0}, {1, 0, 0});
  // A pose these landmarks would not give, so that any move would show.
  plane(0).set_reslice_plane_position({1, 0, 0}, {0.1, 0.1, 0.1}, {0, 0, 1}, true);
  button(ID_RESLICE_LANDMARKS);
  expect_near(plane(0).normal, {1, 0, 0});

  command(ID_VISUAL_RESLICE);
  const long width = plane(0).width;
  button(ID_RESLICE_LANDMARKS);
  // Up runs from B to A, (0, 0, 0) - (0, -1, 0), and the normal is (C - A) x (B - A) = (0, 0, -1).
  // A becomes the centre, and the width is left alone.
  expect_near(plane(0).normal, {0, 0, -1});
  expect_near(plane(0).up, {0, 1, 0});
  expect_near(plane(0).centre, {0, 0, 0});
  EXPECT_EQ(plane(0).width, width);

  // A and B coincide, so their difference is zero and gives no up direction; the expected pose has
  // the normal at +z and up at -y.
  place({2, 3, 4}, {2, 3, 4}, {5, 3, 4});
  button(ID_RESLICE_LANDMARKS);
  expect_near(plane(0).normal, {0, 0, 1});
  expect_near(plane(0).up, {0, -1, 0});
  expect_near(plane(0).centre, {2, 3, 4});

  place({0, 0, 0}, {1, 1, 1}, {2, 2, 2}); // on one line
  button(ID_RESLICE_LANDMARKS);
  expect_near(plane(0).normal, {0, 0, 1});
  // With no area the cross product is zero and the normal is +z. A - B is (-1, -1, -1); without
  // its part along the normal it becomes (-1, -1, 0), then unit length.
  expect_near(plane(0).up, vertex3d(-1, -1, 0) / std::sqrt(2.0));

  // A free slot: nothing moves.
  place({0, 0, 0}, {0, -1, 0}, {1, 0, 0});
  main_win->landmark_slots[2].clear();
  button(ID_RESLICE_LANDMARKS);
  // Still the normal of the case before; with all three slots filled these points would have given
  // (0, 0, -1).
  expect_near(plane(0).normal, {0, 0, 1});
  EXPECT_FALSE(main_win->reslice_landmarks_button->IsEnabled());
}

TEST_F(visual_page_controls, auto_size_reads_the_data_and_clamps_only_the_sliders) {
  // Frames of 10 x 6 pixels lying in the plane, 1/8 cm a pixel.
  load_frames(10, 6, 0.125);
  command(ID_VISUAL_RESLICE);
  plane(0).set_reslice_plane_position({0, 0, 1}, {0, 0, 0}, {0, 1, 0}, true);
  button(ID_RESLICE_SIZE);
  // The 10 by 6 pixels of the data with 2 added each way. The sliders stop at 24, but the plane
  // keeps the smaller numbers.
  EXPECT_EQ(plane(0).width, 12);
  EXPECT_EQ(plane(0).height, 8);
  EXPECT_EQ(main_win->reslice_width_slider->GetValue(), 24);
  EXPECT_EQ(main_win->reslice_height_slider->GetValue(), 24);
  // The middle of 1.25 by 0.75 cm. Along the normal the centre stays at 0, though the second frame
  // lies at 0.1.
  expect_near(plane(0).centre, {0.625, 0.375, 0});

  // Dragging the width changes nothing until the release.
  EXPECT_TRUE(reslices_during([&] { scroll(ID_RESLICE_WIDTH, wxEVT_SCROLL_THUMBTRACK, 300); }).empty());
  EXPECT_EQ(plane(0).width, 12);
  EXPECT_EQ(reslices_during([&] { scroll(ID_RESLICE_WIDTH, wxEVT_SCROLL_THUMBRELEASE, 300); }), (std::vector<long>{0}));
  EXPECT_EQ(plane(0).width, 300);
  // CHANGED ends a move just as THUMBRELEASE does.
  scroll(ID_RESLICE_HEIGHT, wxEVT_SCROLL_CHANGED, 200);
  EXPECT_EQ(plane(0).height, 200);
}

TEST_F(visual_page_controls, a_reslice_line_read_sets_the_size_sliders) {
  // The line starts with plane, width and height. No frames are loaded and no page is opened here,
  // so the sliders follow without an engine.
  ASSERT_TRUE(parse_reslice("0 300 200 0 0 1 0 0 0 0 1 0"));
  EXPECT_EQ(main_win->reslice_width_slider->GetValue(), 300);
  EXPECT_EQ(main_win->reslice_height_slider->GetValue(), 200);
  ASSERT_TRUE(parse_reslice("0 6000 12 0 0 1 0 0 0 0 1 0"));
  EXPECT_EQ(plane(0).width, 6000);
  // The slider ends at 5000 while the plane keeps 6000; at the other end 12 shows as 24.
  EXPECT_EQ(main_win->reslice_width_slider->GetValue(), 5000);
  EXPECT_EQ(main_win->reslice_height_slider->GetValue(), 24);
}

TEST_F(visual_page_controls, the_reslice_thickness_slider_needs_the_planes_engine) {
  load_frames(512, 512, 0.01);
  const wxString before = main_win->reslice_thickness_label->GetLabel();
  scroll(ID_RESLICE_SLICE_THICK, wxEVT_SCROLL_THUMBRELEASE, 200);
  EXPECT_EQ(main_win->reslice_thickness_label->GetLabel(), before);
  EXPECT_EQ(plane(0).slice_half_thickness, 0);
  // Showing the page gives plane 0 its engine; the event ignored above now takes effect.
  command(ID_VISUAL_RESLICE);
  scroll(ID_RESLICE_SLICE_THICK, wxEVT_SCROLL_THUMBRELEASE, 200);
  EXPECT_EQ(main_win->reslice_thickness_label->GetLabel(), " 72.41  ");
  // Half of the 72.41 mm slab, in cm.
  EXPECT_NEAR(plane(0).slice_half_thickness, 3.6204, 1e-4);
}

} // namespace
