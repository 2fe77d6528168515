#pragma once
// A 3D view with a scene of the test's making: landmarks that place it, posed
// frames, and surfaces built from hand-made meshes in object slots.

#include "view3d_fixture.h"

#include "core/landmark.h"
#include "surface/cut_meshes.h"
#include "surface/surface_interp.h"

#include <cmath>
#include <set>

class scene_fixture : public view3d_fixture {
protected:
  std::set<int> slots;

  void TearDown() override {
    for (int k : slots) {
      delete res->RES_SURFACE->value[k];
      res->RES_SURFACE->value[k] = nullptr;
    }
    view3d_fixture::TearDown();
  }

  // Centre (0, 0, 0) and an extent from two data landmarks at ±half along x.
  void place_scene(double half) {
    landmarks &l = *res->RES_LANDMARKS->value;
    l.add(vertex3d(-half, 0, 0), LMARK_DATA);
    l.add(vertex3d(half, 0, 0), LMARK_DATA);
    canvas->setup_centre_of_gravity();
    canvas->view.have_scene = true;
  }

  // A mesh in object slot k, coloured and translucent as asked.
  void add_surface(int k, const test_mesh &mesh, colour_t colour, double opacity, bool solid = true) {
    auto *s = new surface_interp(1, 0, 0, false, k, nullptr, from_mesh, -1);
    s->fill_direct(mesh.points, mesh.triangles);
    // Filling makes every triangle a side triangle: the caps are marked again.
    for (int64_t i = 0; i < s->surf.nt && i < int64_t(mesh.triangles.size()); ++i)
      s->surf.triangles[i].type = mesh.triangles[i].type;
    contour_object &o = res->RES_OBJECT->value[k];
    o.colour = colour;
    o.opacity = opacity;
    o.solid = solid;
    o.name = wxString::Format("Object %d", k);
    res->RES_SURFACE->value[k] = s;
    slots.insert(k);
    if (base_res_t::get_max_objects() <= k) base_res_t::set_max_objects(k + 1);
    canvas->view.surface_buffers_stale[k] = true;
  }

  static test_mesh moved(test_mesh m, const vertex3d &by) {
    for (point_t &p : m.points)
      p.pos += by;
    return m;
  }

  static bool reddish(const wxColour &c) { return c.Red() > c.Green() + 40 && c.Red() > c.Blue() + 40; }
  static bool bluish(const wxColour &c) { return c.Blue() > c.Green() + 40 && c.Blue() > c.Red() + 40; }
  static double brightness(const wxColour &c) { return c.Red() + c.Green() + c.Blue(); }
};
