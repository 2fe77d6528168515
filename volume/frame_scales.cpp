#include "volume/frame_scales.h"

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"
#include "volume/geometry_rule.h"

#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// The scale of each frame read, by load position; none for a frame no
// reader described.
std::vector<std::optional<value_scale>> read_scales;
// The scales earlier versions held the load's images by, where they differ.
std::vector<value_scale> earlier_scales;

// The stored values a frame holds, lowest and highest.
void stored_range(const shared_image &im, unsigned short *lo, unsigned short *hi) {
  const auto [a, b] = std::minmax_element(im.pixels16, im.pixels16 + im.size);
  *lo = *a;
  *hi = *b;
}

// Every stored value p of the frame becomes the value of `to` nearest to
// what p meant under `from`.
void rescale_frame(shared_image &im, const value_scale &from, const value_scale &to, unsigned short lo,
                   unsigned short hi) {
  std::vector<unsigned short> table((size_t)(hi - lo) + 1);
  for (size_t p = 0; p < table.size(); ++p)
    table[p] = stored_value_nearest(from.step * (double)(lo + p) + from.base, to);
  for (int64_t i = 0; i < im.size; ++i)
    im.pixels16[i] = table[im.pixels16[i] - lo];
  im.window_stamp = -1; // its 8-bit pixels are windowed anew
}

// An 8-bit frame's stored values as 16-bit ones; its 8-bit pixels are
// windowed anew from them.
void widen_frame(shared_image &im) {
  auto *wide = new unsigned short[(size_t)im.size];
  std::copy(im.pixels, im.pixels + im.size, wide);
  im.pixels16 = wide;
  im.pixels16_slot = 0;
  im.window_stamp = -1;
}

// A data file keeps a slope and intercept to six decimals: a value within
// that rounding of the images' own stands for it.
bool rounded_from(const value_scale &saved, const value_scale &exact) {
  return std::fabs(saved.step - exact.step) <= 5.000001e-7 && std::fabs(saved.base - exact.base) <= 5.000001e-7;
}

void write_value_scale(const value_scale &s) {
  res->RES_DICOM_HUM->write_no_changeprocs(s.step);
  res->RES_DICOM_HUB->write_no_changeprocs(s.base);
}

} // namespace

void frame_scales_begin() {
  read_scales.clear();
  earlier_scales.clear();
}

void frame_scale_earlier(double slope, double intercept) {
  const value_scale s{slope, intercept};
  if (std::find(earlier_scales.begin(), earlier_scales.end(), s) == earlier_scales.end()) earlier_scales.push_back(s);
}

void frame_scale_read(long frame, double slope, double intercept) {
  if (frame < 0) return;
  if ((size_t)frame >= read_scales.size()) read_scales.resize((size_t)frame + 1);
  read_scales[(size_t)frame] = value_scale{slope, intercept};
}

bool settle_frame_scales(const std::vector<long> &positions, const wxString &name, bool keep_document_scale) {
  const dicom_t &d = dicom_utility::dicom;
  value_scale document{res->RES_DICOM_HUM->pending_value, res->RES_DICOM_HUB->pending_value};
  const value_scale described{d.slope, d.intercept};
  // A data file saved when the images were held by the earlier scale keeps
  // that scale, which meant the values the file itself gives: the images' own
  // scale now means the same values.
  const bool earlier = std::any_of(earlier_scales.begin(), earlier_scales.end(), [&](const value_scale &e) {
    return !(e == described) && rounded_from(document, e);
  });
  if (keep_document_scale && d.loaded && earlier) {
    write_value_scale(described);
    document = described;
    wxLogWarning("The data file holds the slope and intercept with which earlier versions read %s; its values are "
                 "now read as the file gives them, which may differ from values measured before.",
                 name);
  }
  // A data file's rounded copy of the images' scale gives way to it.
  if (keep_document_scale && d.loaded && !d.eight_bit && !(document == described) && rounded_from(document, described))
    write_value_scale(described);

  const size_t n = std::min(positions.size(), bufp->images.size());
  std::vector<value_scale> scales;
  for (size_t j = 0; j < n; ++j) {
    const long at = positions[j];
    const shared_image *im = bufp->images[j].ptr;
    if (at < 0 || (size_t)at >= read_scales.size() || !read_scales[(size_t)at] || !im ||
        !(im->pixels16 || (d.eight_bit && im->pixels)))
      return false;
    scales.push_back(*read_scales[(size_t)at]);
  }
  if (scales.empty() ||
      std::all_of(scales.begin(), scales.end(), [&](const value_scale &s) { return s == scales.front(); }))
    return false;
  // 8-bit frames scaled apart hold values that one 8-bit scale cannot: they
  // become 16-bit frames of the same stored values, then are brought together.
  if (d.eight_bit) {
    for (size_t j = 0; j < n; ++j)
      widen_frame(*bufp->images[j].ptr);
    dicom_utility::dicom.eight_bit = false;
  }

  // Each frame's values lie on the grid of its own slope from its intercept.
  std::vector<value_range> ranges;
  std::vector<std::pair<unsigned short, unsigned short>> stored(n);
  for (size_t j = 0; j < n; ++j) {
    stored_range(*bufp->images[j].ptr, &stored[j].first, &stored[j].second);
    const value_scale &s = scales[j];
    const double a = s.step * stored[j].first + s.base, b = s.step * stored[j].second + s.base;
    ranges.push_back({std::min(a, b), std::max(a, b), s.step, s.base});
  }
  bool exact = true;
  value_scale one = scale_holding(ranges, nullptr, &exact);
  // A data file keeps the scale it was saved with (its frames perhaps a few
  // of those it was made from, or its scale set by the user) where that holds
  // them as exactly.
  const bool kept = keep_document_scale && rounded_from(document, one);
  if (keep_document_scale && !kept) one = scale_holding(ranges, &document, &exact);
  for (size_t j = 0; j < n; ++j)
    if (!(scales[j] == one)) rescale_frame(*bufp->images[j].ptr, scales[j], one, stored[j].first, stored[j].second);

  dicom_t &desc = dicom_utility::dicom;
  // The padding the last frame read named, as the one scale holds it.
  if (desc.padding != 0)
    desc.padding = stored_value_nearest(scales.back().step * desc.padding + scales.back().base, one);
  desc.slope = one.step;
  desc.intercept = one.base;
  if (!(one == document)) write_value_scale(one);
  if (!keep_document_scale || !(kept || one == document))
    wxLogWarning("The frames of %s have different rescale slopes or intercepts: they are held in steps of %s, which "
                 "keep every value%s.",
                 name, number_text(one.step), exact ? wxString() : wxString(" to within ") + number_text(one.step / 2));
  return true;
}
