// The Volume page in the running program: its controls start from their resources and
// the default preset, the row sliders follow a drag with quick drawing until the
// release, the material dialog edits a row, swatches are redrawn only when their row's
// look changed, the crop sliders keep their gap, the landmark and surface lists follow
// the document, each batch raises the least the 3D view must redo, and presets are
// chosen and saved.

#include "shell_fixture.h"

#include "app/control_ids.h"
#include "control_events.h"
#include "core/atomic_file.h"
#include "core/contour.h"
#include "core/landmark.h"
#include "core/objects.h"
#include "core/volume_object.h"
#include "modal_presser.h"
#include "support/call_proc.h"
#include "support/posed_frames.h"
#include "support/scripted_port.h"
#include "support/tiny_surface.h"
#include "ui/config_dialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>

#include <filesystem>
#include <string>

namespace {

// Runs each test against a freshly started program and records what its actions announce. The two
// recorders fill `flags` and `row_raises` through change procedures; a test acts on a control,
// then drains the matching list with `take_flags()` or `take_rows()`. Anything left undrained is
// counted by the next expectation on that list.
class volume_page : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    // Hooked up only after `start`, so what the program announces while starting is not recorded
    // here.
    for (flag_res_t *f : {res->RES_UPDATE_VOLUME, res->RES_UPDATE_VOLUME_MAP, res->RES_REDISPLAY_VOLUME})
      f->add_proc(&note_flags);
    res->VOLUME->add_proc(&note_rows);
  }
  // The recorders are members of the fixture, so they are detached before it goes away; the
  // resources would otherwise keep pointers to destroyed procedures. Detaching comes first so that
  // emptying the document below is not recorded either.
  void TearDown() override {
    for (flag_res_t *f : {res->RES_UPDATE_VOLUME, res->RES_UPDATE_VOLUME_MAP, res->RES_REDISPLAY_VOLUME})
      f->remove_worry(&note_flags);
    res->VOLUME->remove_worry(&note_rows);
    // The hook is global and would make file writes in later tests fail if it outlived this one.
    atomic_file_fault = nullptr;
    drop_surfaces();
    bufp->clear(0, 0);
    res->RES_BUF_FRAMES->write(0);
    shell_fixture::TearDown();
  }
  static MainFrame &f() { return *main_win; }
  // Points at the live rows, not at a copy. Storing through it runs no change procedure, so the
  // controls keep their old state until `VOLUME` is written or a button does so.
  static volume_object *rows() { return res->RES_VOLUME->value; }
  // Reads the texts in display order, so comparisons check the order of the entries as well as
  // their presence.
  static std::vector<std::string> items(wxChoice *choice) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
      out.push_back(choice->GetString(i).utf8_string());
    return out;
  }
  // The flags raised since the last call, by name.
  std::vector<std::string> take_flags() { return std::exchange(flags, {}); }
  // Hands over the list and leaves an empty one, so two raises where one is expected show up as an
  // extra element.
  std::vector<long> take_rows() { return std::exchange(row_raises, {}); }

  std::vector<std::string> flags;
  std::vector<long> row_raises;
  // One procedure serves all three flags and looks at `changed` to see which are up. Names raised
  // together are therefore noted in the order of this list, not in the order of raising.
  call_proc note_flags{[this] {
    for (flag_res_t *f : {res->RES_UPDATE_VOLUME, res->RES_UPDATE_VOLUME_MAP, res->RES_REDISPLAY_VOLUME})
      if (f->changed) flags.push_back(wxString(f->name).utf8_string());
  }};
  // `extents[0]` tells which row was announced: 2 after a slider of row 2 moves, -1 when a sort, a
  // flip or a preset touches the whole table.
  call_proc note_rows{[this] { row_raises.push_back(res->VOLUME->extents[0]); }};
};

// Named because a bare `{}` can't be passed to `EXPECT_EQ`. The comparisons with these lists are
// exact, so a flag raised beyond the expected one fails the test.
const std::vector<std::string> no_flags;
const std::vector<std::string> update_volume = {"RES_UPDATE_VOLUME"};
const std::vector<std::string> update_maps = {"RES_UPDATE_VOLUME_MAP"};

} // namespace

