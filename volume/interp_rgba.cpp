// Resampling an 8-bit image at any zoom into colour: one horizontal pass over
// just the source rows the output needs, one vertical pass, both in fixed
// point, then the colour tables.

#include "core/ordered_workers.h"
#include "resources/res_catalogue.h"
#include "volume/colour_tables.h"
#include "volume/pixel_colours.h"
#include "volume/sampling_kernel.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>
#include <wx/colour.h>
#include <wx/gdicmn.h>

namespace {

// Where one output column or row samples the source: four taps (clamped) and
// their weights; `inside` false means the sample lies off the source.
struct tap_plan {
  int taps[4];
  int weights[4];
  int K; // the pair weight of linear and nearest sampling
  bool inside;
};

tap_plan plan_tap(const sampling_kernel &k, float s, float limit, int last) {
  tap_plan p{};
  p.inside = !(s < -0.5f || s > limit);
  if (!p.inside) return p;
  const float G = std::floor(s);
  const float f = s - G;
  const int g = (int)G;
  for (int t = 0; t < 4; ++t)
    p.taps[t] = std::clamp(g - 1 + t, 0, last);
  if (k.kind == sampling_kind::cubic) {
    cubic_weights(k, f, p.weights);
  } else {
    p.K = pair_weight(k.kind, f);
  }
  return p;
}

// The cubic sum over four taps of which `none` marks no data: an outer gap
// takes its inner neighbour, a gap on one inner tap takes the other unless
// the gap weighs more, two inner gaps are no data. False: no data.
bool masked_cubic(int64_t v[4], const int w[4], int64_t none, int64_t *sum) {
  const bool a = v[1] != none, b = v[2] != none;
  if (!a && !b) return false;
  if (a != b) {
    const int gap = a ? 2 : 1, kept = a ? 1 : 2;
    if (w[gap] > w[kept]) return false;
    for (int t = 0; t < 4; ++t)
      if (v[t] == none) v[t] = v[kept];
  } else {
    if (v[0] == none) v[0] = v[1];
    if (v[3] == none) v[3] = v[2];
  }
  *sum = v[0] * w[0] + v[1] * w[1] + v[2] * w[2] + v[3] * w[3];
  return true;
}

// Linear or nearest between two values; a gap in either makes the nearer
// count alone. Doppler indices blend by their own rule and stay plain.
int64_t pair_sample(int64_t a, int64_t b, int K, bool masked, bool doppler) {
  if (masked && (a == 0 || b == 0)) {
    const int64_t nearer = K >= 128 ? a : b;
    return doppler ? nearer : nearer * 256;
  }
  if (doppler) return globcmap_t::InterpDoppler((long)a, (long)b, (long)K * 256, (long)(256 - K) * 256);
  return K * a + (256 - K) * b;
}

} // namespace

// Colour names need the toolkit's colour database, which exists only once a GUI
// has started.
void background_rgb(unsigned char rgb[3]) {
  wxColour c;
  const wxString text = res->RES_BACKGROUND->read(nullptr);
  const bool readable = text.StartsWith("#") || text.StartsWith("rgb") || wxTheColourDatabase;
  if (!readable || !c.Set(text)) c.Set(128, 128, 128);
  rgb[0] = c.Red();
  rgb[1] = c.Green();
  rgb[2] = c.Blue();
}

