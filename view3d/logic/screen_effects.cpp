/*
 * Turns settings, matrices and sizes into the numbers and choices that the blur, occlusion, shadow
 * and peeling passes run on, without a GL call. A focus depth leads to a blur radius, and that to
 * a list of passes. For shadows, light_view gives the light's view and distance, a light_box
 * gathers spheres in that view, and project_light fits a projection round the box, so they run in
 * that order.
 */
#include "view3d/logic/screen_effects.h"

#include <algorithm>
#include <cmath>

long effect_translucent_layers(long layers) { return std::clamp(layers, 0L, 20L); }
long effect_occlusion_range(long range) { return std::clamp(range, 0L, 20L); }
// std::clamp would hand a NaN back unchanged, so it is turned into 0 first.
double effect_focus_range(double range) { return std::isnan(range) ? 0.0 : std::clamp(range, 0.0, 1.0); }

float focus_centre_depth(long view_angle, const matrix16d &P, double E) {
  if (view_angle == 0) return 0.5f;
  const float c = float(((P[10] * -E + P[14]) / (P[11] * -E + P[15]) + 1) / 2);
  return std::clamp(c, 0.2f, 0.9f);
}

float focus_depth(double f, float c) {
  // Beyond the ends of the scene the radius, and with it each pass's samples, would
  // grow without bound.
  f = std::isnan(f) ? 0.5 : std::clamp(f, 0.0, 1.0);
  // Two straight pieces meet at c: with c 0.5, f 0.75 gives 0.7 and f 0.25 gives 0.35.
  if (f > 0.5) return float((f - 0.5) * (0.9 - c) * 2 + c);
  return float(c - (0.5 - f) * (c - 0.2) * 2);
}

float focus_radius(int client_height, double range, float z) {
  const double k = client_height / 10.0;
  // Both branches give 0.35 × k × range at z 0.55, so the radius does not jump where they meet.
  return float(z > 0.55f ? k * range * (z - 0.2) : k * range * (0.9 - z));
}

std::vector<blur_pass> focus_passes(float r) {
  using B = blur_image;
  if (r <= 8) return {{B::colour_copy, B::view, r, 1}};
  if (r <= 64) {
    const float s = std::round(std::sqrt(r));
    return {{B::colour_copy, B::intermediate, s * s, s}, {B::intermediate, B::view, s, 1}};
  }
  const float s = std::round(std::cbrt(r));
  // The second pass may overwrite colour_copy because the first has already read it. An r of 100
  // gives s 5 and widths 125, 25 and 5.
  return {{B::colour_copy, B::intermediate, s * s * s, s * s},
          {B::intermediate, B::colour_copy, s * s, s},
          {B::colour_copy, B::view, s, 1}};
}

occlusion_plan plan_occlusion(double S, double E, long R, double zoom, double xscale, bool perspective) {
  occlusion_plan p;
  p.unit = float(S / 250);
  p.reach = float(p.unit * zoom / xscale);
  p.steps = std::min(std::ceil(p.reach / 10), 4.0f);
  p.step_length = p.reach / p.steps;
  p.a = float(R) * p.step_length;
  p.depth_range = p.unit * float(R);
  // a repeats of a five-tap filter (weights 1 2 3 2 1) `steps` pixels apart, the
  // neighbours clamped to the pixel's depth range after every repeat, darken bands
  // as wide as one Gaussian blur of deviation 2 × steps × √(a × 4/3): one blur
  // across and one along the rows give them in two passes.
  const long a = p.a >= 1 ? long(p.a) : 0;
  if (a > 0) {
    p.repeats = 1;
    // With S 250, zoom / xscale 12 and R 2: reach 12, steps 2, step length 6 and a 12, so the
    // deviation is 16 pixels and the taps lie 8 apart.
    p.spacing = float(2 * std::sqrt(double(a) * 4 / 3) * p.steps / (occlusion_taps / 2.0));
  }
  // At the eye distance the perspective window matches the orthographic one.
  if (perspective) p.scale_depth = E;
  return p;
}

bool beyond_near_plane(const matrix16d &modelview, double near_plane, const vertex3d &centre, double radius) {
  return (modelview * centre).z + radius < -near_plane;
}

bool beyond_near_plane(const matrix16d &modelview, double near_plane, const point_t *points, int64_t n) {
  // Only the eye's z of each point counts: the third row of the matrix.
  const double *m = modelview.m;
  for (int64_t i = 0; i < n; ++i) {
    const vertex3d &p = points[i].pos;
    // Written as a negated test so that a NaN coordinate answers false; an empty list answers
    // true.
    if (!(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14] < -near_plane)) return false;
  }
  return true;
}

light_kind light_kind_of(float w) {
  // A w of 1 means a landmark light. Within 1e-10 of zero the sign decides: above zero is a point
  // light, otherwise a directional one.
  if (std::fabs(w) > 1e-10f) return light_kind::landmark;
  return w > 0 ? light_kind::point : light_kind::directional;
}

namespace {

matrix16d rotation_x(double degrees) {
  const double a = geometry::to_radians(degrees), c = std::cos(a), s = std::sin(a);
  matrix16d m;
  m[5] = c, m[6] = s, m[9] = -s, m[10] = c;
  return m;
}

matrix16d rotation_y(double degrees) {
  const double a = geometry::to_radians(degrees), c = std::cos(a), s = std::sin(a);
  matrix16d m;
  m[0] = c, m[2] = -s, m[8] = s, m[10] = c;
  return m;
}

matrix16d translation_z(double z) {
  matrix16d m;
  m[14] = z;
  return m;
}

// Turns (lx, ly, lz) into +z: about x first, then about y.
matrix16d facing(const vertex3d &l) {
  // Rounding can push l.x just past 1, where asin gives NaN, hence the clamp.
  return rotation_y(-geometry::to_degrees(std::asin(std::clamp(l.x, -1.0, 1.0)))) *
         rotation_x(geometry::to_degrees(std::atan2(l.y, l.z)));
}

} // namespace