// Item 0 of the preset list is the blank that stands for "no preset", so "Skin and bone" has index
// 4. Rows count from 0: row 5 is the last one in use and row 6 the first whose controls must be
// greyed.
TEST_F(volume_page, controls_start_from_their_resources_and_the_fourth_preset) {
  EXPECT_EQ(f().volume_quality_choice->GetStringSelection(), "High, linear");
  EXPECT_EQ(items(f().colour_mapping_choice),
            (std::vector<std::string>{" ", "Bone", "Greyscale", "Muscle and bone", "Skin and bone", "Vessels"}));
  // The default look is named by its preset.
  EXPECT_EQ(f().colour_mapping_choice->GetStringSelection(), "Skin and bone");
  // "Skin and bone": six rows in use, its top row opaque at level 200.
  EXPECT_TRUE(rows()[5].enabled);
  EXPECT_EQ(rows()[5].level, 200);
  EXPECT_FALSE(rows()[6].enabled);
  EXPECT_EQ(f().volume_data_sliders[5]->GetValue(), 200);
  EXPECT_EQ(f().volume_alpha_sliders[5]->GetValue(), 255);
  EXPECT_TRUE(f().volume_enabled_checks[5]->GetValue());
  EXPECT_TRUE(f().volume_alpha_sliders[5]->IsThisEnabled());
  EXPECT_FALSE(f().volume_data_sliders[6]->IsThisEnabled());
  EXPECT_FALSE(f().volume_material_buttons[6]->IsThisEnabled());
  // These sliders count tenths: 150 stands for a radius of 15.0, and 1000 for a crop bound of 100
  // percent.
  EXPECT_EQ(f().volume_radius_slider->GetValue(), 150);
  EXPECT_EQ(f().volume_crop_sliders[1]->GetValue(), 1000);
  EXPECT_FALSE(f().volume_surface_choice->IsThisEnabled());
  EXPECT_EQ(f().volume_brightness_slider->GetValue(), 0);

  // A quality from a file beyond the items shows "High, linear" and is kept.
  res->RES_VOLUME_QUALITY->write(2);
  EXPECT_EQ(f().volume_quality_choice->GetSelection(), 2);
  res->RES_VOLUME_QUALITY->write(9);
  EXPECT_EQ(f().volume_quality_choice->GetStringSelection(), "High, linear");
  EXPECT_EQ(res->RES_VOLUME_QUALITY->value, 9);
  // The item's index is the value stored, so a real choice replaces the 9 that was merely kept.
  choose(f().volume_quality_choice, 6);
  EXPECT_EQ(res->RES_VOLUME_QUALITY->value, 6);
  // Brightness, from the graphics dialog, is kept in step too.
  res->RES_VOLUME_BRIGHTNESS->write(40);
  EXPECT_EQ(f().volume_brightness_slider->GetValue(), 40);
}

