#pragma once
// The OpenGL state every view canvas shares.

// Held while a canvas draws (gl_paint_guard.h): one OpenGL paint at a time.
extern bool in_opengl_draw;
// The attribute list every canvas is made with; start-up fills it once the
// display's capabilities are known, and exit frees it.
extern int *wxglcanvas_attrib_list;
