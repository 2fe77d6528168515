// Drawing a chart through a wxDC.

#include "ui/chart.h"

#include "views/logic/screenshot_file.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>

namespace {

// Paints a chart in layers: axes first, then the series clipped to the plot area, then the legend
// and the free text on top. The chart's scale is the shared state: fit computes it from the
// series, and drawing, bitmap size and text position all read it, so fit has to run before draw or
// render and again after the data changes. PNG export goes through render, while the window paints
// with the same draw and on a resize alters only the scale's pixel size.
wxString tick_text(double v) { return wxString::Format("%g", v); }

void draw_axes(wxDC &dc, const chart &c) {
  const chart_scale &s = c.scale;
  dc.SetPen(wxPen(*wxBLACK, 1));
  dc.SetTextForeground(*wxBLACK);
  dc.DrawLine(s.plot_left(), s.plot_bottom(), s.plot_right(), s.plot_bottom());
  dc.DrawLine(s.plot_left(), s.plot_top(), s.plot_left(), s.plot_bottom());
  wxCoord tw = 0, th = 0;
  // Asks for about one tick per 80 pixels but at least two: a plot 400 pixels wide asks for 5.
  for (double v : chart_ticks(s.x_min, s.x_max, std::max(2, (s.plot_right() - s.plot_left()) / 80))) {
    const int px = (int)std::lround(s.pixel_x(v));
    dc.DrawLine(px, s.plot_bottom(), px, s.plot_bottom() + 4);
    dc.GetTextExtent(tick_text(v), &tw, &th);
    dc.DrawText(tick_text(v), px - tw / 2, s.plot_bottom() + 5);
  }
  dc.GetTextExtent(c.x_label, &tw, &th);
  // Right-aligned, two pixels below the row of tick numbers, which starts at +5 and is about th
  // high.
  dc.DrawText(c.x_label, s.plot_right() - tw, s.plot_bottom() + 7 + th);
  for (double v : chart_ticks(s.y_min, s.y_max, std::max(2, (s.plot_bottom() - s.plot_top()) / 40))) {
    const int py = (int)std::lround(s.pixel_y(v));
    dc.DrawLine(s.plot_left() - 4, py, s.plot_left(), py);
    dc.GetTextExtent(tick_text(v), &tw, &th);
    dc.DrawText(tick_text(v), s.plot_left() - 6 - tw, py - th / 2);
  }
  // Upright along the axis in the left margin: the top margin is where a
  // chart's text goes.
  dc.GetTextExtent(c.y_label, &tw, &th);
  // Text turned by 90 degrees runs upwards from its start, so the start lies half its length below
  // the middle: a plot from 20 to 220 with a 60-pixel label starts at 150 and ends at 90. The min
  // keeps the start inside the picture.
  dc.DrawRotatedText(c.y_label, 4, std::min(s.height - 1, (s.plot_top() + s.plot_bottom() + tw) / 2), 90);
}

void draw_series(wxDC &dc, const chart_scale &s, const chart_series &line) {
  // Columns of unequal length are cut to the shorter one.
  const size_t n = std::min(line.data.x.size(), line.data.y.size());
  std::vector<wxPoint> at;
  at.reserve(n);
  // Points that are not finite are dropped before rounding, so a continuous line joins the
  // neighbours across the gap.
  for (size_t i = 0; i < n; ++i)
    if (std::isfinite(line.data.x[i]) && std::isfinite(line.data.y[i]))
      at.emplace_back((int)std::lround(s.pixel_x(line.data.x[i])), (int)std::lround(s.pixel_y(line.data.y[i])));
  if (line.continuous) {
    dc.SetPen(wxPen(line.colour, line.pen_width, wxPENSTYLE_SOLID));
    // A line needs two points; a single one is drawn as a dot and an empty series draws nothing.
    if (at.size() > 1)
      dc.DrawLines((int)at.size(), at.data());
    else if (at.size() == 1)
      dc.DrawPoint(at[0]);
    return;
  }
  // A point is a dot as wide as the pen, centred on its pixel.
  const int w = std::max(1, line.pen_width);
  dc.SetPen(wxPen(line.colour, 1, wxPENSTYLE_SOLID));
  dc.SetBrush(wxBrush(line.colour));
  for (const wxPoint &p : at)
    dc.DrawRectangle(p.x - w / 2, p.y - w / 2, w, w);
}

void draw_legend(wxDC &dc, const chart &c) {
  wxCoord tw = 0, th = 0, widest = 0;
  for (const chart_series &line : c.series) {
    dc.GetTextExtent(line.name, &tw, &th);
    widest = std::max(widest, tw);
  }
  // Here th is the height of the last name measured, or 0 without series, when the floor of 10
  // applies. With th 14 and three series, a row is 16 and the box 3 * 16 + 6 = 54 high.
  const int row = std::max<int>(th, 10) + 2, sample = 20;
  const int width = std::max<int>(40, widest + sample + 12), height = std::max<int>(40, (int)c.series.size() * row + 6);
  dc.SetPen(wxPen(*wxBLACK, 1));
  // Keeps the box see-through, so the curves beneath it stay visible.
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(c.legend_at.x, c.legend_at.y, width, height);
  int y = c.legend_at.y + 3;
  for (const chart_series &line : c.series) {
    dc.SetPen(wxPen(line.colour, std::max(1, line.pen_width), wxPENSTYLE_SOLID));
    dc.DrawLine(c.legend_at.x + 4, y + row / 2, c.legend_at.x + 4 + sample, y + row / 2);
    dc.DrawText(line.name, c.legend_at.x + 8 + sample, y);
    y += row;
  }
}

} // namespace

