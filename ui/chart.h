#pragma once
// A small chart: axes with ticks and labels, series drawn as lines or points,
// a legend box and a text layer, fitted to the data. Everything is drawn
// through a wxDC, so a window on screen and an offscreen picture saved as PNG
// show the same thing.

#include "analysis/density_plot.h"
#include "core/write_gate.h"
#include "views/logic/chart_scale.h"

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

#include <vector>

struct chart_series {
  wxString name;
  plot_series data;
  wxColour colour;
  int pen_width = 1;
  bool continuous = false; // a line through the points, else the points alone
};

struct chart {
  chart_margins margins;
  wxString x_label, y_label;
  wxFont font;
  std::vector<chart_series> series; // later ones drawn over earlier ones
  bool legend = false;
  wxPoint legend_at;
  wxString text;
  double text_x = 0, text_y = 0; // fractions of the width and height
  chart_scale scale;

  // Fits the view to every series for a picture of width x height.
  void fit(int width, int height);
  // Draws at the fitted view (the picture's size is the scale's).
  void draw(wxDC &dc) const;
  // The picture at the fitted view, the size it was fitted for.
  wxBitmap render() const;
  // Writes the picture as a PNG through a temporary file, at a path the write
  // gate's pass names; false (with the error logged) when it could not be
  // written.
  bool save_png(const write_pass &pass, const wxString &path) const;
};

// A window showing a chart, refitted to its size when it changes.
class chart_window : public wxWindow {
public:
  chart_window(wxWindow *parent, const wxPoint &at, const wxSize &size, chart c);
  chart plot;

private:
  void on_paint(wxPaintEvent &);
  void on_size(wxSizeEvent &);
};
