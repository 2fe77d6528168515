/*
 * Turns sparse control rows into values for all 256 data levels, and separately draws a lit sphere
 * from a colour and three material values. The map and colour table functions both read the rows
 * from the shared res catalogue on each call and pass them through the same interpolation into a
 * local seven-channel table, so later row edits show only after another call. The sphere uses
 * neither the rows nor that table.
 */
#include "volume/volume_maps.h"

#include "core/volume_object.h"
#include "resources/res_catalogue.h"
#include "volume/colour_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int channel_count = 7;

// The order matters: callers copy channels 0 to 3 as colour and opacity, and 4 to 6 as material.
void control_values(const volume_object &row, float v[channel_count]) {
  v[0] = row.colour.Red() / 255.0f;
  v[1] = row.colour.Green() / 255.0f;
  v[2] = row.colour.Blue() / 255.0f;
  v[3] = row.opacity / 255.0f;
  v[4] = row.roughness / 255.0f;
  v[5] = row.metallic / 255.0f;
  v[6] = row.anisotropy / 255.0f;
}

// Smoothstep from entry f to entry h, both already set.
void blend(float channels[256][channel_count], int f, int h) {
  // Neighbouring levels leave nothing to fill, so the division never meets h equal to f. With f =
  // 0 and h = 4, level 1 has t = 0.25 and s = 0.15625.
  for (int k = f + 1; k < h; ++k) {
    const float t = (float)(k - f) / (float)(h - f);
    const float s = t * t * (3 - 2 * t);
    for (int c = 0; c < channel_count; ++c)
      channels[k][c] = (float)((double)channels[h][c] * s + (double)channels[f][c] * (1 - (double)s));
  }
}

} // namespace

void interpolate_volume_rows(const volume_object *rows, int count, float channels[256][channel_count]) {
  // Starting at -1 lets a row at level 0 qualify.
  int previous = -1;
  bool any = false;
  for (;;) {
    // The next control point: the first enabled row of the lowest level above
    // the previous one; rows off the 0-255 scale never count.
    const volume_object *next = nullptr;
    for (int r = 0; rows && r < count; ++r) {
      const volume_object &row = rows[r];
      if (!row.enabled || row.level <= previous || row.level > 255) continue;
      // The strict comparison keeps the earliest of several rows sharing a level.
      if (!next || row.level < next->level) next = &row;
    }
    if (!next) break;
    const int level = (int)next->level;
    control_values(*next, channels[level]);
    if (!any) {
      // Levels below the first control point take its values unchanged.
      for (int k = 0; k < level; ++k)
        std::memcpy(channels[k], channels[level], sizeof channels[k]);
    } else {
      blend(channels, previous, level);
    }
    any = true;
    previous = level;
  }
  // Null rows, a count of 0 and rows that are all disabled or off the scale end here.
  if (!any) {
    const float low[channel_count] = {0, 0, 0, 0, 0.5f, 0, 0};
    const float high[channel_count] = {1, 1, 1, 1, 0.5f, 0, 0};
    std::memcpy(channels[0], low, sizeof low);
    std::memcpy(channels[255], high, sizeof high);
    blend(channels, 0, 255);
    return;
  }
  for (int k = previous + 1; k < 256; ++k)
    std::memcpy(channels[k], channels[previous], sizeof channels[k]);
}

// Either output may be null; rgba needs room for 1024 floats and material for 768.
void create_volume_maps(float *rgba, double p1, double p2, float *material) {
  float channels[256][channel_count];
  interpolate_volume_rows(res->RES_VOLUME->read(nullptr), res_volume_rows, channels);
  for (int k = 0; k < 256; ++k) {
    if (rgba) {
      std::memcpy(rgba + 4 * k, channels[k], 4 * sizeof(float));
      // With a = 0.5, p1 = 2 and p2 = 3 this gives 1 - 0.75^3 = 0.578125.
      rgba[4 * k + 3] = k < 2 ? 0.0f : (float)(1 - std::pow(1 - std::pow((double)channels[k][3], p1), p2));
    }
    if (material) std::memcpy(material + 3 * k, channels[k] + 4, 3 * sizeof(float));
  }
}

