// The entry over the real readers, apart from the order itself so that code
// driving the order with other readers does not need them linked.
#include "volume/dicom_utility.h"

long dicom_utility::read_dicom_data(wxFileName file, long frame, long index, unsigned short *pixels16,
                                    unsigned char *pixels8, float *pose) {
  static const volume_readers real = {&read_qct_data, &read_mhd_data,   &read_nrrd_data,
                                      &read_hdr_data, &read_image_data, &read_dicom_file};
  return read_with(real, file, frame, index, pixels16, pixels8, pose);
}
