#include "volume/dicom_parse.h"

#include "volume/dicom_elements.h"
#include "volume/geometry_rule.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

using dicom_tags::tag;

constexpr uint32_t ITEM = dicom_item;
constexpr uint32_t ITEM_END = dicom_item_end;
constexpr uint32_t SEQUENCE_END = dicom_sequence_end;
constexpr uint32_t UNDEFINED = dicom_undefined;

int scan_doubles(const std::string &text, double *out, int n) { return dicom_scan_doubles(text, out, n); }
bool scan_long(const std::string &text, long *out) { return dicom_scan_long(text, out); }
std::string trimmed(std::string s) { return dicom_trimmed(std::move(s)); }
using element = dicom_element;

struct parser : dicom_elements {
  dicom_header &h;
  dicom_encoding encoding;
  bool in_functional_groups = false;
  bool in_per_frame_groups = false;
  // Values already taken inside the functional groups: the first one wins there.
  bool fg_spacing = false, fg_thickness = false, fg_centre = false, fg_width = false, fg_intercept = false,
       fg_slope = false;
  // The level the kept positions and directions come from: 0 top level, 1
  // the shared functional groups, 2 the per-frame groups; -1 none yet.
  int position_level = -1, orientation_level = -1;
  int level() const { return in_per_frame_groups ? 2 : in_functional_groups ? 1 : 0; }

  // Top-level values are read as met; inside the functional groups (which
  // follow them) the first value overrides them and later frames' copies are
  // ignored, so frame 0's description holds for the volume.
  bool first_in_groups(bool &taken) {
    if (!in_functional_groups) return true;
    if (taken) return false;
    taken = true;
    return true;
  }

  parser(const unsigned char *data, size_t n, dicom_header &header) : dicom_elements(data, n, encoding), h(header) {}

  // The header record keeps the encoding the walk found.
  void copy_encoding() {
    h.big_endian = encoding.big_endian;
    h.implicit_vr = encoding.implicit_vr;
    h.have_transfer_syntax = encoding.have_transfer_syntax;
  }

  dicom_parse_result encapsulated(const element &e) {
    h.encapsulated = true;
    pos = e.value;
    element item;
    // The Basic Offset Table comes first, as an item of its own.
    if (!next(item) || item.tag != ITEM || item.length == UNDEFINED || !fits(item))
      return dicom_parse_result::bad_pixel_data;
    for (uint64_t i = 0; i + 4 <= item.length; i += 4)
      h.offset_table.push_back(u32(item.value + i, false));
    pos = item.value + item.length;
    uint64_t first = 0;
    for (;;) {
      if (!next(item)) return dicom_parse_result::bad_pixel_data;
      if (item.tag == SEQUENCE_END) {
        pos = item.value;
        return dicom_parse_result::pixel_data;
      }
      if (item.tag != ITEM || item.length == UNDEFINED || !fits(item)) return dicom_parse_result::bad_pixel_data;
      if (h.fragments.empty()) first = pos;
      dicom_fragment f;
      f.offset = item.value;
      f.length = item.length;
      f.item_offset = pos - first;
      h.fragments.push_back(f);
      pos = item.value + item.length;
    }
  }

