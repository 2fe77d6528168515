#include "views/logic/thickness_key.h"

#include "core/thick_cmap.h"
#include "resources/res_catalogue.h"
#include "views/logic/contrast.h"
#include "volume/dicom_utility.h"

#include <algorithm>
#include <cmath>

thickness_display_settings read_thickness_display_settings() {
  resource_t &r = *res;
  thickness_display_settings s;
  s.map = r.RES_THICKNESS_DISP_MAP->read(nullptr);
  s.colour_map = r.RES_THICKNESS_DISP_COL->read(nullptr);
  s.scale_mm = r.RES_THICKNESS_SCALE_MM->read(nullptr);
  s.scale_hu = r.RES_THICKNESS_SCALE_HU->read(nullptr);
  s.zero_hu = r.RES_THICKNESS_ZERO_HU->read(nullptr);
  s.scale_humm = r.RES_THICKNESS_SCALE_HUMM->read(nullptr);
  s.units = r.RES_DICOM_UNITS->read(nullptr);
  s.dark_ink = light_background();
  s.win_centre = r.RES_DICOM_WIN_CENTRE->read(nullptr);
  s.win_width = r.RES_DICOM_WIN_WIDTH->read(nullptr);
  s.invalid = dicom_utility::dicom.padding * r.RES_DICOM_HUM->read(nullptr) + r.RES_DICOM_HUB->read(nullptr);
  s.show_data = r.RES_THICKNESS_DISP_DATA->read(nullptr);
  s.show_func = r.RES_THICKNESS_DISP_FUNC->read(nullptr);
  s.show_step = r.RES_THICKNESS_DISP_STEP->read(nullptr);
  return s;
}

key_scale thickness_key_scale(const thickness_display_settings &s) {
  key_scale k;
  // Doses are stored in their own unit, other densities in hundredths.
  const double factor = s.units == "GY" ? 1 : 100;
  int base = 28;
  switch (s.map) {
  case 1: // mass
    k.range = s.scale_humm * 10.0 * factor;
    k.unit = s.units + "mm";
    base = 43;
    break;
  case 2:
  case 5:
  case 7: // densities
    k.range = s.scale_hu * factor;
    k.low = s.zero_hu * factor;
    k.unit = s.units;
    break;
  case 9: // offset from the surface, either side
    k.range = s.scale_mm * 0.2;
    k.low = -s.scale_mm * 0.1;
    k.unit = "mm";
    break;
  default: // thicknesses, blur and gaps
    k.range = s.scale_mm * 0.1;
    k.unit = "mm";
  }
  if (k.range < 0.1) {
    k.range = 0.1;
    k.step = 0.02;
    k.decimals = 2;
    k.width = base + 20;
  } else if (std::fabs(k.range / 80) < 0.01) {
    k.step = 0.01 * std::floor(k.range / 0.04);
    k.decimals = 2;
    k.width = base + 20;
  } else {
    const double q = std::fabs(k.range / 80);
    int tens = 0; // p = 0.01 × 10^tens, the first above q
    double p = 0.01;
    while (p <= q) {
      p *= 10;
      ++tens;
    }
    if (tens == 1) {
      k.step = 0.1 * std::floor(k.range / 0.4);
      k.decimals = 1;
      k.width = base + 14;
    } else {
      k.step = p * std::floor(k.range / (4 * p));
      k.decimals = 0;
      k.width = base + 6 * int(std::floor(std::log10(k.range)) + 1);
    }
  }
  k.top = k.low + k.range;
  if (k.low < 0) k.width += 4;
  if (std::fmod(k.top, 1) != 0) k.width += 10;
  return k;
}

double first_key_tick(double low, double step) {
  double t = 0;
  if (step <= 0) return low;
  if (low < 0) {
    while (t > low)
      t -= step;
    return t + step;
  }
  while (t < low)
    t += step;
  return t;
}

namespace {

wxString end_label(const char *sign, double v, const wxString &unit) {
  const bool whole = std::fmod(v, 1) == 0;
  return wxString::Format(whole ? "%s%.0f %s" : "%s%.1f %s", sign, v, unit);
}

} // namespace

