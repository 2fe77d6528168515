// The DICOM file reader: parses the file, then at its pixel data describes the
// volume (header read), files it into a series (classification) or reads one
// frame with its pose (frame read).
#include "core/file_names.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_frame_read.h"
#include "volume/dicom_open_file.h"
#include "volume/dicom_parse.h"
#include "volume/dicom_pixels.h"
#include "volume/dicom_pose.h"
#include "volume/dicom_utility.h"
#include "volume/frame_identity.h"
#include "volume/frame_scales.h"
#include "volume/geometry_rule.h"
#include "volume/reader_common.h"
#include "volume/volume_limits.h"

#include <wx/log.h>

#include <algorithm>

namespace {

// Images larger than this in either direction are refused: no scanner makes
// them, and a hostile Rows or Columns must not size a buffer.
constexpr int DICOM_MAX_SIDE = 16384;

void reader_warning(const wxString &text) {
  wxLogger(wxLOG_Warning, "dicom_utility", 0, "read_dicom_data", wxLOG_COMPONENT).Log("%s", text);
}

wxString cut_short_text(const wxString &path) {
  return wxString::Format("The pixel data of the DICOM file %s is damaged or cut short.", path);
}

// Whether the parse of the file saw it end early: cut before or inside its
// pixel data, or cut while it was parsed.
bool parse_cut(const dicom_open_file &f) {
  return f.map.cut() || f.parsed == dicom_parse_result::bad_pixel_data ||
         (f.parsed == dicom_parse_result::no_pixel_data && f.h.cut_before_pixels);
}

// What a file the parse did not take to its pixel data says, empty for none:
// a file that ends early, or a data set no reading here takes.
wxString unparsed_text(const dicom_open_file &f, const wxString &path) {
  if (f.map.cut() || f.parsed == dicom_parse_result::bad_pixel_data) return cut_short_text(path);
  if (f.parsed == dicom_parse_result::no_pixel_data && f.h.cut_before_pixels)
    return wxString::Format("The DICOM file %s ends before its pixel data: it is cut short.", path);
  if (f.parsed == dicom_parse_result::deflated)
    return "The DICOM file " + path + " " + wxString::FromUTF8(dicom_deflated_refusal(f.h));
  return wxString();
}

bool structure_or_segmentation(const dicom_header &h) {
  return h.modality.starts_with("SEG") || h.modality.starts_with("RTSTRUCT");
}

// Pixel Spacing holds the row spacing (between rows, so along y) first and
// the column spacing (along x) second.
double x_spacing(const dicom_header &h) { return h.spacing_known ? h.spacing[1] : 0; }
double y_spacing(const dicom_header &h) { return h.spacing_known ? h.spacing[0] : 0; }

void set_reference_values(const std::string &uid, int rows, int columns, bool spacing_known, double xs, double ys) {
  if (dicom_utility::checked_seriesuid.empty()) dicom_utility::checked_seriesuid = wxString::FromUTF8(uid);
  if (dicom_utility::checked_size == 0) dicom_utility::checked_size = (long)rows * columns;
  if (spacing_known && (dicom_utility::checked_xscale == 0 || dicom_utility::checked_yscale == 0)) {
    dicom_utility::checked_xscale = xs;
    dicom_utility::checked_yscale = ys;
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

// Images no buffer may hold: true, with the warning to give (empty for a file
// without a size), when the file is refused. Number of Frames becomes the frame
// count of the load, so one no memory could hold must not size the frame
// tables and buffers.
bool refused_size(const dicom_header &h, bool several, const wxString &path, wxString *warning) {
  if (h.rows <= 0 || h.columns <= 0) return true;
  if (h.rows > DICOM_MAX_SIDE || h.columns > DICOM_MAX_SIDE) {
    *warning = wxString::Format("The DICOM file %s holds images of %d x %d pixels, more than the %d x %d that can be "
                                "loaded.",
                                path, h.columns, h.rows, DICOM_MAX_SIDE, DICOM_MAX_SIDE);
    return true;
  }
  if (several && h.number_of_frames > volume_limits::max_frames) {
    *warning = wxString::Format("The DICOM file %s holds %ld frames, more than the %ld that can be loaded.", path,
                                h.number_of_frames, (long)volume_limits::max_frames);
    return true;
  }
  return false;
}

// Pixels whose description asks for what no reading here does (a High Bit
// above the stored bits, a colour table, colours coded otherwise than as
// stored, a Modality LUT that cannot be read): true, with the warning naming
// the field, when the file is refused.
bool refused_fields(const dicom_header &h, const wxString &path, wxString *warning) {
  const std::string unread = dicom_unread_fields(h);
  if (unread.empty()) return false;
  *warning = "The DICOM file " + path + " " + wxString::FromUTF8(unread);
  return true;
}

// A file of several frames whose pixel data lies whole in the file but holds
// fewer frames than its Number of Frames claims gives the frames it holds
// (true, with the warning to give): asking for each missing one would refuse
// it in turn. A file cut short says so as its frames are read. Rows and
// Columns must be above 0.
bool fewer_frames_held(dicom_header *h, const wxString &path, wxString *warning) {
  if (!h->multi_frame || h->pixel_cut) return false;
  const long held = dicom_frames_held(*h);
  if (held >= h->number_of_frames) return false;
  *warning = wxString::Format("The DICOM file %s gives %ld as its Number of Frames, but its pixel data holds %ld: only "
                              "those frames are read.",
                              path, h->number_of_frames, held);
  h->number_of_frames = std::max(held, 1L);
  return true;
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
  file_into_series(c);
  return (long)h.rows * h.columns;
}

bool passes(const dicom_references &refs, const std::string &uid, long count, bool spacing_known, double xs,
            double ys) {
  // A reference not yet set is set by this frame, which then matches it.
  if (!refs.series_uid.empty() && refs.series_uid != uid) return false;
  if (refs.size != 0 && refs.size != count) return false;
  if (spacing_known && refs.xscale != 0 && refs.yscale != 0 && (xs != refs.xscale || ys != refs.yscale)) return false;
  return true;
}

void decode(const dicom_header &file_h, const dicom_open_file &f, const dicom_frame_read &r, long index,
            unsigned short *pixels16, unsigned char *pixels8, dicom_frame_read *out) {
  // Read as several frames although the file says one: the header as the
  // reader sees it, a copy only in that rare case.
  dicom_header copy;
  const dicom_header *h = &file_h;
  if (r.multi_frame && !file_h.multi_frame) {
    copy = file_h;
    copy.multi_frame = true;
    h = &copy;
  }
  out->decoded = true;
  out->status = dicom_decode_frame(*h, f.map.data(), f.map.size(), index, pixels16, pixels8, &out->eight_bit);
  // Pixels read after the file was cut are none of its.
  if (f.map.cut()) out->status = dicom_pixel_status::cut_short;
  if (out->status != dicom_pixel_status::ok) {
    const std::string why = dicom_undecoded_text(*h, out->status);
    if (!why.empty()) out->warning = "The DICOM file " + r.path + " " + wxString::FromUTF8(why);
    return;
  }
  out->pose_kind = dicom_frame_pose(*h, index, out->pose);
  if (out->eight_bit)
    dicom_apply_padding8(*h, r.in, pixels8);
  else
    out->padding = dicom_apply_padding(*h, r.in, pixels16);
}

} // namespace

dicom_references dicom_current_references() {
  dicom_references refs;
  refs.series_uid = dicom_utility::checked_seriesuid.ToStdString(wxConvUTF8);
  refs.size = dicom_utility::checked_size;
  refs.xscale = dicom_utility::checked_xscale;
  refs.yscale = dicom_utility::checked_yscale;
  return refs;
}

dicom_frame_read dicom_prepare_frame(const wxString &path, long index, bool multi_frame, long width, long height,
                                     const dicom_references &refs, unsigned short *pixels16, unsigned char *pixels8) {
  dicom_frame_read r;
  r.path = path;
  r.index = index;
  r.multi_frame = multi_frame;
  const std::shared_ptr<const dicom_open_file> f = dicom_open(std::string(path.fn_str()));
  if (!f) return r;
  r.mapped = true;
  r.parsed = f->parsed;
  if (f->parsed != dicom_parse_result::pixel_data || f->map.cut()) {
    r.parsed = dicom_parse_result::no_pixel_data;
    r.warning = unparsed_text(*f, path);
    r.cut = parse_cut(*f);
    return r;
  }
  const dicom_header &h = f->h;
  const bool several = h.multi_frame || multi_frame;
  r.in = dicom_intensity_of(h, index);
  if (refused_size(h, several, path, &r.warning) || refused_fields(h, path, &r.warning)) {
    r.refused = true;
    return r;
  }
  r.file_multi_frame = h.multi_frame;
  r.series_uid = h.series_uid;
  r.sop_uid = h.sop_uid;
  // A file that names no instance is told by its bytes, hashed on this thread.
  if (r.sop_uid.empty()) {
    r.bytes = (long long)f->map.size();
    r.hash = bytes_hash(f->map.data(), f->map.size());
  }
  r.rows = h.rows;
  r.columns = h.columns;
  r.spacing_known = h.spacing_known;
  r.xscale = x_spacing(h);
  r.yscale = y_spacing(h);
  r.content_time = h.content_time;
  r.slice_thickness = h.slice_thickness;
  r.orientation_refused = h.orientation_refused;
  r.eight_bit_without_buffer = h.bits_allocated == 8 && !pixels8;
  // Only a frame that fits the caller's buffers is decoded, and only one the
  // series checks can take.
  const long count = (long)h.rows * h.columns;
  if (width != h.columns || height != h.rows || r.eight_bit_without_buffer) return r;
  if (!passes(refs, h.series_uid, count, h.spacing_known, r.xscale, r.yscale)) return r;
  decode(h, *f, r, index, pixels16, pixels8, &r);
  if (r.status == dicom_pixel_status::ok)
    r.pixels = stored_frame_pixels(h, f->map.data(), f->map.size(), several ? index : 0);
  return r;
}

long dicom_commit_frame(const dicom_frame_read &r, long frame, float *pose) {
  dicom_utility::data_ended = false;
  dicom_utility::frame_refused = false;
  // What the frames of a load say once, by the first frame that meets it.
  static bool orientation_told = false, undecoded_told = false;
  if (frame == 0) orientation_told = undecoded_told = false;
  if (!r.mapped) return 0;
  if (r.parsed != dicom_parse_result::pixel_data) {
    if (!r.warning.empty()) reader_warning(r.warning);
    // A file cut short holds none of the frames after it either.
    dicom_utility::data_ended = r.cut;
    return 0;
  }
  dicom_t &d = dicom_utility::dicom;
  d.slope = r.in.slope;
  d.intercept = r.in.intercept;
  d.source = wxString::FromUTF8(r.in.source);
  d.units = wxString::FromUTF8(r.in.units);
  if (r.refused) {
    if (!r.warning.empty()) reader_warning(r.warning);
    dicom_utility::frame_refused = true;
    return 0;
  }
  // A data file names a multi-frame file as it would a numbered one and reads
  // its frames without a header read: once frame 0 shows several frames in the
  // file, the frames that follow come from it alone, never from numbered
  // neighbours.
  if (frame == 0 && r.file_multi_frame && !r.multi_frame) dicom_utility::multi_frame_file = r.path;

  set_reference_values(r.series_uid, r.rows, r.columns, r.spacing_known, r.xscale, r.yscale);
  const long count = (long)r.rows * r.columns;
  if (dicom_utility::checked_seriesuid != wxString::FromUTF8(r.series_uid) || dicom_utility::checked_size != count)
    return 0;
  // The caller's buffers hold RES_BUF_WIDTH x RES_BUF_HEIGHT pixels.
  const long width = reader_common::pending_width(), height = reader_common::pending_height();
  if (width != r.columns || height != r.rows) {
    reader_warning(wxString::Format("The image file %s holds images of %d x %d pixels, not %ld x %ld as expected.",
                                    r.path, r.columns, r.rows, width, height));
    return 0;
  }
  const bool in_tables = frame >= 0 && frame < dicom_utility::table_frames();
  if (in_tables) {
    dicom_utility::dicom_xscale[frame] = r.xscale;
    dicom_utility::dicom_yscale[frame] = r.yscale;
  }
  if (r.spacing_known && (r.xscale != dicom_utility::checked_xscale || r.yscale != dicom_utility::checked_yscale))
    return 0;
  if (r.eight_bit_without_buffer || !r.decoded) return 0;
  switch (r.status) {
  case dicom_pixel_status::ok:
    break;
  case dicom_pixel_status::bad_bits:
    reader_warning("Only DICOM files containing 8-bit or 16-bit data are supported.");
    dicom_utility::frame_refused = true;
    return 0;
  case dicom_pixel_status::bad_uncompressed:
  case dicom_pixel_status::unsupported_compressed:
    if (!undecoded_told) reader_warning(r.warning);
    undecoded_told = true;
    dicom_utility::frame_refused = true;
    return 0;
  case dicom_pixel_status::no_such_frame:
    reader_warning(wxString::Format("The DICOM file %s has no frame %ld.", r.path, r.index));
    return 0;
  case dicom_pixel_status::cut_short:
    reader_warning(cut_short_text(r.path));
    dicom_utility::data_ended = true;
    return 0;
  }

  d.loaded = true;
  d.eight_bit = r.eight_bit;
  d.padding = 0;
  d.slice_thickness = r.slice_thickness / 10;
  d.oriented = false;
  if (in_tables) dicom_utility::dicom_content[frame] = r.content_time;
  switch (r.pose_kind) {
  case dicom_pose_kind::oriented:
    d.oriented = true;
    [[fallthrough]];
  case dicom_pose_kind::slice_location:
    if (in_tables) std::copy(r.pose, r.pose + 6, dicom_utility::dicom_pos[frame].begin());
    if (pose) std::copy(r.pose, r.pose + 6, pose);
    dicom_utility::dicom_has_pos = true;
    break;
  case dicom_pose_kind::none:
    dicom_utility::dicom_has_pos = false;
    break;
  }
  if (!r.eight_bit) d.padding = r.padding;
  note_frame_file(frame, path_bytes(r.path), r.multi_frame || r.file_multi_frame ? r.index : 0, r.sop_uid, r.bytes,
                  r.hash, r.pixels);
  // 8-bit frames too: files scaled apart are brought to one scale once loaded.
  frame_scale_read(frame, r.in.slope, r.in.intercept);
  // Said once a load, by the first frame that takes the fallback.
  if (!r.orientation_refused.empty() && !orientation_told) {
    orientation_told = true;
    reader_warning(wxString::Format("The DICOM file %s gives an Image Orientation (Patient) of '%s', which is not two "
                                    "directions at an angle to each other: its rows are taken along x and its columns "
                                    "along y.",
                                    r.path, wxString::FromUTF8(r.orientation_refused)));
  }
  return count;
}

long dicom_utility::read_dicom_file(wxFileName name, long frame, long index, unsigned short *pixels16,
                                    unsigned char *pixels8, float *pose, bool multi_frame) {
  if (frame < -2) return 0;
  const wxString path = name.GetFullPath();
  const bool classifying = frame == -2;
  const bool header_read = frame == -1 || (frame >= 0 && !pixels16);
  if (!classifying && !header_read) {
    const dicom_frame_read r =
        dicom_prepare_frame(path, index, multi_frame, reader_common::pending_width(), reader_common::pending_height(),
                            dicom_current_references(), pixels16, pixels8);
    return dicom_commit_frame(r, frame, pose);
  }
  const std::shared_ptr<const dicom_open_file> f = dicom_open(std::string(path.fn_str()));
  if (!f) return 0;
  dicom_header h = f->h;
  if (f->parsed != dicom_parse_result::pixel_data || f->map.cut()) {
    // Structure sets carry no pixel data at all; they are still named.
    if (header_read && structure_or_segmentation(h) && !parse_cut(*f)) {
      reader_warning("This is an RTSTRUCT or SEG DICOM file: try loading this using 'Import from data files'.");
    } else if (!classifying && !unparsed_text(*f, path).empty()) {
      reader_warning(unparsed_text(*f, path));
    }
    return 0;
  }
  h.multi_frame = h.multi_frame || multi_frame;

  const dicom_intensity in = dicom_intensity_of(h);
  dicom.slope = in.slope;
  dicom.intercept = in.intercept;
  dicom.source = wxString::FromUTF8(in.source);
  dicom.units = wxString::FromUTF8(in.units);

  wxString refusal, fewer;
  if (classifying) {
    if (refused_size(h, h.multi_frame, path, &refusal)) return 0;
    fewer_frames_held(&h, path, &fewer);
    return classify(h, name, index);
  }
  if (structure_or_segmentation(h)) {
    reader_warning("This is an RTSTRUCT or SEG DICOM file: try loading this using 'Import from data files'.");
    return 0;
  }
  if (refused_size(h, h.multi_frame, path, &refusal) || refused_fields(h, path, &refusal)) {
    if (!refusal.empty()) reader_warning(refusal);
    return 0;
  }
  // Said once a load, by its header read.
  if (fewer_frames_held(&h, path, &fewer)) reader_warning(fewer);
  if (!h.spacing_known && !h.spacing_refused.empty())
    reader_warning(
        wxString::Format("The DICOM file %s gives a pixel spacing of '%s', which is not two " SPACING_RULE_TEXT
                         ": its pixels are taken as 0.1 mm, as in a file without one.",
                         path, wxString::FromUTF8(h.spacing_refused)));
  if (!in.unusable_slope_field.empty())
    reader_warning(wxString::Format("The DICOM file %s gives a %s of %s: a slope of 1 is used.", path,
                                    in.unusable_slope_field, number_text(in.unusable_slope)));
  set_reference_values(h.series_uid, h.rows, h.columns, h.spacing_known, x_spacing(h), y_spacing(h));
  write_header(h, in, path);
  return (long)h.rows * h.columns;
}
