/*
 * Makes the catalogue's resources from the list in res_catalogue.inc, ties the data file's
 * sections to them, and takes everything down again. The constructor gives the list's macros a
 * meaning that creates each resource and stores it both in its typed member and in its slot.
 * Objects whose types are handled elsewhere are made and freed through the procedures in
 * document_objects, which therefore have to be set before the catalogue is constructed. The
 * destructor empties the undo history, then frees the document's objects, then deletes the
 * resources that pointed to them.
 */
#include "resources/res_catalogue.h"

#include "core/cpu_power.h"
#include "core/version.h"
#include "resources/data_sections.h"

resource_t *res = nullptr;
document_object_procs document_objects;
const char *resource_t::cpu_info_path = "/proc/cpuinfo";

namespace {

// With no procedure set this yields null, so a catalogue can be built without that part of the
// program; release_document tests the value before freeing it.
thickness *make_thickness() { return document_objects.make_thickness ? document_objects.make_thickness() : nullptr; }
fit_model *make_fit_model() { return document_objects.make_fit_model ? document_objects.make_fit_model() : nullptr; }
wrl_object *make_wrl_object() {
  return document_objects.make_wrl_object ? document_objects.make_wrl_object() : nullptr;
}

// Each plane's id equals its index. The array comes from new[], which is why release_document
// gives the planes back with delete[].
reslice_info *make_reslice_planes() {
  auto *planes = new reslice_info[res_reslice_planes];
  for (int k = 0; k < res_reslice_planes; ++k)
    planes[k].id = k;
  return planes;
}

// Section procedures of the data file, attached to their resources.
struct section_procs {
  base_res_t *resource;
  bool (*parse)(const wxString &);
  // Null for a section that is read but has no writer of its own, as with RES_END_HEADER.
  bool (*write_out)(wxOutputStream &);
};

} // namespace

resource_t::resource_t() {
  const char *cpu_info_path = resource_t::cpu_info_path;
// Turns a group number into its bit, so that groups can be combined in one mask: G(0) | G(3) is 1
// + 8 = 9. Numbers must stay below 32, as unsigned long has no more bits than that on some
// platforms.
#define G(i) (1ul << (i))
// The order of the entries is the order of construction, while slot_ only picks the place in
// slots. The header includes the same list with macros that declare the members, so a parameter
// added here has to be added there too.
#define KEL_RES(number, slot_, member, keyword, kind, start, file, groups)                                             \
  member = new kind(start, keyword, file, groups);                                                                     \
  slots[slot_] = member;
// A flag's entry carries neither kind nor start value, hence two parameters fewer than KEL_RES.
#define KEL_FLAG(number, slot_, member, keyword, file, groups)                                                         \
  member = new flag_res_t(keyword, file, groups);                                                                      \
  member->undoable = true;                                                                                             \
  member->write_count = 0;                                                                                             \
  slots[slot_] = member;
#include "resources/res_catalogue.inc"
#undef KEL_RES
#undef KEL_FLAG
#undef G

  // This table can be filled only after the list above has run, because the members are null until
  // then. RES_FRAME_FILE and RES_FRAME_PIXELS have separate parsers but share one writer.
  const section_procs sections[] = {
      {RES_END_HEADER, parse_end_header, nullptr},
      {RES_DICOM_FRAME_LIST, parse_dicom_frame_list, write_out_dicom_frame_list},
      {COMMENT, parse_comment, write_out_comment},
      {CONT, parse_contour_dat, write_out_contour_dat},
      {OBJECT, parse_object_dat, write_out_object_dat},
      {VOLUME, parse_volume_dat, write_out_volume_dat},
      {RESLICE, parse_reslice, write_out_reslice},
      {CURVE, parse_curve_dat, write_out_curve_dat},
      {FIDUCIAL, parse_fiducial_dat, write_out_fiducial_dat},
      {LANDMARK, parse_landmark_dat, write_out_landmark_dat},
      {IM, parse_image_dat, write_out_image_dat},
      {RES_BIN_IM_FILENAME, parse_bin_im_filename, write_out_bin_im_filename},
      {RES_FRAME_FILE, parse_frame_file, write_out_frame_file},
      {RES_FRAME_PIXELS, parse_frame_pixels, write_out_frame_file},
  };
  for (const section_procs &s : sections) {
    s.resource->set_parse_proc(s.parse);
    s.resource->set_write_out_proc(s.write_out);
  }
  RES_FRAME_FILE->unsaved_text = "Frames found at new places in their folder";
  RES_FRAME_PIXELS->unsaved_text = "Frames whose files were written again";
  // The probe calibration, the pixel and frame sizes, the manual sweep's span
  // and the 3D view's directions place things in space.
  for (double_res_t *r : {RES_XTRANS, RES_YTRANS, RES_ZTRANS, RES_AZIMUTH, RES_ELEVATION, RES_ROLL, RES_XSCALE,
                          RES_YSCALE, RES_ZSCALE, RES_POS_MANUAL_SPAN, RES_OUTLINE_VIEWX_X, RES_OUTLINE_VIEWX_Y,
                          RES_OUTLINE_VIEWX_Z, RES_OUTLINE_VIEWZ_X, RES_OUTLINE_VIEWZ_Y, RES_OUTLINE_VIEWZ_Z})
    r->geometry = true;
}

