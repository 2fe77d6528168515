/*
 * Turns thickness results into the page's eight text lines and decides what a batch of changes
 * must refresh. The lines come from a single fit, from a surface's error-weighted sums, or from
 * the fixed texts when there is neither; all three keep the same order, so a quantity has the same
 * line whichever source filled it. Measurements stored in cm are converted to mm for a fit, while
 * surface averages are printed as they come.
 */
#include "app/logic/thickness_page_rules.h"

#include <cmath>

namespace {

// Compared for exact equality, so a missing value must be marked with precisely this number; a
// merely large error is printed as a measurement.
constexpr double not_found = 1e10;
constexpr double fwhm_of_sigma = 2.3548;

const char *const not_measured[8] = {
    "No optimisation performed", "Thickness not measured", "FWHM blur not measured",     "Endo thickness not measured",
    "Outer gap not measured",    "Density not measured",   "Inner density not measured", "Residual error not measured"};
// Entry k belongs to line k + 1, because the status line and the residual have no such text.
const char *const not_detected[6] = {"Thickness not detected", "FWHM blur not detected", "Endo thickness not detected",
                                     "Outer gap not detected", "Density not detected",   "Inner density not detected"};

} // namespace

result_lines unmeasured_lines() {
  result_lines out;
  for (int i = 0; i < 8; ++i)
    out[i] = not_measured[i];
  return out;
}

result_lines fit_lines(const fit_summary &fit, const wxString &units) {
  // Tested before ok, so that the absence of a fit reads as not measured and not as a failed
  // optimisation.
  if (!fit.held) return unmeasured_lines();
  if (!fit.ok)
    return {"Optimisation failed",          "Thickness not available",     "FWHM blur not available",
            "Endo thickness not available", "Outer gap not available",     "Density not available",
            "Inner density not available",  "Residual error not available"};
  // Lengths along the sampling line in cm become mm along the surface normal.
  const double f = 10 * fit.fit_normal.dot(fit.fit_direction);
  result_lines out;
  out[0] = "Optimisation was successful";
  // With an endocortical edge found, the cortex ends halfway between the inner and endo edges.
  // Outer 0.10, inner 0.30 and endo 0.34 cm give an inner limit of 0.32, so with f = 10 the
  // thickness is 2.20 mm and the endo thickness 0.40 mm.
  const double inner = fit.endo_err == not_found ? fit.inner_edge : (fit.inner_edge + fit.endo_edge) / 2;
  out[1] = wxString::Format("Thickness is %.2lf +/- %.2lf mm", (inner - fit.outer_edge) * f, fit.thickness_err * f);
  // Blur is converted from cm to mm but not projected on the surface normal, so it takes 10 where
  // the lengths take f. A sigma of 0.05 cm shows as 1.18 mm.
  out[2] = fit.blur_err == not_found
               ? wxString(not_detected[1])
               : wxString::Format("FWHM blur is %.2lf +/- %.2lf mm", fit.blur_sigma * 10 * fwhm_of_sigma,
                                  fit.blur_err * 10 * fwhm_of_sigma);
  out[3] = fit.endo_err == not_found ? wxString(not_detected[2])
                                     : wxString::Format("Endo thickness is %.2lf +/- %.2lf mm",
                                                        (fit.endo_edge - fit.inner_edge) * f, fit.endo_err * f);
  // Here the flag decides, not an error value as for the other quantities.
  out[4] = !fit.outer_layer_fitted ? wxString(not_detected[3])
                                   : wxString::Format("Outer gap is %.2lf +/- %.2lf mm",
                                                      (fit.outer_edge - fit.gap_edge) * f, fit.gap_err * f);
  out[5] = fit.density_err == not_found
               ? wxString(not_detected[4])
               : wxString::Format("Density is %.1lf +/- %.1lf %s", fit.cortical_density, fit.density_err, units);
  out[6] = fit.inner_density_err == not_found ? wxString(not_detected[5])
                                              : wxString::Format("Inner density is %.1lf +/- %.1lf %s",
                                                                 fit.inner_density, fit.inner_density_err, units);
  out[7] = wxString::Format("Residual error is %.1lf %s", fit.residual_rms, units);
  return out;
}

