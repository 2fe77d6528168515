// A reslice builder's life: what it watches, when its image goes stale and is
// rebuilt, and how RESLICE tells the views.

#include "analysis/reslice_internals.h"

#include "analysis/image_correlation.h"
#include "analysis/panorama_internals.h"

#include "resources/res_catalogue.h"
#include "resources/res_watch.h"
#include "volume/colour_tables.h"

#include <algorithm>
#include <new>

// Keeps a reslice image in step with the resources it is computed from. A builder for a public
// plane uses an entry of the RES_RESLICE array, watches its inputs, and on a change clears valid,
// rebuilds and writes RESLICE for the views. A builder with any other index owns a private info
// with id -1, watches nothing, and builds when reslice() is called. Both kinds go through
// build_reslice(), where valid says whether image may be handed out and stale_during_build carries
// a change that arrives in mid-build.
reslice_internals::reslice_internals(int index, int width, int height) {
  const bool public_plane = index >= 0 && index < res_reslice_planes;
  if (public_plane) {
    info = &res->RES_RESLICE->read(nullptr)[index];
    change_functor =
        std::make_unique<pmf_functor<reslice_internals>>(this, &reslice_internals::change_reslice_internals);
    if (width > 0 && height > 0) {
      info->width = width;
      info->height = height;
    }
  } else {
    info = new reslice_info;
    info->id = -1;
    if (width > 0 && height > 0) {
      info->width = width;
      info->height = height;
    }
  }
  info->engine = this;
  xy_res = z_res = 1;
  base_functor *proc = change_functor.get();
  if (proc)
    for (base_res_t *r :
         std::initializer_list<base_res_t *>{res->RES_BUF_FRAMES, res->RES_DICOM_REDRAW, res->RES_MASKED_DATA,
                                             res->RES_CMAP_LABELS, res->RES_CORRECTED_POS, res->RES_CORRECTED_PRESSURE,
                                             res->RES_CMAP_CHANGED, res->RES_BUF_WIDTH, res->RES_BUF_HEIGHT})
      watch_resource(r, proc, &watched);
  if (proc) watch_resource(res->RES_DYNAMIC_UPDATE, proc, &watched);
  read_calibration(proc);
  if (proc) watch_resource(res->RES_POS_REC, proc, &watched);

  if (res->RES_BUF_FRAMES->value > 0 && res->RES_POS_REC->value) {
    if (!public_plane) {
      // A private builder only gets its plane here; the first reslice() call does the building, so
      // override_xy_res() can still come first at no cost.
      info->set_reslice_for_min_voxels(true);
      return;
    }
    if (!info->located) info->set_plane_to_default_location();
  } else if (!public_plane) {
    return;
  }
  build_reslice();
  // Making a builder is no change of the document.
  const bool loading = base_res_t::loading_file;
  // The earlier flag is put back afterwards, not simply cleared, so a builder made during a file
  // load leaves that load still marked as loading.
  base_res_t::set_loading_file(true);
  raise_reslice();
  base_res_t::set_loading_file(loading);
}

reslice_internals::~reslice_internals() {
  // Id -1 marks the info this builder allocated itself; any other info is an element of the
  // resource's array and must not be deleted.
  if (info && info->id == -1) {
    delete info;
  } else {
    if (change_functor) unwatch_resources(change_functor.get(), watched);
    // The entry is cleared only if it still names this builder, so a later one registered there is
    // kept.
    if (info && info->engine == this) info->engine = nullptr;
  }
  delete[] image;
}

void reslice_internals::read_calibration(base_functor *proc) {
  auto get = [&](double_res_t *r) {
    // The constructor passes the functor to subscribe; change_reslice_internals() passes null and
    // only rereads the values.
    if (proc && std::find(watched.begin(), watched.end(), r) == watched.end()) watch_resource(r, proc, &watched);
    return r->value;
  };
  const double x = get(res->RES_XTRANS), y = get(res->RES_YTRANS), z = get(res->RES_ZTRANS);
  const double az = get(res->RES_AZIMUTH), el = get(res->RES_ELEVATION), ro = get(res->RES_ROLL);
  yscale = get(res->RES_YSCALE);
  xscale = get(res->RES_XSCALE);
  inverse_calibration.inverse(x, y, z, az, el, ro);
  calibration.forward(x, y, z, az, el, ro);
}

unsigned char *reslice_internals::reslice() {
  if (!valid && info->id == -1) build_reslice();
  return valid ? image : nullptr;
}