// Works on the value fields directly, so freeing the document queues no writes and runs no change
// procedures. Several pointers are left as they were after their objects are gone, so this may run
// only once, with the resources deleted right afterwards.
void resource_t::release_document() {
  // The panorama engine and a pending correction first: the panorama reads the correction.
  if (panorama_internals *panorama = RES_PANORAMA->value) {
    // Cleared before the call, so that code run by the freeing procedure finds null here and not
    // an object half taken apart.
    RES_PANORAMA->value = nullptr;
    if (document_objects.free_panorama) document_objects.free_panorama(panorama);
  }
  if (image_correlation *correction = RES_CORRELATION->value) {
    RES_CORRELATION->value = nullptr;
    if (document_objects.free_correlation) document_objects.free_correlation(correction);
  }
  // Image builders of planes 3, 2, 1 and 0, then the planes.
  reslice_info *planes = RES_RESLICE->value;
  if (planes) {
    // The engines hang from the plane records, so they have to be freed before the array itself is
    // deleted.
    for (int k = res_reslice_planes - 1; k >= 0; --k) {
      reslice_internals *engine = planes[k].engine;
      planes[k].engine = nullptr;
      if (engine && document_objects.free_reslice_internals) document_objects.free_reslice_internals(engine);
    }
    delete[] planes;
  }

  contour_object *objects = RES_OBJECT->value;
  surface_interp **surfaces = RES_SURFACE->value;
  // Does nothing for a missing array or an empty entry, and clears the entry before freeing, so no
  // surface is freed twice.
  auto free_surface = [&](int i) {
    if (!surfaces || !surfaces[i]) return;
    surface_interp *s = surfaces[i];
    surfaces[i] = nullptr;
    if (document_objects.free_surface) document_objects.free_surface(s);
  };
  // The user's objects lose their contours and surfaces.
  for (int i = 0; i < res_object_count - 1; ++i) {
    // Contours and surfaces are tested separately, since either array may be absent. The loop
    // stops one short because the last record belongs to the shape model.
    if (objects) objects[i].sets.clear();
    free_surface(i);
  }
  // The shape model's record is reset on its own.
  if (objects) {
    contour_object &model = objects[res_object_count - 1];
    model.opacity = 1.0;
    model.roughness = 0.4;
    model.metallic = 0.0;
    model.anisotropy = 0.0;
    model.volume = 0.0;
    model.solid = true;
    for (contour_set &set : model.sets) {
      set.frame = -1;
      set.area = -1.0;
      set.contours.clear();
    }
    model.sets.clear();
  }
  // Stands outside the test of objects, so the model's surface is freed even when there is no
  // object array.
  free_surface(res_object_count - 1);

  // Deleting null is harmless, so the plain deletes need no test; values freed through
  // document_objects need both the value and the procedure.
  delete[] RES_VOLUME->value;
  delete RES_LANDMARKS->value;
  if (RES_THICKNESS->value && document_objects.free_thickness) document_objects.free_thickness(RES_THICKNESS->value);
  delete COMMENT->value;
  delete RES_DICOM_FRAME_LIST->value;
  delete RES_FRAME_FILE->value;

  // Not listed for release, but nothing else holds them at exit.
  delete[] objects;
  // This frees only the array of pointers; the surfaces themselves had to go first, through
  // free_surface.
  delete[] surfaces;
  delete RES_CURVE->value;
  if (RES_FIT_MODEL->value && document_objects.free_fit_model) document_objects.free_fit_model(RES_FIT_MODEL->value);
  if (RES_WRL_OBJECT->value && document_objects.free_wrl_object)
    document_objects.free_wrl_object(RES_WRL_OBJECT->value);
}

resource_t::~resource_t() {
  // The history names these resources and keeps surfaces of this document.
  base_res_t::reset_undo();
  // Has to precede delete_all_resources, because it reaches every object through the value of a
  // resource that must still exist.
  release_document();
  base_res_t::delete_all_resources();
  // Cleared last, so procedures called during the release can still go through res. If res names
  // another catalogue, it is left alone.
  if (res == this) res = nullptr;
}
