// The Thickness task page in the running main window: the techniques' presets,
// the level fields, the surface lists with their layer surfaces, the layer
// choices, and the mapping operations on a blurred shell of known thickness.

#include "analysis/thickness.h"
#include "app/control_ids.h"
#include "app/logic/thickness_task_rules.h"
#include "control_events.h"
#include "core/objects.h"
#include "resources/object_bookkeeping.h"
#include "shell_fixture.h"
#include "support/shell_phantom.h"
#include "support/tiny_surface.h"
#include "surface/surface_interp.h"
#include "ui/thickness_task_page.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

namespace {

namespace fs = std::filesystem;

// Drives the page's own widgets and then reads back the resources, widget states and log messages
// they lead to. The base fixture starts the window with a scripted port, and its helpers put a
// surface into an object and flush the deferred writes, so the lists are up to date when a test
// looks. The derived fixture adds frames of a shell of known thickness and makes object 3 the
// current surface, so mapping, comparing, saving and layer building can be checked by numbers.
// Names are set before surfaces are given, because setting a name reports no change.
class thickness_task_page_test : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    ASSERT_NE(main_win, nullptr);
    ASSERT_NE(main_win->thick, nullptr);
    old_port = set_ui_port(&port);
  }
  void TearDown() override {
    set_ui_port(old_port);
    shell_fixture::TearDown();
  }
  thickness_task_page &page() { return *main_win->thick; }
  // Light grey is how the page marks a level that is fitted and not typed.
  static bool grey(const wxTextCtrl *field) { return field->GetBackgroundColour() == *wxLIGHT_GREY; }
  // A small closed surface (a tetrahedron) given to object `object`.
  static surface_interp *small_surface(int object) {
    surface_interp *s = tiny_closed_surface(object);
    give(object, s);
    return s;
  }
  // The table gets the raw pointer and the slot is simply overwritten, so the object should have
  // no surface yet. Without the flush at the end, the page's lists and buttons could still be in
  // their old state on return.
  static void give(int object, surface_interp *s) {
    s->object_no = object;
    res->RES_SURFACE->read(nullptr)[object] = s;
    updated_object(false, false, true, object, -1, -1, true);
    base_res_t::make_pending_writes_happen();
  }
  // Changes the name in place and reports nothing, so the lists are sure to show it only after the
  // next give() or other update.
  static void name(int object, const wxString &n) { res->RES_OBJECT->read(nullptr)[object].name = n; }
  std::vector<wxString> entries(const wxChoice *c) {
    std::vector<wxString> e;
    for (unsigned i = 0; i < c->GetCount(); ++i)
      e.push_back(c->GetString(i));
    return e;
  }
  // The order is map, compare, save, load, alternate surface, create. Tests compare the whole
  // vector, so its length must match the six flags in all_off and all_on.
  std::vector<bool> mapping_enabled() {
    thickness_task_page &p = page();
    return {p.map->IsEnabled(),  p.compare->IsEnabled(),           p.save->IsEnabled(),
            p.load->IsEnabled(), p.alternate_surface->IsEnabled(), p.create->IsEnabled()};
  }

  scripted_port port;
  ui_port *old_port = nullptr;
};

const std::vector<bool> all_off(6, false), all_on(6, true);

