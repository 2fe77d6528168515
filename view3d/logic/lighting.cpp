/*
 * Turns the lighting settings into light levels and a position for light 1. The levels come first
 * and are shared by three ways of placing the light: at a landmark, as a pure direction, or at a
 * point along the angles. The first two return early.
 */
#include "view3d/logic/lighting.h"

#include <cmath>

light_state compute_lighting(const light_settings &s) {
  light_state L;
  const double a = s.ambient, k = 1 - a;
  // With the defaults k is 0.7, so the key level is 0.7 * 0.75 = 0.525 and the head level 0.175.
  L.fixed_key = float(k * s.front_side);
  L.levels[0] = L.fixed_key;
  L.levels[1] = float((1 - s.front_side) * k);
  L.levels[2] = float(k * 0.35 / 0.8);
  L.levels[3] = float(a);
  const double extent2 = s.extent * s.extent;
  if (s.at_landmark) {
    L.position[0] = float(s.landmark.x);
    L.position[1] = float(s.landmark.y);
    L.position[2] = float(s.landmark.z);
    // Attenuation falls as near_far rises: with extent 10 it is 1 at 0 and 0.001 at 1.
    L.position[3] = float(std::pow(100.0, (1 - s.near_far) * 1.5) * 0.1 / extent2);
    return L;
  }
  const double lr = M_PI * s.left_right, ud = M_PI * s.up_down / 2;
  vertex3d v(std::sin(lr), -std::sin(ud), std::cos(lr) * std::cos(ud));
  L.direction = v;
  v = v.norm();
  // A light behind the scene lights only the rims: the programs get it stronger.
  if (v.z < 0) L.levels[0] = float(L.levels[0] * (1 - v.z));
  if (s.near_far >= 1) {
    L.position[0] = float(v.x);
    L.position[1] = float(v.y);
    L.position[2] = float(v.z);
    L.position[3] = 0;
    return L;
  }
  // The distance grows from the extent at near_far 0 towards three times that near 1.
  const float r = float(s.extent / 3) * std::pow(3.0f, float(1 + s.near_far));
  const vertex3d eye(r * v.x, r * v.y, r * v.z - s.eye_distance);
  // The point was built in eye space; the inverse model-view takes it to the world.
  const vertex3d world = s.modelview.invertT() * eye;
  L.position[0] = float(world.x);
  L.position[1] = float(world.y);
  L.position[2] = float(world.z);
  L.position[3] = 1e-11f;
  return L;
}

const orientation_letter orientation_letters[6] = {{"L", {1, 0, 0}},  {"R", {-1, 0, 0}}, {"P", {0, 1, 0}},
                                                   {"A", {0, -1, 0}}, {"H", {0, 0, 1}},  {"F", {0, 0, -1}}};

bool orientation_letter_shown(const matrix16d &m, const vertex3d &d) {
  // The sum is the z component of the direction after rotation by m, whose elements are stored by
  // column.
  return m[2] * d.x + m[6] * d.y + m[10] * d.z >= -0.6;
}