thickness_key thickness_key_layout(const thickness_display_settings &s, int W, int H, int F,
                                   const std::function<int(const wxString &)> &text_width) {
  thickness_key k;
  // Only a hand-edited file holds a number outside the maps; the nearest is meant.
  k.colour_map = int(std::clamp(s.colour_map, 0L, long(thick_cmap_count - 1)));
  const int L = H - F - 20, y0 = F + 10;
  k.L = L;
  k.y0 = y0;
  k.x0 = W - F - 10;
  k.x1 = W - 10;
  k.ramp.push_back({y0 + L * 50 / 330, 2});
  for (int e = 2; e <= 254; ++e)
    k.ramp.push_back({y0 + L * (49 + e) / 330, e});
  k.ramp.push_back({y0 + L * 305 / 330, 254});
  const auto band = [&](int bottom, int top) {
    return window_box{double(k.x0), double(k.x1), double(bottom), double(top)};
  };
  k.boxes[0] = {band(y0, y0 + L / 22), 0};
  k.boxes[1] = {band(y0 + L * 25 / 330, y0 + L * 40 / 330), 1};
  k.boxes[2] = {band(y0 + L * 315 / 330, y0 + L), 255};
  k.outlines = {band(y0 + L * 50 / 330, y0 + L * 305 / 330), k.boxes[0].at, k.boxes[1].at, k.boxes[2].at};

  k.scale = thickness_key_scale(s);
  const key_scale &c = k.scale;
  k.labels.push_back({"Surface Key", {0, double(y0 - F)}, {0, 1}});
  k.labels.push_back({"N/A", {0, double(y0 + L / 66)}, {0, 0.6}});
  k.labels.push_back({end_label("<", c.low, c.unit), {0, double(y0 + L / 11)}, {0, 0.6}});
  k.labels.push_back({end_label(">", c.top, c.unit), {0, double(y0 + L * 320 / 330)}, {0, 0.6}});
  const char *format = c.decimals == 2 ? "%.2f %s" : c.decimals == 1 ? "%.1f %s" : "%.0f %s";
  for (double t = first_key_tick(c.low, c.step); t <= c.top && c.step > 0; t += c.step) {
    const int y = (int(std::trunc((t - c.low) * 255 / c.range)) + 50) * L / 330 + y0;
    k.tick_values.push_back(t);
    k.labels.push_back({wxString::Format(format, t, c.unit), {0, double(y - 2)}, {0, 0.6}});
    k.ticks.push_back({{double(k.x0), double(y)}, {double(k.x1), double(y)}});
  }
  // No label runs into another, however small the view: "N/A" rests above the
  // title and "<" above "N/A", each where it belongs when there is room, and a
  // tick label that would cross an end label or the tick label below it is
  // left out (its value is the end label's, or next to it), its tick drawn.
  const auto bottom = [F](const overlay_label &l) { return l.at.y - (1 - l.offset.y) * F; };
  const auto top = [F](const overlay_label &l) { return l.at.y + l.offset.y * F; };
  for (size_t i = 1; i <= 2; ++i)
    if (const double clear = top(k.labels[i - 1]) + 1; bottom(k.labels[i]) < clear)
      k.labels[i].at.y += clear - bottom(k.labels[i]);
  std::vector<overlay_label> kept(k.labels.begin(), k.labels.begin() + 4);
  for (size_t i = 4; i < k.labels.size(); ++i) {
    const overlay_label &l = k.labels[i];
    if (std::none_of(kept.begin(), kept.end(),
                     [&](const overlay_label &o) { return bottom(l) < top(o) && bottom(o) < top(l); }))
      kept.push_back(l);
  }
  k.labels = std::move(kept);
  // The column's width suits narrow fonts; a wider font gets the room its
  // widest label takes.
  k.label_w = F * c.width / 16;
  if (text_width)
    for (const overlay_label &l : k.labels)
      k.label_w = std::max(k.label_w, text_width(l.text));
  k.x_lab = W - F - k.label_w - 10;
  for (overlay_label &l : k.labels)
    l.at.x = k.x_lab;
  k.separator = {double(W - F - k.label_w - 20), double(W - F - k.label_w - 16), 0, double(H)};
  return k;
}