result_lines surface_lines(const surface_summary &surface, const wxString &units) {
  // Starting from the unmeasured texts means that a quantity without sums keeps its "not measured"
  // line, as does the residual, which has no surface average.
  result_lines out = unmeasured_lines();
  out[0] = wxString::Format("Averages for %s:", surface.name);
  for (int k = 0; k < 6; ++k) {
    const average_sums &s = surface.sums[k];
    if (!s) continue;
    const auto [sum, weight] = *s;
    // Sums that exist but hold no weight mean that nothing usable was found; leaving here also
    // keeps zero out of the division and the square root.
    if (weight <= 0) {
      out[k + 1] = not_detected[k];
      continue;
    }
    // Values 2 and 3 with errors 0.5 and 1 weigh 4 and 1: the sum is 11, the weight 5, the mean
    // 2.20 and the error 0.45.
    const double mean = sum / weight, error = 1 / std::sqrt(weight);
    switch (k) {
    case 0:
      out[1] = wxString::Format("Thickness is %.2lf +/- %.2lf mm", mean, error);
      break;
    case 1:
      out[2] = wxString::Format("FWHM blur is %.2lf +/- %.2lf mm", fwhm_of_sigma * mean, fwhm_of_sigma * error);
      break;
    case 2:
      out[3] = wxString::Format("Endo thickness is %.2lf +/- %.2lf mm", mean, error);
      break;
    case 3:
      out[4] = wxString::Format("Outer gap is %.2lf +/- %.2lf mm", mean, error);
      break;
    // Shown without an error: the density is weighted by thickness errors, so 1 / sqrt(weight)
    // would not be a density error.
    case 4:
      out[5] = wxString::Format("Density is %.1lf %s", mean, units);
      break;
    default:
      out[6] = wxString::Format("Inner density is %.1lf +/- %.1lf %s", mean, error, units);
    }
  }
  return out;
}

std::array<wxString, 3> density_labels(const wxString &units) {
  // An exact, case-sensitive match; any other unit text gets the captions with the hundredfold
  // larger factors.
  if (units == "GY")
    return {wxString::Format("Density range (%s) :", units), wxString::Format("Density offset (%s) :", units),
            wxString::Format("Mass range(10x %smm) :", units)};
  return {wxString::Format("Density range (100x %s) :", units), wxString::Format("Density offset (100x %s) :", units),
          wxString::Format("Mass range(1000x %smm) :", units)};
}

wxArrayString map_items(const wxString &units) {
  wxArrayString items;
  // The position in this list is the item's index in the returned array. Only items holding %s go
  // through Format, as the others have no place for the unit.
  for (const char *item :
       {"thickness (mm)", "mass (%smm)", "density (%s)", "FWHM blur (mm)", "endocortical (mm)", "inner density (%s)",
        "outer gap (mm)", "outer density (%s)", "inner gap (mm)", "offset (mm)"})
    items.Add(wxString(item).Contains("%s") ? wxString::Format(item, units) : wxString(item));
  return items;
}

thickness_actions thickness_batch_actions(const thickness_batch &b, long frames) {
  thickness_actions a;
  // The smoothing and rejection settings recolour only: the lines do not depend on them.
  a.raise_redisplay = b.display || b.scales || b.map_or_colour;
  // Without frames the labels keep their present text, even if the units change.
  a.relabel = (b.frames || b.units) && frames > 0;
  a.recolour = b.map_or_colour || b.scales || b.smoothing;
  // A raised redisplay comes back as its own batch; a document opened or closed
  // takes its results, or their absence, with it; and the averages follow the
  // surface they are read from wherever it goes, undo and redo included.
  a.rewrite_lines = b.redisplay || b.units || b.frames || b.surfaces;
  return a;
}
