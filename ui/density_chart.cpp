// The density estimate's charts and their dialog.

#include "ui/density_chart.h"

#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include <memory>

namespace {

// Turns prepared series into a chart and shows a chart in a modal dialog. Both chart builders
// start from density_frame, which sets the look they share, then add their series and fit last,
// when the contents are complete. The dialog takes a chart by value and hands back the window's
// copy, so a caller that goes on to use the chart must take the returned one.
chart density_frame(const wxString &x_label, const wxString &units) {
  chart c;
  c.margins = {30, 30, 50, 80};
  c.font = wxFont(9, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString);
  c.x_label = x_label;
  c.y_label = wxString::Format("Apparent peak density (%s)", units);
  c.legend = true;
  c.legend_at = wxPoint(600, 100);
  c.text_x = 0.15, c.text_y = 0.02;
  return c;
}

chart_series layer(const char *label, const plot_series &data, const wxColour &colour, int width, bool continuous) {
  return {wxGetTranslation(label), data, colour, width, continuous};
}

} // namespace

chart estimate_chart(const density_plot_series &s, const wxString &units, const wxString &text) {
  chart c = density_frame("Real thickness (mm)", units);
  // The two boundaries share colour, width and the last flag, so they read as a pair, while their
  // labels stay separate.
  c.series = {layer("Presumed cortical density", s.presumed, *wxLIGHT_GREY, 2, true),
              layer("Lower density boundary", s.lower, *wxGREEN, 3, false),
              layer("Upper density boundary", s.upper, *wxGREEN, 3, false),
              layer("Density outlier", s.outlier, *wxLIGHT_GREY, 4, false),
              layer("Used density measurement", s.used, *wxBLUE, 4, false),
              layer("Theoretical relationship", s.theoretical, *wxRED, 2, true)};
  c.text = text;
  c.fit(density_chart_width, density_chart_height);
  return c;
}

chart raw_data_chart(const raw_plot_series &s, const wxString &units) {
  // The units appear in both axis labels: "mg/cm^3" gives "Thickness presuming 1000 mg/cm^3
  // density (mm)" here.
  chart c = density_frame(wxString::Format("Thickness presuming 1000 %s density (mm)", units), units);
  c.series = {layer("Lower density boundary", s.lower, *wxGREEN, 3, false),
              layer("Upper density boundary", s.upper, *wxGREEN, 3, false),
              layer("Density measurement", s.measurement, *wxBLUE, 4, false)};
  c.fit(density_chart_width, density_chart_height);
  return c;
}

chart show_density_dialog(chart c) {
  // Owned here, so it goes however the dialog ends.
  std::unique_ptr<wxDialog> dialog(
      new wxDialog(nullptr, wxID_ANY, "Density distribution", wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER));
  // The chart is moved into the window, so the parameter is not to be read after this.
  auto *window =
      new chart_window(dialog.get(), wxPoint(0, 0), wxSize(density_chart_width, density_chart_height), std::move(c));
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  // Proportion 1 with wxEXPAND lets the plot grow with the resizable dialog.
  sizer->Add(window, 1, wxEXPAND);
  dialog->SetSizerAndFit(sizer);
  window->Refresh();
  dialog->ShowModal();
  // The window is a child of the dialog, so the result is built from its chart before the
  // unique_ptr destroys both.
  return window->plot;
}
