#pragma once
// The colours and line widths the 3D view draws its lines and marks with.

#include <array>

using rgba = std::array<float, 4>;

// A background counts as light when red, green and blue all exceed 220.
bool background_is_light(const unsigned char rgb[3]);

// A frame outline: the current frame red, the others white, grey on a light background.
rgba frame_colour(bool current, bool light_background);

// The alpha of an object's contours: faded when only the current object is worked on.
float contour_alpha(bool just_current, bool is_current_object);

// The contour line width for a font size: 1 pixel at 16, 6 at 96.
float contour_line_width(int font_size);
// The curve line width for a font size.
float curve_line_width(int font_size);

// An object colour (0 to 255 each) shifted for contrast against the object's own
// surface: dark colours lightened, light ones darkened.
rgba shifted_colour(const unsigned char rgb[3], float alpha);

// A landmark's colour by kind (0 data, 1 fiducial, 3 surface, 4 spine); `object_rgb`
// is the colour of a surface landmark's object.
rgba landmark_colour(int kind, const unsigned char object_rgb[3]);

// The alphas of the curves while one is being drawn or not.
struct curve_alphas {
  float stored, path;
  double stored_radius; // sphere factors of a stored curve's points
};
curve_alphas curve_fading(bool drawing_a_curve);

#include <wx/string.h>

// The label of a vertebral spine landmark: the word after its vertebra's name
// ("Left", "Spinous" or "Right").
wxString spine_side_word(const wxString &name);
