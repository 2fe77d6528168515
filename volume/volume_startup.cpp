#include "volume/volume_startup.h"

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "volume/colour_tables.h"
#include "volume/dicom_utility.h"

void install_volume_code() {
  set_window_dicom_proc(&dicom_utility::window_dicom);
  dicom_utility::clear_dicom();
}

void delete_document_globals() {
  delete colourmap;
  colourmap = nullptr;
  delete bufp;
  bufp = nullptr;
  delete res;
  res = nullptr;
}
