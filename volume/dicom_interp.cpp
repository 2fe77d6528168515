// Values of a frame between pixel centres, in data units.

#include "resources/res_catalogue.h"
#include "volume/bicubic.h"
#include "volume/dicom_utility.h"

namespace {

// Width, height and scaling are read on each call, so pixels must be a frame of the data loaded
// now. The padding value is passed already scaled: with hum 2, hub -1000 and padding 10 it is
// -980.
template <class P> double frame_value(const P *pixels, long x, long y, double fx, double fy) {
  const double hum = res->RES_DICOM_HUM->read(nullptr), hub = res->RES_DICOM_HUB->read(nullptr);
  return bicubic_value(pixels, res->RES_BUF_WIDTH->read(nullptr), res->RES_BUF_HEIGHT->read(nullptr), x, y, fx, fy, hum,
                       hub, dicom_utility::dicom.padding * hum + hub);
}

} // namespace

double dicom_utility::interp(unsigned short *pixels, long x, long y, double fx, double fy) {
  return frame_value(pixels, x, y, fx, fy);
}

double dicom_utility::interp(unsigned char *pixels, long x, long y, double fx, double fy) {
  return frame_value(pixels, x, y, fx, fy);
}
