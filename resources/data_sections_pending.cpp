// The data file's sections whose records the data-file code reads and writes.
// Until it does, they are registered under their keywords so the catalogue and
// the files keep their shape: each reads nothing, writes nothing and succeeds.
// Each is replaced in place by the real procedure.

#include "resources/data_sections.h"

bool parse_contour_dat(const wxString &) { return true; }
bool write_out_contour_dat(wxOutputStream &) { return true; }
bool parse_object_dat(const wxString &) { return true; }
bool write_out_object_dat(wxOutputStream &) { return true; }
bool parse_volume_dat(const wxString &) { return true; }
bool write_out_volume_dat(wxOutputStream &) { return true; }
bool parse_reslice(const wxString &) { return true; }
bool write_out_reslice(wxOutputStream &) { return true; }
bool parse_curve_dat(const wxString &) { return true; }
bool write_out_curve_dat(wxOutputStream &) { return true; }
bool parse_fiducial_dat(const wxString &) { return true; }
bool write_out_fiducial_dat(wxOutputStream &) { return true; }
bool parse_landmark_dat(const wxString &) { return true; }
bool write_out_landmark_dat(wxOutputStream &) { return true; }
bool parse_image_dat(const wxString &) { return true; }
bool write_out_image_dat(wxOutputStream &) { return true; }
bool parse_bin_im_filename(const wxString &) { return true; }
bool write_out_bin_im_filename(wxOutputStream &) { return true; }
