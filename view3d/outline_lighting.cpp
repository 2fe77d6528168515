// The light state, the lit backdrop and the patient orientation mark of the 3D view.

#include "core/landmark.h"
#include "resources/res_catalogue.h"
#include "view3d/logic/lighting.h"
#include "view3d/outline_canvas.h"
#include "view3d/qz_fonts.h"
#include "view3d/shader.h"
#include "volume/colour_tables.h"

#include <GL/glu.h>

#include <cmath>

// Gathers the settings, lets compute_lighting turn them into levels and a position, keeps those in
// members for the shader passes, and then sets the three fixed-function lights. Both ways out
// leave the modelview matrix as the identity, so code that draws next must load its own.
void outline_canvas::setup_lighting() {
  const resource_t &r = *res;
  light_settings s;
  s.ambient = r.RES_LIGHTING_AMBIENT->value;
  s.front_side = r.RES_LIGHTING_FRONT_SIDE->value;
  s.left_right = r.RES_LIGHTING_LEFT_RIGHT->value;
  s.up_down = r.RES_LIGHTING_UP_DOWN->value;
  s.near_far = r.RES_LIGHTING_NEAR_FAR->value;
  s.extent = view.extent;
  s.modelview = view.modelview;
  s.eye_distance = view.eye_distance;
  landmarks::const_iterator at;
  const landmarks *marks = r.RES_LANDMARKS->value;
  // The landmark's position is used just when the name is found; otherwise the settings keep their
  // defaults for it.
  if (marks && marks->find(r.RES_LIGHTING_LANDMARK->value, &at)) {
    s.at_landmark = true;
    s.landmark = at->position;
  }
  const light_state L = compute_lighting(s);
  key_light = L.levels[0];
  head_light = L.levels[1];
  specular_light = L.levels[2];
  ambient_light = L.levels[3];
  for (int i = 0; i < 4; ++i)
    key_light_position[i] = L.position[i];

  // Ambient and diffuse share a total of one: an ambient setting of 0.3 gives 0.3 to the light
  // model and 0.7 to light 0.
  const float k = float(1 - s.ambient), a = float(s.ambient);
  const GLfloat none[4] = {0, 0, 0, 1}, diffuse0[4] = {k, k, k, 1}, specular0[4] = {0.35f, 0.35f, 0.35f, 1},
                model[4] = {a, a, a, 1}, diffuse1[4] = {L.fixed_key, L.fixed_key, L.fixed_key, 1},
                diffuse2[4] = {head_light, head_light, head_light, 1};
  glLightfv(GL_LIGHT0, GL_AMBIENT, none);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse0);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular0);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model);
  glLightfv(GL_LIGHT1, GL_AMBIENT, none);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse1);
  glLightfv(GL_LIGHT1, GL_SPECULAR, none);
  glLightfv(GL_LIGHT2, GL_AMBIENT, none);
  glLightfv(GL_LIGHT2, GL_DIFFUSE, diffuse2);
  glLightfv(GL_LIGHT2, GL_SPECULAR, none);
  glMatrixMode(GL_MODELVIEW);
  // OpenGL transforms a light's position by the modelview matrix in force when it is set. With the
  // identity loaded, the position is taken as eye coordinates.
  glLoadIdentity();
  if (key_light_position[3] == 0) {
    // A light at infinity turns with the viewer.
    glLightfv(GL_LIGHT1, GL_POSITION, key_light_position);
    return;
  }
  // A point light is fixed in the world.
  glLoadMatrixd(view.modelview.m);
  // For a point light the fourth component holds the quadratic attenuation, not a homogeneous
  // coordinate, so 1 is put in its place here and the stored value is used below.
  const GLfloat world[4] = {key_light_position[0], key_light_position[1], key_light_position[2], 1};
  glLightfv(GL_LIGHT1, GL_POSITION, world);
  glLightf(GL_LIGHT1, GL_SPOT_CUTOFF, 180);
  glLightf(GL_LIGHT1, GL_SPOT_EXPONENT, 0);
  glLightf(GL_LIGHT1, GL_CONSTANT_ATTENUATION, 1);
  glLightf(GL_LIGHT1, GL_LINEAR_ATTENUATION, 0);
  // With the constant term 1 and the linear term 0, intensity falls as 1 / (1 + q d²): q = 0.01 at
  // a distance of 10 halves it.
  glLightf(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, key_light_position[3]);
  glLoadIdentity();
}

