// The Draw page in the running main window: its controls, the setting handlers and what
// they write, the object rows, the read-outs and the label display.

#include "analysis/grassfire.h"
#include "app/control_ids.h"
#include "app/logic/draw_page_rules.h"
#include "app/logic/settings_dialog_rules.h"
#include "control_events.h"
#include "core/dynabuf.h"
#include "core/object_name.h"
#include "core/objects.h"
#include "modal_presser.h"
#include "resources/object_bookkeeping.h"
#include "shell_fixture.h"
#include "support/contour_shapes.h"
#include "support/tiny_surface.h"
#include "ui/config_dialogs.h"
#include "ui/draw_page.h"
#include "volume/dicom_utility.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

namespace {

class draw_page_window : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    ASSERT_NE(main_win, nullptr);
    ASSERT_NE(main_win->draw, nullptr);
    log.clear();
  }
  void TearDown() override {
    dicom_utility::clear_dicom();
    dicom_utility::dicom = dicom_t();
    shell_fixture::TearDown();
  }

  static draw_page &page() { return *main_win->draw; }
  template <class T> static T *control(int id) {
    wxWindow *w = main_win->task_notebook->GetPage(0)->FindWindow(id);
    return dynamic_cast<T *>(w);
  }
  // Sends an event as the control would, so it climbs from the page to the main window.
  static void send(wxWindow *from, wxCommandEvent &event) {
    event.SetEventObject(from);
    from->GetEventHandler()->ProcessEvent(event);
  }
  static void choose(int id, int selection) {
    auto *c = control<wxChoice>(id);
    c->SetSelection(selection);
    wxCommandEvent e(wxEVT_CHOICE, id);
    e.SetInt(selection);
    send(c, e);
  }
  static void tick(int id, bool on) {
    auto *c = control<wxCheckBox>(id);
    c->SetValue(on);
    wxCommandEvent e(wxEVT_CHECKBOX, id);
    e.SetInt(on);
    send(c, e);
  }
  static void drag(int id, int position) {
    auto *s = control<wxSlider>(id);
    wxScrollEvent e(wxEVT_SCROLL_THUMBTRACK, id, position);
    send(s, e);
  }
  // w x h frames of 8-bit pixels, with 16-bit pixels when values16 is given.
  static void add_frames(int w, int h, int frames, unsigned char level,
                         const std::vector<unsigned short> &values16 = {}) {
    res->RES_BUF_WIDTH->write_no_changeprocs(w);
    res->RES_BUF_HEIGHT->write_no_changeprocs(h);
    base_res_t::make_pending_writes_happen();
    const size_t n = (size_t)w * h;
    for (int f = 0; f < frames; ++f) {
      auto *p8 = new unsigned char[n];
      std::fill(p8, p8 + n, level);
      unsigned short *p16 = nullptr;
      if (!values16.empty()) {
        p16 = new unsigned short[n];
        for (size_t i = 0; i < n; ++i)
          p16[i] = values16[i % values16.size()];
      }
      bufp->images.push_back(cip_t(p8, p16, (int64_t)n));
    }
    res->RES_BUF_FRAMES->write(frames);
  }
  static void contour_on(long object, int frame, double x, double y, double side) {
    res->RES_OBJECT->read(nullptr)[object].insert_at_frame(frame, square(x, y, side));
    updated_object(false, true, false, object, frame, -1, true);
    base_res_t::make_pending_writes_happen();
  }
  static wxString label(int id) { return control<wxStaticText>(id)->GetLabel(); }
};

enum kind { B, C, X, S, T };