void reslice_internals::build_reslice() {
  if (busy) return;
  // A change reached while building (a progress dialog lets events in) makes
  // that image stale: one fresh build follows.
  for (int round = 0; round < 2; ++round) {
    // Cleared at the start of each round, so only a change during that round counts. If both
    // rounds are disturbed, valid stays false.
    stale_during_build = false;
    bool done = false;
    try {
      done = build_once();
    } catch (const std::bad_alloc &) {
      // A working list could not grow: no image, as for any failed allocation.
      delete[] image;
      // Without the null, the destructor would free the same memory again.
      image = nullptr;
    }
    valid = done && !stale_during_build;
    if (!stale_during_build) return;
  }
}

void reslice_internals::raise_reslice() {
  res->RESLICE->write_no_changeprocs(info->id, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
}

void reslice_internals::set_reslice_plane_from_current_info(bool announce) {
  valid = false;
  // While busy, the build_reslice() call below returns at once; this flag is what makes the
  // running build go round again.
  if (busy) stale_during_build = true;
  if (info->id == -1) return;
  build_reslice();
  if (announce) raise_reslice();
}

void reslice_internals::set_reslice_plane_pressure(bool on) {
  if (on == pressure) return;
  pressure = on;
  valid = false;
  if (busy) stale_during_build = true;
  if (info->id == -1) return;
  build_reslice();
  raise_reslice();
}

void reslice_internals::override_xy_res(int step) {
  // The image is dropped only for a real change of step, and the next reslice() rebuilds it.
  if (info->id != -1 || step < 1 || step == xy_res) return;
  xy_res = step;
  valid = false;
}

void reslice_internals::change_reslice_internals() {
  if (res->RES_BUF_WIDTH->changed || res->RES_BUF_HEIGHT->changed) valid = false;
  bool calibration_changed = false;
  for (base_res_t *r :
       std::initializer_list<base_res_t *>{res->RES_XTRANS, res->RES_YTRANS, res->RES_ZTRANS, res->RES_AZIMUTH,
                                           res->RES_ELEVATION, res->RES_ROLL, res->RES_XSCALE, res->RES_YSCALE})
    calibration_changed = calibration_changed || r->changed;
  if (calibration_changed) {
    read_calibration(nullptr);
    valid = false;
  }
  if (res->RES_DYNAMIC_UPDATE->changed) {
    if (res->RES_DYNAMIC_UPDATE->value) {
      int x = 1, z = 1;
      if (colourmap) colourmap->get_reslice_resolutions(&x, &z);
      // A step below 1 becomes 1. Valid is left alone, so the present image stands until something
      // else makes it stale.
      xy_res = std::max(x, 1);
      z_res = std::max(z, 1);
    } else {
      if (xy_res != 1) {
        xy_res = 1;
        valid = false;
      }
      if (z_res != 1) {
        z_res = 1;
        // The z step matters only to a thick plane: going from 3 back to 1 with a half thickness
        // of 0 keeps the image.
        if (info->slice_half_thickness > 0) valid = false;
      }
    }
  }
  if (res->RES_POS_REC->changed || res->RES_BUF_FRAMES->changed) {
    if (res->RES_POS_REC->value && res->RES_BUF_FRAMES->value > 0) info->set_plane_to_default_location();
    valid = false;
  }
  for (base_res_t *r :
       std::initializer_list<base_res_t *>{res->RES_DICOM_REDRAW, res->RES_CORRECTED_POS, res->RES_CORRECTED_PRESSURE,
                                           res->RES_MASKED_DATA, res->RES_CMAP_LABELS})
    if (r->changed) valid = false;
  // Valid may already be false from a failed build, so any watched change also retries that.
  if (valid) return;
  if (busy) {
    stale_during_build = true;
    return;
  }
  build_reslice();
  raise_reslice();
}

void install_reslice_engine() {
  document_objects.free_reslice_internals = [](reslice_internals *e) { delete e; };
  document_objects.free_panorama = [](panorama_internals *p) { delete p; };
  document_objects.free_correlation = [](image_correlation *c) { delete c; };
  document_objects.reslice_from_current_info = [](reslice_internals *e, bool announce) {
    e->set_reslice_plane_from_current_info(announce);
  };
}

void keep_reslice_engines(const bool needed[4]) {
  reslice_info *planes = res ? res->RES_RESLICE->value : nullptr;
  if (!planes) return;
  // Unwanted builders go first, so their images are freed before new ones are built.
  for (int k = 0; k < res_reslice_planes; ++k)
    if (!needed[k] && planes[k].engine) delete planes[k].engine;
  // The pointer is not lost: the constructor stores it in the plane's engine, through which the
  // loop above later deletes it.
  for (int k = 0; k < res_reslice_planes; ++k)
    if (needed[k] && !planes[k].engine) new reslice_internals(k);
}
