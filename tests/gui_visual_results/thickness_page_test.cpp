// The Thickness visual page in the running main window: the result lines of a fit
// and of a surface's averages, the unit texts, and the recolouring of mapped
// surfaces. A picture for a person to look at: build/tests/thickness_page.png.

#include "pages_fixture.h"

#include "analysis/thickness.h"
#include "core/objects.h"
#include "resources/object_bookkeeping.h"
#include "support/call_proc.h"
#include "support/command_output.h"
#include "surface/surface_interp.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <sstream>

namespace {

// Puts known numbers into the fitter or into per-vertex arrays of small surfaces, then reads back
// the labels the page makes of them. Values reach the page through resources: a test fills the
// data, writes RES_REDISPLAY_THICKNESS or another resource, and lets the window settle before it
// looks at a label. Fits and surface averages share the same eight result lines, and the fitter's
// sampled and fitted flags decide whether a fit is shown. The averages are checked against a
// Python script given the same numbers, and the colour test counts notifications to show that
// recolouring is done in one batch.
class thickness_page : public pages_fixture {
protected:
  static wxString line(int i) { return main_win->thickness_result_text[i]->GetLabel(); }
  static thickness &fitter() { return *res->RES_THICKNESS->read(nullptr); }
  static void redisplay() {
    res->RES_REDISPLAY_THICKNESS->write(-1, -2, -2, -2);
    settle(2);
  }
  // A four-vertex surface on `object` with per-vertex thickness results.
  static surface_interp *mapped_surface(int object, const wxString &name) {
    // Objects are told apart by index, so a test that maps several surfaces has to give each its
    // own number. The name is what the averages' heading shows.
    res->RES_OBJECT->read(nullptr)[object].name = name;
    auto *s = new surface_interp(1, 0, 0, false, object, nullptr, from_mesh, -1);
    // Four points mean that each result array a caller attaches needs four entries. Both triangles
    // share the edge from point 0 to point 1, and together they use all the points.
    std::vector<point_t> p(4);
    p[1].pos = {1, 0, 0};
    p[2].pos = {0, 1, 0};
    p[3].pos = {0, 0, 1};
    s->fill_direct(p, {triangle_t{{0, 1, 2}, 0}, triangle_t{{0, 1, 3}, 0}});
    res->RES_SURFACE->read(nullptr)[object] = s;
    return s;
  }
  // Replaces the array and frees the former one. The length is not kept anywhere, so the list must
  // have one value per vertex.
  static void give(std::unique_ptr<double[]> &a, std::initializer_list<double> v) {
    a.reset(new double[v.size()]);
    std::copy(v.begin(), v.end(), a.get());
  }
};

TEST_F(thickness_page, a_fit_writes_its_result_lines) {
  command(ID_VISUAL_THICKNESS);
  settle();
  EXPECT_EQ(line(0), "No optimisation performed");
  EXPECT_EQ(main_win->thickness_map_choice->GetString(1), "mass (??mm)");
  EXPECT_FALSE(main_win->thickness_smooth_slider->IsEnabled());
  EXPECT_TRUE(main_win->thickness_scale_mm_slider->IsEnabled());
  // Results belong to a document: a fit is shown only with one open.
  load_frames(false, 3);
  thickness &t = fitter();
  // The two flags together mean a successful fit; sampled without fitted is a failed one, and the
  // test clears both in turn below.
  t.sampled = t.fitted = true;
  t.outer_edge = 0.45, t.inner_edge = 0.65, t.outer_layer_end = 0.40, t.endo_edge = 0.75;
  t.thickness_error = 0.01, t.outer_gap_error = 0.002, t.endo_error = 0.004, t.blur_error = 0.001;
  t.blur = 0.02, t.density_b = 1234.5, t.density_b_error = 20.5, t.density_c = 210, t.density_c_error = 5.5;
  t.rms = 33.3, t.outer_layer = true;
  t.normal = t.direction = vertex3d(0, 0, 1);
  redisplay();
  // Edges are in cm and the lines in mm. With the outer layer on, thickness runs from its end to
  // the inner edge: 0.65 - 0.40 = 0.25 cm, or 2.50 mm. The endo part is 0.75 - 0.65, giving 1.00
  // mm, and the gap 0.45 - 0.40, giving 0.50 mm. Blur is a standard deviation turned into a full
  // width at half maximum: 0.02 cm is 0.2 mm, times 2.355 is 0.47 mm.
  const char *expected[8] = {"Optimisation was successful",       "Thickness is 2.50 +/- 0.10 mm",
                             "FWHM blur is 0.47 +/- 0.02 mm",     "Endo thickness is 1.00 +/- 0.04 mm",
                             "Outer gap is 0.50 +/- 0.02 mm",     "Density is 1234.5 +/- 20.5 ??",
                             "Inner density is 210.0 +/- 5.5 ??", "Residual error is 33.3 ??"};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(line(i), expected[i]) << i;
  settle(20);
  const wxImage shot = screen_picture("thickness_page.png");
  EXPECT_TRUE(shot.IsOk());
  // A failed fit wins over any surface.
  t.fitted = false;
  redisplay();
  EXPECT_EQ(line(0), "Optimisation failed");
  EXPECT_EQ(line(2), "FWHM blur not available");
  t.sampled = false;
}

TEST_F(thickness_page, surface_averages_are_numpys_error_weighted_means) {
  load_frames(false, 3);
  surface_interp *s = mapped_surface(1, "Left femur");
  // An error this large marks a vertex without a usable result.
  const double none = 1e10;
  // Per line: the values and the errors that weight them, as numpy is given them.
  const std::vector<double> thick{2.0, 2.4, 3.1, 9.9}, thick_err{0.5, 0.25, 0.4, none};
  // The -1 here and the 0 in the gap errors make the page and the script agree on errors that are
  // not positive, too.
  const std::vector<double> blur{0.1, 0.15, 0.2, 0.3}, blur_err{0.02, 0.05, -1, 0.01};
  const std::vector<double> endo{0.5, 0.6, 0.7, 0.8}, endo_err{none, none, none, none};
  const std::vector<double> gap{0.3, 0.1, 0.2, 0.4}, gap_err{0.1, 0.2, 0.3, 0};
  const std::vector<double> density{900, 1100, 1000, 50};
  const std::vector<double> inner{150, 250, 200, 100}, inner_err{10, 20, 40, none};
  // Density has no error array of its own in this table; its average is weighted by the thickness
  // errors.
  const std::pair<std::unique_ptr<double[]> *, const std::vector<double> *> fill[] = {
      {&s->vertex_thickness, &thick},
      {&s->vertex_thickness_error, &thick_err},
      {&s->vertex_blur, &blur},
      {&s->vertex_blur_error, &blur_err},
      {&s->vertex_endocortical, &endo},
      {&s->vertex_endocortical_error, &endo_err},
      {&s->vertex_outer_gap, &gap},
      {&s->vertex_outer_gap_error, &gap_err},
      {&s->vertex_density, &density},
      {&s->vertex_inner_density, &inner},
      {&s->vertex_inner_density_error, &inner_err}};
  for (const auto &[array, values] : fill) {
    array->reset(new double[values->size()]);
    std::copy(values->begin(), values->end(), array->get());
  }
  // Selects object 1, the index the surface was mapped on.
  res->RES_THICKNESS_SURF->write(1L);
  redisplay();
  auto join = [](const std::vector<double> &v) {
    std::ostringstream o;
    // Seventeen significant digits carry a double through text unchanged, so the script averages
    // exactly the values the page does.
    o.precision(17);
    for (size_t i = 0; i < v.size(); ++i)
      o << (i ? "," : "") << v[i];
    return o.str();
  };
  std::string args;
  for (const auto &[v, e] : {std::pair{&thick, &thick_err},
                             {&blur, &blur_err},
                             {&endo, &endo_err},
                             {&gap, &gap_err},
                             {&density, &thick_err},
                             {&inner, &inner_err}})
    args += " '" + join(*v) + ";" + join(*e) + "'";
  int status = 0;
  const std::string out = command_output(
      "/usr/bin/python3 " KEL_SOURCE_DIR "/tests/data/make/thickness_averages.py" + args + " '?\?'", &status);
  ASSERT_EQ(status, 0) << out;
  std::istringstream lines(out);
  EXPECT_EQ(line(0), "Averages for Left femur:");
  for (int i = 1; i <= 6; ++i) {
    std::string peer;
    std::getline(lines, peer);
    EXPECT_EQ(line(i), wxString::FromUTF8(peer)) << i;
  }
  EXPECT_EQ(line(7), "Residual error not measured");

  // Every thickness error unset: thickness and the density weighted by it are not detected.
  give(s->vertex_thickness_error, {none, none, none, none});
  redisplay();
  EXPECT_EQ(line(1), "Thickness not detected");
  EXPECT_EQ(line(5), "Density not detected");

  // A choice that names no surface, or no object at all, shows nothing measured.
  for (long object : {5L, 250L}) {
    res->RES_THICKNESS_SURF->write(object);
    redisplay();
    EXPECT_EQ(line(0), "No optimisation performed") << object;
    EXPECT_EQ(line(1), "Thickness not measured") << object;
  }
}

TEST_F(thickness_page, the_unit_text_relabels_only_with_frames_loaded) {
  res->RES_DICOM_UNITS->write("GY");
  settle(2);
  // The untouched label has no space before its colon, while a relabelled one does, so this also
  // shows that the write of GY changed nothing.
  EXPECT_EQ(main_win->thickness_scale_hu_label->GetLabel(), "Density range (100x HU):");
  EXPECT_EQ(main_win->thickness_map_choice->GetString(1), "mass (??mm)");

  load_frames(false, 3);
  // Frames of image data keep the units it names (raw 8-bit frames have none).
  res->RES_BUF_DICOM->write(true);
  // A change of units writes the lines again.
  fitter().sampled = fitter().fitted = true;
  fitter().density_b_error = 1e10, fitter().rms = 2;
  res->RES_DICOM_UNITS->write("HU");
  settle(2);
  EXPECT_EQ(line(7), "Residual error is 2.0 HU");
  fitter().sampled = false;
  // HU is current at this point, so starting with GY makes both writes real changes.
  for (const char *units : {"GY", "HU"}) {
    res->RES_DICOM_UNITS->write(units);
    settle(2);
    const bool gy = wxString(units) == "GY";
    EXPECT_EQ(main_win->thickness_scale_hu_label->GetLabel(),
              gy ? "Density range (GY) :" : "Density range (100x HU) :");
    EXPECT_EQ(main_win->thickness_zero_hu_label->GetLabel(),
              gy ? "Density offset (GY) :" : "Density offset (100x HU) :");
    EXPECT_EQ(main_win->thickness_scale_humm_label->GetLabel(),
              gy ? "Mass range(10x GYmm) :" : "Mass range(1000x HUmm) :");
    EXPECT_EQ(main_win->thickness_map_choice->GetString(1), gy ? "mass (GYmm)" : "mass (HUmm)");
    // The mass entry is replaced in place: relabelling must not add entries to the choice.
    EXPECT_EQ(main_win->thickness_map_choice->GetCount(), 10u);
  }
}

TEST_F(thickness_page, a_colour_map_recolours_each_mapped_surface_once_and_redraws) {
  surface_interp *a = mapped_surface(1, "A"), *b = mapped_surface(3, "B"), *bare = mapped_surface(4, "C");
  for (surface_interp *s : {a, b}) {
    give(s->vertex_thickness, {1, 2, 3, 4});
    give(s->vertex_thickness_error, {0.1, 0.1, 0.1, 0.1});
  }
  // Announced as a build announces its surfaces: the Thickness page offers
  // them, the first current.
  updated_object(false, false, true, -1, -1, -1, true);
  // Flushes the announcement before the counters are attached, so that they count only what the
  // colour choice and the smoothing cause.
  base_res_t::make_pending_writes_happen();
  settle(2);
  int surface_batches = 0, redisplays = 0;
  call_proc on_surface([&] { ++surface_batches; }), on_redisplay([&] { ++redisplays; });
  res->SURFACE->add_proc(&on_surface);
  res->RES_REDISPLAY_THICKNESS->add_proc(&on_redisplay);
  // Dropping the shown values first means the checks below can pass only if the recolouring makes
  // them again.
  for (surface_interp *s : {a, b})
    s->vertex_shown_value.reset();
  main_win->thickness_colour_choice->SetSelection(5);
  // The event carries 0 while 5 is selected, so the resource ends at 5 only if the handler asks
  // the control.
  send(wxEVT_CHOICE, ID_THICKNESS_DISP_COL);
  EXPECT_EQ(res->RES_THICKNESS_DISP_COL->read(nullptr), 5);
  // Two surfaces were recoloured, yet the observer runs once: the changes arrive as one batch.
  EXPECT_EQ(surface_batches, 1);
  EXPECT_EQ(redisplays, 1);
  EXPECT_TRUE(a->measure_shown());
  EXPECT_TRUE(b->measure_shown());
  EXPECT_FALSE(bare->measure_shown());

  // The smoothing recolours without a redraw of the lines or the views.
  main_win->thickness_result_text[1]->SetLabel("kept");
  scroll(wxEVT_SCROLL_THUMBTRACK, ID_THICKNESS_SMOOTH, 4);
  EXPECT_EQ(res->RES_THICKNESS_SMOOTH->read(nullptr), 4);
  // The counts run on from the colour change: one more surface batch makes 2, while redisplays
  // stays at 1.
  EXPECT_EQ(surface_batches, 2);
  EXPECT_EQ(redisplays, 1);
  EXPECT_EQ(line(1), "kept");
  EXPECT_EQ(main_win->thickness_smooth_slider->GetValue(), 4);
  // Both observers are local objects, so they must be detached before the test returns or the
  // resources would keep pointers to dead ones.
  res->SURFACE->remove_worry(&on_surface);
  res->RES_REDISPLAY_THICKNESS->remove_worry(&on_redisplay);
}

} // namespace
