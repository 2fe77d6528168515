#pragma once
// One OpenGL paint at a time across every canvas of the program: in_opengl_draw
// is held while a canvas draws, so that paints let through by a progress dialog
// during long GL work never interleave two contexts' calls. A paint refused
// meanwhile is not lost: its window is asked to paint again when the holder ends.

class wxWindow;

// Takes in_opengl_draw for a paint of `window`. False when another paint holds
// it; `window` then gets a paint after that one ends.
bool begin_gl_paint(wxWindow *window);
// Releases in_opengl_draw and asks each window refused meanwhile for a paint.
void end_gl_paint();