void globcmap_t::interp_to_rgba(const unsigned char *data, int w, int h, unsigned char *out, int out_w, int out_h,
                                float x0, float y0, float zoom_x, float zoom_y, bool masked, double alpha) const {
  if (!data || !out || w < 2 || h < 2 || out_w <= 0 || out_h <= 0) return;
  if (!std::isfinite(x0) || !std::isfinite(y0) || y0 > (float)h - 0.5f || x0 > (float)w - 0.5f) return;
  // A bad zoom from a caller must neither divide by zero nor size a buffer.
  if (!std::isfinite(zoom_x) || !std::isfinite(zoom_y) || !(zoom_x > 0) || zoom_y == 0) return;
  const bool flip = zoom_y < 0;
  zoom_y = std::fabs(zoom_y);
  const bool doppler = res->RES_BUF_DOPPLER->read(nullptr);
  const sampling_kernel kernel =
      choose_kernel(zoom_x, doppler, masked, volume_mode, res->RES_DISPLAY_PIXELS->read(nullptr), labels_mode);
  const bool cubic = kernel.kind == sampling_kind::cubic;

  const float top = std::floor(y0);
  const int first = top >= 3 ? (int)top - 3 : 0;
  const double wanted = std::trunc((double)((float)out_h / zoom_y)) + 6;
  const int rows = (int)std::min<double>(wanted, h - first);

  std::vector<int32_t> across, index;
  try {
    across.resize((size_t)out_w * (size_t)rows);
    index.resize((size_t)out_w * (size_t)out_h);
  } catch (const std::bad_alloc &) {
    return;
  }

  std::vector<tap_plan> columns((size_t)out_w);
  for (int i = 0; i < out_w; ++i)
    columns[(size_t)i] = plan_tap(kernel, (float)i / zoom_x + x0 - 0.5f, (float)w - 0.5f, w - 1);

  // Horizontal: one value per output column for each loaded row, scaled by 256
  // (Doppler: a plain index).
  const auto horizontal = [&](int r) {
    const unsigned char *src = data + (int64_t)(first + r) * w;
    int32_t *dst = across.data() + (int64_t)r * out_w;
    for (int i = 0; i < out_w; ++i) {
      const tap_plan &p = columns[(size_t)i];
      if (!p.inside) {
        dst[i] = 0;
        continue;
      }
      if (cubic) {
        int64_t v[4] = {src[p.taps[0]], src[p.taps[1]], src[p.taps[2]], src[p.taps[3]]};
        int64_t sum = v[0] * p.weights[0] + v[1] * p.weights[1] + v[2] * p.weights[2] + v[3] * p.weights[3];
        if (masked && !masked_cubic(v, p.weights, 0, &sum)) sum = 0;
        dst[i] = (int32_t)sum;
      } else {
        dst[i] = (int32_t)pair_sample(src[p.taps[1]], src[p.taps[2]], p.K, masked, doppler);
      }
    }
  };

  // Vertical: the output index of every pixel, -1 where there is no data.
  const auto vertical = [&](int j) {
    int32_t *dst = index.data() + (int64_t)(flip ? out_h - 1 - j : j) * out_w;
    const float t = (float)j / zoom_y + y0 - (float)first - 0.5f;
    const tap_plan p = plan_tap(kernel, t, (float)rows - 0.5f, rows - 1);
    if (!p.inside || t >= (float)rows - 0.5f) {
      std::fill(dst, dst + out_w, -1);
      return;
    }
    const int32_t *row[4];
    for (int k = 0; k < 4; ++k)
      row[k] = across.data() + (int64_t)p.taps[k] * out_w;
    for (int i = 0; i < out_w; ++i) {
      if (cubic) {
        int64_t v[4] = {row[0][i], row[1][i], row[2][i], row[3][i]};
        int64_t T = v[0] * p.weights[0] + v[1] * p.weights[1] + v[2] * p.weights[2] + v[3] * p.weights[3];
        if (masked && !masked_cubic(v, p.weights, 0, &T)) {
          dst[i] = -1;
          continue;
        }
        if (T < 0) {
          dst[i] = masked ? -1 : 0;
          continue;
        }
        const int32_t c = T > 16711680 ? 255 : (int32_t)(T >> 16);
        dst[i] = (c == 0 && masked) ? -1 : c;
      } else if (doppler) {
        const int64_t c = pair_sample(row[1][i], row[2][i], p.K, masked, true);
        dst[i] = (c == 0 && masked) ? -1 : (int32_t)c;
      } else {
        const int64_t T = pair_sample(row[1][i], row[2][i], p.K, masked, false);
        dst[i] = (masked && T < 65536) ? -1 : (int32_t)(T >> 16);
      }
    }
  };

  unsigned char background[3];
  background_rgb(background);
  const unsigned char opacity = unit_byte(alpha);
  const pixel_colours shades(*this);
  const int sx = (int)std::clamp(std::round(zoom_x), 1.0f, (float)out_w);
  const int sy = (int)std::clamp(std::round(zoom_y), 1.0f, (float)out_h);
  const auto colour_row = [&](int y) {
    const int32_t *src = index.data() + (int64_t)y * out_w;
    unsigned char *o = out + (int64_t)y * out_w * 4;
    for (int x = 0; x < out_w; ++x, o += 4) {
      const int32_t c = src[x];
      if (c < 0 || c > 255) {
        o[0] = background[0];
        o[1] = background[1];
        o[2] = background[2];
        o[3] = 0;
        continue;
      }
      const unsigned char *rgb = shades.colour(c, [&] {
        return edge_threshold == 0 ? threshold_flags[c] != 0
                                   : thresholded(index.data(), x, y, out_w, out_h, sx, sy, zoom_x, zoom_y);
      });
      o[0] = rgb[0];
      o[1] = rgb[1];
      o[2] = rgb[2];
      o[3] = opacity;
    }
  };

  // Rows are independent within each pass; large images share them out.
  const unsigned threads = (int64_t)out_w * out_h >= (1 << 18) ? load_thread_count() : 1;
  run_parallel(rows, threads, horizontal);
  run_parallel(out_h, threads, vertical);
  run_parallel(out_h, threads, colour_row);
}