// The window an opened series gets depends on whether the rows still hold the named preset at that
// moment. The second case relies on the close at the end of the first, which brings the default
// rows and their name back.
TEST_F(volume_page, an_opened_ct_shows_the_default_preset_with_its_own_window) {
  // Each open copies the series afresh.
  auto open_ct20 = [this] {
    std::filesystem::remove_all(path("ct20").utf8_string());
    open_test_directory("ct20", 30);
  };
  // The series' own window is 40 / 400; the rows of "Skin and bone" are made for 400 / 2000.
  const struct {
    bool edit_first;
    double centre, width;
    const char *shown;
  } cases[] = {{false, 400, 2000, "Skin and bone"}, {true, 40, 400, " "}};
  for (const auto &c : cases) {
    if (c.edit_first) {
      // Rows edited by hand before the open are not the preset the window belongs to.
      scroll(f().volume_alpha_sliders[2], 30, wxEVT_SCROLL_LINEDOWN);
      ASSERT_EQ(f().colour_mapping_choice->GetSelection(), 0);
    }
    open_ct20();
    ASSERT_EQ(res->RES_BUF_FRAMES->value, 20) << log.dump();
    EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, c.centre) << c.edit_first;
    EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->value, c.width) << c.edit_first;
    EXPECT_EQ(f().colour_mapping_choice->GetStringSelection(), c.shown) << c.edit_first;
    EXPECT_EQ(rows()[5].level, 200);
    // Taking the preset's window instead of the series' own doesn't count as an edit: the document
    // is unsaved-clean in both cases.
    EXPECT_FALSE(base_res_t::file_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY, nullptr));
    // Closing loads the default again, named, for the next open.
    command(ID_FILE_CLOSE);
    settle();
    ASSERT_EQ(res->RES_BUF_FRAMES->value, 0);
    EXPECT_EQ(f().colour_mapping_choice->GetStringSelection(), "Skin and bone");
  }

  // Rows that stop holding the named preset (a data file's own, an undo) leave the
  // choice blank; choosing the preset names it again.
  open_ct20();
  // Changes the row behind the controls' back and then announces it, as a file or an undo would.
  // Only the name is given up: the window set at the open stays at 400.
  rows()[4].opacity = 17;
  res->VOLUME->write(4, -2, -2, -2);
  EXPECT_EQ(f().colour_mapping_choice->GetSelection(), 0);
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->value, 400);
  choose(f().colour_mapping_choice, 1);
  EXPECT_EQ(f().colour_mapping_choice->GetStringSelection(), "Bone");
  // Moving to another frame leaves the rows alone, so the preset must stay named.
  res->RES_BUF_CURRENT_FRAME->write(3);
  EXPECT_EQ(f().colour_mapping_choice->GetStringSelection(), "Bone");
}

// Follows one slider through a step, a drag and its release. Each event is checked for the stored
// value, the quick drawing flag and the rows raised, since a drag must store and announce every
// position, not just the last.
TEST_F(volume_page, an_opacity_drag_draws_quickly_until_its_release) {
  wxSlider *slider = f().volume_alpha_sliders[2];
  // `SetSelection` sends no event, so this shows a preset's name without loading its rows. It is a
  // marker: the step below must blank it.
  f().colour_mapping_choice->SetSelection(3);
  // A line step stores at once and leaves the quick drawing alone.
  scroll(slider, 10, wxEVT_SCROLL_LINEDOWN);
  EXPECT_EQ(rows()[2].opacity, 10);
  EXPECT_FALSE(res->RES_DYNAMIC_VOLUME->value);
  EXPECT_EQ(take_rows(), (std::vector<long>{2}));
  EXPECT_EQ(f().colour_mapping_choice->GetSelection(), 0);

  for (int p = 20; p <= 200; p += 20) {
    scroll(slider, p, wxEVT_SCROLL_THUMBTRACK);
    EXPECT_EQ(rows()[2].opacity, p);
    EXPECT_TRUE(res->RES_DYNAMIC_VOLUME->value) << p;
    EXPECT_EQ(take_rows(), (std::vector<long>{2})) << p;
  }
  scroll(slider, 200, wxEVT_SCROLL_THUMBRELEASE);
  EXPECT_FALSE(res->RES_DYNAMIC_VOLUME->value);
  // The last tracked position had already stored 200, yet the release raises the row once more.
  // Without that raise nothing would tell the views about the row once quick drawing is off.
  EXPECT_EQ(take_rows(), (std::vector<long>{2}));
  // The changed event after the release carries the same position: nothing.
  scroll(slider, 200, wxEVT_SCROLL_CHANGED);
  EXPECT_TRUE(take_rows().empty());
  EXPECT_EQ(rows()[2].opacity, 200);

  // The data slider of another row has its own drag.
  scroll(f().volume_data_sliders[3], 17, wxEVT_SCROLL_THUMBTRACK);
  EXPECT_EQ(rows()[3].level, 17);
  EXPECT_TRUE(res->RES_DYNAMIC_VOLUME->value);
  scroll(f().volume_data_sliders[3], 17, wxEVT_SCROLL_THUMBRELEASE);
  EXPECT_FALSE(res->RES_DYNAMIC_VOLUME->value);
  // One raise for the tracked position and one for the release, both for row 3.
  EXPECT_EQ(take_rows(), (std::vector<long>{3, 3}));

  // A key step in the middle of a drag stores its value and leaves the quick drawing on.
  scroll(f().volume_alpha_sliders[4], 30, wxEVT_SCROLL_THUMBTRACK);
  ASSERT_TRUE(res->RES_DYNAMIC_VOLUME->value);
  scroll(f().volume_alpha_sliders[4], 29, wxEVT_SCROLL_LINEUP);
  EXPECT_EQ(rows()[4].opacity, 29);
  EXPECT_TRUE(res->RES_DYNAMIC_VOLUME->value);
  scroll(f().volume_alpha_sliders[4], 29, wxEVT_SCROLL_THUMBRELEASE);
  EXPECT_FALSE(res->RES_DYNAMIC_VOLUME->value);
}