  void value_of_interest(const element &e) {
    double v[6];
    long n;
    switch (e.tag) {
    case tag(0x0002, 0x0010): {
      std::string ts = trimmed(text(e));
      h.transfer_syntax = ts;
      encoding.have_transfer_syntax = true;
      encoding.implicit_vr = ts == "1.2.840.10008.1.2";
      encoding.big_endian = ts == "1.2.840.10008.1.2.2";
      break;
    }
    case tag(0x0002, 0x0003):
      if (h.sop_uid.empty() && readable_text(e)) h.sop_uid = trimmed(text(e));
      break;
    case tag(0x0008, 0x0018):
      // The image's own, not one an item of a sequence refers to.
      if (level() == 0 && readable_text(e)) h.sop_uid = trimmed(text(e));
      break;
    case tag(0x0008, 0x0033):
      if (readable_text(e) && scan_long(text(e), &n)) h.content_time = n;
      break;
    case tag(0x0008, 0x0060):
      if (readable_text(e)) {
        h.modality = trimmed(text(e));
        h.modality_present = true;
      }
      break;
    case tag(0x0008, 0x103e):
      if (readable_text(e)) h.description = trimmed(text(e));
      break;
    case tag(0x0018, 0x0050):
      if (first_in_groups(fg_thickness) && scan_doubles(text(e), v, 1) == 1) h.slice_thickness = v[0];
      break;
    case tag(0x0020, 0x000e):
      if (readable_text(e)) h.series_uid = trimmed(text(e));
      break;
    case tag(0x0020, 0x0020):
      if (!h.orientation_known) patient_orientation(text(e));
      break;
    case tag(0x0020, 0x0032):
      if (scan_doubles(text(e), v, 3) == 3) {
        if (level() > position_level) h.positions.clear();
        position_level = std::max(position_level, level());
        h.positions.push_back({v[0], v[1], v[2]});
        h.position_known = true;
      }
      break;
    case tag(0x0020, 0x0037): {
      // Directions that are not numbers, or do not point two ways, give rows
      // along x and columns along y, as other DICOM readers take them; the
      // positions keep their places.
      const std::string t = readable_text(e) ? trimmed(text(e)) : std::string();
      if (scan_doubles(t, v, 6) == 6 && usable_orientation(v)) {
        h.row_dir = {v[0], v[1], v[2]};
        h.col_dir = {v[3], v[4], v[5]};
      } else if (!t.empty()) {
        h.row_dir = {1, 0, 0};
        h.col_dir = {0, 1, 0};
        if (h.orientation_refused.empty()) h.orientation_refused = t;
      } else {
        break;
      }
      if (level() > orientation_level) {
        h.row_dirs.clear();
        h.col_dirs.clear();
      }
      orientation_level = std::max(orientation_level, level());
      h.row_dirs.push_back(h.row_dir);
      h.col_dirs.push_back(h.col_dir);
      h.orientation_known = true;
      break;
    }
    case tag(0x0020, 0x1041):
      if (scan_doubles(text(e), v, 1) == 1) {
        h.slice_location = v[0];
        h.slice_location_known = true;
      }
      break;
    case tag(0x0028, 0x0002):
      read_us(e, h.samples);
      break;
    case tag(0x0028, 0x0004):
      if (readable_text(e)) h.photometric = trimmed(text(e));
      break;
    case tag(0x0028, 0x0006):
      read_us(e, h.planar_configuration);
      break;
    case tag(0x0028, 0x0008):
      if (readable_text(e) && scan_long(text(e), &n)) {
        h.number_of_frames = n > 0 ? n : 1;
        h.multi_frame = n >= 2;
      }
      break;
    case tag(0x0028, 0x0010):
      read_us(e, h.rows);
      break;
    case tag(0x0028, 0x0011):
      read_us(e, h.columns);
      break;
    case tag(0x0028, 0x0030):
      // A spacing that breaks the geometry rule sizes nothing; it counts as
      // absent, and its text is kept for the reader to say so.
      if (first_in_groups(fg_spacing)) {
        if (scan_doubles(text(e), v, 2) == 2 && spacing_usable(v[0]) && spacing_usable(v[1])) {
          h.spacing[0] = v[0];
          h.spacing[1] = v[1];
          h.spacing_known = true;
        } else if (readable_text(e)) {
          h.spacing_refused = trimmed(text(e));
        }
      }
      break;
    case tag(0x0028, 0x0100):
      read_us(e, h.bits_allocated);
      break;
    case tag(0x0028, 0x0101):
      read_us(e, h.bits_stored);
      break;
    case tag(0x0028, 0x0102):
      read_us(e, h.high_bit);
      break;
    case tag(0x0028, 0x0103):
      read_us(e, h.pixel_representation);
      break;
    case tag(0x0028, 0x3002):
      // The first item's descriptor: three words, whatever the VR.
      if (!h.lut_descriptor_known && e.length == 6 && fits(e)) {
        for (int i = 0; i < 3; ++i)
          h.lut_descriptor[i] = u16(e.value + 2 * i, e.big_endian);
        h.lut_descriptor_known = true;
      }
      break;
    case tag(0x0028, 0x3004):
      if (readable_text(e)) h.lut_type = trimmed(text(e));
      break;
    case tag(0x0028, 0x3006):
      if (h.lut_data_bytes == 0 && e.length != UNDEFINED && fits(e)) {
        h.lut_data_bytes = e.length;
        // No table has more than 65536 entries: a longer value is refused unread.
        if (e.length > 2 * 65536) break;
        h.lut_data.resize(e.length / 2);
        for (size_t i = 0; i < h.lut_data.size(); ++i)
          h.lut_data[i] = u16(e.value + 2 * i, e.big_endian);
      }
      break;
    case tag(0x0028, 0x0120):
      if (read_us(e, h.padding_value)) h.padding_known = true;
      break;
    case tag(0x0028, 0x0121):
      if (read_us(e, h.padding_limit)) h.padding_limit_known = true;
      break;
    case tag(0x0028, 0x1050):
      if (first_in_groups(fg_centre) && scan_doubles(text(e), v, 1) == 1) h.window_centre = v[0];
      break;
    case tag(0x0028, 0x1051):
      if (first_in_groups(fg_width) && scan_doubles(text(e), v, 1) == 1) h.window_width = v[0];
      break;
    case tag(0x0028, 0x1052):
      if (scan_doubles(text(e), v, 1) == 1) {
        if (in_per_frame_groups && !h.frame_rescales.empty()) h.frame_rescales.back().second = v[0];
        if (first_in_groups(fg_intercept)) h.intercept = v[0];
        h.rescale_known = true;
      }
      break;
    case tag(0x0028, 0x1053):
      if (scan_doubles(text(e), v, 1) == 1) {
        if (in_per_frame_groups && !h.frame_rescales.empty()) h.frame_rescales.back().first = v[0];
        if (first_in_groups(fg_slope)) h.slope = v[0];
        h.rescale_known = true;
      }
      break;
    case tag(0x3004, 0x0002):
      if (readable_text(e)) {
        h.dose_units = trimmed(text(e));
        if (h.window_centre == 1000 && h.window_width == 2000) {
          h.window_centre = 37.5;
          h.window_width = 75;
        }
      }
      break;
    case tag(0x3004, 0x000c):
      if (scan_doubles(text(e), v, 2) == 2) h.frame_offset_spacing = v[1] - v[0];
      break;
    case tag(0x3004, 0x000e):
      if (scan_doubles(text(e), v, 1) == 1) {
        h.dose_scaling = v[0];
        h.dose_scaling_known = true;
      }
      break;
    default:
      break;
    }
  }

