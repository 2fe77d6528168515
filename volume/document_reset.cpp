/*
 * Puts the document's resources back to an empty state and ends a load either way. Both endings
 * turn off the postponing of writes: apply_load lets the pending values through, while
 * abandon_load cancels them and then empties what is there. Much of the emptying works in place,
 * through bufp and the pointers the resources hold, so those objects must exist before
 * clear_static_resources runs.
 */
#include "volume/document_reset.h"

#include "core/dynabuf.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"

#include <algorithm>

void (*reset_volume_properties_proc)(volume_object *rows, int file_index) = nullptr;

void set_default_resources() {
  // Has to run before a file's own lines are read; run afterwards, it would overwrite what they
  // set.
  for (bool_res_t *r : {res->RES_BUF_DOPPLER, res->RES_BUF_RF, res->RES_BUF_DICOM, res->RES_POS_MANUAL,
                        res->RES_CORRECTED_POS, res->RES_CORRECTED_PRESSURE})
    r->write_no_changeprocs(false);
  res->RES_MASKED_DATA->write_no_changeprocs(0);
  res->RES_CMAP_LABELS->write_no_changeprocs(false);
  res->RES_INVERT_BSCAN->write_no_changeprocs(false);
  res->RES_DICOM_BMD_SCALE->write_no_changeprocs(1.0);
  res->RES_DICOM_BMD_OFFSET->write_no_changeprocs(0.0);
  res->RES_DICOM_BMD_PHANTOM->write_no_changeprocs("No");
  for (wxString_res_t *r : {res->RES_DICOM_UNITS, res->RES_VOLUME_LANDMARK, res->RES_LIGHTING_LANDMARK})
    r->write_no_changeprocs("??");
  res->RES_VERSION->write_no_changeprocs("3.6");
}

void clear_static_resources() {
  bufp->clear(0, 0);
  res->RES_DICOM_FRAME_LIST->value->clear();
  // Contours first: an object's name goes back to the default only when it
  // holds none, and the next document must not take over the names of this
  // one's drawn objects.
  clear_object(false, true, true, -1, -1, -1);
  clear_object(true, false, false, -1, -1, -1);

  reset_volume_rows();
  unplace_reslice_planes(res->RES_RESLICE->value);

  res->COMMENT->value->clear();

  res->RES_LANDMARKS->value->clear_data_landmarks();
  res->LANDMARK->write_no_changeprocs(-1, -2, -2, -2);

  res->RES_CURVE->value->clear();
  res->CURVE->write_no_changeprocs(-1, -2, -2, -2);

  dicom_utility::clear_dicom();
}

void reset_volume_rows() {
  volume_object *rows = res->RES_VOLUME->value;
  if (reset_volume_properties_proc)
    reset_volume_properties_proc(rows, -1);
  else
    std::fill(rows, rows + res_volume_rows, volume_object());
}

void unplace_reslice_planes(reslice_info *planes) {
  for (int i = 0; i < res_reslice_planes; ++i) {
    planes[i].normal = vertex3d(0, 0, 1);
    planes[i].centre = vertex3d(0, 0, 0);
    planes[i].up = vertex3d(0, 1, 0);
    planes[i].offset = 0;
    planes[i].located = false;
  }
}

void apply_load() {
  // The loading flag goes up before the pending writes are let through and comes down after them,
  // so that they take effect in loading mode.
  base_res_t::set_loading_file(true);
  base_res_t::set_postpone_writes(false);
  base_res_t::make_pending_writes_happen();
  base_res_t::set_loading_file(false);
  // Comes after the flush, so that a need to save raised by those writes is cleared too.
  base_res_t::clear_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY);
}

void abandon_load() {
  base_res_t::set_postpone_writes(false);
  // The failed file's values must be dropped before the flush below, which would otherwise write
  // them into the emptied document.
  base_res_t::cancel_all_pending_changes();
  clear_static_resources();
  base_res_t::make_pending_writes_happen();
  // Like a successful open, a failed one leaves no step to undo.
  base_res_t::clear_undo_and_redo();
}
