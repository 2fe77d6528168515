#pragma once
// A document for the object operations: eight posed frames 0.1 cm apart along z
// (32 x 32 pixels of 0.05 cm), objects given square contours on frames, tiny
// surfaces standing for imported or derived ones, and landmarks and curves.

#include "core/objects.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "support/posed_frames.h"
#include "support/store_fixture.h"
#include "support/tiny_surface.h"
#include "surface/surface_interp.h"

#include <initializer_list>

class objects_fixture : public store_fixture {
protected:
  void SetUp() override {
    store_fixture::SetUp();
    install_surface_record();
    make_catalogue();
    res->RES_XSCALE->write_no_changeprocs(0.05);
    res->RES_YSCALE->write_no_changeprocs(0.05);
    res->RES_ZSCALE->write_no_changeprocs(0.1);
    base_res_t::make_pending_writes_happen();
    std::vector<std::vector<float>> poses;
    for (int f = 0; f < 8; ++f)
      poses.push_back({0, 0, 0.1f * f, 0, 0, 0});
    load_posed_frames(32, 32, poses);
    // Every slot named and coloured as a new document has them.
    clear_object(true, false, false, -1, -1, -1);
    base_res_t::make_pending_writes_happen();
    // One update per built surface: the one at its last contour.
    saved_interval = surface_interp::progress_interval_us;
    surface_interp::progress_interval_us = 1000000000L;
  }
  void TearDown() override {
    surface_interp::progress_interval_us = saved_interval;
    base_res_t::disable_undo();
    store_fixture::TearDown();
  }

  contour_object &object(int i) { return res->RES_OBJECT->read(nullptr)[i]; }
  surface_interp *&surface(int i) { return res->RES_SURFACE->read(nullptr)[i]; }

  // A square of side 12 pixels round (16, 16) on each frame given.
  void give_contours(int i, std::initializer_list<int> frames) {
    for (int f : frames) {
      contour c;
      c.closed = true;
      c.vertices = {{10, 10}, {22, 10}, {22, 22}, {10, 22}};
      object(i).insert_at_frame(f, c);
      updated_object(false, true, false, i, f, -1, true);
    }
    base_res_t::make_pending_writes_happen();
  }
  // A surface of one triangle; derived from `source` when it is 0 or more.
  surface_interp *give_surface(int i, int source = -1) {
    delete surface(i);
    surface(i) = tiny_surface(i);
    surface(i)->assoc_object_no = source;
    updated_object(false, false, true, i, -1, -1, false);
    base_res_t::make_pending_writes_happen();
    return surface(i);
  }
  // Gives a surface thickness mapped at every point, so layers can be built on it.
  static void map_thickness(surface_interp *s) {
    const int64_t n = s->get_surf()->np;
    s->vertex_thickness.reset(new double[n]);
    s->vertex_offset.reset(new double[n]);
    s->vertex_thickness_error.reset(new double[n]);
    for (int64_t k = 0; k < n; ++k)
      s->vertex_thickness[k] = 2.0, s->vertex_offset[k] = 0.0, s->vertex_thickness_error[k] = 0.1;
  }
  void set_current(long i) { res->CURRENT_OBJECT->write(i); }

  long saved_interval = 0;
};