// Opens the dialog on row 2 three times: edited then cancelled, accepted untouched, and edited
// then accepted. The order matters, as the first two passes must leave the row equal to `before`.
TEST_F(volume_page, the_material_dialog_edits_a_row) {
  const volume_object before = rows()[2];
  // A value well inside 0 to 255 is needed here: a loss in the trip through the dialog's controls
  // would show at 150 but could stay hidden at either end.
  ASSERT_EQ(before.roughness, 150);
  auto press = [](int r) { click(f().volume_material_buttons[r]); };
  // A marker again, set without loading the preset: Cancel must leave it at 2, and OK must blank
  // it.
  f().colour_mapping_choice->SetSelection(2);
  wxString shown;
  // Runs while the dialog is open. It reads the colour before changing it, so `shown` holds what
  // the dialog took from the row.
  auto make_red = [&](wxDialog &) {
    shown = res->RES_MATERIAL_COLOUR->read(nullptr);
    pick(main_win->material->colour, *wxRED);
    scroll(main_win->material->metallic, 191, wxEVT_SCROLL_CHANGED);
  };
  {
    modal_presser cancel(wxID_CANCEL, make_red);
    press(2);
    EXPECT_TRUE(cancel.pressed);
    EXPECT_EQ(cancel.title, "Material type");
  }
  EXPECT_EQ(shown, "#DCAA8C"); // the row, as the dialog showed it
  EXPECT_EQ(rows()[2].colour, before.colour);
  EXPECT_EQ(rows()[2].metallic, before.metallic);
  EXPECT_TRUE(take_rows().empty());
  EXPECT_EQ(f().colour_mapping_choice->GetSelection(), 2);

  {
    modal_presser ok(wxID_OK);
    press(2);
    EXPECT_TRUE(ok.pressed);
  }
  // OK without a change keeps every byte, and still tells the views.
  EXPECT_EQ(rows()[2].colour, before.colour);
  EXPECT_EQ(rows()[2].roughness, before.roughness);
  EXPECT_EQ(rows()[2].metallic, before.metallic);
  EXPECT_EQ(rows()[2].anisotropy, before.anisotropy);
  EXPECT_EQ(take_rows(), (std::vector<long>{2}));
  // Accepting counts as an edit by hand even when no value differs, so the preset's name goes.
  EXPECT_EQ(f().colour_mapping_choice->GetSelection(), 0);

  {
    modal_presser ok(wxID_OK, make_red);
    press(2);
    EXPECT_TRUE(ok.pressed);
  }
  EXPECT_EQ(rows()[2].colour, colour_t(255, 0, 0, 255));
  EXPECT_EQ(rows()[2].metallic, 191);
  EXPECT_EQ(f().volume_button_colours[2], *wxRED);
}

