#pragma once
// The light state of the 3D view from the six lighting settings: the four light
// levels the programs are given, the fixed-function key light's strength, and
// where light 1 sits (a direction in eye space, a point placed by the angles, or a
// point at a landmark).

#include "core/geometry.h"

struct light_settings {
  double ambient = 0.3;     // RES_LIGHTING_AMBIENT
  double front_side = 0.75; // RES_LIGHTING_FRONT_SIDE
  double left_right = 0.25; // RES_LIGHTING_LEFT_RIGHT
  double up_down = -0.5;    // RES_LIGHTING_UP_DOWN
  double near_far = 1.0;    // RES_LIGHTING_NEAR_FAR
  bool at_landmark = false; // RES_LIGHTING_LANDMARK names a landmark
  vertex3d landmark;        // its position
  double extent = 10;
  matrix16d modelview;
  double eye_distance = 0;
};

struct light_state {
  // key, head, specular, ambient: the programs' `lighting`, in this order.
  float levels[4] = {};
  // Light 1's diffuse level on the fixed-function path: never raised for a light
  // behind the scene.
  float fixed_key = 0;
  // Light 1's position: w 0 a direction in eye space; otherwise a world point and
  // w its quadratic attenuation.
  float position[4] = {};
  vertex3d direction; // the direction from the angles, before normalising
};

light_state compute_lighting(const light_settings &s);

// The orientation mark's letters in drawing order, each with the world direction
// it names: x points to the patient's left, y to the back, z to the head.
struct orientation_letter {
  const char *text;
  vertex3d direction;
};
extern const orientation_letter orientation_letters[6];

// A letter is left out when its axis points well into the screen under the
// model-view matrix m.
bool orientation_letter_shown(const matrix16d &m, const vertex3d &direction);
