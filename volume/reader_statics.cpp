/*
 * Puts the state shared through dicom_utility and dir_info back to defaults: a new description
 * replaces the old one whole, then tables, series checks and reader flags are cleared.
 */
#include "volume/reader_statics.h"

#include "volume/dicom_utility.h"

void reset_reader_statics() {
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
  dir_info.clear();
}
