// "Estimate cortical density": the real cortical density and the image blur
// from the mapped surfaces, shown as a chart saved beside the data; or, with
// "Use global smooth density", a smoothed local density map on the surfaces.
// The thickness settings the run forces are put back when it ends.

#include "analysis/density_estimate.h"
#include "analysis/density_plot.h"
#include "analysis/thickness.h"
#include "app/control_ids.h"
#include "app/main_frame.h"
#include "core/objects.h"
#include "core/ui_port.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"
#include "surface/surf_results.h"
#include "surface/surface_interp.h"
#include "ui/density_chart.h"
#include "ui/thickness_task_page.h"

#include <wx/log.h>

#include <vector>

namespace {

constexpr double fitted = 1e10; // a density or blur setting the engine fits

// The thickness settings a run changes, as they were before it.
struct kept_settings {
  double gauss, rect, a, b, c;
  bool in_frame, post_blur, local_density, fwhm, threshold, endo_model, inner_layer, outer_layer;
};

kept_settings keep(resource_t &r) {
  return {r.RES_THICKNESS_GAUSS->read(nullptr),      r.RES_THICKNESS_RECT->read(nullptr),
          r.RES_THICKNESS_A->read(nullptr),          r.RES_THICKNESS_B->read(nullptr),
          r.RES_THICKNESS_C->read(nullptr),          r.RES_THICKNESS_IN_FRAME->read(nullptr),
          r.RES_THICKNESS_POST_BLUR->read(nullptr),  r.RES_THICKNESS_LOCAL_DENSITY->read(nullptr),
          r.RES_THICKNESS_FWHM->read(nullptr),       r.RES_THICKNESS_THRESHOLD->read(nullptr),
          r.RES_THICKNESS_ENDO_MODEL->read(nullptr), r.RES_THICKNESS_INNER_LAYER->read(nullptr),
          r.RES_THICKNESS_OUTER_LAYER->read(nullptr)};
}

void force_temporary_settings(resource_t &r, const kept_settings &k) {
  r.RES_THICKNESS_RECT->write_no_changeprocs(fitted);
  r.RES_THICKNESS_GAUSS->write_no_changeprocs(fitted);
  for (auto *flag :
       {r.RES_THICKNESS_IN_FRAME, r.RES_THICKNESS_POST_BLUR, r.RES_THICKNESS_LOCAL_DENSITY, r.RES_THICKNESS_THRESHOLD,
        r.RES_THICKNESS_ENDO_MODEL, r.RES_THICKNESS_INNER_LAYER, r.RES_THICKNESS_OUTER_LAYER})
    flag->write_no_changeprocs(false);
  for (auto *value :
       {r.RES_THICKNESS_A, r.RES_THICKNESS_C, r.RES_THICKNESS_C_AVERAGE, r.RES_THICKNESS_A_AVERAGE, r.RES_THICKNESS_B})
    value->write_no_changeprocs(fitted);
  r.RES_THICKNESS_FWHM->write_no_changeprocs(!k.local_density);
  base_res_t::make_pending_writes_happen();
}

void write_back(resource_t &r, const kept_settings &k) {
  r.RES_THICKNESS_RECT->write_no_changeprocs(k.rect);
  r.RES_THICKNESS_GAUSS->write_no_changeprocs(k.gauss);
  r.RES_THICKNESS_IN_FRAME->write_no_changeprocs(k.in_frame);
  r.RES_THICKNESS_POST_BLUR->write_no_changeprocs(k.post_blur);
  r.RES_THICKNESS_LOCAL_DENSITY->write_no_changeprocs(k.local_density);
  r.RES_THICKNESS_FWHM->write_no_changeprocs(k.fwhm);
  r.RES_THICKNESS_THRESHOLD->write_no_changeprocs(k.threshold);
  r.RES_THICKNESS_ENDO_MODEL->write_no_changeprocs(k.endo_model);
  r.RES_THICKNESS_INNER_LAYER->write_no_changeprocs(k.inner_layer);
  r.RES_THICKNESS_OUTER_LAYER->write_no_changeprocs(k.outer_layer);
  r.RES_THICKNESS_A->write_no_changeprocs(k.a);
  r.RES_THICKNESS_C->write_no_changeprocs(k.c);
  r.RES_THICKNESS_B->write_no_changeprocs(k.b);
  // The run's mappings set the averages from apparent densities under the
  // forced settings; they are left to be fitted afresh by the next mapping.
  r.RES_THICKNESS_C_AVERAGE->write_no_changeprocs(fitted);
  r.RES_THICKNESS_A_AVERAGE->write_no_changeprocs(fitted);
  base_res_t::make_pending_writes_happen();
}

surface_interp *estimated_surface(long object) {
  return object >= 0 && object < res_object_count ? res->RES_SURFACE->read(nullptr)[object] : nullptr;
}

// Every object with a surface, in object order.
std::vector<long> every_surface() {
  std::vector<long> out;
  for (long o = 0; o < base_res_t::get_max_objects() && o < res_object_count; ++o)
    if (estimated_surface(o)) out.push_back(o);
  return out;
}

// The surfaces the run works on: the chosen one, or all when none is chosen.
std::vector<long> chosen_surfaces(long choice) {
  if (choice < 0) return every_surface();
  if (estimated_surface(choice)) return {choice};
  return {};
}

// Colours every surface by a measure and tells the views.
void colour_every_surface(long measure) {
  bool any = false;
  for (long o : every_surface()) {
    estimated_surface(o)->colour_thickness(measure, nullptr, nullptr, nullptr);
    updated_object(false, false, true, o, -1, -1, true);
    any = true;
  }
  if (any) base_res_t::make_pending_writes_happen();
}

void map_surfaces(const std::vector<long> &objects) {
  for (long o : objects)
    estimated_surface(o)->calc_thickness(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The shown (smoothed) density becomes the surface's only measure.
void keep_only_density(surface_interp &s) {
  const int64_t n = s.surf.np;
  if (!s.vertex_density) s.vertex_density.reset(new double[(size_t)n]);
  if (!s.vertex_thickness_error) s.vertex_thickness_error.reset(new double[(size_t)n]);
  for (int64_t i = 0; i < n; ++i) {
    s.vertex_density[i] = s.vertex_shown_value ? s.vertex_shown_value[i] : 0.0;
    s.vertex_thickness_error[i] = 1;
  }
  for (auto measure : measure_arrays)
    if (measure != &surface_interp::vertex_density && measure != &surface_interp::vertex_thickness_error)
      (s.*measure).reset();
}

void local_density_map(resource_t &r, long choice) {
  const std::vector<long> objects = chosen_surfaces(choice);
  map_surfaces(objects);
  const long smooth = r.RES_THICKNESS_SMOOTH->read(nullptr), fill = r.RES_THICKNESS_SMOOTH_FILL->read(nullptr);
  r.RES_THICKNESS_SMOOTH->write_no_changeprocs(8L);
  r.RES_THICKNESS_SMOOTH_FILL->write_no_changeprocs(100L);
  base_res_t::make_pending_writes_happen();
  colour_every_surface(2);
  for (long o : objects)
    keep_only_density(*estimated_surface(o));
  r.RES_THICKNESS_SMOOTH->write_no_changeprocs(smooth);
  r.RES_THICKNESS_SMOOTH_FILL->write_no_changeprocs(fill);
  base_res_t::make_pending_writes_happen();
}

// The histogram and results of one estimate; the engine fills them.
struct estimate_run {
  std::vector<double> S = std::vector<double>(density_bins), W = std::vector<double>(density_bins),
                      Q = std::vector<double>(density_bins);
  density_estimate_result result;
  double moments[5] = {};
  double success = 0;

  void run(surface_interp &s) {
    density_estimate_result &e = result;
    s.calc_thickness(S.data(), W.data(), Q.data(), &e.density, &e.density_var, &e.background, &e.background_var,
                     &e.blur, &e.blur_var, &moments[0], &moments[1], &moments[2], &moments[3], &moments[4], &success);
  }
};

} // namespace

void MainFrame::OnThicknessEstDensity(wxCommandEvent &event) {
  resource_t &r = *res;
  const bool script = base_res_t::in_script();
  if (script) OnTaskThickness(event);
  if (refuse_unmappable_frames()) return;
  kept_settings back = keep(r);
  force_temporary_settings(r, back);
  const long choice = r.RES_THICKNESS_SURF->read(nullptr);
  if (back.local_density) {
    local_density_map(r, choice);
    write_back(r, back);
    return;
  }

  estimate_run e;
  for (long o : chosen_surfaces(choice))
    e.run(*estimated_surface(o));
  const long last = last_filled_bin(e.W.data(), density_bins);
  thickness::calc_blur(e.moments[0], e.moments[1], e.moments[2], e.moments[3], e.moments[4], &e.result.blur_in,
                       &e.result.blur_out);
  const wxString units = r.RES_DICOM_UNITS->read(nullptr);
  const bool succeeded = e.success > 0;
  if (succeeded) {
    const wxString text = density_result_text(e.result, units);
    const bool plot = script || ui().question(text + density_question(e.result), "Cortical density", false) == wxYES;
    if (plot) {
      chart c = estimate_chart(estimate_series(e.W.data(), e.S.data(), e.Q.data(), last, e.result), units, text);
      if (!script) c = show_density_dialog(std::move(c));
      const long object = choice >= 0 && estimated_surface(choice) ? choice : -1;
      // Beside the data file, under a name made from its own and the object's.
      const wxString path =
          density_image_path(r.RES_ASCII_FILENAME->read(nullptr).GetFullPath(),
                             object >= 0 ? r.RES_OBJECT->read(nullptr)[object].name : wxString(), object >= 0);
      if (const write_pass pass = pass_write_gate({{file_writer::picture, path, target_naming::made_up}}))
        c.save_png(pass, path);
    }
    colour_every_surface(r.RES_THICKNESS_DISP_MAP->read(nullptr));
    if (thick) thick->offer_fwhm_conversion();
    back.b = e.result.density;
  } else if (script) {
    wxLogError("Cortical density estimation failed.");
  } else if (ui().question("Cortical density estimation failed.\n\nShow raw data?", "Cortical density", false) ==
             wxYES) {
    show_density_dialog(raw_data_chart(raw_series(e.W.data(), e.S.data(), e.Q.data(), last), units));
  }
  // A blur that could not be estimated leaves the kept blur settings alone.
  if (back.post_blur && succeeded && e.result.blur_in > 0) {
    back.gauss = e.result.blur_in / 10;
    back.rect = e.result.blur_out / 10;
  }
  write_back(r, back);
}