void chart::fit(int width, int height) {
  std::vector<chart_points> points;
  for (const chart_series &line : series)
    points.push_back({&line.data.x, &line.data.y});
  scale = fit_chart(points, width, height, margins);
}

void chart::draw(wxDC &dc) const {
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  // Set before the axes, whose label positions come from measured text.
  if (font.IsOk()) dc.SetFont(font);
  draw_axes(dc, *this);
  // The +1 includes the right and bottom edge pixels in the clipping region.
  dc.SetClippingRegion(scale.plot_left(), scale.plot_top(), scale.plot_right() - scale.plot_left() + 1,
                       scale.plot_bottom() - scale.plot_top() + 1);
  for (const chart_series &line : series)
    draw_series(dc, scale, line);
  // Lifted here because the legend and text may lie in the margins.
  dc.DestroyClippingRegion();
  if (legend) draw_legend(dc, *this);
  if (!text.empty()) {
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(text, (int)std::lround(text_x * scale.width), (int)std::lround(text_y * scale.height));
  }
}

wxBitmap chart::render() const {
  // A bitmap needs a positive size, so a zero extent becomes one pixel.
  wxBitmap picture(std::max(1, scale.width), std::max(1, scale.height), 24);
  wxMemoryDC dc(picture);
  draw(dc);
  // Releases the bitmap from the DC before it is handed on.
  dc.SelectObject(wxNullBitmap);
  return picture;
}

bool chart::save_png(const write_pass &pass, const wxString &path) const {
  const wxImage image = render().ConvertToImage();
  screenshot_pixels p;
  p.width = image.GetWidth(), p.height = image.GetHeight();
  // wxImage keeps three bytes per pixel without row padding; the casts make the product size_t,
  // not int.
  p.rgb.assign(image.GetData(), image.GetData() + (size_t)p.width * (size_t)p.height * 3);
  return save_screenshot(pass, p, path, wxBITMAP_TYPE_PNG);
}

chart_window::chart_window(wxWindow *parent, const wxPoint &at, const wxSize &size, chart c)
    : wxWindow(parent, wxID_ANY, at, size, wxBORDER_SUNKEN), plot(std::move(c)) {
  // wxAutoBufferedPaintDC requires this background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &chart_window::on_paint, this);
  Bind(wxEVT_SIZE, &chart_window::on_size, this);
}

void chart_window::on_paint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  plot.draw(dc);
}

void chart_window::on_size(wxSizeEvent &event) {
  // The view keeps its extent; only the pixels it spreads over change.
  const wxSize size = GetSize();
  plot.scale.width = size.x, plot.scale.height = size.y;
  // Every position depends on the size, so the whole window is repainted.
  Refresh();
  event.Skip();
}