TEST_F(volume_page, swatches_are_redrawn_only_for_a_new_colour_or_material) {
  // A marker the refresh would replace.
  const wxBitmap marker(3, 3);
  for (int r : {0, 1, 2})
    f().volume_material_buttons[r]->SetBitmap(marker);
  // Size is enough to tell the marker from a swatch drawn by the program, so no pixels need
  // comparing.
  auto marked = [&](int r) { return f().volume_material_buttons[r]->GetBitmap().GetSize() == wxSize(3, 3); };
  rows()[0].opacity = 77;
  rows()[0].level = 9;
  res->VOLUME->write(0, -2, -2, -2);
  EXPECT_TRUE(marked(0));
  EXPECT_EQ(f().volume_alpha_sliders[0]->GetValue(), 77);
  rows()[1].colour = colour_t(0, 0, 255, 255);
  rows()[2].anisotropy = 200;
  // Announces all rows at once, yet row 0 must keep its marker: the decision to redraw is taken
  // row by row, from what the swatch last showed.
  res->VOLUME->write(-1, -2, -2, -2);
  EXPECT_TRUE(marked(0));
  EXPECT_FALSE(marked(1));
  EXPECT_FALSE(marked(2));
  EXPECT_EQ(f().volume_button_colours[1], *wxBLUE);
  // The row holds a byte while the button remembers a fraction: 200 becomes 200 / 255, about
  // 0.784.
  EXPECT_DOUBLE_EQ(f().volume_button_anisotropy[2], 200 / 255.0);
}

TEST_F(volume_page, row_boxes_sort_and_flip_buttons_change_the_rows) {
  tick(f().volume_enabled_checks[7], true);
  EXPECT_TRUE(rows()[7].enabled);
  EXPECT_TRUE(f().volume_alpha_sliders[7]->IsThisEnabled());
  EXPECT_EQ(take_rows(), (std::vector<long>{7}));
  tick(f().volume_enabled_checks[7], false);
  EXPECT_FALSE(f().volume_data_sliders[7]->IsThisEnabled());
  // Drops the raise from unticking, so that the sort's own raise is the only one seen below.
  take_rows();

  // Resets all ten rows directly, which leaves rows 3 to 9 disabled; the controls catch up when
  // the first button announces the table.
  std::fill(rows(), rows() + 10, volume_object());
  // Levels are 0, 10 and 20. Sorting by opacity puts the 50 first, and the two rows tied at 200
  // come out in reverse order, giving levels 20, 10, 0.
  const int opacities[] = {200, 200, 50};
  for (int r = 0; r < 3; ++r) {
    rows()[r].enabled = true;
    rows()[r].opacity = static_cast<uint8_t>(opacities[r]);
    rows()[r].level = 10 * r;
  }
  button(ID_VOLUME_SORT_ALPHA);
  EXPECT_EQ(take_rows(), (std::vector<long>{-1}));
  EXPECT_EQ(rows()[0].level, 20);
  EXPECT_EQ(rows()[1].level, 10);
  EXPECT_EQ(rows()[2].level, 0);
  EXPECT_EQ(f().volume_alpha_sliders[0]->GetValue(), 50);
  button(ID_VOLUME_INVERT_DATA);
  // Levels flip to 255 minus their value, in enabled rows only: 20, 10, 0 become 235, 245, 255.
  EXPECT_EQ(rows()[0].level, 235);
  EXPECT_EQ(rows()[3].level, 0); // disabled
  // Puts 250 ahead of 245 and 255, so that the sort has something to move. The row carries its
  // opacity of 50 along to place 1, which is why flipping the opacities then gives 55 for row 0
  // and 205 for row 1.
  rows()[0].level = 250;
  button(ID_VOLUME_SORT_DATA);
  EXPECT_EQ(rows()[0].level, 245);
  EXPECT_EQ(rows()[1].level, 250);
  EXPECT_EQ(f().volume_data_sliders[1]->GetValue(), 250);
  button(ID_VOLUME_INVERT_ALPHA);
  EXPECT_EQ(rows()[0].opacity, 55);
  EXPECT_EQ(rows()[1].opacity, 205);
  EXPECT_EQ(take_rows(), (std::vector<long>{-1, -1, -1}));

  tick(static_cast<wxCheckBox *>(main_win->FindWindow(ID_CMAP_VOLUME)), true);
  EXPECT_TRUE(res->RES_CMAP_VOLUME->value);
}

