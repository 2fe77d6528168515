/*
 * Pure functions turn display state into colours, alphas and line widths, and one takes a word out
 * of a landmark name; they keep no state between calls.
 */
#include "view3d/logic/scene_colours.h"

bool background_is_light(const unsigned char rgb[3]) { return rgb[0] > 220 && rgb[1] > 220 && rgb[2] > 220; }

rgba frame_colour(bool current, bool light_background) {
  if (current) return {1, 0, 0, 1};
  if (light_background) return {0.35f, 0.35f, 0.35f, 1};
  return {1, 1, 1, 1};
}

float contour_alpha(bool just_current, bool is_current_object) {
  return just_current && !is_current_object ? 0.31f : 1.0f;
}

float contour_line_width(int font_size) { return font_size * 0.625f / 10; }
float curve_line_width(int font_size) { return font_size * 0.8f / 10; }

rgba shifted_colour(const unsigned char rgb[3], float alpha) {
  const float r = rgb[0] / 255.f, g = rgb[1] / 255.f, b = rgb[2] / 255.f;
  // Moves a colour two thirds of the way to white, so black becomes 0.667 grey; from a sum of 2.5
  // up it is divided by 1.5, so white also ends at 0.667.
  if (r + g + b < 2.5f) return {(r + 2) / 3, (g + 2) / 3, (b + 2) / 3, alpha};
  return {r / 1.5f, g / 1.5f, b / 1.5f, alpha};
}

rgba landmark_colour(int kind, const unsigned char object_rgb[3]) {
  if (kind == 3) return shifted_colour(object_rgb, 1);
  if (kind == 4) return {1, 1, 0.8f, 1};
  return {0, 1, 1, 1};
}

curve_alphas curve_fading(bool drawing_a_curve) {
  if (drawing_a_curve) return {0.25f, 0.125f, 0.7};
  return {1, 0.5f, 2.0};
}

wxString spine_side_word(const wxString &name) {
  const int first = name.Find(' ');
  // A name without a space gives an empty label; "L1 Left" gives "Left".
  if (first == wxNOT_FOUND) return "";
  const wxString rest = name.Mid(first + 1);
  const int second = rest.Find(' ');
  return second == wxNOT_FOUND ? rest : rest.Left(second);
}
