// "Calibrate for BMD": the phantom marked by landmarks turns the scan's CT
// values into bone mineral density. The calibration itself is headless; this
// reads the frames and settings, shows the notices and stores the result.

#include "analysis/bmd_calibration.h"
#include "app/main_frame.h"
#include "core/dynabuf.h"
#include "resources/res_catalogue.h"

#include <wx/log.h>

namespace {

// A refusal is a message for the user; in a script it is the function's error.
void refusal_notice(const wxString &text) {
  if (base_res_t::in_script())
    wxLogError("%s", text);
  else
    wxLogMessage("%s", text);
}

} // namespace

void MainFrame::OnDICOMCalibrate(wxCommandEvent &) {
  resource_t &r = *res;
  const long count = r.RES_BUF_FRAMES->read(nullptr);
  if (count <= 0 || !r.RES_BUF_DICOM->read(nullptr)) return;
  // Shares of every frame's image keep the pixels alive for the run.
  std::vector<cip_t> images;
  images.reserve((size_t)count);
  bmd_frames frames;
  frames.width = r.RES_BUF_WIDTH->read(nullptr);
  frames.height = r.RES_BUF_HEIGHT->read(nullptr);
  for (long f = 0; f < count; ++f) {
    images.push_back(f < (long)bufp->images.size() ? bufp->imagecp(f) : cip_t());
    frames.pixels.push_back(images.back().ptr ? images.back().ptr->pixels16 : nullptr);
  }
  if (!frames.pixels[0]) return;
  for (long f = 0; f < (long)bufp->positions.size(); ++f)
    frames.poses.push_back(bufp->pose_of(f));

  bmd_setup setup;
  setup.xscale = r.RES_XSCALE->read(nullptr);
  setup.yscale = r.RES_YSCALE->read(nullptr);
  const double calibration[6] = {r.RES_XTRANS->read(nullptr),    r.RES_YTRANS->read(nullptr),
                                 r.RES_ZTRANS->read(nullptr),    r.RES_AZIMUTH->read(nullptr),
                                 r.RES_ELEVATION->read(nullptr), r.RES_ROLL->read(nullptr)};
  std::copy(calibration, calibration + 6, setup.calibration);
  setup.multiplier = r.RES_DICOM_HUM->read(nullptr);
  setup.offset = r.RES_DICOM_HUB->read(nullptr);
  setup.cortical_value = r.RES_THICKNESS_B->read(nullptr);

  const bmd_result result = calibrate_bmd(*r.RES_LANDMARKS->read(nullptr), frames, setup);
  if (!result.ok) {
    refusal_notice(result.refusal);
    return;
  }
  const bool quiet = base_res_t::in_script();
  if (!quiet) {
    for (const wxString &line : result.insert_notes)
      wxLogMessage("%s", line);
    if (!result.store_before_summary) wxLogMessage("%s", result.summary);
  }
  r.RES_DICOM_BMD_SCALE->write_no_changeprocs(result.scale);
  r.RES_DICOM_BMD_OFFSET->write_no_changeprocs(result.offset);
  r.RES_DICOM_BMD_PHANTOM->write_no_changeprocs(result.model);
  base_res_t::make_pending_writes_happen();
  if (!quiet && result.store_before_summary) wxLogMessage("%s", result.summary);
}
