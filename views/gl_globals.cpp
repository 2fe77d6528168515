/*
 * Defines the paint flag, initially clear, and the attribute list, initially null.
 */
#include "views/gl_globals.h"

bool in_opengl_draw = false;
int *wxglcanvas_attrib_list = nullptr;
