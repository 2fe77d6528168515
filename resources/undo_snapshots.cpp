// Switching the undo engine on and off, with the snapshot copies of the
// document collections that the sections write their old state from.

#include "resources/undo_snapshots.h"
#include "resources/dq_resource.h"
#include "resources/res_catalogue.h"
#include "resources/undo_surfaces.h"

contour_object *saved_res_object = nullptr;
long saved_max_objects = 0;
long saved_max_contours = 0;
landmarks *saved_res_landmark = nullptr;
curve_set *saved_res_curve = nullptr;
volume_object *saved_res_volume = nullptr;
reslice_info *saved_res_reslice = nullptr;

namespace {

constexpr long group_landmarks = 2;  // "Landmark and curve data"
constexpr long group_contours = 4;   // "Object contour data"
constexpr long group_properties = 8; // "Object properties"
constexpr long group_general = 512;  // "General display settings"
constexpr long group_volume = 2048;  // "Volume display settings"

// Whether the object copy has followed the objects since it was made: only
// contour and object changes refresh it, and both belong to "Object contour
// data", so while only "Object properties" is recorded it falls behind.
bool object_copy_follows = false;

void copy_objects() {
  const contour_object *from = res ? res->RES_OBJECT->value : nullptr;
  for (int i = 0; i < saved_object_count; ++i) {
    contour_object &to = saved_res_object[i];
    if (!from) {
      to = contour_object();
      continue;
    }
    to.sets = from[i].sets;
    to.name = from[i].name;
    to.colour = from[i].colour;
    to.opacity = from[i].opacity;
    to.roughness = from[i].roughness;
    to.metallic = from[i].metallic;
    to.anisotropy = from[i].anisotropy;
    to.solid = from[i].solid;
  }
  saved_max_objects = saved_max_contours = base_res_t::get_max_objects();
}

void delete_objects() {
  delete[] saved_res_object;
  saved_res_object = nullptr;
  saved_max_objects = saved_max_contours = 0;
}

void copy_landmarks_and_curves() {
  const landmarks *l = res ? res->RES_LANDMARKS->value : nullptr;
  delete saved_res_landmark;
  saved_res_landmark = l ? new landmarks(*l) : new landmarks;
  const curve_set *c = res ? res->RES_CURVE->value : nullptr;
  delete saved_res_curve;
  saved_res_curve = c ? new curve_set(*c) : new curve_set;
}

void delete_landmarks_and_curves() {
  delete saved_res_landmark;
  saved_res_landmark = nullptr;
  delete saved_res_curve;
  saved_res_curve = nullptr;
}

void copy_volume() {
  if (!saved_res_volume) saved_res_volume = new volume_object[res_volume_rows];
  const volume_object *v = res ? res->RES_VOLUME->value : nullptr;
  if (v)
    for (int i = 0; i < res_volume_rows; ++i)
      saved_res_volume[i] = v[i];
}

void copy_reslice() {
  if (!saved_res_reslice) saved_res_reslice = new reslice_info[res_reslice_planes];
  const reslice_info *p = res ? res->RES_RESLICE->value : nullptr;
  for (int i = 0; i < res_reslice_planes; ++i) {
    if (p) saved_res_reslice[i] = p[i];
    saved_res_reslice[i].engine = nullptr;
  }
}

} // namespace

replay_snapshots::replay_snapshots() {
  // A copy that does not follow its collection is taken afresh: the object
  // copy falls behind the contours while only properties are recorded.
  objects = !saved_res_object;
  if (objects) saved_res_object = new contour_object[saved_object_count];
  if (objects || !object_copy_follows) copy_objects();
  marks = !saved_res_landmark || !saved_res_curve;
  if (marks) copy_landmarks_and_curves();
  volume = !saved_res_volume;
  if (volume) copy_volume();
  reslice = !saved_res_reslice;
  if (reslice) copy_reslice();
}

replay_snapshots::~replay_snapshots() {
  if (objects) delete_objects();
  if (marks) delete_landmarks_and_curves();
  if (volume) {
    delete[] saved_res_volume;
    saved_res_volume = nullptr;
  }
  if (reslice) {
    delete[] saved_res_reslice;
    saved_res_reslice = nullptr;
  }
}

void delete_undo_snapshots() {
  delete_objects();
  delete saved_res_landmark;
  saved_res_landmark = nullptr;
  delete saved_res_curve;
  saved_res_curve = nullptr;
  delete[] saved_res_volume;
  saved_res_volume = nullptr;
  delete[] saved_res_reslice;
  saved_res_reslice = nullptr;
  object_copy_follows = false;
}

void base_res_t::enable_undo() {
  const long groups = res ? res->RES_UNDO_GROUPS->value : 4046;

  if (groups & (group_contours | group_properties)) {
    // A copy that fell behind while contours were not recorded is taken afresh
    // when they are recorded again, since old contours are written from it.
    if (!saved_res_object) {
      saved_res_object = new contour_object[saved_object_count];
      copy_objects();
    } else if ((groups & group_contours) && !object_copy_follows) {
      copy_objects();
    }
    object_copy_follows = groups & group_contours;
  } else {
    delete_objects();
    object_copy_follows = false;
  }

  if (groups & group_landmarks) {
    if (!saved_res_landmark) copy_landmarks_and_curves();
  } else {
    delete_landmarks_and_curves();
  }

  if (groups & group_volume) {
    if (!saved_res_volume) copy_volume();
  } else {
    delete[] saved_res_volume;
    saved_res_volume = nullptr;
  }

  if (groups & group_general) {
    if (!saved_res_reslice) copy_reslice();
  } else {
    delete[] saved_res_reslice;
    saved_res_reslice = nullptr;
  }

  undo_enabled = true;
  refresh_surface_copy();
}

void base_res_t::disable_undo() {
  if (!undo_enabled) return;
  clear_undo_and_redo();
  forget_step_surfaces();
  delete_undo_snapshots();
  undo_enabled = false;
}