TEST_F(thickness_task_page_test, techniques_write_their_presets_and_lock_the_model) {
  thickness_task_page &p = page();
  resource_t &r = *res;
  ASSERT_EQ(p.technique->GetCount(), 9u);
  EXPECT_EQ(r.RES_THICKNESS_WIDTH->read(nullptr), 0);
  r.RES_THICKNESS_A->write(40.0);
  choose(p.technique, 7); // HRTC widens a zero line
  EXPECT_EQ(r.RES_THICKNESS_TYPE->read(nullptr), 7);
  EXPECT_EQ(r.RES_THICKNESS_WIDTH->read(nullptr), 4);
  EXPECT_EQ(p.width_slider->GetValue(), 4);
  EXPECT_TRUE(r.RES_THICKNESS_THRESHOLD->read(nullptr));
  EXPECT_TRUE(p.threshold->GetValue());
  EXPECT_EQ(r.RES_THICKNESS_A->read(nullptr), fitted_level);
  for (wxCheckBox *c : p.model_checks())
    EXPECT_FALSE(c->IsEnabled()) << c->GetLabel();
  for (wxTextCtrl *f : p.levels)
    EXPECT_FALSE(f->IsEnabled());
  // Back through Manual with a width already set: HRTC raises a width of 0 to 4, but 2 stays 2.
  choose(p.technique, 0);
  r.RES_THICKNESS_WIDTH->write(2L);
  choose(p.technique, 7);
  EXPECT_EQ(r.RES_THICKNESS_WIDTH->read(nullptr), 2);

  choose(p.technique, 8); // Offset drops both layers
  EXPECT_FALSE(p.inner->GetValue());
  EXPECT_FALSE(p.outer->GetValue());
  EXPECT_FALSE(p.inner->IsEnabled());
  choose(p.technique, 3); // CBM v1 takes them back, still locked
  EXPECT_TRUE(p.inner->GetValue());
  EXPECT_TRUE(p.outer->GetValue());
  EXPECT_FALSE(p.outer->IsEnabled());
  EXPECT_TRUE(p.levels[level_b]->IsEnabled());
  EXPECT_FALSE(p.levels[level_gauss]->IsEnabled());
  EXPECT_FALSE(p.estimate_density->IsEnabled()); // no surfaces yet

  // Written while CBM v1 is chosen; the change to Manual must not reset it, nor give a number to
  // the blur that is still fitted.
  r.RES_THICKNESS_B->write(1500.0);
  choose(p.technique, 0); // Manual keeps every value and unlocks everything
  EXPECT_TRUE(r.RES_THICKNESS_DE_FROM_AC->read(nullptr));
  EXPECT_FALSE(r.RES_THICKNESS_THRESHOLD->read(nullptr));
  EXPECT_EQ(r.RES_THICKNESS_B->read(nullptr), 1500.0);
  EXPECT_EQ(r.RES_THICKNESS_GAUSS->read(nullptr), fitted_level);
  for (wxCheckBox *c : p.model_checks())
    EXPECT_TRUE(c->IsEnabled()) << c->GetLabel();
  for (wxTextCtrl *f : p.levels)
    EXPECT_TRUE(f->IsEnabled());

  // A technique no entry shows selects nothing and writes nothing.
  r.RES_THICKNESS_TYPE->write(12L);
  EXPECT_EQ(p.technique->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(r.RES_THICKNESS_B->read(nullptr), 1500.0);
}

TEST_F(thickness_task_page_test, level_fields_store_a_number_or_fit_the_level) {
  thickness_task_page &p = page();
  resource_t &r = *res;
  // At the start: the out-of-plane blur 0 is shown, the in-plane one fitted.
  EXPECT_EQ(p.levels[level_rect]->GetValue(), "0.00");
  EXPECT_FALSE(grey(p.levels[level_rect]));
  EXPECT_EQ(p.levels[level_gauss]->GetValue(), "");
  EXPECT_TRUE(grey(p.levels[level_gauss]));

  enter(p.levels[level_gauss], "2.3548");
  // The stored blur is the typed one divided by 23.548, so 2.3548 gives 0.1. A longer factor such
  // as 23.5482 would miss by nearly 1e-6, far outside the tolerance. The field is rounded to two
  // decimals, but the resource keeps the full value.
  EXPECT_NEAR(r.RES_THICKNESS_GAUSS->read(nullptr), 0.1, 1e-12);
  EXPECT_EQ(p.levels[level_gauss]->GetValue(), "2.35");
  EXPECT_FALSE(grey(p.levels[level_gauss]));
  for (const char *bad : {"12x", "abc", "1e999", ""}) {
    // 7 is stored before each bad text, so the fitted level that follows is a real change and not
    // left over. 12x fails for what trails the number, while leading blanks are accepted further
    // down; 1e999 is beyond the range of a double.
    enter(p.levels[level_b], "7");
    enter(p.levels[level_b], bad);
    EXPECT_EQ(r.RES_THICKNESS_B->read(nullptr), fitted_level) << bad;
    EXPECT_EQ(p.levels[level_b]->GetValue(), "") << bad;
    EXPECT_TRUE(grey(p.levels[level_b])) << bad;
  }
  enter(p.levels[level_b], "  12");
  EXPECT_EQ(r.RES_THICKNESS_B->read(nullptr), 12.0);
  EXPECT_EQ(p.levels[level_b]->GetValue(), "12");

  // A fitted level shows the last point fit's value once the fitter holds one.
  enter(p.levels[level_b], "");
  thickness *t = r.RES_THICKNESS->read(nullptr);
  // The fitter's result is set by hand, and the redisplay write makes the page read it. The field
  // stays grey because 1480 is a result on show and not a typed level; 1480.4 loses its decimals.
  t->fitted = true;
  t->density_b = 1480.4;
  r.RES_REDISPLAY_THICKNESS->write(-1, -2, -2, -2);
  EXPECT_EQ(p.levels[level_b]->GetValue(), "1480");
  EXPECT_TRUE(grey(p.levels[level_b]));

  r.RES_THICKNESS_LINE->write(1.85);
  // The slider counts in tenths and drops the rest: 1.85 is 18.5 tenths, shown as 18.
  EXPECT_EQ(p.line_slider->GetValue(), 18);
  r.RES_XSCALE->write(0.01);
  r.RES_THICKNESS_WIDTH->write(3L);
  // The width counts to both sides of the line: 2 x 3 pixels at 0.01 cm is 0.06 cm, or 0.60 mm.
  EXPECT_EQ(p.width_label->GetLabel(), "Line width (pixels), = 0.60 mm:");
  // The densities take the data's units once there are frames.
  r.RES_DICOM_UNITS->write("GY");
  EXPECT_EQ(p.density_labels[1]->GetLabel(), "Cortical density (HU)");
  r.RES_BUF_FRAMES->write_no_changeprocs(1L);
  r.RES_BUF_DICOM->write_no_changeprocs(true); // image data, which keeps its units
  r.RES_DICOM_UNITS->write_no_changeprocs("GY ");
  // The labels are judged only after this flush, when the frame count, the image-data flag and the
  // units are all set. The trailing blank in the units shows that they are copied into the label
  // as they stand.
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(p.density_labels[0]->GetLabel(), "Outer density (GY )");
  EXPECT_EQ(p.density_labels[2]->GetLabel(), "Inner density (GY )");
  // The frame count was made up, with no frame behind it, so it goes back to 0 before the
  // teardown.
  r.RES_BUF_FRAMES->write(0L);
}

// A document saved as an 8-bit data file holds grey levels: "Map over current"
// says why it cannot map them, where it did nothing without a word, and the
// densities are not labelled in the units of the image data it came from.
TEST_F(thickness_task_page_test, an_eight_bit_data_file_says_why_it_maps_nothing_and_labels_no_image_units) {
  const fs::path dir(home.utf8_string());
  fs::copy(fs::path(KEL_TEST_DATA) / "dicom" / "ct20", dir / "ct20");
  port.dirs.push_back(path("ct20"));
  command(ID_DIR_OPEN);
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 20) << log.dump();
  ASSERT_EQ(page().density_labels[0]->GetLabel(), "Outer density (HU)");
  port.files.push_back(path("grey"));
  port.filters.push_back(1); // "Dorvanix 8-bit data file"
  port.answers = {wxYES};
  command(ID_FILE_SAVEAS);
  // Closing and opening again makes the frames come from the saved file. The name was given as
  // grey and the file opened is grey.dq, so the save adds the ending.
  command(ID_FILE_CLOSE);
  port.files.push_back(path("grey.dq"));
  port.filters.push_back(0);
  command(ID_FILE_OPEN);
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 20) << log.dump();
  ASSERT_FALSE(res->RES_BUF_DICOM->read(nullptr));
  // The units still say HU although the data are grey levels, so the labels cannot go by the units
  // alone and have to heed the image-data flag.
  ASSERT_EQ(res->RES_DICOM_UNITS->read(nullptr), "HU"); // as the file keeps it

  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(page().density_labels[i]->GetLabel().Contains("HU")) << page().density_labels[i]->GetLabel();
  EXPECT_EQ(page().density_labels[1]->GetLabel(), "Cortical density (?"
                                                  "?)");
  for (const wxString &item : main_win->thickness_map_choice->GetStrings())
    EXPECT_FALSE(item.Contains("HU")) << item;
  for (const wxStaticText *label :
       {main_win->thickness_scale_hu_label, main_win->thickness_zero_hu_label, main_win->thickness_scale_humm_label})
    EXPECT_FALSE(label->GetLabel().Contains("HU")) << label->GetLabel();

  const surface_interp *surface = small_surface(0);
  choose(page().current_surface, 1);
  ASSERT_EQ(res->RES_THICKNESS_SURF->read(nullptr), 0);
  // The button is enabled, so the refusal below comes from the mapping itself.
  ASSERT_TRUE(page().map->IsEnabled());
  // The density estimate maps the same way, and says the same.
  for (wxButton *button : {page().map, page().estimate_density}) {
    // Cleared for each button, so the second cannot pass on the first one's warning.
    log.clear();
    click(button);
    EXPECT_TRUE(log.has(wxLOG_Warning, "Thickness is mapped over image data read from its own files; the frames of "
                                       "this document are 8-bit grey levels."))
        << button->GetLabel() << "\n"
        << log.dump();
    EXPECT_FALSE(surface->vertex_thickness);
  }
}

