// Until the DICOM file reader is linked in, files no other reader takes are
// simply not recognised. Weak, so the real reader replaces it without an edit;
// delete this file once it has landed.
#include "volume/dicom_utility.h"

__attribute__((weak)) long dicom_utility::read_dicom_file(wxFileName, long, long, unsigned short *, unsigned char *,
                                                          float *, bool) {
  return 0;
}
