#pragma once
// What every view canvas does until its drawing lands: paint the background colour.

#include <wx/glcanvas.h>

// The views' background ("#808080", the default of RES_BACKGROUND).
wxColour view_background();
// Makes the context current on the canvas (creating it on first use), clears to the
// background and swaps. Marks in_opengl_draw while it paints.
void paint_background(wxGLCanvas *canvas, wxGLContext *&context);
