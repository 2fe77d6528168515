#include "volume_fixture.h"

#include "core/version.h"
#include "volume/volume_res.h"
#include "volume/volume_startup.h"

#include <algorithm>

namespace {

// The resources of the volume code with their defaults and file masks; made
// here only while no catalogue has made them.
void make_missing_resources() {
  auto missing = [](const wchar_t *k) { return base_res_t::find_named_resource(wxString(k)) == nullptr; };
  struct long_def {
    const wchar_t *k;
    long v;
    unsigned long mask;
  } longs[] = {{L"RES_BUF_FRAMES", 0, 1},
               {L"RES_BUF_WIDTH", 512, 1},
               {L"RES_BUF_HEIGHT", 512, 1},
               {L"RES_DICOM_FILTER", 0, 10},
               {L"RES_DICOM_FILTER_Z", 0, 10},
               {L"RES_MASKED_DATA", 0, 2},
               {L"RES_THICKNESS_SCALE_MM", 40, 8},
               {L"RES_THICKNESS_CREATE_INNER", 3, 8},
               {L"RES_THICKNESS_CREATE_OUTER", 2, 8}};
  for (auto &d : longs)
    if (missing(d.k)) new long_res_t(d.v, d.k, d.mask, 1);
  struct double_def {
    const wchar_t *k;
    double v;
    unsigned long mask;
  } doubles[] = {{L"RES_DICOM_WIN_CENTRE", 1024, 26},
                 {L"RES_DICOM_WIN_WIDTH", 2048, 26},
                 {L"RES_DICOM_HUM", 1, 2},
                 {L"RES_DICOM_HUB", 0, 2},
                 {L"RES_ZSCALE", 0, 0},
                 {L"RES_XSCALE", 0.01, 2},
                 {L"RES_YSCALE", 0.01, 2},
                 {L"RES_ZTRANS", 0, 2},
                 {L"RES_AZIMUTH", 0, 2},
                 {L"RES_ELEVATION", 0, 2},
                 {L"RES_ROLL", 0, 2},
                 {L"RES_DICOM_BMD_SCALE", 1, 10},
                 {L"RES_DICOM_BMD_OFFSET", 0, 10},
                 {L"RES_LIGHTING_LEFT_RIGHT", 0.25, 8},
                 {L"RES_LIGHTING_UP_DOWN", -0.5, 8}};
  for (auto &d : doubles)
    if (missing(d.k)) new double_res_t(d.v, d.k, d.mask, 1);
  struct bool_def {
    const wchar_t *k;
    bool v;
    unsigned long mask;
  } bools[] = {{L"RES_POS_REC", true, 1},
               {L"RES_BUF_RF", false, 1},
               {L"RES_BUF_DICOM", false, 1},
               {L"RES_BUF_DOPPLER", false, 2},
               {L"RES_POS_MANUAL", false, 2},
               {L"RES_CORRECTED_POS", false, 2},
               {L"RES_CORRECTED_PRESSURE", false, 2},
               {L"RES_CMAP_LABELS", false, 0},
               {L"RES_INVERT_BSCAN", false, 2},
               {L"RES_IN_SCRIPT", false, 0},
               {L"RES_EXPERT_MODE", false, 0},
               {L"RES_CORRECT_HALF_PIXEL_OFFSET", true, 0}};
  for (auto &d : bools)
    if (missing(d.k)) new bool_res_t(d.v, d.k, d.mask, 1);
  struct text_def {
    const wchar_t *k;
    const char *v;
    unsigned long mask;
  } texts[] = {{L"RES_DICOM_UNITS", "??", 2},
               {L"RES_VERSION", SVERSION, 2},
               {L"RES_DICOM_BMD_PHANTOM", "No", 10},
               {L"RES_VOLUME_LANDMARK", "??", 10},
               {L"RES_LIGHTING_LANDMARK", "??", 10}};
  for (auto &d : texts)
    if (missing(d.k)) new wxString_res_t(d.v, d.k, d.mask, 1);
  for (const wchar_t *k : {L"RES_DICOM_REDRAW", L"IM", L"LANDMARK", L"CURVE"})
    if (missing(k)) new flag_res_t(k, 0, 1);
}

void reset_volume_statics() {
  dicom_utility::dicom = dicom_t();
  dicom_utility::clear_dicom();
  dicom_utility::filtering_in_3d = false;
  dicom_utility::checked_seriesuid.clear();
  dicom_utility::checked_size = 0;
  dicom_utility::checked_xscale = dicom_utility::checked_yscale = 0;
  dicom_utility::set_checked = false;
  dicom_utility::is_qct = dicom_utility::is_mhd = dicom_utility::is_nrrd = false;
  dicom_utility::is_hdr = dicom_utility::is_image = false;
  dir_info.clear();
}

} // namespace

void volume_fixture::SetUp() {
  store_fixture::SetUp();
  make_missing_resources();
  bufp = new dynabuf;
  reset_volume_statics();
  install_volume_code();
}

void volume_fixture::TearDown() {
  set_window_dicom_proc(nullptr);
  delete bufp;
  bufp = nullptr;
  reset_volume_statics();
  store_fixture::TearDown();
}

void volume_fixture::add_frame16(const std::vector<unsigned short> &pixels, const float *pose) {
  auto *p16 = new unsigned short[pixels.size()];
  std::copy(pixels.begin(), pixels.end(), p16);
  bufp->images.push_back(cip_t(nullptr, p16, 0));
  if (pose)
    bufp->positions.push_back(
        counted_array_ptr<float>(new float[6]{pose[0], pose[1], pose[2], pose[3], pose[4], pose[5]}));
  bufp->timestamps.push_back(bufp->timestamps.size());
}

void volume_fixture::set_long(const wchar_t *k, long v) { vres_long(k)->write(v); }
void volume_fixture::set_double(const wchar_t *k, double v) { vres_double(k)->write(v); }
void volume_fixture::set_bool(const wchar_t *k, bool v) { vres_bool(k)->write(v); }
void volume_fixture::set_text(const wchar_t *k, const wxString &v) { vres_text(k)->write(v); }
