// The 3D view's drawing passes whose drawing has not landed yet: the paint pass
// already calls each in its place, and each does nothing until it is replaced.
// This file goes when it is empty.

#include "view3d/outline_canvas.h"

void outline_canvas::volume_render(bool, bool, bool) {}
