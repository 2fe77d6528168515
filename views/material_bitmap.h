#pragma once
// The material swatch as a bitmap for buttons and table rows.

#include <wx/bitmap.h>
#include <wx/colour.h>

wxBitmap create_material_bitmap(wxSize size, wxColour colour, double metallic, double roughness, double anisotropy);