// Draws a lit rectangle across the whole view, and does nothing without shaders or when a constant
// background is chosen. Its vertex buffer lives for this call alone.
void outline_canvas::draw_background(bool radiant_shadows) {
  if (!shaders->installed || res->RES_BACKGROUND_CONST->value) return;
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const matrix16d to_eye = view.projection.invertP();
  float corners[12];
  const double ndc[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
  for (int i = 0; i < 4; ++i) {
    // A depth of 0.995 lies just inside the far plane at 1, so the backdrop is not clipped. The
    // corners run left to right, top row then bottom row, as a triangle strip needs.
    const vertex3d e = to_eye * vertex3d(ndc[i][0], ndc[i][1], 0.995);
    corners[3 * i] = float(e.x);
    corners[3 * i + 1] = float(e.y);
    corners[3 * i + 2] = float(e.z);
  }
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  const double cm_per_pixel = res->RES_XSCALE->value / view.zoom;
  // R is the largest of the scene's extent and the window's two sides in world units. A scale of
  // 0.1 at zoom 2 makes a pixel 0.05, so 800 pixels span 40.
  const float R = float(std::max({view.extent, view.client_width * cm_per_pixel, view.client_height * cm_per_pixel}));
  float light[4] = {key_light_position[0], key_light_position[1], key_light_position[2], key_light_position[3]};
  if (key_light_position[3] != 0) {
    const vertex3d p = view.modelview * vertex3d(light[0], light[1], light[2]);
    // t runs to the light from the point at z = -eye_distance in eye space; the same distance is
    // taken off again when q is formed.
    const vertex3d t(p.x, p.y, p.z + view.eye_distance);
    const double d = t.length();
    vertex3d q = p;
    // A point light nearer than R is pushed out to R in the same direction: d = 5 and R = 20
    // multiply t by 4. A light already further out stays put, and d > 0 guards the division.
    if (R > d && d > 0) q = vertex3d(p.x * R / d, p.y * R / d, t.z * R / d - view.eye_distance);
    light[0] = float(q.x);
    light[1] = float(q.y);
    light[2] = float(q.z);
  }
  unsigned char c[3];
  background_rgb(c);
  const float colour[4] = {c[0] / 255.f, c[1] / 255.f, c[2] / 255.f, 1};
  const float radial = radiant_shadows ? 1 : 0;
  const float levels[4] = {key_light, head_light, specular_light, ambient_light};
  shaders->start(21, 4, {view.projection_f, levels, light, &R, &radial, colour});
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  shaders->stop();
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDeleteBuffers(1, &buffer);
}

void outline_canvas::draw_label(const wxString &text, const vertex3d &at, const vertex3d &offset, const float *colour,
                                bool peeling) {
  // Without fonts the label is silently left out, so callers need not check.
  if (!fonts) return;
  const wxRect port(view.viewport.x, view.viewport.y, view.viewport.width, view.viewport.height);
  fonts->draw(text, port, view.world_to_ndc * at, offset, colour, peeling);
}

void outline_canvas::draw_orientation() {
  const matrix16d &P = view.projection;
  double g = 0.5;
  // In perspective, g is the window depth of the plane at eye_distance from the eye. Rows z and w
  // of the projection give the normalised depth, which is mapped from -1..1 to 0..1: 0.6 becomes
  // 0.8. Without perspective the middle depth serves.
  if (view.view_angle > 0) g = ((P[10] * -view.eye_distance + P[14]) / (P[11] * -view.eye_distance + P[15]) + 1) / 2;
  const int s = fonts ? fonts->size() : 16;
  vertex3d place = view.click_to_world(int(view.client_width - 1.3 * s), int(view.client_height - 1.3 * s), g);
  // The mark is sized from the font and divided by the zoom, so zooming does not change its size
  // on the screen: size 16, scale 0.1 and zoom 1 give 0.16.
  double r = s * res->RES_XSCALE->value / 10 / view.zoom;
  if (view.view_angle > 0 && view.eye_distance != 0)
    r *= std::fabs((view.modelview * view.cg_applied).z / view.eye_distance);
  glColor4f(1, 0, 0, 1);
  glFlush();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslated(place.x, place.y, place.z);
  double m[16];
  // Read back after the translation, so directions below are measured from the mark's centre.
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  draw_sphere(2 * r);
  const matrix16d to_ndc = view.projection * matrix16d(m);
  const float cyan[4] = {0, 1, 1, 1};
  const wxRect port(view.viewport.x, view.viewport.y, view.viewport.width, view.viewport.height);
  for (const orientation_letter &letter : orientation_letters) {
    const vertex3d &d = letter.direction;
    if (!orientation_letter_shown(matrix16d(m), d)) continue;
    glColor4f(1, 0, 0, 1);
    glBegin(GL_LINES);
    glVertex3d(0, 0, 0);
    // Lines end at 6r and letters are placed at 8r, beyond the line's tip. With r = 0.16 and a
    // unit direction that is 0.96 and 1.28.
    glVertex3d(6 * r * d.x, 6 * r * d.y, 6 * r * d.z);
    glEnd();
    if (fonts) fonts->draw(letter.text, port, to_ndc * (d * (8 * r)), vertex3d(-0.25, 0.6, 0), cyan, false);
  }
  glPopMatrix();
}