TEST_F(draw_page_window, every_control_is_there_with_its_kind_label_range_and_start) {
  ASSERT_EQ(main_win->task_notebook->GetPageText(0), "Draw");
  struct row {
    int id;
    kind k;
    const char *text; // label, or the items joined by '|'
    int lo, hi, value;
    bool enabled;
  } rows[] = {
      {ID_SURFACE_ALL, B, "Update", 0, 0, 0, false},
      {ID_REVERT_ALL_SURFACE, B, "Revert", 0, 0, 0, false},
      {ID_SAVE_ALL_SURFACE, B, "Save", 0, 0, 0, false},
      {ID_DELETE_ALL_SURFACE, B, "Delete", 0, 0, 0, false},
      {ID_RESET_ALL_SURFACE, B, "Reset", 0, 0, 0, true},
      {ID_COMPACT_SURFACE, B, "Pack", 0, 0, 0, true},
      {ID_CREATE_CONTOURS, B, "Create from label data", 0, 0, 0, false},
      {ID_IMPORT_CONTOURS, B, "Import from data files", 0, 0, 0, false},
      {ID_CURRENT_OBJECT, C, nullptr, 0, 0, 0, true},
      {ID_SURFACE_CURRENT, B, "Update", 0, 0, 0, false},
      {ID_REVERT_CURRENT_SURFACE, B, "Revert", 0, 0, 0, false},
      {ID_SAVE_CURRENT_SURFACE, B, "Save", 0, 0, 0, false},
      {ID_DELETE_CURRENT_SURFACE, B, "Delete", 0, 0, 0, false},
      {ID_RESET_CURRENT_SURFACE, B, "Reset properties", 0, 0, 0, true},
      {ID_SURFACE_FIND, B, "Find", 0, 0, 0, false},
      {ID_IMPORT_SURFACE, B, "Import surface", 0, 0, 0, false},
      {ID_OBJECT_SLIDER, S, nullptr, 1, 1, 1, false},
      {ID_OBJECT_AREA, T, "Area: ---.--- mm^2", 0, 0, 0, true},
      {ID_OBJECT_PERIMETER, T, "Perimeter: ---.--- mm", 0, 0, 0, true},
      {ID_OBJECT_VOLUME, T, "Volume: ---.--- cm^3", 0, 0, 0, true},
      {ID_SURFACE_RESOLUTION, C, "Uber low|Super low|Very low|Low|Medium|High|Very high", 0, 0, 5, true},
      {ID_SURFACE_SMOOTHING, C, "None|Very low|Low|Medium|High|Very high", 0, 0, 1, true},
      {ID_SURFACE_CONNECT_OBJECTS, X, "body,", 0, 0, 0, true},
      {ID_SURFACE_CONNECT_HOLES, X, "holes", 0, 0, 0, true},
      {ID_SURFACE_COVER, X, "Cover ends within data", 0, 0, 1, true},
      {ID_SURFACE_COMPOUND, C, "None|Maximum|Minimum|Average", 0, 0, 0, true},
      {ID_SURFACE_THICK, S, nullptr, -40, 40, 0, false},
      {ID_CMAP_BINARY, X, "thresholds,", 0, 0, 0, false},
      {ID_CMAP_LABELS, X, "labels", 0, 0, 0, false},
      {ID_GREY_LO, S, nullptr, 0, 255, 0, false},
      {ID_GREY_HI, S, nullptr, 0, 255, 0, false},
      {ID_GREY_ANTI, S, nullptr, 0, 255, 0, false},
      {ID_RED_LO, S, nullptr, 0, 255, 0, false},
      {ID_RED_HI, S, nullptr, 0, 255, 0, false},
      {ID_BLUE_LO, S, nullptr, 0, 255, 0, false},
      {ID_BLUE_HI, S, nullptr, 0, 255, 0, false},
      {ID_SEGMENT_TYPE, C, "All|Holes|Body", 0, 0, 2, true},
      {ID_SEGMENT_FRAME, S, nullptr, 0, 50, 1, true},
      {ID_SEGMENT_RANGE, S, nullptr, 0, 300, 0, true},
      {ID_SEGMENT_CONNECTED, X, "Connected regions only", 0, 0, 1, true},
      {ID_SEGMENT_RIDGES, X, "ridges,", 0, 0, 1, true},
      {ID_SEGMENT_VALLEYS, X, "valleys", 0, 0, 1, true},
      {ID_JUMP_THRESH, S, nullptr, 0, 50, 25, true},
      {ID_CONCAVITY_STRENGTH, S, nullptr, 0, 100, 50, true},
      {ID_SIMPLIFY_THRESH, S, nullptr, 0, 50, 3, true},
      {ID_SEGMENT_OBJECTS, S, nullptr, 1, 200, 1, true},
      {ID_LINK_OBJECT_PROPS, X, "Apply changes to all objects", 0, 0, 0, true},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.id);
    wxWindow *w = main_win->task_notebook->GetPage(0)->FindWindow(r.id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w, page().controls[r.id]);
    EXPECT_EQ(w->IsThisEnabled(), r.enabled);
    switch (r.k) {
    case B:
      ASSERT_NE(dynamic_cast<wxButton *>(w), nullptr);
      EXPECT_EQ(w->GetLabel(), r.text);
      break;
    case T:
      ASSERT_NE(dynamic_cast<wxStaticText *>(w), nullptr);
      EXPECT_EQ(w->GetLabel(), r.text);
      break;
    case X:
      ASSERT_NE(dynamic_cast<wxCheckBox *>(w), nullptr);
      EXPECT_EQ(w->GetLabel(), r.text);
      EXPECT_EQ(static_cast<wxCheckBox *>(w)->GetValue(), r.value != 0);
      break;
    case C: {
      auto *c = dynamic_cast<wxChoice *>(w);
      ASSERT_NE(c, nullptr);
      if (!r.text) break;
      EXPECT_EQ(wxJoin(c->GetStrings(), '|'), r.text);
      EXPECT_EQ(c->GetSelection(), r.value);
      break;
    }
    case S: {
      auto *s = dynamic_cast<wxSlider *>(w);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->GetMin(), r.lo);
      // The toolkit widens the contour slider's empty range 1 to 1 by one.
      if (r.id != ID_OBJECT_SLIDER) {
        EXPECT_EQ(s->GetMax(), r.hi);
      }
      EXPECT_EQ(s->GetValue(), r.value);
      break;
    }
    }
  }
  EXPECT_EQ(page().position->GetLabel(), "At: ---.-, ---.-, ---.- mm");
  // A row per slot in use; nothing to set an opacity or cap for before there are contours.
  ASSERT_EQ((long)page().rows.size(), base_res_t::get_max_objects());
  for (const draw_object_row &row : page().rows) {
    EXPECT_FALSE(row.opacity->IsThisEnabled());
    EXPECT_FALSE(row.cap->IsThisEnabled());
    EXPECT_TRUE(row.material->IsThisEnabled());
    EXPECT_EQ(row.opacity->GetMax(), 255);
  }
  // Grey data: the grey rows show, the read-out of data units and the colour rows do not.
  for (size_t i = 0; i < 16; ++i)
    EXPECT_EQ(page().threshold_grid->IsShown(i), i < 6) << i;
  EXPECT_EQ(page().threshold_units->GetLabel(), "(??:");
  EXPECT_EQ(page().threshold_values->GetLabel(), " none / none / none)");
  // The current object's buttons take the tint half-way to its colour.
  const colour_t c = res->RES_OBJECT->read(nullptr)[0].colour;
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  EXPECT_EQ(control<wxButton>(ID_SURFACE_FIND)->GetBackgroundColour(),
            wxColour((face.Red() + c.r) / 2, (face.Green() + c.g) / 2, (face.Blue() + c.b) / 2));
}