light_frame light_view(const float *key, double extent, double E, const matrix16d &modelview) {
  light_frame f;
  matrix16d rotation;
  switch (light_kind_of(key[3])) {
  case light_kind::directional:
    f.distance = extent / 2;
    rotation = facing(vertex3d(key[0], key[1], key[2]));
    break;
  case light_kind::point: {
    vertex3d p = modelview * vertex3d(key[0], key[1], key[2]);
    // Moves the origin from the eye to the view's centre, E in front of it, so length() is the
    // light's distance from that centre.
    p.z += E;
    f.distance = p.length();
    if (f.distance > 0) p = p / f.distance;
    rotation = facing(p);
    break;
  }
  case light_kind::landmark:
    f.distance = extent / 2;
    rotation = rotation_x(90);
    break;
  }
  // Read from the right: into eye space, the view's centre to the origin, the light's direction
  // onto +z, then back by the distance.
  f.view = translation_z(-f.distance) * rotation * translation_z(E) * modelview;
  return f;
}

void light_box::add(const vertex3d &c, double r) {
  const vertex3d l(c.x - r, c.y - r, c.z - r), h(c.x + r, c.y + r, c.z + r);
  // The first sphere replaces lo and hi, so their initial values do not stretch the box.
  if (empty) {
    lo = l, hi = h, empty = false;
    return;
  }
  lo = {std::min(lo.x, l.x), std::min(lo.y, l.y), std::min(lo.z, l.z)};
  hi = {std::max(hi.x, h.x), std::max(hi.y, h.y), std::max(hi.z, h.z)};
}

namespace {

// Square texels over a viewport of aspect k: the shorter side grows, never shrinks,
// so nothing in the box falls outside the map.
void cover_aspect(double k, double *hx, double *hy) {
  if (*hx < k * *hy)
    *hx = k * *hy;
  else
    *hy = *hx / k;
}

} // namespace

light_projection project_light(light_kind kind, const light_box &b, double k, double v) {
  light_projection p;
  if (kind != light_kind::point) {
    double hx = (b.hi.x - b.lo.x) / 2, hy = (b.hi.y - b.lo.y) / 2;
    const double hz = (b.hi.z - b.lo.z) / 2;
    const vertex3d c = (b.lo + b.hi) * 0.5;
    cover_aspect(k, &hx, &hy);
    p.matrix.ortho(c.x - hx, c.x + hx, c.y - hy, c.y + hy, -c.z - hz, hz - c.z);
    p.half_width = hx;
    return p;
  }
  double hx = std::max(std::fabs(b.lo.x), std::fabs(b.hi.x)), hy = std::max(std::fabs(b.lo.y), std::fabs(b.hi.y));
  const double t = std::max(std::fabs(b.lo.z + v), std::fabs(b.hi.z + v));
  cover_aspect(k, &hx, &hy);
  double f, near_;
  // Near is the larger of v / 16 and v - t, so it stays in front of the light even when the box
  // reaches it. With v 10 and t 4, near is 6, f 1.667 and far 14; f scales the half sides from
  // distance v to near.
  if (v * 0.0625 > v - t) {
    f = 16;
    near_ = v * 0.0625;
  } else {
    f = v / (v - t);
    near_ = v / f;
  }
  p.matrix.frustum(-hx / f, hx / f, -hy / f, hy / f, near_, v + t);
  p.half_width = hx;
  return p;
}

int shadow_blur_width(double zoom, double hx, int client_width, double xscale) {
  return int(2 * zoom * hx / (client_width * xscale) + 0.5);
}

peel_targets peel_layer(int i) {
  using T = peel_texture;
  if (i == 0) return {T::depth_a, T::depth_c, T::accumulator};
  if (i == 1) return {T::depth_c, T::depth_a, T::layer};
  // From layer 2 on, depth_b and depth_c swap roles, so a layer reads the depth the one before it
  // wrote: layer 2 reads c, layer 3 reads b.
  if (i % 2) return {T::depth_c, T::depth_b, T::layer};
  return {T::depth_b, T::depth_c, T::layer};
}

depth_format depth_copy_format(int stencil_bits, int depth_bits, bool float_depth) {
  if (stencil_bits != 0) return depth_format::depth24_stencil8;
  if (depth_bits == 16) return depth_format::depth16;
  if (depth_bits == 24) return depth_format::depth24;
  return float_depth ? depth_format::depth32f : depth_format::depth32;
}

std::vector<std::string> depth_program_symbols(bool radial_depth) {
  return {radial_depth ? "FIXED_RADIAL 1" : "FIXED_RADIAL 0"};
}

int occlusion_read(unsigned shadow_texture, unsigned occlusion_texture) {
  // Tested first because two absent textures are both 0 and would compare equal, giving 2.
  if (occlusion_texture == 0) return 0;
  return occlusion_texture == shadow_texture ? 2 : 1;
}

std::vector<std::string> surface_program_symbols(bool radial_depth, bool depth_peeling, bool radiant_shadows,
                                                 int ambient_occlusion) {
  std::vector<std::string> s = depth_program_symbols(radial_depth);
  s.push_back(depth_peeling ? "FIXED_PEELING 1" : "FIXED_PEELING 0");
  s.push_back(radiant_shadows ? "FIXED_SHADOWS 1" : "FIXED_SHADOWS 0");
  s.push_back("FIXED_OCCLUSION " + std::to_string(ambient_occlusion));
  return s;
}
