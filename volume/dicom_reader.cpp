// Stand-in for the DICOM file reader, which lives in this file once it lands
// (take that version whole): until then no file reaches a DICOM reader, so
// files the other readers do not take are simply not recognised.
#include "volume/dicom_utility.h"

long dicom_utility::read_dicom_file(wxFileName, long, long, unsigned short *, unsigned char *, float *, bool) {
  return 0;
}
