/*
 * Turns the light settings into slicing geometry and a list of drawing passes, by plain arithmetic
 * on the arguments with no state kept between calls. The tilt of the slicing normal serves a light
 * at infinity, while the four-faced pyramid and its depth ranges serve a near one. The planner
 * then settles which directions the volume is drawn in, and gives each pass its program number,
 * four light strengths and depth settings. The high end of the pyramid's face range is one of the
 * planner's inputs, so the ranges have to be known before a near light is planned.
 */
#include "view3d/logic/volume_passes.h"

#include <algorithm>
#include <cmath>

volume_light volume_light_kind(bool radiant_shadows, float key_light, const float key_light_position[4]) {
  if (!radiant_shadows || key_light <= 0) return volume_light::none;
  return key_light_position[3] == 0 ? volume_light::infinity : volume_light::finite;
}

// The tilt depends on how far the light is from square to the view axis. At light_z 0 the angle is
// 90°, g is 0 and the tilt 30 / 60 = 0.5; at 75° g is 15 and the tilt 0.25; at 60° or 120° it
// reaches 0. The clamp keeps acos from returning NaN when rounding takes a unit vector's z just
// past 1.
double slicing_tilt(double light_z) {
  const double lambda = std::acos(std::clamp(light_z, -1.0, 1.0)) * 180 / M_PI;
  const double g = std::fabs(lambda - 90);
  return g < 30 ? (30 - g) / 60 : 0;
}

// Expects a unit light vector, as its z is read as a cosine. Light (1, 0, 0) gives (0.5, 0, 1),
// about (0.447, 0, 0.894) once normalised; `behind` turns the x to −0.447.
vertex3d tilted_normal(const vertex3d &light, bool behind) {
  const double tau = slicing_tilt(light.z) * (behind ? -1 : 1);
  return (vertex3d(0, 0, 1) + light * tau).norm();
}

// The base corners run in one turning direction, so the normals of the four faces all lean
// outwards with negative z; the first is along (1, 0, −2). Reordering corners would flip a normal
// and with it the sign of that face's depths.
std::vector<std::vector<vertex3d>> pyramid_triangles(double h) {
  const vertex3d apex(0, 0, 0), a(h, h, h / 2), b(h, -h, h / 2), c(-h, -h, h / 2), d(-h, h, h / 2);
  return {{apex, a, b}, {apex, b, c}, {apex, c, d}, {apex, d, a}};
}

vertex3d triangle_normal(const std::vector<vertex3d> &t) { return (t[1] - t[0]).cross(t[2] - t[0]).norm(); }

pyramid_ranges pyramid_depth_ranges(const std::vector<vertex3d> &corners, const vertex3d &p0, double step) {
  pyramid_ranges r;
  r.view = depth_range(corners, p0, vertex3d(0, 0, 1), step);
  // Over all four faces: unwidened ranges first, widened once together.
  for (const std::vector<vertex3d> &t : pyramid_triangles(1)) {
    const slice_range f = depth_range(corners, p0, triangle_normal(t), 0);
    r.faces.low = std::min(r.faces.low, f.low);
    r.faces.high = std::max(r.faces.high, f.high);
  }
  // Widening each face separately would give the faces different slice positions. A joint span of
  // 2.5 with step 1 becomes 3 steps, 0.25 added at either end.
  if (step > 0 && r.faces.high >= r.faces.low) {
    const double span = r.faces.high - r.faces.low, n = std::ceil(span / step), extra = (n * step - span) / 2;
    r.faces.low -= extra;
    r.faces.high += extra;
  }
  return r;
}