TEST_F(draw_page_window, each_setting_control_writes_its_resource) {
  for (const setting_handler &h : draw_setting_handlers()) {
    SCOPED_TRACE(h.id);
    base_res_t *r = base_res_t::find_named_resource(h.resource);
    ASSERT_NE(r, nullptr);
    auto *as_long = dynamic_cast<long_res_t *>(r);
    auto *as_bool = dynamic_cast<bool_res_t *>(r);
    main_win->surface_geometry_changed = main_win->surface_compound_changed = false;
    long expected = 0;
    switch (h.value) {
    case setting_value::choice:
      choose(h.id, 1);
      expected = 1;
      break;
    case setting_value::choice_less_one:
      choose(h.id, 2);
      expected = 1;
      break;
    case setting_value::ticked:
      expected = as_bool->read(nullptr) ? 0 : 1;
      tick(h.id, expected);
      break;
    case setting_value::position:
      expected = as_long->read(nullptr) + 3;
      drag(h.id, (int)expected);
      break;
    }
    EXPECT_EQ(as_long ? as_long->read(nullptr) : (long)as_bool->read(nullptr), expected);
    EXPECT_EQ(main_win->surface_geometry_changed, (h.flags & SETTING_GEOMETRY) != 0);
    EXPECT_EQ(main_win->surface_compound_changed, (h.flags & SETTING_COMPOUND) != 0);
    EXPECT_FALSE(page().dont_change_draw_task); // the refresh it caused, skipped or not, is over
  }
}

TEST_F(draw_page_window, dragged_sliders_are_left_alone_and_unmoved_ones_write_nothing) {
  auto *within = control<wxSlider>(ID_SEGMENT_RANGE);
  within->SetValue(10); // where the pointer is while the event reports 77
  drag(ID_SEGMENT_RANGE, 77);
  EXPECT_EQ(res->RES_SEGMENT_RANGE->read(nullptr), 77);
  EXPECT_EQ(within->GetValue(), 10); // its own write did not refresh the page
  drag(ID_SEGMENT_RANGE, 77);        // unmoved: no write, no skip left behind
  EXPECT_FALSE(page().dont_change_draw_task);
  res->RES_SEGMENT_RANGE->write(5); // the next batch refreshes as usual
  EXPECT_EQ(within->GetValue(), 5);

  auto *every = control<wxSlider>(ID_SEGMENT_FRAME); // not a dragged slider: refreshed
  every->SetValue(10);
  drag(ID_SEGMENT_FRAME, 7);
  EXPECT_EQ(every->GetValue(), 7);
}

TEST_F(draw_page_window, thresholds_turn_labels_off_and_none_compounding_disables_the_depth) {
  res->RES_CMAP_LABELS->write(true);
  tick(ID_CMAP_BINARY, true);
  EXPECT_TRUE(res->RES_CMAP_BINARY->read(nullptr));
  EXPECT_FALSE(res->RES_CMAP_LABELS->read(nullptr));
  res->RES_CMAP_LABELS->write(true);
  tick(ID_CMAP_BINARY, false); // unticking leaves labels alone
  EXPECT_TRUE(res->RES_CMAP_LABELS->read(nullptr));

  choose(ID_SURFACE_COMPOUND, 1);
  EXPECT_EQ(res->RES_SURFACE_COMPOUND_TYPE->read(nullptr), 0);
  EXPECT_TRUE(control<wxSlider>(ID_SURFACE_THICK)->IsThisEnabled());
  choose(ID_SURFACE_COMPOUND, 0);
  EXPECT_EQ(res->RES_SURFACE_COMPOUND_TYPE->read(nullptr), -1);
  EXPECT_FALSE(control<wxSlider>(ID_SURFACE_THICK)->IsThisEnabled());
}

