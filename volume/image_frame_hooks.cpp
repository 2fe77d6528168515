#include "volume/image_frame_hooks.h"

#include "resources/frames_file.h"
#include "volume/dicom_utility.h"

namespace {

long read_image_frame(const wxString &path, long frame, long index, unsigned short *pixels16, unsigned char *pixels8) {
  return dicom_utility::read_dicom_data(wxFileName(path), frame, index, pixels16, pixels8, nullptr);
}
bool image_eight_bit() { return dicom_utility::dicom.eight_bit; }
wxString image_source() { return dicom_utility::dicom.source; }

} // namespace

void install_image_frame_hooks() { set_image_frame_hooks({read_image_frame, image_eight_bit, image_source}); }
