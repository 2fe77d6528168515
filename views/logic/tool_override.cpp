/*
 * The setting is read at each call, so a change counts from the next press.
 */
#include "views/logic/tool_override.h"

#include "resources/res_catalogue.h"

long middle_override_tool() { return res->RES_MOUSE_MIDDLE_OVERRIDE->read(nullptr); }
long right_override_tool() { return res->RES_MOUSE_RIGHT_OVERRIDE->read(nullptr); }
