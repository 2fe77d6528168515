#pragma once
// Section procedures of the data file, attached by the catalogue. A parse
// procedure takes the value text of one line of its section; a write-out
// procedure writes the section's complete lines (line feeds, UTF-8) and
// reports the stream's state.

#include <wx/stream.h>
#include <wx/string.h>

// End of the header: supplies the header values the file left out and checks
// the frame description (data_sections.cpp).
bool parse_end_header(const wxString &text);
// The frame list of imported image data (data_sections.cpp).
bool parse_dicom_frame_list(const wxString &text);
bool write_out_dicom_frame_list(wxOutputStream &out);
// Comment lines (data_sections.cpp).
bool parse_comment(const wxString &text);
bool write_out_comment(wxOutputStream &out);

// Sections whose record formats come with the data-file code
// (data_sections_pending.cpp, replaced there).
bool parse_contour_dat(const wxString &text);
bool write_out_contour_dat(wxOutputStream &out);
bool parse_object_dat(const wxString &text);
bool write_out_object_dat(wxOutputStream &out);
bool parse_volume_dat(const wxString &text);
bool write_out_volume_dat(wxOutputStream &out);
bool parse_reslice(const wxString &text);
bool write_out_reslice(wxOutputStream &out);
bool parse_curve_dat(const wxString &text);
bool write_out_curve_dat(wxOutputStream &out);
bool parse_fiducial_dat(const wxString &text);
bool write_out_fiducial_dat(wxOutputStream &out);
bool parse_landmark_dat(const wxString &text);
bool write_out_landmark_dat(wxOutputStream &out);
bool parse_image_dat(const wxString &text);
bool write_out_image_dat(wxOutputStream &out);
bool parse_bin_im_filename(const wxString &text);
bool write_out_bin_im_filename(wxOutputStream &out);
// The file of each frame of image data (frame_file_lines.cpp), written after
// the frame lines by the frame lines' writer.
bool parse_frame_file(const wxString &text);
bool write_out_frame_file(wxOutputStream &out);
// What each of those frames holds (RES_FRAME_PIXELS), written after them.
bool parse_frame_pixels(const wxString &text);
