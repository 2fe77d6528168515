#pragma once
// A toolkit mouse event as the views' mouse logic reads it. Scripts send the
// views made-up events, so only the event's own fields are read.

#include "views/logic/mouse_input.h"

class wxMouseEvent;

mouse_input mouse_input_of(const wxMouseEvent &event);
