/*
 * Installs, resets and deletes state the volume code keeps in globals; the reset works by plain
 * assignment, so a new static stays as it was until it gets a line here.
 */
#include "volume/volume_startup.h"

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "volume/colour_tables.h"
#include "volume/dicom_utility.h"
#include "volume/volume_presets.h"

void install_volume_code() {
  set_window_dicom_proc(&dicom_utility::window_dicom);
  dicom_utility::clear_dicom();
}

void reset_volume_statics() {
  dicom_utility::dicom = dicom_t();
  dicom_utility::clear_dicom();
  dicom_utility::filtering_in_3d = false;
  dicom_utility::checked_seriesuid.clear();
  dicom_utility::checked_size = 0;
  dicom_utility::checked_xscale = dicom_utility::checked_yscale = 0;
  dicom_utility::set_checked = false;
  dicom_utility::multi_frame_file.clear();
  dicom_utility::is_qct = dicom_utility::is_mhd = dicom_utility::is_nrrd = false;
  dicom_utility::is_hdr = dicom_utility::is_image = false;
  dicom_utility::data_ended = false;
  dicom_utility::frame_refused = false;
  dir_info.clear();
  // Otherwise a window kept by an earlier default load could still be applied to the next 16-bit
  // HU data.
  forget_loaded_preset();
}

void delete_document_globals() {
  delete colourmap;
  // Nulling after delete makes a second call harmless.
  colourmap = nullptr;
  delete bufp;
  bufp = nullptr;
  delete res;
  res = nullptr;
}
