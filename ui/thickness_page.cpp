// The Thickness visual page: the colouring of mapped surfaces (quantity, colour map,
// scales, smoothing and rejection), the result lines of the last fit or of the
// chosen surface's averages, and the curves the reslice view plots for the last fit.

#include "analysis/thickness.h"
#include "app/control_ids.h"
#include "app/logic/main_frame_rules.h"
#include "app/logic/thickness_page_rules.h"
#include "app/main_frame.h"
#include "core/objects.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"
#include "ui/thickness_task_page.h"
#include "ui/visual_page_parts.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

// The position in this table is the value kept in RES_THICKNESS_DISP_COL, for example 3 for "Div.
// red-yellow-blue". Reordering the names would change what a stored value selects.
const char *const thick_cmap_name[7] = {"Pink-yellow-green-blue", "Div. warm-cool",    "Div. tan-blue",
                                        "Div. red-yellow-blue",   "Div. orange-green", "Cubic yellow-purple",
                                        "Cubic red-green-purple"};

// Copies the fitter's state into a plain summary, so the code that words the result lines needs no
// access to the fitter. Without a fitter the summary keeps its defaults.
fit_summary read_fit() {
  fit_summary f;
  const thickness *t = res->RES_THICKNESS->read(nullptr);
  if (!t) return f;
  // A sampled profile holds a fit result; the fit succeeded when it was accepted.
  f.held = t->sampled;
  f.ok = t->fitted;
  f.outer_edge = t->outer_edge;
  f.inner_edge = t->inner_edge;
  f.gap_edge = t->outer_layer_end;
  f.endo_edge = t->endo_edge;
  f.blur_sigma = t->blur;
  f.cortical_density = t->density_b;
  f.inner_density = t->density_c;
  f.residual_rms = t->rms;
  f.thickness_err = t->thickness_error;
  f.gap_err = t->outer_gap_error;
  f.blur_err = t->blur_error;
  f.endo_err = t->endo_error;
  f.density_err = t->density_b_error;
  f.inner_density_err = t->density_c_error;
  f.outer_layer_fitted = t->outer_layer;
  f.fit_normal = t->normal;
  f.fit_direction = t->direction;
  return f;
}

// The lines of the surface chosen for mapping; the "not measured" lines when the
// choice names no object with a surface.
result_lines chosen_surface_lines(long object, const wxString &units) {
  surface_interp **surfaces = res->RES_SURFACE->read(nullptr);
  const contour_object *objects = res->RES_OBJECT->read(nullptr);
  // The object number is checked against the upper bound only; the caller has already turned
  // negative numbers away. Either table may be null, and the result is then null just as for an
  // object without a surface.
  const surface_interp *s = object < user_objects && surfaces && objects ? surfaces[object] : nullptr;
  if (!s) return unmeasured_lines();
  surface_summary summary;
  summary.name = objects[object].name;
  // The row order fixes the slot in summary.sums: thickness, blur, endocortical, outer gap,
  // density, inner density. A row that moves changes which measure its sums are reported as.
  const std::pair<const double *, const double *> arrays[6] = {
      {s->vertex_thickness.get(), s->vertex_thickness_error.get()},
      {s->vertex_blur.get(), s->vertex_blur_error.get()},
      {s->vertex_endocortical.get(), s->vertex_endocortical_error.get()},
      {s->vertex_outer_gap.get(), s->vertex_outer_gap_error.get()},
      {s->vertex_density.get(), s->vertex_thickness_error.get()},
      {s->vertex_inner_density.get(), s->vertex_inner_density_error.get()}};
  for (int k = 0; k < 6; ++k) {
    double sum = 0, weight = 0;
    // A measure that yields no average leaves its slot at the default. The sum and its weight are
    // stored as they come, without being divided here.
    if (s->calc_average_thickness(arrays[k].first, arrays[k].second, sum, weight)) summary.sums[k] = {{sum, weight}};
  }
  return surface_lines(summary, units);
}

// Chooses the source of the lines in a fixed order: no frames gives the unmeasured lines, then a
// held fit wins, then the chosen surface's averages. A fit that was sampled but not accepted still
// counts as held, so it hides the averages as well.
result_lines current_result_lines() {
  // Without a document nothing has been measured, whatever the fitter last held.
  if (res->RES_BUF_FRAMES->read(nullptr) <= 0) return unmeasured_lines();
  const wxString units = thickness_value_units();
  const fit_summary fit = read_fit();
  if (fit.held) return fit_lines(fit, units);
  const long object = res->RES_THICKNESS_SURF->read(nullptr);
  if (object < 0) return unmeasured_lines();
  return chosen_surface_lines(object, units);
}

