/*
 * Holds the shared description of the loaded volume, its per-frame tables and the list of series,
 * all static or global. A directory scan grows dir_info one classified file at a time. Resetting
 * empties the frame tables together but leaves dir_info and the checked reference values as they
 * were.
 */
#include "volume/dicom_utility.h"
#include "resources/res_catalogue.h"

std::vector<dir_class> dir_info;

// Three matching single-frame files with first indices 4, 5 and 7 give one record with frames 3
// and files {4, 5, 7}. Spacings are compared exactly, so the slightest difference starts a new
// series.
void file_into_series(const dir_class &found) {
  const wxString dir = found.file.GetPath(wxPATH_GET_VOLUME);
  for (dir_class &d : dir_info)
    if (d.is_dicom == found.is_dicom && d.series_uid == found.series_uid && d.width == found.width &&
        d.height == found.height && d.xscale == found.xscale && d.yscale == found.yscale &&
        d.file.GetPath(wxPATH_GET_VOLUME) == dir) {
      ++d.frames;
      d.files.push_back(found.first_index);
      return;
    }
  dir_info.push_back(found);
  dir_info.back().files = {found.first_index};
}

dicom_t dicom_utility::dicom;
std::vector<dicom_pose> dicom_utility::dicom_pos;
std::vector<double> dicom_utility::dicom_xscale;
std::vector<double> dicom_utility::dicom_yscale;
std::vector<long> dicom_utility::dicom_content;
bool dicom_utility::dicom_has_pos = false;
bool dicom_utility::filtering_in_3d = false;

// Empty or 0 means not yet set: the DICOM reader fills only such values and compares later frames
// with them.
wxString dicom_utility::checked_seriesuid;
long dicom_utility::checked_size = 0;
double dicom_utility::checked_xscale = 0;
double dicom_utility::checked_yscale = 0;
bool dicom_utility::set_checked = false;
wxString dicom_utility::multi_frame_file;

bool dicom_utility::is_qct = false;
bool dicom_utility::is_mhd = false;
bool dicom_utility::is_nrrd = false;
bool dicom_utility::is_hdr = false;
bool dicom_utility::is_image = false;
bool dicom_utility::data_ended = false;
bool dicom_utility::frame_refused = false;
long dicom_utility::load_number = 0;

dicom_utility::dicom_utility() {
  dicom_pos.clear();
  dicom_xscale.clear();
  dicom_yscale.clear();
  dicom_content.clear();
  clear_dicom();
}

dicom_utility::~dicom_utility() { clear_dicom(); }

void dicom_utility::clear_dicom() {
  dicom.loaded = false;
  dicom.oriented = false;
  dicom.source = "Unknown";
  dicom.units = "??";
  dicom_has_pos = false;
  // Release the memory, not just the entries: a closed document keeps nothing.
  std::vector<dicom_pose>().swap(dicom_pos);
  std::vector<double>().swap(dicom_xscale);
  std::vector<double>().swap(dicom_yscale);
  std::vector<long>().swap(dicom_content);
  // This list lives in the resource catalogue, so it is skipped while res is null; the tables
  // above are released either way.
  if (res) frame_file_list_t().swap(*res->RES_FRAME_FILE->value);
}