TEST_F(draw_page_window, rows_grow_one_by_one_and_shrink_by_a_full_rebuild) {
  base_res_t::set_max_objects(12);
  res->OBJECT->write(-1, -2, -2, -2);
  ASSERT_EQ(page().rows.size(), 12u);
  page().rows[0].material->SetName("first build");
  base_res_t::set_max_objects(18);
  res->OBJECT->write(-1, -2, -2, -2);
  ASSERT_EQ(page().rows.size(), 18u);
  EXPECT_EQ(page().rows[0].material->GetName(), "first build");
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(main_win->task_notebook->GetPage(0)->FindWindow(ID_OBJECT_OPACITY_FIRST + i), page().rows[i].opacity);
    EXPECT_EQ(page().rows[i].name->GetValue(), res->RES_OBJECT->read(nullptr)[i].name);
  }
  EXPECT_EQ(control<wxChoice>(ID_CURRENT_OBJECT)->GetCount(), 18u);
  EXPECT_EQ(main_win->curve_object_choice->GetCount(), 18u);
  base_res_t::set_max_objects(12);
  res->OBJECT->write(-1, -2, -2, -2);
  ASSERT_EQ(page().rows.size(), 12u);
  EXPECT_NE(page().rows[0].material->GetName(), "first build");
  EXPECT_EQ(main_win->task_notebook->GetPage(0)->FindWindow(ID_OBJECT_NAME_FIRST + 12), nullptr);
  EXPECT_EQ(control<wxChoice>(ID_CURRENT_OBJECT)->GetCount(), 12u);
}

// An object without contours leaves the contour slider at its start, also
// the first time the page shows one (as after an open that was refused),
// where the thumb stood at the far end.
TEST_F(draw_page_window, the_contour_slider_of_an_object_without_contours_rests_at_its_start) {
  auto *slider = control<wxSlider>(ID_OBJECT_SLIDER);
  res->CURRENT_OBJECT->write(1);
  EXPECT_EQ(slider->GetMin(), 0);
  EXPECT_EQ(slider->GetValue(), 0);
  add_frames(32, 32, 3, 100);
  contour_on(0, 0, 4, 4, 10);
  contour_on(0, 2, 4, 4, 6);
  res->CURRENT_OBJECT->write(0);
  slider->SetValue(1);
  res->CURRENT_OBJECT->write(1);
  EXPECT_EQ(slider->GetValue(), 0);
}

TEST_F(draw_page_window, read_outs_follow_the_current_object_and_frame) {
  add_frames(32, 32, 3, 100);
  contour_on(0, 0, 4, 4, 10);
  contour_on(0, 2, 4, 4, 6);
  EXPECT_EQ(res->RES_ALERT_STRING->read(nullptr),
            "Average 100.0000, range 100 to 100, in " + res->RES_OBJECT->read(nullptr)[0].name);
  EXPECT_TRUE(label(ID_OBJECT_AREA).StartsWith("Area: ")) << label(ID_OBJECT_AREA);
  EXPECT_NE(label(ID_OBJECT_AREA), "Area: ---.--- mm^2");
  EXPECT_TRUE(control<wxSlider>(ID_OBJECT_SLIDER)->IsThisEnabled());
  EXPECT_EQ(control<wxSlider>(ID_OBJECT_SLIDER)->GetMax(), 1);
  EXPECT_TRUE(control<wxButton>(ID_SURFACE_CURRENT)->IsThisEnabled());
  EXPECT_FALSE(control<wxButton>(ID_REVERT_CURRENT_SURFACE)->IsThisEnabled());
  EXPECT_TRUE(control<wxCheckBox>(ID_CMAP_BINARY)->IsThisEnabled());

  // A mere change of frame reports nothing; the contour slider does.
  res->RES_ALERT_STRING->write("quiet");
  res->RES_BUF_CURRENT_FRAME->write(1);
  EXPECT_EQ(label(ID_OBJECT_AREA), "Area: ---.--- mm^2");
  EXPECT_EQ(label(ID_OBJECT_PERIMETER), "Perimeter: ---.--- mm");
  res->RES_BUF_CURRENT_FRAME->write(2);
  EXPECT_EQ(res->RES_ALERT_STRING->read(nullptr), "quiet");
  EXPECT_NE(label(ID_OBJECT_PERIMETER), "Perimeter: ---.--- mm");
  res->RES_BUF_CURRENT_FRAME->write(0);
  wxScrollEvent slide(wxEVT_SCROLL_THUMBTRACK, ID_OBJECT_SLIDER, 1);
  send(control<wxSlider>(ID_OBJECT_SLIDER), slide);
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 2);
  EXPECT_TRUE(res->RES_ALERT_STRING->read(nullptr).StartsWith("Average 100.0000"))
      << res->RES_ALERT_STRING->read(nullptr);
  // Positions beyond the sets are ignored.
  wxScrollEvent beyond(wxEVT_SCROLL_THUMBTRACK, ID_OBJECT_SLIDER, 5);
  send(control<wxSlider>(ID_OBJECT_SLIDER), beyond);
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 2);

  // A set that encloses nothing says so.
  res->RES_OBJECT->read(nullptr)[0].sets[1].area = 0;
  res->CONT->write(0, 2, -1, -2);
  EXPECT_EQ(res->RES_ALERT_STRING->read(nullptr), res->RES_OBJECT->read(nullptr)[0].name + " does not intersect frame");

  // Another object becomes current: the choice, the read-outs and the tint follow.
  contour_on(1, 0, 2, 2, 4);
  res->CURRENT_OBJECT->write(1);
  EXPECT_EQ(control<wxChoice>(ID_CURRENT_OBJECT)->GetSelection(), 1);
  EXPECT_EQ(label(ID_OBJECT_AREA), "Area: ---.--- mm^2"); // object 1 has nothing on frame 2
  const colour_t c = res->RES_OBJECT->read(nullptr)[1].colour;
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  EXPECT_EQ(control<wxButton>(ID_IMPORT_SURFACE)->GetBackgroundColour(),
            wxColour((face.Red() + c.r) / 2, (face.Green() + c.g) / 2, (face.Blue() + c.b) / 2));
  choose(ID_CURRENT_OBJECT, 0);
  EXPECT_EQ(res->CURRENT_OBJECT->read(nullptr), 0);
}

