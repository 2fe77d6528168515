/*
 * Converts the generated swatch image to a bitmap; an invalid image yields an empty bitmap
 * instead.
 */
#include "views/material_bitmap.h"

#include "volume/volume_maps.h"

wxBitmap create_material_bitmap(wxSize size, wxColour colour, double metallic, double roughness, double anisotropy) {
  const wxImage image = create_material_image(size, colour, metallic, roughness, anisotropy);
  return image.IsOk() ? wxBitmap(image) : wxBitmap();
}