// Colours every surface with thickness results again; true when there was one.
bool recolour_thickness_surfaces() {
  bool any = false;
  const long kind = res->RES_THICKNESS_DISP_MAP->read(nullptr);
  // Goes through the full object range, and passes over objects that have no surface or whose
  // surface has no thickness results.
  for (long i = 0; i < base_res_t::get_max_objects(); ++i) {
    surface_interp **surfaces = res->RES_SURFACE->read(nullptr);
    surface_interp *s = surfaces ? surfaces[i] : nullptr;
    if (!s || !s->have_thickness()) continue;
    s->colour_thickness(kind, nullptr, nullptr, nullptr);
    updated_object(false, false, true, i, -1, -1, true);
    any = true;
  }
  // Flushing the pending writes is left to the caller, which does so only when this is true.
  return any;
}

// The item texts depend on the value units, so the list is rebuilt when those change. Clearing the
// list loses the selection, which is therefore restored from the resource.
void fill_map_choice(wxChoice *choice) {
  choice->Clear();
  choice->Append(map_items(thickness_value_units()));
  choice->SetSelection((int)res->RES_THICKNESS_DISP_MAP->read(nullptr));
}

} // namespace

// Creates the controls with their values taken from the resources and registers one shared change
// procedure for everything the page shows. A resource that is not watched here would not bring the
// page up to date when it changes elsewhere.
void MainFrame::build_thickness_page(wxWindow *page, wxSizer *sizer) {
  base_functor *proc = page_proc(&MainFrame::ThicknessVisualChanged);
  auto *box = new wxStaticBoxSizer(new wxStaticBox(page, wxID_ANY, "Surface colour"), wxVERTICAL);
  sizer->Add(box, 0, wxALL, 5);

  auto *map_row = new wxBoxSizer(wxHORIZONTAL);
  map_row->Add(new wxStaticText(page, wxID_ANY, "Display: "));
  thickness_map_choice = new wxChoice(page, ID_THICKNESS_DISP_MAP, wxDefaultPosition, SizeToPixels(wxSize(78, -1)));
  // The two DICOM resources are watched because they can change the units named in the choice's
  // items and in the density labels.
  watch_visual(res->RES_DICOM_UNITS, proc);
  watch_visual(res->RES_BUF_DICOM, proc);
  watch_visual(res->RES_THICKNESS_DISP_MAP, proc);
  fill_map_choice(thickness_map_choice);
  map_row->Add(thickness_map_choice);
  box->Add(map_row, 0, wxALL, 5);

  auto *colour_row = new wxBoxSizer(wxHORIZONTAL);
  colour_row->Add(new wxStaticText(page, wxID_ANY, "Use: "));
  thickness_colour_choice = new wxChoice(page, ID_THICKNESS_DISP_COL, wxDefaultPosition, SizeToPixels(wxSize(90, -1)));
  for (const char *name : thick_cmap_name)
    thickness_colour_choice->Append(name);
  watch_visual(res->RES_THICKNESS_DISP_COL, proc);
  thickness_colour_choice->SetSelection((int)res->RES_THICKNESS_DISP_COL->read(nullptr));
  colour_row->Add(thickness_colour_choice);
  box->Add(colour_row, 0, wxALL, 5);

  // Each row ties a slider to its resource, range and id. The member column is filled only for the
  // three labels whose text is rewritten when the units change; the other labels are created and
  // not kept. Positions are whole steps of the unit in the label: 50 under "0.1x mm" means 5 mm,
  // so the range 1 to 500 covers 0.1 to 50 mm.
  const struct {
    const char *label;
    wxSlider **slider;
    wxStaticText **member;
    int low, high;
    long_res_t *resource;
    int id;
  } sliders[] = {
      {"Max thickness (0.1x mm):", &thickness_scale_mm_slider, nullptr, 1, 500, res->RES_THICKNESS_SCALE_MM,
       ID_THICKNESS_SCALE_MM},
      {"Density range (100x HU):", &thickness_scale_hu_slider, &thickness_scale_hu_label, 1, 200,
       res->RES_THICKNESS_SCALE_HU, ID_THICKNESS_SCALE_HU},
      {"Density offset (100x HU):", &thickness_zero_hu_slider, &thickness_zero_hu_label, -100, 100,
       res->RES_THICKNESS_ZERO_HU, ID_THICKNESS_ZERO_HU},
      {"Mass range (1000x HUmm):", &thickness_scale_humm_slider, &thickness_scale_humm_label, 1, 100,
       res->RES_THICKNESS_SCALE_HUMM, ID_THICKNESS_SCALE_HUMM},
      {"Smoothing:", &thickness_smooth_slider, nullptr, 0, 20, res->RES_THICKNESS_SMOOTH, ID_THICKNESS_SMOOTH},
      {"Fill missing data (%):", &thickness_smooth_fill_slider, nullptr, 0, 100, res->RES_THICKNESS_SMOOTH_FILL,
       ID_THICKNESS_SMOOTH_FILL},
      {"Reject angle above (deg):", &thickness_outlier_reject_slider, nullptr, 5, 90, res->RES_THICKNESS_OUTLIER_REJECT,
       ID_THICKNESS_OUTLIER_REJECT},
      {"Reject offset above (pixels):", &thickness_distance_reject_slider, nullptr, 1, 40,
       res->RES_THICKNESS_DISTANCE_REJECT, ID_THICKNESS_DISTANCE_REJECT},
  };
  for (const auto &s : sliders) {
    auto *label = new wxStaticText(page, wxID_ANY, s.label);
    if (s.member) *s.member = label;
    box->Add(label, 0, wxALL, 5);
    // The resource is watched and also supplies the starting position, so the slider shows the
    // stored setting from the outset.
    watch_visual(s.resource, proc);
    *s.slider = new wxSlider(page, s.id, (int)s.resource->read(nullptr), s.low, s.high, wxDefaultPosition,
                             SizeToPixels(wxSize(100, -1)), wxSL_HORIZONTAL | wxSL_VALUE_LABEL);
    (*s.slider)->SetPageSize(1);
    box->Add(*s.slider, 0, wxALL, 5);
  }

  // Eight labels are created with the unmeasured texts, and later updates rewrite these same
  // labels in place. The loop that rewrites them uses the same count, so the two have to change
  // together.
  const result_lines lines = unmeasured_lines();
  for (int i = 0; i < 8; ++i) {
    thickness_result_text[i] = new wxStaticText(page, wxID_ANY, lines[i]);
    sizer->Add(thickness_result_text[i], 0, wxALL, 5);
  }

  auto *curves = new wxStaticBoxSizer(new wxStaticBox(page, wxID_ANY, "Line display"), wxVERTICAL);
  sizer->Add(curves, 0, wxALL, 5);
  // As with the sliders, each row gives the member to fill, the resource it mirrors and the
  // control id.
  const struct {
    const char *label;
    wxCheckBox **check;
    bool_res_t *resource;
    int id;
  } checks[] = {
      {"original data", &thickness_disp_data_check, res->RES_THICKNESS_DISP_DATA, ID_THICKNESS_DISP_DATA},
      {"optimised blurred model", &thickness_disp_func_check, res->RES_THICKNESS_DISP_FUNC, ID_THICKNESS_DISP_FUNC},
      {"deconvolved model", &thickness_disp_step_check, res->RES_THICKNESS_DISP_STEP, ID_THICKNESS_DISP_STEP},
  };
  for (const auto &c : checks) {
    *c.check = new wxCheckBox(page, c.id, c.label);
    curves->Add(*c.check, 0, wxALL, 5);
    watch_visual(c.resource, proc);
    (*c.check)->SetValue(c.resource->read(nullptr));
  }
  // These resources have no control on this page. They are watched because a redraw, a new fit
  // display or a change in the number of frames can alter the plotted curves or the result lines.
  watch_visual(res->RES_DICOM_REDRAW, proc);
  watch_visual(res->RES_REDISPLAY_THICKNESS, proc);
  watch_visual(res->RES_BUF_FRAMES, proc);
  // A change to a surface, to an object or to the choice of current surface can make the averages
  // in the result lines out of date.
  for (base_res_t *r : std::initializer_list<base_res_t *>{res->SURFACE, res->OBJECT, res->RES_THICKNESS_SURF})
    watch_visual(r, proc);
  // Smoothing and rejection apply to mapped surfaces: the Thickness task enables
  // them while it has surfaces to map.
  for (wxSlider *s : {thickness_smooth_slider, thickness_smooth_fill_slider, thickness_outlier_reject_slider,
                      thickness_distance_reject_slider})
    s->Disable();
}