// A drag of the contour slider ends with more events at the position already shown; they
// move no frame, and must leave nothing behind that makes a later frame change report.
TEST_F(draw_page_window, contour_slider_events_that_move_no_frame_leave_no_report_behind) {
  add_frames(32, 32, 3, 100);
  contour_on(0, 0, 4, 4, 10);
  contour_on(0, 2, 4, 4, 6);
  res->RES_BUF_CURRENT_FRAME->write(0);
  for (wxEventType type : {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED}) {
    wxScrollEvent slide(type, ID_OBJECT_SLIDER, 1);
    send(control<wxSlider>(ID_OBJECT_SLIDER), slide);
  }
  ASSERT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 2);
  EXPECT_FALSE(main_win->object_slider_moved);
  res->RES_ALERT_STRING->write("quiet");
  res->RES_BUF_CURRENT_FRAME->write(0); // a mere frame change
  EXPECT_EQ(res->RES_ALERT_STRING->read(nullptr), "quiet");
  EXPECT_NE(label(ID_OBJECT_AREA), "Area: ---.--- mm^2");
}

TEST_F(draw_page_window, sixteen_bit_thresholds_show_in_data_units) {
  res->RES_BUF_DICOM->write(true);
  res->RES_DICOM_UNITS->write("HU");
  res->RES_DICOM_WIN_CENTRE->write(40);
  res->RES_DICOM_WIN_WIDTH->write(400);
  add_frames(8, 8, 1, 0, {5});
  res->RES_CMAP_GREY_LO->write(200);
  EXPECT_EQ(page().threshold_units->GetLabel(), "(HU:");
  EXPECT_EQ(page().threshold_values->GetLabel(), " 154 / none / none)");
  EXPECT_TRUE(page().threshold_grid->IsShown(6));
  EXPECT_EQ(control<wxSlider>(ID_GREY_LO)->GetValue(), 200);
  // Enclosed values in data units, with the density after a calibration.
  res->RES_DICOM_HUB->write(-1);
  contour_on(0, 0, 1, 1, 5);
  const wxString name = res->RES_OBJECT->read(nullptr)[0].name;
  EXPECT_EQ(res->RES_ALERT_STRING->read(nullptr), "Average 4 HU, range 4 to 4, in " + name);
  res->RES_DICOM_BMD_SCALE->write(0.5);
  contour_on(0, 0, 2, 2, 3);
  EXPECT_EQ(res->RES_ALERT_STRING->read(nullptr), "Average 4 HU (8 mg/cm^3), range 4 to 4, in " + name);
  res->RES_BUF_DOPPLER->write(true); // colour thresholds instead
  for (size_t i = 0; i < 16; ++i)
    EXPECT_EQ(page().threshold_grid->IsShown(i), i >= 8) << i;
}

TEST_F(draw_page_window, labels_switch_the_window_for_label_data_and_refuse_other_data) {
  res->RES_BUF_DICOM->write(true);
  res->RES_DICOM_WIN_CENTRE->write(300);
  res->RES_DICOM_WIN_WIDTH->write(900);
  res->RES_DICOM_FILTER->write(2);
  res->RES_CMAP_BINARY->write(true);
  std::vector<unsigned short> labels(13);
  for (int i = 0; i < 13; ++i)
    labels[i] = (unsigned short)i;
  add_frames(13, 4, 1, 0, labels);
  const long unsaved = res->RES_DICOM_WIN_CENTRE->needs_save;
  ASSERT_GT(unsaved, 0); // an ordinary write of the window counts
  ASSERT_TRUE(control<wxCheckBox>(ID_CMAP_LABELS)->IsThisEnabled());
  tick(ID_CMAP_LABELS, true);
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->read(nullptr), 127);
  EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->read(nullptr), 256);
  EXPECT_EQ(res->RES_DICOM_FILTER->read(nullptr), 0);
  EXPECT_EQ(res->RES_DICOM_FILTER_Z->read(nullptr), 0);
  EXPECT_FALSE(res->RES_CMAP_BINARY->read(nullptr));
  EXPECT_TRUE(res->RES_CMAP_LABELS->read(nullptr));
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->needs_save, unsaved);
  EXPECT_FALSE(base_res_t::loading_file);
  tick(ID_CMAP_LABELS, false); // the window the data had comes back
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->read(nullptr), 300);
  EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->read(nullptr), 900);
  EXPECT_EQ(res->RES_DICOM_FILTER->read(nullptr), 2);
  EXPECT_FALSE(res->RES_CMAP_LABELS->read(nullptr));

  const std::string refusal = "This is not categorical data, or there are more labels than available objects.";
  for (auto [pixel, slope] : {std::pair{1000, 1.0}, std::pair{1, 0.5}}) {
    SCOPED_TRACE(pixel);
    bufp->images[0].ptr->pixels16[5] = (unsigned short)pixel;
    res->RES_DICOM_HUM->write(slope);
    log.clear();
    tick(ID_CMAP_LABELS, true);
    EXPECT_TRUE(log.has(wxLOG_Warning, refusal)) << log.dump();
    EXPECT_FALSE(control<wxCheckBox>(ID_CMAP_LABELS)->GetValue());
    EXPECT_FALSE(res->RES_CMAP_LABELS->read(nullptr));
    EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->read(nullptr), 300);
  }
}

