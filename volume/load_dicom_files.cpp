// Series loading: not written yet; loading refuses every source.
#include "volume/dicom_utility.h"

long dicom_utility::load_dicom_files(wxFileName) { return 0; }
