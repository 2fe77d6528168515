#pragma once
// What every view canvas does until its drawing lands: paint the background colour.

#include <wx/glcanvas.h>

// Clear colour of the views from RES_BACKGROUND.
void clear_to_background();
// Makes the context current on the canvas (creating it on first use), clears to the
// background and swaps. Marks in_opengl_draw while it paints.
void paint_background(wxGLCanvas *canvas, wxGLContext *&context);