TEST_F(thickness_task_page_test, the_lists_follow_the_surfaces_and_drop_orphaned_layers) {
  thickness_task_page &p = page();
  resource_t &r = *res;
  const wxSlider *visual[4] = {main_win->thickness_smooth_slider, main_win->thickness_smooth_fill_slider,
                               main_win->thickness_outlier_reject_slider, main_win->thickness_distance_reject_slider};
  EXPECT_EQ(entries(p.current_surface), std::vector<wxString>{"(none)"});
  EXPECT_FALSE(p.current_surface->IsEnabled());
  EXPECT_EQ(r.RES_THICKNESS_SURF->read(nullptr), -1);
  EXPECT_EQ(mapping_enabled(), all_off);
  for (const wxSlider *s : visual)
    EXPECT_FALSE(s->IsEnabled());

  name(2, "Femur");
  name(5, "Tibia");
  small_surface(2);
  small_surface(5);
  // This list has only the objects with a surface, so a place in it is not an object number: entry
  // 2 is Tibia, object 5. The alternate list has an entry for every object, and there the place is
  // the number.
  EXPECT_EQ(entries(p.current_surface), (std::vector<wxString>{"(none)", "Femur", "Tibia"}));
  EXPECT_TRUE(p.current_surface->IsEnabled());
  EXPECT_EQ(p.alternate_surface->GetCount(), (unsigned)base_res_t::get_max_objects());
  EXPECT_EQ(p.alternate_surface->GetString(5), "Tibia");
  for (const wxSlider *s : visual)
    EXPECT_TRUE(s->IsEnabled());
  EXPECT_TRUE(p.map_direction->IsEnabled());
  // The first surface made is current, so that it can be mapped at once; the
  // second leaves it so.
  EXPECT_EQ(r.RES_THICKNESS_SURF->read(nullptr), 2);
  EXPECT_EQ(p.current_surface->GetStringSelection(), "Femur");
  EXPECT_EQ(mapping_enabled(), all_on);
  choose(p.current_surface, 2);
  EXPECT_EQ(r.RES_THICKNESS_SURF->read(nullptr), 5);
  EXPECT_EQ(mapping_enabled(), all_on);
  choose(p.current_surface, 0);
  EXPECT_EQ(r.RES_THICKNESS_SURF->read(nullptr), -1);
  EXPECT_EQ(mapping_enabled(), all_off);

  // A layer surface of object 2 in object 7 goes with its source's surface.
  surface_interp *layer = small_surface(7);
  // The link to object 2 is set after small_surface() has reported the surface, hence the second
  // update. The contour set is added so that its removal can be seen.
  layer->assoc_object_no = 2;
  res->RES_OBJECT->read(nullptr)[7].sets.resize(1);
  updated_object(false, false, true, 7, -1, -1, true);
  base_res_t::make_pending_writes_happen();
  ASSERT_EQ(p.current_surface->GetCount(), 4u);
  // Only object 2 is cleared by name; object 7 follows through its link, so layer must not be used
  // after this.
  clear_object(false, false, true, 2, -1, -1);
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(r.RES_SURFACE->read(nullptr)[7], nullptr);
  EXPECT_TRUE(res->RES_OBJECT->read(nullptr)[7].sets.empty());
  EXPECT_EQ(entries(p.current_surface), (std::vector<wxString>{"(none)", "Tibia"}));
}

