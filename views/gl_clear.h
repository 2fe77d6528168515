#pragma once
// What every view canvas does until its drawing lands: paint the background colour.

#include <wx/glcanvas.h>

// Clear colour of the views from RES_BACKGROUND.
void clear_to_background();
// Pixels move unchanged: no colour map, scales 1, biases and shifts 0, zoom 1, and
// unpacking of tightly packed rows in memory order.
void plain_pixel_transfer();
// Makes the context current on the canvas (creating it on first use), clears to the
// background and swaps; nothing while another canvas paints (it is painted when
// that one ends).
void paint_background(wxGLCanvas *canvas, wxGLContext *&context);
