#pragma once
// The engines a visual page change makes and frees: the reslice builders of the
// four planes and the panorama held by RES_PANORAMA. Tests put a factory of their
// own in front of the real one to count and order the calls.

#include "app/logic/visual_page_rules.h"

// The factory that makes and frees real engines.
engine_factory real_engine_factory();
// The factory page changes use: `f` from now on, or the real one again with null.
void set_visual_engine_factory(const engine_factory *f);
const engine_factory &visual_engine_factory();

// Whether the 3D view can render volumes (it has shader programs); tests decide it
// with 0 (no) or 1 (yes), and give it back to the view with -1.
bool volume_rendering_available();
void override_volume_rendering(int available);
