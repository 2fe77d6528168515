/*
 * Chooses between a plane and the panorama, and holds the replaceable functions through which the
 * views reach the image builders. The real functions look up the engine or the panorama at each
 * call, so they keep no pointer that could go stale. current_source gathers the state and leaves
 * the decision to choose_source, which reads no resources.
 */
#include "views/logic/reslice_source.h"

#include "analysis/panorama_internals.h"
#include "analysis/reslice_internals.h"
#include "resources/res_catalogue.h"

namespace {

reslice_view_services real_services() {
  reslice_view_services s;
  s.plane_image = [](const reslice_info &plane, long *w, long *h) -> const unsigned char * {
    reslice_internals *e = plane.engine;
    if (!e) return nullptr;
    // The size is read after reslice(), so it is the one that call left behind.
    const unsigned char *im = e->reslice();
    *w = e->built_width;
    *h = e->built_height;
    return im;
  };
  s.frame_line = [](const reslice_info &plane, long frame, vertex2d ends[2]) {
    return plane.engine && plane.engine->bscan_intersection(frame, ends);
  };
  s.snap_landmark = [](const reslice_info &plane, vertex2d &p) {
    return plane.engine ? plane.engine->snap_landmark(p) : -1L;
  };
  s.panorama_held = [] { return res->RES_PANORAMA->value != nullptr; };
  s.panorama_image = [](int *w, int *h) -> const unsigned char * {
    panorama_internals *p = res->RES_PANORAMA->value;
    if (!p) return nullptr;
    p->get_panorama_size(w, h);
    return p->panorama();
  };
  s.panorama_panoramic = [] {
    const panorama_internals *p = res->RES_PANORAMA->value;
    return p && p->is_panoramic_data();
  };
  s.panorama_frame = [](long frame, vertex3d *corners) {
    const panorama_internals *p = res->RES_PANORAMA->value;
    return p && p->bscan_intersection(frame, corners);
  };
  return s;
}

reslice_view_services &services_store() {
  // Built on first use and shared, so a replaced member is seen by every later caller.
  static reslice_view_services s = real_services();
  return s;
}

} // namespace

reslice_view_services &reslice_services() { return services_store(); }

void reset_reslice_services() { services_store() = real_services(); }

shown_source choose_source(const bool has_engine[4], bool panorama_held, bool panoramic) {
  shown_source s;
  // Plane 1 is passed over: with engines in 1, 2 and 3 the result is 3.
  for (int i : {0, 3, 2})
    if (has_engine[i]) {
      s.plane = i;
      break;
    }
  // The plane index stays set when the panorama wins, so test panorama first.
  if (panorama_held && (s.plane < 0 || panoramic)) s.panorama = true;
  return s;
}

reslice_info *reslice_plane(int index) {
  reslice_info *planes = res->RES_RESLICE->value;
  if (!planes || index < 0 || index >= res_reslice_planes) return nullptr;
  return &planes[index];
}

shown_source current_source() {
  bool engines[4] = {};
  for (int i = 0; i < 4; ++i)
    if (const reslice_info *p = reslice_plane(i)) engines[i] = p->engine != nullptr;
  reslice_view_services &s = reslice_services();
  // An empty std::function throws when called, so a missing member counts as false.
  const bool held = s.panorama_held && s.panorama_held();
  return choose_source(engines, held, held && s.panorama_panoramic && s.panorama_panoramic());
}