  static bool usable_orientation(const double v[6]) {
    const vertex3d r(v[0], v[1], v[2]), c(v[3], v[4], v[5]);
    return axes_usable(r, c, r.cross(c));
  }

  void patient_orientation(const std::string &t) {
    size_t bs = t.find('\\');
    if (t.empty() || bs == std::string::npos || bs + 1 >= t.size()) return;
    dicom_vec3 r, c;
    if (letter(t[0], r) && letter(t[bs + 1], c)) {
      h.row_dir = r;
      h.col_dir = c;
      h.orientation_known = true;
    }
  }
  static bool letter(char ch, dicom_vec3 &v) {
    switch (ch) {
    case 'L':
      v = {1, 0, 0};
      return true;
    case 'R':
      v = {-1, 0, 0};
      return true;
    case 'P':
      v = {0, 1, 0};
      return true;
    case 'A':
      v = {0, -1, 0};
      return true;
    case 'H':
      v = {0, 0, 1};
      return true;
    case 'F':
      v = {0, 0, -1};
      return true;
    default:
      return false;
    }
  }

  static bool entered(uint32_t t) {
    switch (t) {
    case ITEM:
    case tag(0x0020, 0x9113): // Plane Position Sequence
    case tag(0x0020, 0x9116): // Plane Orientation Sequence
    case tag(0x0028, 0x3000): // Modality LUT Sequence
    case tag(0x0028, 0x9110): // Pixel Measures Sequence
    case tag(0x0028, 0x9132): // Frame VOI LUT Sequence
    case tag(0x0028, 0x9145): // Pixel Value Transformation Sequence
    case tag(0x5200, 0x9229): // Shared Functional Groups Sequence
    case tag(0x5200, 0x9230): // Per-frame Functional Groups Sequence
      return true;
    default:
      return false;
    }
  }

  dicom_parse_result run() {
    // The preamble: 128 bytes and "DICM", or elements from byte 0.
    skip_preamble();
    const bool part10 = pos > 0;
    element e;
    const auto deflated = [&] { return encoding.have_transfer_syntax && h.transfer_syntax == dicom_deflated_syntax; };
    const auto ended = [&] {
      h.cut_before_pixels = part10 && pos != size;
      return deflated() ? dicom_parse_result::deflated : dicom_parse_result::no_pixel_data;
    };
    while (next(e)) {
      // A deflated data set is no element after the file meta.
      if (e.tag >> 16 != 0x0002 && deflated()) return dicom_parse_result::deflated;
      // Float and Double Float Pixel Data stand where Pixel Data would.
      if (e.tag == tag(0x7fe0, 0x0008) || e.tag == tag(0x7fe0, 0x0009)) h.float_pixels = e.tag;
      if (e.tag == tag(0x7fe0, 0x0010) || h.float_pixels != 0) {
        if (e.length == UNDEFINED) return encapsulated(e);
        h.pixel_offset = e.value;
        h.pixel_length = e.value <= size ? std::min<uint64_t>(e.length, size - e.value) : 0;
        h.pixel_cut = e.value > size || e.length > size - e.value;
        return dicom_parse_result::pixel_data;
      }
      if (e.tag == tag(0x5200, 0x9229) || e.tag == tag(0x5200, 0x9230)) in_functional_groups = true;
      if (e.tag == tag(0x5200, 0x9230)) in_per_frame_groups = true;
      if (e.tag == tag(0x0028, 0x3000)) h.modality_lut = true;
      // A frame's own rescale starts from the values read before it.
      if (e.tag == tag(0x0028, 0x9145) && in_per_frame_groups) h.frame_rescales.push_back({h.slope, h.intercept});
      if (entered(e.tag)) {
        pos = e.value; // the content is parsed like top-level elements
        continue;
      }
      if (e.tag == ITEM_END || e.tag == SEQUENCE_END) {
        pos = e.value;
        continue;
      }
      value_of_interest(e);
      if (!skip(e)) return ended();
    }
    return ended();
  }
};

} // namespace

