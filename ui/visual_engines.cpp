/*
 * Supplies the functions that find, make and free the reslice and panorama engines, and answers
 * whether volumes can be rendered. Both answers can be replaced from outside:
 * visual_engine_factory prefers the chosen factory to the real one, and volume_rendering_available
 * obeys the override before it looks at the 3D view. The real factory holds no engine itself; its
 * functions look the planes and the panorama up in the resources at each call.
 */
#include "ui/visual_engines.h"

#include "analysis/panorama_internals.h"
#include "analysis/reslice_internals.h"
#include "app/kelmorant.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "view3d/outline_canvas.h"
#include "view3d/shader.h"

namespace {
// Kept as a bare pointer and not copied, so a factory set here must outlive its use.
const engine_factory *chosen_factory = nullptr;
int volume_override = -1;

reslice_info *planes() { return res ? res->RES_RESLICE->read(nullptr) : nullptr; }
} // namespace

engine_factory real_engine_factory() {
  engine_factory f;
  f.has_plane = [](int k) { return planes() && planes()[k].engine != nullptr; };
  // Width and height 0 keep the plane's stored size.
  f.make_plane = [](int k) { new reslice_internals(k, 0, 0); };
  // The builder's destructor unhooks it and clears the plane's pointer.
  f.free_plane = [](int k) { delete planes()[k].engine; };
  f.has_panorama = [] { return res && res->RES_PANORAMA->read(nullptr) != nullptr; };
  f.make_panorama = [](bool keep_size) { res->RES_PANORAMA->write(new panorama_internals(keep_size)); };
  // The panorama's destructor writes none into RES_PANORAMA and applies it.
  f.free_panorama = [] { delete res->RES_PANORAMA->read(nullptr); };
  return f;
}

void set_visual_engine_factory(const engine_factory *f) { chosen_factory = f; }

const engine_factory &visual_engine_factory() {
  static const engine_factory real = real_engine_factory();
  return chosen_factory ? *chosen_factory : real;
}

bool volume_rendering_available() {
  if (volume_override >= 0) return volume_override != 0;
  // A null at any link of this chain gives false.
  return main_win && main_win->outline_win && main_win->outline_win->shaders &&
         main_win->outline_win->shaders->installed != 0;
}

void override_volume_rendering(int available) { volume_override = available; }