// Decision: 16-bit data whose current frame holds no 16-bit image are refused as well.
TEST_F(draw_page_window, labels_on_a_frame_without_sixteen_bit_pixels_are_refused) {
  res->RES_BUF_DICOM->write(true);
  add_frames(8, 8, 1, 3);
  tick(ID_CMAP_LABELS, true);
  EXPECT_TRUE(log.has(wxLOG_Warning, "This is not categorical data, or there are more labels than available objects."));
  EXPECT_FALSE(res->RES_CMAP_LABELS->read(nullptr));
  // Without 16-bit data, labels are simply shown, and the thresholds go off.
  res->RES_BUF_DICOM->write(false);
  res->RES_CMAP_BINARY->write(true);
  tick(ID_CMAP_LABELS, true);
  EXPECT_TRUE(res->RES_CMAP_LABELS->read(nullptr));
  EXPECT_FALSE(res->RES_CMAP_BINARY->read(nullptr));
}

TEST_F(draw_page_window, material_opacity_name_and_cap_reach_the_objects) {
  add_frames(16, 16, 1, 0);
  for (long i = 0; i < 3; ++i)
    contour_on(i, 0, 2, 2, 5);
  ASSERT_GE(page().rows.size(), 3u);
  contour_object *o = res->RES_OBJECT->read(nullptr);
  const colour_t before = o[1].colour;
  auto press_material = [&](long row) {
    wxCommandEvent e(wxEVT_BUTTON, ID_OBJECT_MATERIAL_FIRST + row);
    send(page().rows[row].material, e);
  };
  // The dialog, as the user leaves it: red, metallic at 191 of 255.
  wxString shown_colour;
  auto edit = [&](wxDialog &) {
    shown_colour = res->RES_MATERIAL_COLOUR->read(nullptr);
    material_dialog_controls &m = *main_win->material;
    pick(m.colour, *wxRED);
    scroll(m.metallic, 191, wxEVT_SCROLL_CHANGED);
  };
  {
    modal_presser cancel(wxID_CANCEL, edit);
    press_material(1);
    EXPECT_TRUE(cancel.pressed);
    EXPECT_EQ(cancel.title, "Material type");
  }
  EXPECT_EQ(shown_colour, wxColour(before.r, before.g, before.b).GetAsString(wxC2S_HTML_SYNTAX));
  EXPECT_EQ(o[1].colour, before); // cancelled
  EXPECT_EQ(o[1].metallic, 0.0);
  EXPECT_EQ(res->RES_MATERIAL_COLOUR->read(nullptr), "#FF0000"); // the dialog keeps what was left
  {
    modal_presser ok(wxID_OK, edit);
    press_material(1);
    EXPECT_TRUE(ok.pressed);
  }
  EXPECT_EQ(o[1].metallic, 191 / 255.0);
  EXPECT_EQ(o[1].colour, colour_t(255, 0, 0));
  EXPECT_NE(o[0].colour, colour_t(255, 0, 0));
  EXPECT_EQ(page().rows[1].colour, colour_t(255, 0, 0)); // the row redrew its swatch
  {
    // A hand-written material file may hold a colour the toolkit cannot read: the
    // object keeps its own colour and still takes the values.
    modal_presser ok(wxID_OK, [](wxDialog &) {
      res->RES_MATERIAL_COLOUR->write("no such colour");
      res->RES_MATERIAL_ROUGHNESS->write(0.9);
    });
    press_material(1);
    EXPECT_TRUE(ok.pressed);
  }
  EXPECT_EQ(o[1].colour, colour_t(255, 0, 0));
  EXPECT_DOUBLE_EQ(o[1].roughness, 0.9);

  // Unlinked opacity: one object, and the page is not refreshed for it.
  page().rows[2].opacity->SetValue(3);
  wxCommandEvent opacity(wxEVT_SLIDER, ID_OBJECT_OPACITY_FIRST);
  opacity.SetInt(128);
  send(page().rows[0].opacity, opacity);
  EXPECT_DOUBLE_EQ(o[0].opacity, 128 / 255.0);
  EXPECT_DOUBLE_EQ(o[1].opacity, 1.0);
  EXPECT_EQ(page().rows[2].opacity->GetValue(), 3);
  EXPECT_FALSE(page().dont_change_draw_task);

  // Linked: every object in use, and the rows show it.
  tick(ID_LINK_OBJECT_PROPS, true);
  send(page().rows[0].opacity, opacity);
  for (long i = 0; i < base_res_t::get_max_objects(); ++i) {
    EXPECT_DOUBLE_EQ(o[i].opacity, 128 / 255.0) << i;
    EXPECT_EQ(page().rows[i].opacity->GetValue(), 128) << i;
  }
  {
    modal_presser ok(wxID_OK, edit);
    press_material(0);
    EXPECT_TRUE(ok.pressed);
  }
  for (long i = 0; i < base_res_t::get_max_objects(); ++i)
    EXPECT_EQ(o[i].colour, colour_t(255, 0, 0)) << i;

  // Name and cap change one object even when linked.
  page().rows[2].name->ChangeValue("Tibia");
  wxCommandEvent enter(wxEVT_TEXT_ENTER, ID_OBJECT_NAME_FIRST + 2);
  send(page().rows[2].name, enter);
  EXPECT_EQ(o[2].name, "Tibia");
  EXPECT_EQ(control<wxChoice>(ID_CURRENT_OBJECT)->GetString(2), "Tibia");
  // A name the field holds whole may still be too long in bytes for a file
  // name: it is cut between two characters, and the field shows the cut.
  const wxString bones(wxUniChar(0x9AA8), object_name_limit); // three bytes a letter in UTF-8
  page().rows[2].name->ChangeValue(bones);
  send(page().rows[2].name, enter);
  EXPECT_EQ(o[2].name, bones.Left(82));
  EXPECT_EQ(page().rows[2].name->GetValue(), bones.Left(82));
  const bool solid = o[1].solid;
  page().rows[0].cap->SetValue(!solid);
  wxCommandEvent cap(wxEVT_CHECKBOX, ID_OBJECT_SOLID_FIRST);
  cap.SetInt(!solid);
  send(page().rows[0].cap, cap);
  EXPECT_EQ(o[0].solid, !solid);
  EXPECT_EQ(o[1].solid, solid);

  // The link box shows that it is on: red kept, green and blue halved.
  auto *link = control<wxCheckBox>(ID_LINK_OBJECT_PROPS);
  tick(ID_LINK_OBJECT_PROPS, false);
  EXPECT_FALSE(link->UseBgCol());
  const wxColour off = link->GetBackgroundColour();
  tick(ID_LINK_OBJECT_PROPS, true);
  EXPECT_EQ(link->GetBackgroundColour(), wxColour(off.Red(), off.Green() / 2, off.Blue() / 2));
  tick(ID_LINK_OBJECT_PROPS, false);
  EXPECT_FALSE(link->UseBgCol());
}