TEST_F(volume_page, crop_sliders_keep_a_pixel_between_the_bounds) {
  load_posed_frames(512, 512, {{0, 0, 0, 0, 0, 0}, {0, 0, 0.1f, 0, 0, 0}});
  settle(5);
  // About 0.195 percent, just under one pixel of 512 and nearly two slider steps of 0.1.
  // Neighbouring slider positions are thus too close to each other to be allowed.
  const double gap = 200.0 / 1025;
  wxSlider **s = f().volume_crop_sliders;
  // Asks for 99.9, but the upper bound is at 100 and can't move up to make room. The dragged bound
  // is held back to about 99.805 instead, and its slider is set to 998.
  scroll(s[0], 999, wxEVT_SCROLL_THUMBTRACK);
  EXPECT_DOUBLE_EQ(res->RES_VOLUME_CROP_X_LOW->value, 100 - gap);
  EXPECT_EQ(res->RES_VOLUME_CROP_X_HIGH->value, 100);
  EXPECT_EQ(s[0]->GetValue(), 998);
  EXPECT_EQ(s[1]->GetValue(), 1000);
  EXPECT_TRUE(res->RES_DYNAMIC_VOLUME->value);
  scroll(s[0], 999, wxEVT_SCROLL_THUMBRELEASE);
  EXPECT_FALSE(res->RES_DYNAMIC_VOLUME->value);

  // Away from the ends the moved bound gets its value and the other one gives way: the upper goes
  // to 20.0 and pushes the lower from about 99.8 down to 19.805.
  scroll(s[1], 200, wxEVT_SCROLL_CHANGED);
  EXPECT_EQ(res->RES_VOLUME_CROP_X_HIGH->value, 20.0);
  EXPECT_DOUBLE_EQ(res->RES_VOLUME_CROP_X_LOW->value, 20.0 - gap);
  // The same in the other direction: 19.9 is only 0.1 below the upper bound, which is pushed to
  // about 20.095. That is 200.95 in slider steps, shown rounded as 201.
  scroll(s[0], 199, wxEVT_SCROLL_CHANGED);
  EXPECT_DOUBLE_EQ(res->RES_VOLUME_CROP_X_LOW->value, 19.9);
  EXPECT_DOUBLE_EQ(res->RES_VOLUME_CROP_X_HIGH->value, 19.9 + gap);
  EXPECT_EQ(s[1]->GetValue(), 201);
  // Z keeps the same gap, from the images' width and height.
  scroll(s[4], 999, wxEVT_SCROLL_CHANGED);
  EXPECT_DOUBLE_EQ(res->RES_VOLUME_CROP_Z_LOW->value, 100 - gap);

  scroll(f().volume_radius_slider, 151, wxEVT_SCROLL_CHANGED);
  EXPECT_DOUBLE_EQ(res->RES_VOLUME_LANDMARK_RADIUS->value, 15.1);
  EXPECT_FALSE(res->RES_DYNAMIC_VOLUME->value);
}