// One procedure serves all the watched resources, so it first sorts the changed flags into groups,
// lets thickness_batch_actions decide what follows from them, and then updates the controls, the
// surface colours and the result lines. A newly watched resource has to be added to a group as
// well, or its change has no say in those actions.
void MainFrame::ThicknessVisualChanged() {
  wxWindow *page = visual_page_windows[VISUAL_THICKNESS];
  // Holds back repainting while many controls change. Each Freeze needs its Thaw, so an early
  // return added below would leave the page frozen.
  page->Freeze();
  thickness_batch b{};
  // RES_DICOM_REDRAW is grouped with the three curve switches, so a general redraw is treated like
  // a change in what is plotted.
  b.display = res->RES_THICKNESS_DISP_DATA->changed || res->RES_THICKNESS_DISP_FUNC->changed ||
              res->RES_THICKNESS_DISP_STEP->changed || res->RES_DICOM_REDRAW->changed;
  b.scales = res->RES_THICKNESS_SCALE_MM->changed || res->RES_THICKNESS_SCALE_HU->changed ||
             res->RES_THICKNESS_ZERO_HU->changed || res->RES_THICKNESS_SCALE_HUMM->changed;
  b.map_or_colour = res->RES_THICKNESS_DISP_MAP->changed || res->RES_THICKNESS_DISP_COL->changed;
  // Smoothing, filling and both rejection limits form one group, separate from the scales.
  b.smoothing = res->RES_THICKNESS_SMOOTH->changed || res->RES_THICKNESS_SMOOTH_FILL->changed ||
                res->RES_THICKNESS_OUTLIER_REJECT->changed || res->RES_THICKNESS_DISTANCE_REJECT->changed;
  b.redisplay = res->RES_REDISPLAY_THICKNESS->changed;
  b.units = res->RES_DICOM_UNITS->changed || res->RES_BUF_DICOM->changed;
  b.frames = res->RES_BUF_FRAMES->changed;
  b.surfaces = res->SURFACE->changed || res->OBJECT->changed || res->RES_THICKNESS_SURF->changed;
  // The frame count is passed along with the flags, so the decision can depend on whether a
  // document is present and not just on what changed.
  const thickness_actions a = thickness_batch_actions(b, res->RES_BUF_FRAMES->read(nullptr));
  if (a.raise_redisplay) {
    res->RES_REDISPLAY_THICKNESS->write_no_changeprocs(-1, -2, -2, -2);
    base_res_t::make_pending_writes_happen();
  }
  // The three texts come back in a fixed order: density range, density offset, mass range. The map
  // choice is refilled at the same time because its items name the same units.
  if (a.relabel) {
    const auto labels = density_labels(thickness_value_units());
    thickness_scale_hu_label->SetLabel(labels[0]);
    thickness_zero_hu_label->SetLabel(labels[1]);
    thickness_scale_humm_label->SetLabel(labels[2]);
    fill_map_choice(thickness_map_choice);
  }
  // Controls are set only for resources that changed. Setting a wxWidgets check box from code
  // sends no event, so a user's click is written to the resource and reflected here without
  // starting another round.
  const std::pair<wxCheckBox *, bool_res_t *> checks[] = {{thickness_disp_data_check, res->RES_THICKNESS_DISP_DATA},
                                                          {thickness_disp_func_check, res->RES_THICKNESS_DISP_FUNC},
                                                          {thickness_disp_step_check, res->RES_THICKNESS_DISP_STEP}};
  for (const auto &[check, resource] : checks)
    if (resource->changed) check->SetValue(resource->read(nullptr));
  // The table holds all eight sliders of the page. A slider added in build_thickness_page needs a
  // row here too, or it will not follow its resource.
  const std::pair<wxSlider *, long_res_t *> sliders[] = {
      {thickness_smooth_slider, res->RES_THICKNESS_SMOOTH},
      {thickness_smooth_fill_slider, res->RES_THICKNESS_SMOOTH_FILL},
      {thickness_outlier_reject_slider, res->RES_THICKNESS_OUTLIER_REJECT},
      {thickness_distance_reject_slider, res->RES_THICKNESS_DISTANCE_REJECT},
      {thickness_scale_mm_slider, res->RES_THICKNESS_SCALE_MM},
      {thickness_scale_hu_slider, res->RES_THICKNESS_SCALE_HU},
      {thickness_zero_hu_slider, res->RES_THICKNESS_ZERO_HU},
      {thickness_scale_humm_slider, res->RES_THICKNESS_SCALE_HUMM}};
  for (const auto &[slider, resource] : sliders)
    if (resource->changed) slider->SetValue((int)resource->read(nullptr));
  // The refill above also sets this selection, but it runs only on a relabel; this covers a change
  // of the displayed quantity alone.
  if (res->RES_THICKNESS_DISP_MAP->changed)
    thickness_map_choice->SetSelection((int)res->RES_THICKNESS_DISP_MAP->read(nullptr));
  if (res->RES_THICKNESS_DISP_COL->changed)
    thickness_colour_choice->SetSelection((int)res->RES_THICKNESS_DISP_COL->read(nullptr));
  // The test stops at a.recolour, so the surfaces are not visited unless the colours have to
  // change, and the flush happens only if at least one surface was coloured.
  if (a.recolour && recolour_thickness_surfaces()) base_res_t::make_pending_writes_happen();
  // The lines are worked out again from the current state rather than from the flags, so the order
  // of preference in current_result_lines applies on each rewrite.
  if (a.rewrite_lines) {
    const result_lines lines = current_result_lines();
    for (int i = 0; i < 8; ++i)
      thickness_result_text[i]->SetLabel(lines[i]);
  }
  // The page is thawed before it is refitted; the refit comes last because new label texts can
  // need a different amount of room.
  page->Thaw();
  refit_page(page);
}