// The history through the window: names typed into a row, the undo groups'
// check boxes, the object buttons and Edit > Undo, one step at a time (expert
// mode: no question).
class draw_page_history : public draw_page_window {
protected:
  void SetUp() override {
    draw_page_window::SetUp();
    add_frames(16, 16, 3, 200);
    res->RES_EXPERT_MODE->write(true);
    base_res_t::enable_undo();
  }
  static void command(int id, wxEventType type = wxEVT_MENU, int checked = 0) {
    wxCommandEvent e(type, id);
    e.SetInt(checked);
    main_win->GetEventHandler()->ProcessEvent(e);
  }
  static void type_name(int row, const wxString &name) {
    page().rows[row].name->ChangeValue(name);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, ID_OBJECT_NAME_FIRST + row);
    send(page().rows[row].name, enter);
  }
  static contour_object &object(int i) { return res->RES_OBJECT->read(nullptr)[i]; }
  static surface_interp *&surface(int i) { return res->RES_SURFACE->read(nullptr)[i]; }
};

// The contour's read-out in the status bar names the object as it is named
// now: a rename says it again, where the bar kept the old name; a message put
// there since, or another object's rename, is left alone.
TEST_F(draw_page_history, the_read_out_in_the_status_bar_follows_a_rename_of_its_object) {
  const auto bar = [] { return main_win->GetStatusBar()->GetStatusText(1).utf8_string(); };
  contour_on(0, 0, 4, 4, 6);
  ASSERT_EQ(bar(), "Average 200.0000, range 200 to 200, in Object 0");
  type_name(0, "Patella");
  EXPECT_EQ(bar(), "Average 200.0000, range 200 to 200, in Patella");
  type_name(1, "Tibia");
  EXPECT_EQ(bar(), "Average 200.0000, range 200 to 200, in Patella");
  command(ID_UNDO_FIRST); // Tibia
  command(ID_UNDO_FIRST); // Patella
  EXPECT_EQ(bar(), "Average 200.0000, range 200 to 200, in Object 0");

  object(0).sets[0].area = 0;
  res->CONT->write(0, 0, -1, -2);
  ASSERT_EQ(bar(), "Object 0 does not intersect frame");
  type_name(0, "Femur");
  EXPECT_EQ(bar(), "Femur does not intersect frame");
  res->RES_ALERT_STRING->write("Saved.");
  type_name(0, "Femur shaft");
  EXPECT_EQ(bar(), "Saved.");
}

// Label tracing of one frame with replace renames the object again and takes
// its other frames; its undo gives back the typed name and those frames.
TEST_F(draw_page_history, undo_of_tracing_after_a_typed_name_gives_back_the_name_and_the_frames) {
  contour_on(2, 0, 2, 2, 8);
  contour_on(2, 2, 3, 3, 6);
  type_name(2, "Shin");
  ASSERT_TRUE(grassfire::segment_label(200, 2, 1, 0, true));
  base_res_t::make_pending_writes_happen();
  ASSERT_EQ(object(2).name, "From label 200");
  ASSERT_EQ(object(2).sets.size(), 1u);
  command(ID_UNDO_FIRST);
  EXPECT_EQ(object(2).name, "Shin");
  EXPECT_EQ(page().rows[2].name->GetValue(), "Shin");
  ASSERT_EQ(object(2).sets.size(), 2u);
  EXPECT_EQ(object(2).sets[0].frame, 0);
  EXPECT_EQ(object(2).sets[1].frame, 2);
  command(ID_UNDO_FIRST);
  EXPECT_EQ(object(2).name, "Object 2");
}

