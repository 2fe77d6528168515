#pragma once
// The volume transfer function (the ten rows of RES_VOLUME) as dense maps over
// the 256 data levels, and the material swatch shown beside material buttons.

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

struct volume_object;

// Colour and opacity per data level, each 0 to 1, from rows in order of rising
// level with smoothstep blends between them; levels 0 and 1 are always
// transparent and the others' opacity becomes 1 - (1 - a^p1)^p2.
void create_volume_maps(float *rgba, double p1, double p2, float *material);

// The same interpolation, of `count` rows, before any opacity shaping: seven
// channels per level (red, green, blue, opacity, roughness, metallic,
// anisotropy). No usable row gives a grey ramp of rising opacity.
void interpolate_volume_rows(const volume_object *rows, int count, float channels[256][7]);

// A shaded sphere of the colour and material values filling the size, with a
// soft one-pixel rim and transparent corners.
wxImage create_material_image(wxSize size, const wxColour &colour, double metallic, double roughness,
                              double anisotropy);