TEST_F(volume_page, landmark_and_surface_lists_follow_the_document) {
  landmarks &marks = *res->RES_LANDMARKS->value;
  marks.add(vertex3d(1, 0, 0), "A", LMARK_DATA);
  marks.add(vertex3d(2, 0, 0), "F", LMARK_FIDUCIAL);
  marks.add(vertex3d(3, 0, 0), vertex3d(0, 0, 1), 2, "Tip");
  res->LANDMARK->write(-1, -2, -2, -2);
  wxChoice *l = f().volume_landmark_choice;
  // The fiducial "F" is left out, and the third mark is listed with the 2 it was added with in
  // front of its name.
  EXPECT_EQ(items(l), (std::vector<std::string>{"(none)", "A", "2:Tip"}));
  EXPECT_TRUE(l->IsThisEnabled());
  choose(l, 2);
  EXPECT_EQ(res->RES_VOLUME_LANDMARK->value, "2:Tip");
  EXPECT_EQ(l->GetSelection(), 2);
  choose(l, 0);
  EXPECT_EQ(res->RES_VOLUME_LANDMARK->value, "??");

  surface_interp **surfaces = res->RES_SURFACE->value;
  contour_object *objects = res->RES_OBJECT->value;
  // Slots 3 and 7 leave gaps, so an item's place in the list differs from its object number. The
  // surfaces are dropped in `TearDown`.
  surfaces[3] = tiny_surface(3);
  surfaces[7] = tiny_surface(7);
  res->SURFACE->write(-1, -2, -2, -2);
  wxChoice *s = f().volume_surface_choice;
  EXPECT_EQ(items(s), (std::vector<std::string>{"(none)", objects[3].name.utf8_string(), objects[7].name.utf8_string(),
                                                "(all)"}));
  EXPECT_TRUE(s->IsThisEnabled());
  // Items 1 and 2 map to objects 3 and 7, "(all)" to -2 and "(none)" to -1. The last pick returns
  // to 7, which the rename below needs as its starting point.
  const struct {
    int item;
    long value;
  } picks[] = {{1, 3}, {2, 7}, {3, -2}, {0, -1}, {2, 7}};
  for (const auto &p : picks) {
    choose(s, p.item);
    EXPECT_EQ(res->RES_VOLUME_SURFACE->value, p.value) << p.item;
  }
  // Renaming an object keeps the choice; a surface change crops to none.
  objects[3].name = "Renamed";
  res->OBJECT->write(3, -2, -2, -2);
  EXPECT_EQ(s->GetSelection(), 2);
  EXPECT_EQ(s->GetString(1), "Renamed");
  EXPECT_EQ(res->RES_VOLUME_SURFACE->value, 7);
  // Announces the very surface that is chosen; the crop falls back to -1 and the list to "(none)".
  res->SURFACE->write(7, -2, -2, -2);
  EXPECT_EQ(res->RES_VOLUME_SURFACE->value, -1);
  EXPECT_EQ(s->GetSelection(), 0);
}

// The warning doesn't refuse the setting: it is stored all the same.
TEST_F(volume_page, antialiasing_irregular_data_warns_and_is_stored) {
  res->RES_ZSCALE->write(0.0);
  tick(f().volume_antialias_check, true);
  EXPECT_TRUE(log.has(wxLOG_Warning, "Volume anti-aliasing only works for regular isotropic data sets.")) << log.dump();
  EXPECT_TRUE(res->RES_VOLUME_SURFACE_ANTIALIAS->value);
  // The earlier warning has to go, or the search at the end would find it again.
  log.clear();
  res->RES_ZSCALE->write(0.1);
  // Unticked first, so that the next tick is a real change made under the new scale.
  tick(f().volume_antialias_check, false);
  tick(f().volume_antialias_check, true);
  EXPECT_FALSE(log.contains("anti-aliasing"));
}

// Each step drains the flags, so an expectation covers a single batch. The steps build on one
// another: the surface chosen and the boxes ticked earlier decide what a later change raises.
TEST_F(volume_page, each_batch_raises_the_least_the_3d_view_must_redo) {
  take_flags();
  scroll(f().volume_wetness_slider, 30, wxEVT_SCROLL_CHANGED); // no frames: nothing to draw
  EXPECT_EQ(res->RES_VOLUME_WETNESS->value, 30);
  EXPECT_EQ(take_flags(), no_flags);
  scroll(f().volume_translucency_slider, 60, wxEVT_SCROLL_CHANGED);
  EXPECT_EQ(take_flags(), update_maps);
  tick(f().volume_enabled_checks[8], true);
  EXPECT_EQ(take_flags(), update_maps);

  // A row change alone raises the map flag, as the tick above shows. Here it shares a batch with a
  // change of the crop surface, and just the volume flag may come up, not both.
  rows()[8].opacity = 3;
  res->VOLUME->write_no_changeprocs(8, -2, -2, -2);
  res->RES_VOLUME_SURFACE->write_no_changeprocs(3);
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(take_flags(), update_volume);

  tick(f().volume_surface_invert_check, true);
  EXPECT_EQ(take_flags(), update_volume);
  tick(f().volume_object_colours_check, true);
  // What this tick raises isn't checked, only discarded. It matters for the next step: with object
  // colours on, the invert box no longer raises anything.
  take_flags();
  tick(f().volume_surface_invert_check, false);
  EXPECT_EQ(take_flags(), no_flags);

  load_posed_frames(16, 16, {{0, 0, 0, 0, 0, 0}, {0, 0, 0.1f, 0, 0, 0}});
  EXPECT_EQ(take_flags(), update_volume);
}