TEST_F(thickness_task_page_test, layer_choices_keep_the_outer_layer_outside) {
  thickness_task_page &p = page();
  ASSERT_EQ(p.create_outer->GetSelection(), 2); // Outer edge
  choose(p.create_inner, 2);                    // Outer edge inside Outer edge
  // A higher choice lies further in, so inner must be greater than outer. Inner 2 with outer 2 is
  // refused and moved on to 3, the first that fits.
  EXPECT_TRUE(log.has(wxLOG_Warning, "Inner layer must be inside outer layer")) << log.dump();
  EXPECT_EQ(p.create_inner->GetSelection(), 3);
  EXPECT_EQ(res->RES_THICKNESS_CREATE_INNER->read(nullptr), 3);
  choose(p.create_outer, 4);
  EXPECT_TRUE(log.has(wxLOG_Warning, "Outer layer must be outside inner layer")) << log.dump();
  // Outer 4 with inner 3 ends at 2, one step outside the inner layer and also the value it had
  // before.
  EXPECT_EQ(p.create_outer->GetSelection(), 2);
  // 0 chooses no layer and is exempt from the order, so both may have it.
  choose(p.create_inner, 0);
  choose(p.create_outer, 0);
  EXPECT_EQ(res->RES_THICKNESS_CREATE_INNER->read(nullptr), 0);
  EXPECT_EQ(res->RES_THICKNESS_CREATE_OUTER->read(nullptr), 0);
}

