#pragma once
// The object table: objects 0 to 199 are the user's, record 200 goes with the
// fitted shape model. Record operations are here; the change notification
// that needs the resource store is declared with it.

#include "core/colour.h"
#include "core/contour.h"

// Records in the object table: 200 user objects and the shape model's.
constexpr int object_records = 201;
constexpr int user_objects = 200;

// The default colour of an object: six hues in five shades, repeating every 30.
colour_t object_palette_colour(long object);

// The name user object `object` (0 to 199) has until the user names it
// ("Object 7"). Held once for each user object: clearing the table compares
// every name with it, and a formatted string per slot made each clear cost as
// much as the rest of it.
const wxString &default_object_name(long object);

// Fills the colour (four floats) and, when material is not null, material
// (roughness, metallic, anisotropy) tables of 201 entries for volume rendering:
// entry 0 is white (1, 1, 1, 1) with (0.4, 0, 0); entry k describes object k - 1.
// With objects null only entry 0 is written.
void create_object_maps(const contour_object *objects, float *rgba, float *material);