// The scripted port supplies the file names that saving asks for, one pushed before each press of
// the button. Levels poked into row 0 serve as fingerprints: reloading a preset shows which save
// its file came from.
TEST_F(volume_page, presets_are_chosen_and_saved_under_names_of_the_users_own) {
  namespace fs = std::filesystem;
  wxChoice *c = f().colour_mapping_choice;
  choose(c, 1); // "Bone"
  EXPECT_EQ(take_rows(), (std::vector<long>{-1}));
  EXPECT_EQ(rows()[3].level, 255);
  EXPECT_EQ(rows()[2].roughness, 150);
  EXPECT_FALSE(rows()[4].enabled);

  const wxString own = res->RES_CONFIG_DIR->value + "/volumes";
  scripted_port port;
  port_guard guard(&port);
  rows()[0].level = 3;
  // Given without an extension; the file must appear as `Mine.ini` and be listed as "Mine".
  port.files.push_back(own + "/Mine");
  button(ID_VOLUME_SAVE);
  ASSERT_TRUE(wxFileExists(own + "/Mine.ini")) << log.dump();
  EXPECT_EQ(items(c).back(), "Mine");
  EXPECT_EQ(c->GetStringSelection(), "Mine");
  const size_t count = c->GetCount();

  // A new file may not shadow a shipped preset.
  port.files.push_back(own + "/Bone.ini");
  button(ID_VOLUME_SAVE);
  EXPECT_TRUE(log.has(wxLOG_Warning,
                      "Can't use the same name for volume rendering config file\nas one of the default files.\n"));
  EXPECT_FALSE(wxFileExists(own + "/Bone.ini"));
  EXPECT_EQ(c->GetCount(), count);

  // An existing preset of the user's is replaced and chosen again.
  c->SetSelection(0);
  rows()[0].level = 4;
  port.files.push_back(own + "/Mine.ini");
  button(ID_VOLUME_SAVE);
  EXPECT_EQ(c->GetCount(), count);
  EXPECT_EQ(c->GetStringSelection(), "Mine");
  // Overwrites the level in memory, so the 4 read back has to come from the replaced file.
  rows()[0].level = 0;
  choose(c, (int)count - 1);
  EXPECT_EQ(rows()[0].level, 4);

  // A write that fails leaves the old preset and the list.
  c->SetSelection(0);
  rows()[0].level = 5;
  // Makes the write step alone report failure. The list must then stay on its blank item, and
  // reloading "Mine" must give the 4 of the previous save, not the 5 that failed to be written.
  atomic_file_fault = [](atomic_step step, const wxString &) { return step == atomic_step::write; };
  port.files.push_back(own + "/Mine.ini");
  button(ID_VOLUME_SAVE);
  atomic_file_fault = nullptr;
  EXPECT_TRUE(
      log.has(wxLOG_Error,
              ("Error writing volume rendering config file " + own + "/Mine.ini: Input/output error.\n").utf8_string()))
      << log.dump();
  EXPECT_EQ(c->GetSelection(), 0);
  EXPECT_EQ(c->GetCount(), count);
  choose(c, (int)count - 1);
  EXPECT_EQ(rows()[0].level, 4);
}