// A name typed into a row is kept as an OBJECT line reads it back, and the
// user is told when that is not what was typed: a later step that changes the
// colours of two objects, its undo, the undo of the name and their redo all
// leave the name as it was kept.
TEST_F(draw_page_history, a_typed_name_is_kept_as_undo_and_redo_give_it_back) {
  const struct {
    const char *typed, *kept;
  } cases[] = {{"", "Object 3"}, {" lead", "lead"},   {"trail ", "trail"},
               {"a  b", "a b"},  {"tab\tx", "tab x"}, {"Tibia", "Tibia"}};
  wxString before = object(3).name;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    log.clear();
    type_name(3, c.typed);
    const wxString held = object(3).name;
    EXPECT_EQ(held, c.kept);
    EXPECT_EQ(page().rows[3].name->GetValue(), c.kept);
    const std::string warning =
        wxString::Format("The object name \"%s\" is kept as \"%s\", the form a data file reads back.", c.typed, c.kept)
            .utf8_string();
    EXPECT_EQ(log.has(wxLOG_Warning, warning), wxString(c.typed) != c.kept) << log.dump();

    const colour_t colour(10, 20, 30, 255);
    object(3).colour = object(5).colour = colour;
    updated_object(true, false, false, -1, -1, -1, true);
    base_res_t::make_pending_writes_happen();
    command(ID_UNDO_FIRST);
    EXPECT_EQ(object(3).name, held);
    EXPECT_EQ(page().rows[3].name->GetValue(), held);
    command(ID_UNDO_FIRST);
    EXPECT_EQ(object(3).name, before);
    command(ID_REDO_FIRST);
    EXPECT_EQ(object(3).name, held);
    command(ID_REDO_FIRST);
    EXPECT_EQ(object(3).name, held);
    EXPECT_EQ(object(5).colour, colour);
    before = held;
  }
}

// A name typed that is kept as the one the object bears changes nothing: no
// step is left for it, so the next Undo is the step before, and the row shows
// the name held again.
TEST_F(draw_page_history, a_typed_name_kept_as_the_one_held_leaves_no_step) {
  type_name(3, "Tibia");
  const double opacity = object(5).opacity;
  object(5).opacity = opacity / 2;
  updated_object(true, false, false, 5, -1, -1, true);
  base_res_t::make_pending_writes_happen();
  const size_t steps = base_res_t::undo_list.size();
  for (const char *typed : {"Tibia", "Tibia ", " Tibia", "\tTibia\n"}) {
    SCOPED_TRACE(typed);
    type_name(3, typed);
    EXPECT_EQ(object(3).name, "Tibia");
    EXPECT_EQ(page().rows[3].name->GetValue(), "Tibia");
    EXPECT_EQ(base_res_t::undo_list.size(), steps) << "a step that changes nothing is left";
  }
  command(ID_UNDO_FIRST);
  EXPECT_EQ(object(5).opacity, opacity) << "the next Undo is the step before the names";
  EXPECT_EQ(object(3).name, "Tibia");
}

// Pack moves object 4's surface to slot 0; with "Object contour data" ticked
// off in the undo settings, Revert frees that surface without a step. Undo of
// the pack gives object 4 its contours back and leaves its slot without the
// freed surface.
TEST_F(draw_page_history, undo_of_a_pack_after_an_unrecorded_revert_puts_no_freed_surface_back) {
  contour_on(4, 0, 2, 2, 8);
  contour_on(4, 1, 2, 2, 8);
  store_surface(4, tiny_surface(4));
  updated_object(false, false, true, 4, -1, -1, false);
  base_res_t::make_pending_writes_happen();
  base_res_t::clear_undo_and_redo();
  command(ID_COMPACT_SURFACE, wxEVT_BUTTON);
  ASSERT_NE(surface(0), nullptr);
  ASSERT_EQ(surface(4), nullptr);
  const int contour_box = 1; // "Object contour data"
  ASSERT_EQ(undo_group_bits[contour_box], 2);
  command(ID_UNDO_GROUP_FIRST + contour_box, wxEVT_CHECKBOX, 0);
  ASSERT_FALSE(res->RES_UNDO_GROUPS->read(nullptr) & 4);
  res->CURRENT_OBJECT->write(0L);
  command(ID_REVERT_CURRENT_SURFACE, wxEVT_BUTTON);
  ASSERT_EQ(surface(0), nullptr);
  ASSERT_EQ(base_res_t::undo_list.size(), 1u);
  command(ID_UNDO_FIRST);
  EXPECT_EQ(object(4).sets.size(), 2u);
  EXPECT_TRUE(object(0).sets.empty());
  EXPECT_EQ(surface(4), nullptr) << "the freed surface is not put back";
  EXPECT_EQ(surface(0), nullptr);
}

} // namespace