void globcmap_t::InstallVolumeColormap() {
  float channels[256][channel_count];
  interpolate_volume_rows(res->RES_VOLUME->read(nullptr), res_volume_rows, channels);
  for (int k = 0; k < 256; ++k) {
    // The cast drops the fraction, so 0.5 is stored as 127.
    red_table[k] = (unsigned char)(255 * (double)channels[k][0]);
    green_table[k] = (unsigned char)(255 * (double)channels[k][1]);
    blue_table[k] = (unsigned char)(255 * (double)channels[k][2]);
  }
  std::memset(threshold_flags, 0, sizeof threshold_flags);
  std::memset(anti_flags, 0, sizeof anti_flags);
}

wxImage create_material_image(wxSize size, const wxColour &colour, double metallic, double roughness,
                              double anisotropy) {
  const int w = std::max(size.x, 0), h = std::max(size.y, 0);
  if (w == 0 || h == 0) return wxImage();
  const double m = std::clamp(metallic, 0.0, 1.0), r = std::clamp(roughness, 0.0, 1.0),
               a = std::clamp(anisotropy, 0.0, 1.0);
  const double C[3] = {(double)colour.Red(), (double)colour.Green(), (double)colour.Blue()};
  double D[3], S[3];
  for (int c = 0; c < 3; ++c) {
    D[c] = (1 - 0.4 * m) * C[c];
    // Metallic moves the highlight from a fixed grey to the colour itself; roughness 1 removes it.
    S[c] = (m * C[c] + (1 - m) * 94.82812499999999) * 2 * (1 - r) * (1 - r);
  }
  const double spread = 0.2 * (1 - r) + 0.8 * r;
  // Roughness 0 gives an exponent of 50, roughness 1 gives 3.125.
  const double shininess = 2 / (spread * spread);
  const double R = std::min(w, h) / 2.0, cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  const double root3 = std::sqrt(3.0);

  // The image takes ownership of both buffers.
  auto *rgb = (unsigned char *)std::calloc((size_t)w * h, 3);
  // wxImage releases its buffers with free, hence calloc; the zeroed alpha keeps pixels outside
  // the sphere transparent.
  auto *alpha = (unsigned char *)std::calloc((size_t)w * h, 1);
  if (!rgb || !alpha) {
    std::free(rgb);
    std::free(alpha);
    return wxImage();
  }
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      const double dx = j - cx, dy = cy - i, d = std::sqrt(dx * dx + dy * dy);
      // Also keeps the square root below from going negative.
      if (d >= R) continue;
      const double n[3] = {dx / R, dy / R, std::sqrt(1 - d * d / (R * R))};
      const double d1 = std::max(0.0, (n[0] + n[1] + n[2]) / root3), d2 = std::max(0.0, n[2]);
      // Brushed along a fixed tangent: the normal leans towards the binormal.
      const double t[3] = {(n[1] - n[2]) / std::sqrt(2.0), -n[0] / std::sqrt(2.0), n[0] / std::sqrt(2.0)};
      // The z axis with its part along t removed, unnormalised; its length is 0 where t vanishes,
      // and the plain normal then stays.
      const double b[3] = {-t[0] * t[2], -t[1] * t[2], t[0] * t[0] + t[1] * t[1]};
      const double bl = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
      double s[3] = {n[0], n[1], n[2]};
      if (bl > 0)
        for (int c = 0; c < 3; ++c)
          s[c] = (1 - a) * n[c] + a * b[c] / bl;
      const double e1 = (s[0] + s[1] + s[2]) / root3, e2 = s[2];
      // The z component, towards the viewer, of each light direction mirrored about s.
      const double q1 = 2 * e1 * s[2] - 1 / root3, q2 = 2 * e2 * s[2] - 1;
      // A negative base with a fractional exponent would give NaN.
      const double s1 = q1 >= 0 ? std::pow(q1, shininess) : 0;
      const double s2 = q2 >= 0 ? 0.38249999999999995 * std::pow(q2, shininess) : 0;
      const double V = 0.4675 * s1 + s2;
      const double W = 0.4675 * d1 + 0.38249999999999995 * d2 + 0.15;
      unsigned char *p = rgb + 3 * ((size_t)i * w + j);
      for (int c = 0; c < 3; ++c) {
        const double v = S[c] * V + D[c] * W;
        p[c] = v > 255 ? 255 : (unsigned char)(v + 0.5);
      }
      // At R - d = 0.25 alpha is 64.
      alpha[(size_t)i * w + j] = R - d < 1 ? (unsigned char)(255 * (R - d) + 0.5) : 255;
    }
  return wxImage(w, h, rgb, alpha);
}