// The mapping operations on the shell of the mapping's own tests: 2 mm of
// cortex at 1200 under an outer sphere of radius 2 cm.
class thickness_mapping_page_test : public thickness_task_page_test {
protected:
  void SetUp() override {
    thickness_task_page_test::SetUp();
    phantom.load();
    // Fixed at the shell's own density, so the mapping need not fit this level.
    res->RES_THICKNESS_B->write(1200.0);
    name(1, "Other");
    name(3, "Shell");
    name(4, "Outside");
    name(6, "Layers");
    // release() gives up ownership to the object table; other and shell are kept only to look at
    // the surfaces.
    other = phantom.surface(1).release();
    give(1, other);
    shell = phantom.surface(3).release();
    give(3, shell);
    // The list reads (none), Other, Shell, so entry 2 is object 3.
    choose(page().current_surface, 2);
    ASSERT_EQ(res->RES_THICKNESS_SURF->read(nullptr), 3);
  }
  void TearDown() override {
    bufp->clear(0, 0);
    thickness_task_page_test::TearDown();
  }
  // Medians over the vertices with a value.
  static double median_of(const surface_interp &s, const double *values) {
    std::vector<double> v;
    // An error equal to fitted_level marks a vertex without a value, and counting such vertices
    // would pull the median off.
    for (int64_t i = 0; i < s.surf.np; ++i)
      if (s.vertex_thickness_error[i] != fitted_level) v.push_back(values[i]);
    if (v.empty()) return fitted_level;
    // nth_element sorts only as far as putting the middle value in place, which is enough here.
    // For an even count it is the upper of the two middle values: index 2 of 4.
    std::nth_element(v.begin(), v.begin() + (long)v.size() / 2, v.end());
    return v[v.size() / 2];
  }
  void map_shell() {
    // Disabled by hand, so that finding them enabled afterwards proves the mapping did it.
    page().save->Disable();
    page().create->Disable();
    click(page().map);
  }
  shell_phantom phantom;
  surface_interp *other = nullptr, *shell = nullptr;
};

