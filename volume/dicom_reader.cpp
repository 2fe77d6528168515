// The DICOM file reader: parses the file, then at its pixel data describes the
// volume (header read), files it into a series (classification) or reads one
// frame with its pose (frame read).
#include "resources/res_catalogue.h"
#include "volume/dicom_parse.h"
#include "volume/dicom_pixels.h"
#include "volume/dicom_pose.h"
#include "volume/dicom_utility.h"
#include "volume/mapped_file.h"
#include "volume/reader_common.h"
#include "volume/volume_limits.h"

#include <wx/log.h>

namespace {

// Images larger than this in either direction are refused: no scanner makes
// them, and a hostile Rows or Columns must not size a buffer.
constexpr int DICOM_MAX_SIDE = 16384;

void reader_warning(const wxString &text) {
  wxLogger(wxLOG_Warning, "dicom_utility", 0, "read_dicom_data", wxLOG_COMPONENT).Log("%s", text);
}

bool begins_with(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

bool structure_or_segmentation(const dicom_header &h) {
  return begins_with(h.modality, "SEG") || begins_with(h.modality, "RTSTRUCT");
}

// Pixel Spacing holds the row spacing (between rows, so along y) first and
// the column spacing (along x) second.
double x_spacing(const dicom_header &h) { return h.spacing_known ? h.spacing[1] : 0; }
double y_spacing(const dicom_header &h) { return h.spacing_known ? h.spacing[0] : 0; }

void set_reference_values(const dicom_header &h) {
  if (dicom_utility::checked_seriesuid.empty()) dicom_utility::checked_seriesuid = wxString::FromUTF8(h.series_uid);
  if (dicom_utility::checked_size == 0) dicom_utility::checked_size = (long)h.rows * h.columns;
  if (h.spacing_known && (dicom_utility::checked_xscale == 0 || dicom_utility::checked_yscale == 0)) {
    dicom_utility::checked_xscale = x_spacing(h);
    dicom_utility::checked_yscale = y_spacing(h);
  }
}

void write_header(const dicom_header &h, const dicom_intensity &in, const wxString &path) {
  res->RES_BUF_DICOM->write_no_changeprocs(true);
  res->RES_BUF_WIDTH->write_no_changeprocs(h.columns);
  res->RES_BUF_HEIGHT->write_no_changeprocs(h.rows);
  res->RES_POS_REC->write_no_changeprocs(h.position_known || h.slice_location_known);
  res->RES_BIN_IM_FILENAME->write_no_changeprocs(path);
  res->RES_XSCALE->write_no_changeprocs(h.spacing_known ? x_spacing(h) / 10 : 0.01);
  res->RES_YSCALE->write_no_changeprocs(h.spacing_known ? y_spacing(h) / 10 : 0.01);
  res->RES_XTRANS->write_no_changeprocs(0.0);
  res->RES_YTRANS->write_no_changeprocs(0.0);
  res->RES_ZTRANS->write_no_changeprocs(0.0);
  res->RES_AZIMUTH->write_no_changeprocs(0.0);
  res->RES_ELEVATION->write_no_changeprocs(0.0);
  res->RES_ROLL->write_no_changeprocs(0.0);
  res->RES_DICOM_WIN_CENTRE->write_no_changeprocs(h.window_centre);
  res->RES_DICOM_WIN_WIDTH->write_no_changeprocs(h.window_width);
  res->RES_DICOM_HUM->write_no_changeprocs(in.slope);
  res->RES_DICOM_HUB->write_no_changeprocs(in.intercept);
  res->RES_DICOM_UNITS->write_no_changeprocs(wxString::FromUTF8(in.units));
  if (h.multi_frame) {
    res->RES_BUF_FRAMES->write_no_changeprocs(h.number_of_frames);
    dicom_utility::multi_frame_file = path;
  }
}

long classify(const dicom_header &h, const wxFileName &file, long index) {
  if (structure_or_segmentation(h)) return 0;
  dir_class c;
  c.file = file;
  c.series_uid = wxString::FromUTF8(h.series_uid);
  c.description = wxString::FromUTF8(h.description);
  c.is_dicom = true;
  c.multi_frame = h.multi_frame;
  c.first_index = index;
  c.frames = h.multi_frame ? h.number_of_frames : 1;
  c.width = h.columns;
  c.height = h.rows;
  c.xscale = x_spacing(h);
  c.yscale = y_spacing(h);
  const wxString dir = file.GetPath(wxPATH_GET_VOLUME);
  for (dir_class &d : dir_info) {
    if (d.width == c.width && d.height == c.height && d.xscale == c.xscale && d.yscale == c.yscale &&
        d.series_uid == c.series_uid && d.file.GetPath(wxPATH_GET_VOLUME) == dir) {
      d.frames++;
      return (long)h.rows * h.columns;
    }
  }
  dir_info.push_back(c);
  return (long)h.rows * h.columns;
}

long read_frame(const dicom_header &h, const dicom_intensity &in, const mapped_file &f, const wxFileName &name,
                long frame, long index, unsigned short *pixels16, unsigned char *pixels8, float *pose) {
  set_reference_values(h);
  const long count = (long)h.rows * h.columns;
  if (dicom_utility::checked_seriesuid != wxString::FromUTF8(h.series_uid) || dicom_utility::checked_size != count)
    return 0;
  // The caller's buffers hold RES_BUF_WIDTH x RES_BUF_HEIGHT pixels.
  const long width = reader_common::pending_width(), height = reader_common::pending_height();
  if (width != h.columns || height != h.rows) {
    reader_warning(wxString::Format("The image file %s holds images of %d x %d pixels, not %ld x %ld as expected.",
                                    name.GetFullPath(), h.columns, h.rows, width, height));
    return 0;
  }
  const bool in_tables = frame >= 0 && frame < dicom_utility::table_frames();
  if (in_tables) {
    dicom_utility::dicom_xscale[frame] = x_spacing(h);
    dicom_utility::dicom_yscale[frame] = y_spacing(h);
  }
  if (h.spacing_known &&
      (x_spacing(h) != dicom_utility::checked_xscale || y_spacing(h) != dicom_utility::checked_yscale))
    return 0;

  bool eight_bit = false;
  if (h.bits_allocated == 8 && !pixels8) return 0;
  switch (dicom_decode_frame(h, f.data(), f.size(), index, pixels16, pixels8, &eight_bit)) {
  case dicom_pixel_status::ok:
    break;
  case dicom_pixel_status::bad_bits:
    reader_warning("Only DICOM files containing 8-bit or 16-bit data are supported.");
    return 0;
  case dicom_pixel_status::unsupported_compressed:
    reader_warning("This DICOM file contains compressed data, but in an unsupported format.\nCurrently Kelmorant "
                   "only supports RLE and various JPEG compressed formats.");
    return 0;
  case dicom_pixel_status::bad_uncompressed:
    reader_warning("This DICOM file contains un-compressed data which is not consistent with the given width, "
                   "height, samples and bits.");
    return 0;
  }

  dicom_t &d = dicom_utility::dicom;
  d.loaded = true;
  d.eight_bit = eight_bit;
  d.padding = 0;
  d.slice_thickness = h.slice_thickness / 10;
  d.oriented = false;
  if (in_tables) dicom_utility::dicom_content[frame] = h.content_time;

  float p[6];
  switch (dicom_frame_pose(h, index, p)) {
  case dicom_pose_kind::oriented:
    d.oriented = true;
    [[fallthrough]];
  case dicom_pose_kind::slice_location:
    if (in_tables) std::copy(p, p + 6, dicom_utility::dicom_pos[frame].begin());
    if (pose) std::copy(p, p + 6, pose);
    dicom_utility::dicom_has_pos = true;
    break;
  case dicom_pose_kind::none:
    dicom_utility::dicom_has_pos = false;
    break;
  }
  if (!eight_bit) d.padding = dicom_apply_padding(h, in, pixels16);
  return count;
}

} // namespace

long dicom_utility::read_dicom_file(wxFileName name, long frame, long index, unsigned short *pixels16,
                                    unsigned char *pixels8, float *pose, bool multi_frame) {
  if (frame < -2) return 0;
  const wxString path = name.GetFullPath();
  mapped_file f(path.fn_str());
  if (!f.ok()) return 0;
  dicom_header h;
  const dicom_parse_result parsed = dicom_parse(f.data(), f.size(), h);
  const bool classifying = frame == -2;
  const bool header_read = frame == -1 || (frame >= 0 && !pixels16);
  if (parsed != dicom_parse_result::pixel_data) {
    // Structure sets carry no pixel data at all; they are still named.
    if (header_read && structure_or_segmentation(h)) {
      reader_warning("This is an RTSTRUCT or SEG DICOM file: try loading this using 'Import from data files'.");
    } else if (parsed == dicom_parse_result::bad_pixel_data && !classifying) {
      reader_warning(wxString::Format("The pixel data of the DICOM file %s is damaged or cut short.", path));
    }
    return 0;
  }
  h.multi_frame = h.multi_frame || multi_frame;

  const dicom_intensity in = dicom_intensity_of(h);
  dicom.slope = in.slope;
  dicom.intercept = in.intercept;
  dicom.source = wxString::FromUTF8(in.source);
  dicom.units = wxString::FromUTF8(in.units);

  // Number of Frames becomes the frame count of the load: one no memory could
  // hold must not size the frame tables and buffers.
  const bool too_many_frames = h.multi_frame && h.number_of_frames > volume_limits::max_frames;
  if (classifying) {
    if (h.rows <= 0 || h.columns <= 0 || h.rows > DICOM_MAX_SIDE || h.columns > DICOM_MAX_SIDE || too_many_frames)
      return 0;
    return classify(h, name, index);
  }
  if (header_read && structure_or_segmentation(h)) {
    reader_warning("This is an RTSTRUCT or SEG DICOM file: try loading this using 'Import from data files'.");
    return 0;
  }
  if (h.rows <= 0 || h.columns <= 0) return 0;
  if (h.rows > DICOM_MAX_SIDE || h.columns > DICOM_MAX_SIDE) {
    reader_warning(wxString::Format("The DICOM file %s holds images of %d x %d pixels, more than the %d x %d that "
                                    "can be loaded.",
                                    path, h.columns, h.rows, DICOM_MAX_SIDE, DICOM_MAX_SIDE));
    return 0;
  }
  if (too_many_frames) {
    reader_warning(wxString::Format("The DICOM file %s holds %ld frames, more than the %ld that can be loaded.", path,
                                    h.number_of_frames, (long)volume_limits::max_frames));
    return 0;
  }
  if (header_read) {
    set_reference_values(h);
    write_header(h, in, path);
    return (long)h.rows * h.columns;
  }
  // A data file names a multi-frame file as it would a numbered one and reads
  // its frames without a header read: once frame 0 shows several frames in the
  // file, the frames that follow come from it alone, never from numbered
  // neighbours.
  if (frame == 0 && h.multi_frame && !multi_frame) multi_frame_file = path;
  return read_frame(h, in, f, name, frame, index, pixels16, pixels8, pose);
}
