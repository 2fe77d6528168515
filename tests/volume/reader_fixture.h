#pragma once
// The catalogue, the frame buffer and the volume description at start-up,
// and a loader that drives a volume through the reader protocol as the series
// loader does: header read, the batch applied, then frames 0, 1, 2, ...

#include "support/log_capture.h"
#include "volume_fixture.h"

#include "resources/dq_resource.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"

#include <array>
#include <string>
#include <vector>

struct loaded_frame {
  long result = 0;
  std::vector<unsigned short> p16;
  std::vector<unsigned char> p8;
  std::array<float, 6> pose{};
};

class reader_fixture : public volume_fixture {
protected:
  // Header read through read_dicom_data, then the batch applied.
  long read_header(const std::string &path) {
    const long r = dicom_utility::read_dicom_data(wxFileName(path), -1, 0, nullptr, nullptr, nullptr);
    base_res_t::make_pending_writes_happen();
    return r;
  }
  // Frame `frame` of the load, index = frame, buffers of the described size.
  loaded_frame read_frame(const std::string &path, long frame, long index) {
    loaded_frame f;
    const size_t n = (size_t)(width() * height());
    f.p16.assign(n, 0xABCD);
    f.p8.assign(n, 0xAB);
    f.pose.fill(-999);
    f.result = dicom_utility::read_dicom_data(wxFileName(path), frame, index, f.p16.data(), f.p8.data(), f.pose.data());
    return f;
  }
  // Header, then every frame. A single image's header gives no frame count;
  // the loader then sets one, as `single` does here.
  std::vector<loaded_frame> load(const std::string &path, long single = 0) {
    std::vector<loaded_frame> out;
    if (read_header(path) <= 0) return out;
    if (single > 0) res->RES_BUF_FRAMES->write(single);
    for (long k = 0; k < frames(); ++k)
      out.push_back(read_frame(path, k, k));
    return out;
  }

  static long width() { return res->RES_BUF_WIDTH->value; }
  static long height() { return res->RES_BUF_HEIGHT->value; }
  static long frames() { return res->RES_BUF_FRAMES->value; }
  static wxString file_value() { return res->RES_BIN_IM_FILENAME->value; }
};