TEST_F(thickness_mapping_page_test, mapping_recolours_the_current_surface_and_comparing_measures_the_gap) {
  map_shell();
  ASSERT_TRUE(shell->vertex_thickness && shell->vertex_offset);
  EXPECT_NEAR(median_of(*shell, shell->vertex_thickness.get()), 2.0, 0.05);
  EXPECT_TRUE(shell->measure_shown());
  EXPECT_FALSE(other->vertex_thickness);
  EXPECT_FALSE(other->measure_shown());
  EXPECT_TRUE(page().save->IsEnabled());
  EXPECT_TRUE(page().alternate_surface->IsEnabled());
  EXPECT_TRUE(page().create->IsEnabled());

  shell_phantom wider = phantom;
  // The copy has its outer sphere at 2.2 cm instead of 2, so the gap to be measured is 0.2 cm, or
  // 2 mm.
  wider.outer_radius = [](const vertex3d &) { return 2.2; };
  give(4, wider.surface(3).release());
  choose(page().alternate_surface, 4);
  EXPECT_EQ(res->RES_THICKNESS_SURF->read(nullptr), 3); // the current surface stays
  click(page().compare);
  ASSERT_TRUE(shell->vertex_extra);
  // Copied because nth_element reorders its input, and vertex_extra must stay in vertex order.
  std::vector<double> gaps(shell->vertex_extra.get(), shell->vertex_extra.get() + shell->surf.np);
  std::nth_element(gaps.begin(), gaps.begin() + (long)gaps.size() / 2, gaps.end());
  EXPECT_NEAR(gaps[gaps.size() / 2], 2.0, 0.05);
}

TEST_F(thickness_mapping_page_test, results_in_fwhm_form_are_saved_as_masses_converted_saved_and_loaded) {
  const fs::path dir = fs::path(home.ToStdString()) / "results";
  fs::create_directories(dir);
  map_shell();
  other->vertex_thickness.reset(new double[other->surf.np]);
  other->vertex_thickness_error.reset(new double[other->surf.np]);
  other->vertex_density.reset(new double[other->surf.np]);
  for (surface_interp *s : {shell, other}) {
    s->fwhm_pending = true; // masses: thickness x (density - local density)
    // The numbers are chosen to come out round: a mass of 2000 with a local density of 200 and a
    // cortical level of 1200 converts to 2000 / (1200 - 200) = 2, and the vertex density becomes
    // 1200. Both surfaces are filled because the conversion covers more than the current one.
    for (int64_t i = 0; i < s->surf.np; ++i) {
      s->vertex_thickness[i] = 2.0 * 1000;
      s->vertex_thickness_error[i] = 0.1;
      s->vertex_density[i] = 200;
    }
  }
  // The masses are kept apart from thicknesses, in a file no reader takes
  // for them.
  port.files = {wxString((dir / "shell.bin").string())};
  click(page().save);
  ASSERT_EQ(port.chooser_messages.size(), 1u);
  EXPECT_TRUE(fs::exists(dir / "shell_mass_dat.bin"));
  EXPECT_FALSE(fs::exists(dir / "shell_thick_dat.bin"));
  EXPECT_FALSE(shell->results_unsaved());

  click(page().convert_fwhm);
  for (surface_interp *s : {shell, other}) {
    EXPECT_FALSE(s->fwhm_pending);
    EXPECT_DOUBLE_EQ(s->vertex_thickness[0], 2.0);
    EXPECT_EQ(s->vertex_density[0], 1200);
  }
  EXPECT_TRUE(shell->results_unsaved());
  port.files = {wxString((dir / "shell.bin").string())};
  click(page().save);
  ASSERT_EQ(port.chooser_messages.size(), 2u);
  EXPECT_EQ(port.chooser_messages[1], "Save data for Shell");
  ASSERT_TRUE(fs::exists(dir / "shell_thick_dat.bin"));
  EXPECT_FALSE(fs::exists(dir / "shell_mass_dat.bin")) << "the old set's masses go with it";
  // The saved values are kept aside and the array is overwritten with 9, so only a real load can
  // bring them back. They must match exactly, which holds only if the file stores the doubles
  // unrounded.
  const std::vector<double> saved(shell->vertex_thickness.get(), shell->vertex_thickness.get() + shell->surf.np);
  for (int64_t i = 0; i < shell->surf.np; ++i)
    shell->vertex_thickness[i] = 9;
  // The set is named here by one of its files, where the save was given shell.bin; both lead to
  // the same stem.
  port.files = {wxString((dir / "shell_thick_dat.bin").string())};
  click(page().load);
  EXPECT_EQ(std::vector<double>(shell->vertex_thickness.get(), shell->vertex_thickness.get() + shell->surf.np), saved);
}