dicom_parse_result dicom_parse(const unsigned char *data, size_t size, dicom_header &h) {
  h = dicom_header();
  if (!data) return dicom_parse_result::no_pixel_data;
  parser p(data, size, h);
  const dicom_parse_result r = p.run();
  p.copy_encoding();
  return r;
}

namespace {

// No usable offset table: a JPEG or JPEG 2000 frame begins with its own
// start marker, which a continuation fragment does not.
std::vector<size_t> marked_starts(const dicom_header &h, const unsigned char *data) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < h.fragments.size(); i++) {
    const dicom_fragment &f = h.fragments[i];
    if (f.length >= 2 && data[f.offset] == 0xff && (data[f.offset + 1] == 0xd8 || data[f.offset + 1] == 0x4f))
      starts.push_back(i);
  }
  return starts;
}

// Frame k of several (k below the number of frames); starts: marked_starts,
// computed only when the offset table cannot be used.
bool locate_frame(const dicom_header &h, size_t k, const std::vector<size_t> *starts, size_t *first, size_t *last) {
  const size_t n = h.fragments.size();
  const size_t frames = (size_t)h.number_of_frames;
  if (n == frames) {
    *first = k;
    *last = k + 1;
    return true;
  }
  // More fragments than frames: the offset table says where each frame starts.
  if (h.offset_table.size() == frames) {
    uint64_t begin = h.offset_table[k];
    uint64_t end = k + 1 < frames ? h.offset_table[k + 1] : UINT64_MAX;
    if (begin >= end) return false;
    // Fragments lie in file order, so their offsets rise: indexing every
    // frame of a file with a great many fragments stays n log n.
    const auto at_or_after = [&](uint64_t offset) {
      return (size_t)(std::lower_bound(h.fragments.begin(), h.fragments.end(), offset,
                                       [](const auto &f, uint64_t o) { return f.item_offset < o; }) -
                      h.fragments.begin());
    };
    const size_t a = at_or_after(begin);
    const size_t b = end == UINT64_MAX ? n : at_or_after(end);
    if (a == n || h.fragments[a].item_offset != begin || a >= b) return false;
    *first = a;
    *last = b;
    return true;
  }
  if (!starts || starts->size() != frames || (*starts)[0] != 0) return false;
  *first = (*starts)[k];
  *last = k + 1 < frames ? (*starts)[k + 1] : n;
  return true;
}

bool uses_markers(const dicom_header &h) {
  return h.fragments.size() != (size_t)h.number_of_frames && h.offset_table.size() != (size_t)h.number_of_frames;
}

} // namespace

bool dicom_frame_fragments(const dicom_header &h, const unsigned char *data, long index, size_t *first, size_t *last) {
  const size_t n = h.fragments.size();
  if (n == 0) return false;
  const bool several = h.multi_frame && h.number_of_frames > 1;
  if (!several) {
    // One frame: it is made of every fragment there is.
    *first = 0;
    *last = n;
    return true;
  }
  const size_t frames = (size_t)h.number_of_frames;
  const size_t k = index >= 0 && (size_t)index < frames ? (size_t)index : 0;
  if (h.frame_fragments.size() == frames) {
    *first = h.frame_fragments[k].first;
    *last = h.frame_fragments[k].second;
    return *first < *last;
  }
  std::vector<size_t> starts;
  if (uses_markers(h)) starts = marked_starts(h, data);
  return locate_frame(h, k, &starts, first, last);
}

void dicom_index_frames(dicom_header &h, const unsigned char *data) {
  h.frame_fragments.clear();
  if (!h.encapsulated || h.fragments.empty() || !h.multi_frame || h.number_of_frames <= 1) return;
  const size_t frames = (size_t)h.number_of_frames;
  // Every frame has a fragment of its own: a larger count (a damaged or
  // hostile Number of Frames) must not size the index.
  if (frames > h.fragments.size()) return;
  std::vector<size_t> starts;
  if (uses_markers(h)) starts = marked_starts(h, data);
  std::vector<std::pair<size_t, size_t>> index(frames);
  for (size_t k = 0; k < frames; k++) {
    size_t a, b;
    if (locate_frame(h, k, &starts, &a, &b)) index[k] = {a, b};
  }
  h.frame_fragments = std::move(index);
}