// The control handlers from here on only store the new value. The rest of the page, the surface
// colours included, follows through ThicknessVisualChanged, which watches these resources, so the
// same path serves a change made elsewhere.
void MainFrame::OnThicknessDispData(wxCommandEvent &event) { res->RES_THICKNESS_DISP_DATA->write(event.IsChecked()); }
void MainFrame::OnThicknessDispFunc(wxCommandEvent &event) { res->RES_THICKNESS_DISP_FUNC->write(event.IsChecked()); }
void MainFrame::OnThicknessDispStep(wxCommandEvent &event) { res->RES_THICKNESS_DISP_STEP->write(event.IsChecked()); }
// The row position is stored as the quantity's number, so it has to agree with the order of the
// texts map_items returns.
void MainFrame::OnThicknessDispMap(wxCommandEvent &) {
  res->RES_THICKNESS_DISP_MAP->write(thickness_map_choice->GetSelection());
}
// The stored value is the row in thick_cmap_name, since the choice was filled from that table in
// order.
void MainFrame::OnThicknessDispCol(wxCommandEvent &) {
  res->RES_THICKNESS_DISP_COL->write(thickness_colour_choice->GetSelection());
}
// The raw slider position is stored, not a converted length: 35 is written as 35 and stands for
// 3.5 mm by the slider's label.
void MainFrame::OnThicknessScaleMM(wxScrollEvent &event) { res->RES_THICKNESS_SCALE_MM->write(event.GetPosition()); }
void MainFrame::OnThicknessScaleHU(wxScrollEvent &event) { res->RES_THICKNESS_SCALE_HU->write(event.GetPosition()); }
// The offset slider runs from -100 to 100, so this is the one scale that can be stored as a
// negative number: -10 stands for -1000 HU when the label is in HU.
void MainFrame::OnThicknessZeroHU(wxScrollEvent &event) { res->RES_THICKNESS_ZERO_HU->write(event.GetPosition()); }
void MainFrame::OnThicknessScaleHUMM(wxScrollEvent &event) {
  res->RES_THICKNESS_SCALE_HUMM->write(event.GetPosition());
}
// This handler and the three after it feed the smoothing group of the batch. Their sliders start
// disabled, so they have nothing to report until the sliders are enabled.
void MainFrame::OnThicknessSmooth(wxScrollEvent &event) { res->RES_THICKNESS_SMOOTH->write(event.GetPosition()); }
void MainFrame::OnThicknessSmoothFill(wxScrollEvent &event) {
  res->RES_THICKNESS_SMOOTH_FILL->write(event.GetPosition());
}
// The slider keeps this limit between 5 and 90 degrees; a larger value rejects less.
void MainFrame::OnThicknessOutlierReject(wxScrollEvent &event) {
  res->RES_THICKNESS_OUTLIER_REJECT->write(event.GetPosition());
}
// The limit is in whole pixels, from 1 to 40, so it cannot be set to zero from this slider.
void MainFrame::OnThicknessDistanceReject(wxScrollEvent &event) {
  res->RES_THICKNESS_DISTANCE_REJECT->write(event.GetPosition());
}