TEST_F(thickness_mapping_page_test, layers_are_built_into_another_object_only) {
  map_shell();
  res->RES_THICKNESS_CREATE_INNER->write(0L);
  res->RES_THICKNESS_CREATE_OUTER->write(2L);
  res->RES_SURFACE_RESOLUTION->write(9L); // beyond the choice: the finest step
  // Into the source object: the error box only.
  choose(page().alternate_surface, 3);
  click(page().create);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Invalid Destination Object");
  EXPECT_EQ(boxes[0].message, "Cannot create cortical layer object in same object position as original surface.");
  EXPECT_EQ(res->RES_SURFACE->read(nullptr)[3], shell);

  // An aborted build leaves the destination empty, its contours gone.
  choose(page().alternate_surface, 6);
  // A contour set is planted so that the destination has something to overwrite and its removal
  // can be seen.
  res->RES_OBJECT->read(nullptr)[6].sets.resize(1);
  port.answers = {wxOK};
  port.keep_going = false;
  click(page().create);
  ASSERT_FALSE(port.captions.empty());
  EXPECT_EQ(port.captions.back(), "Overwrite object");
  EXPECT_EQ(res->RES_SURFACE->read(nullptr)[6], nullptr);
  EXPECT_TRUE(res->RES_OBJECT->read(nullptr)[6].sets.empty());

  port.keep_going = true;
  click(page().create);
  surface_interp *layer = res->RES_SURFACE->read(nullptr)[6];
  ASSERT_NE(layer, nullptr);
  // The link to the source object marks the layer as derived, which is why it is refused as a
  // source below.
  EXPECT_EQ(layer->get_assoc_object_no(), 3);
  EXPECT_GT(layer->surf.np, 0);
  EXPECT_EQ(port.progress_titles.back(), "Creating Cortical Surface");

  // A layer surface is no source for another.
  ASSERT_EQ(page().current_surface->GetString(3), "Layers");
  choose(page().current_surface, 3);
  // Zeroed results are supplied so that the refusal is due to the layer being derived and not to
  // missing results. Object 4, chosen next, has no surface and is not the source, so the
  // destination is no obstacle either.
  layer->vertex_thickness.reset(new double[layer->surf.np]());
  layer->vertex_offset.reset(new double[layer->surf.np]());
  choose(page().alternate_surface, 4);
  click(page().create);
  EXPECT_TRUE(log.has(wxLOG_Warning, " You can't create a new derived surface from a surface which is already "
                                     "derived from another.\n Try exporting this surface first then re-loading it "
                                     "to another object."))
      << log.dump();
  EXPECT_EQ(res->RES_SURFACE->read(nullptr)[4], nullptr);
}

TEST_F(thickness_mapping_page_test, in_a_script_a_missing_surface_is_an_error) {
  choose(page().current_surface, 0);
  res->RES_IN_SCRIPT->write(true);
  for (wxButton *b : {page().map, page().compare, page().save, page().load})
    click(b);
  // With neither layer chosen, create reports the missing choice, although there is no current
  // surface either.
  res->RES_THICKNESS_CREATE_OUTER->write(0L);
  res->RES_THICKNESS_CREATE_INNER->write(0L);
  click(page().create);
  res->RES_IN_SCRIPT->write(false);
  for (const char *e : {"There is no current surface to map.", "There is no current surface to compare.",
                        "There is no current surface.", "No layer is chosen to create."})
    EXPECT_TRUE(log.has(wxLOG_Error, e)) << e << "\n" << log.dump();
  EXPECT_FALSE(shell->vertex_thickness);
}

} // namespace