volume_pass_plan plan_volume_passes(const volume_light_inputs &in) {
  volume_pass_plan p;
  const bool lit = in.radiant_shadows && in.kind != volume_light::none && in.key_light > 0;
  const bool finite = in.kind == volume_light::finite, infinity = in.kind == volume_light::infinity;
  p.B = lit && (in.key_light_z < 0 || finite) && (!finite || in.faces_high >= 0);
  // A near light always sets F, so the single back-to-front pass below is left to a light at
  // infinity with negative z, no head light and no scattered ambient light.
  p.F = in.head_light > 0 || in.key_light_z >= 0 || !infinity || (in.ambient_light > 0 && in.ambient_scatter);
  p.O = in.opaque_drawn;

  const int scatter = in.ambient_scatter ? 1 : 0;
  if (!in.radiant_shadows)
    p.usual_program = 15;
  else if (in.ambient_scatter && p.O)
    p.usual_program = 19;
  else
    p.usual_program = in.ambient_scatter ? 17 : p.O ? 18 : 16;

  // Brightness 50 doubles a near key light but raises a distant one, like the head light, only to
  // 1.25 times. The factors apply with radiant shadows only.
  const float key_scale = float(1 + double(in.brightness) / (finite ? 50 : 200));
  const float head_scale = float(1 + double(in.brightness) / 200);
  float *u = p.usual_lighting;
  u[0] = in.key_light, u[1] = in.head_light, u[2] = in.specular_light, u[3] = in.ambient_light;
  if (in.radiant_shadows) u[0] *= key_scale, u[1] *= head_scale;

  auto pass = [&](bool front_to_back, int program, bool depth, bool shadows) {
    volume_pass v;
    v.front_to_back = front_to_back;
    v.program = program;
    std::copy(u, u + 4, v.lighting);
    v.depth_writing = depth;
    v.opaque_shadows = shadows;
    return v;
  };
  if (!p.B) {
    p.passes.push_back(pass(true, p.usual_program, in.radiant_shadows, in.radiant_shadows && p.O));
  } else if (!p.F) {
    p.passes.push_back(pass(false, p.usual_program, false, p.O));
  } else {
    // The first pass carries the ambient light, so the second sets it to 0. A distant light from
    // behind is taken out of the first pass and left to the second, whereas a near light counts in
    // both.
    volume_pass first = pass(true, finite ? p.usual_program : 16 + scatter, true, finite && p.O);
    if (!finite) first.lighting[0] = 0;
    volume_pass second = pass(false, p.O ? 18 + scatter : 16 + scatter, false, p.O);
    second.lighting[0] = u[0];
    // This slot holds the unscaled key light less the scaled one: a near key light of 1 at
    // brightness 50 gives 1 − 2 = −1.
    second.lighting[1] = in.key_light - u[0];
    second.lighting[2] = in.specular_light;
    second.lighting[3] = 0;
    p.passes = {first, second};
  }

  // The light's window depth: where the light's own neighbourhood lies in depth.
  if (!p.B)
    p.light1_z = 0;
  else if (finite && p.F)
    p.light1_z = in.light_eye_z >= 0 ? 0.f : float((1 + in.light_ndc_z) / 2);
  else
    p.light1_z = (finite ? in.light_eye_z : in.key_light_z) > 0 ? 0.f : 1.f;
  return p;
}

bool light_inside_view(volume_light kind, const vertex3d &t, const volume_box &box, double ndc_x, double ndc_y) {
  if (kind != volume_light::finite) return false;
  const bool inside =
      t.x > box.lo.x && t.x < box.hi.x && t.y > box.lo.y && t.y < box.hi.y && t.z > box.lo.z && t.z < box.hi.z;
  // The limit is a circle, not the square of the screen: (0.8, 0.8) has length 1.13 and is
  // refused.
  return inside && std::hypot(ndc_x, ndc_y) <= 1;
}

std::vector<std::string> volume_program_symbols(int interpolation, long occlusion, bool object_labels) {
  return {interpolation >= 2 ? "FIXED_INTERPOLATION 2" : "FIXED_INTERPOLATION 1",
          occlusion > 0 ? "FIXED_OCCLUSION 1" : "FIXED_OCCLUSION 0",
          object_labels ? "FIXED_OBJECTS 1" : "FIXED_OBJECTS 0"};
}
