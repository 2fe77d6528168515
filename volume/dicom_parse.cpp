#include "volume/dicom_parse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t tag(uint16_t g, uint16_t e) { return (uint32_t)g << 16 | e; }

constexpr uint32_t ITEM = tag(0xfffe, 0xe000);
constexpr uint32_t ITEM_END = tag(0xfffe, 0xe00d);
constexpr uint32_t SEQUENCE_END = tag(0xfffe, 0xe0dd);
constexpr uint32_t UNDEFINED = 0xffffffffu;

// Values longer than this are skipped by their length, never read.
constexpr uint32_t TEXT_MAX = 32767;

bool is_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }

// Explicit VRs whose length is a 32-bit field after two reserved bytes.
bool long_vr(unsigned char a, unsigned char b) {
  static const char *const vrs[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"};
  for (const char *v : vrs)
    if (v[0] == a && v[1] == b) return true;
  return false;
}

// Splits a multi-valued text at backslashes and reads up to n decimals,
// stopping at the first value that is not a number (as "%lf\%lf" would).
// "nan" and "inf" are no decimal strings: as sizes, positions or scales they
// would slip past every range check, so they end the values too.
// Independent of the C locale.
int scan_doubles(const std::string &text, double *out, int n) {
  int count = 0;
  size_t pos = 0;
  while (count < n && pos <= text.size()) {
    size_t end = text.find('\\', pos);
    if (end == std::string::npos) end = text.size();
    size_t b = pos;
    while (b < end && (text[b] == ' ' || text[b] == '\t'))
      b++;
    if (b < end && text[b] == '+') b++;
    double v;
    auto r = std::from_chars(text.data() + b, text.data() + end, v);
    if (r.ec != std::errc() || b == end || !std::isfinite(v)) break;
    out[count++] = v;
    pos = end + 1;
  }
  return count;
}

bool scan_long(const std::string &text, long *out) {
  size_t b = 0;
  while (b < text.size() && (text[b] == ' ' || text[b] == '\t'))
    b++;
  if (b < text.size() && text[b] == '+') b++;
  auto r = std::from_chars(text.data() + b, text.data() + text.size(), *out);
  return r.ec == std::errc() && r.ptr != text.data() + b;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
    s.pop_back();
  size_t b = 0;
  while (b < s.size() && s[b] == ' ')
    b++;
  return s.substr(b);
}

struct element {
  uint32_t tag;
  uint32_t length; // UNDEFINED for an undefined length
  uint64_t value;  // offset of the value
  bool big_endian; // the value's byte order
  bool unknown_vr; // explicit VR "UN"
};

struct parser {
  const unsigned char *d;
  uint64_t size;
  uint64_t pos = 0;
  dicom_header &h;
  // Inside a UN element of undefined length: its content is implicit VR
  // little endian, whatever the file's own encoding.
  bool force_implicit = false;
  // Whether the first element after the file meta has been looked at.
  bool data_set_begun = false;
  bool in_functional_groups = false;
  // Values already taken inside the functional groups: the first one wins there.
  bool fg_spacing = false, fg_thickness = false, fg_centre = false, fg_width = false, fg_intercept = false,
       fg_slope = false;

  // Top-level values are read as met; inside the functional groups (which
  // follow them) the first value overrides them and later frames' copies are
  // ignored, so frame 0's description holds for the volume.
  bool first_in_groups(bool &taken) {
    if (!in_functional_groups) return true;
    if (taken) return false;
    taken = true;
    return true;
  }

  parser(const unsigned char *data, size_t n, dicom_header &header) : d(data), size(n), h(header) {}

  uint16_t u16(uint64_t at, bool be) const {
    return be ? (uint16_t)(d[at] << 8 | d[at + 1]) : (uint16_t)(d[at] | d[at + 1] << 8);
  }
  uint32_t u32(uint64_t at, bool be) const {
    return be ? (uint32_t)d[at] << 24 | (uint32_t)d[at + 1] << 16 | (uint32_t)d[at + 2] << 8 | d[at + 3]
              : (uint32_t)d[at] | (uint32_t)d[at + 1] << 8 | (uint32_t)d[at + 2] << 16 | (uint32_t)d[at + 3] << 24;
  }

  // Reads the element header at pos; false at the end of the data.
  bool next(element &e) {
    if (size - pos < 8 || pos > size) return false;
    uint16_t group = u16(pos, false);
    bool meta = group == 0x0002;
    bool be = !meta && h.big_endian && !force_implicit;
    if (be) group = u16(pos, true);
    uint16_t elem = u16(pos + 2, be);
    e.tag = tag(group, elem);
    e.big_endian = be;
    e.unknown_vr = false;
    uint64_t at = pos + 4;
    if (group == 0xfffe) {
      // Items and delimiters never carry a VR.
      e.length = u32(at, be);
      at += 4;
    } else {
      unsigned char a = d[at], b = d[at + 1];
      if (!meta && !data_set_begun) {
        data_set_begun = true;
        // Some writers put an implicit VR data set under an explicit VR
        // transfer syntax; its first element shows it by having no VR letters.
        if (h.have_transfer_syntax && !h.implicit_vr && !(is_upper(a) && is_upper(b))) h.implicit_vr = true;
      }
      bool explicit_vr = force_implicit                      ? false
                         : (meta || !h.have_transfer_syntax) ? (is_upper(a) && is_upper(b))
                                                             : !h.implicit_vr;
      if (!explicit_vr) {
        e.length = u32(at, be);
        at += 4;
      } else if (long_vr(a, b)) {
        if (size - at < 8) return false;
        e.unknown_vr = a == 'U' && b == 'N';
        e.length = u32(at + 4, be);
        at += 8;
      } else {
        e.length = u16(at + 2, be);
        at += 4;
        if (e.length == 0xffff) e.length = UNDEFINED;
      }
    }
    if (e.length == 0xffff) e.length = UNDEFINED;
    e.value = at;
    return true;
  }

  bool fits(const element &e) const { return e.value <= size && e.length <= size - e.value; }
  // A US value into out; false, out unchanged, for an element too short or
  // running past the data.
  template <class T> bool read_us(const element &e, T &out) const {
    if (e.length < 2 || !fits(e)) return false;
    out = (T)u16(e.value, e.big_endian);
    return true;
  }

  std::string text(const element &e) const {
    if (e.length == UNDEFINED || e.length > TEXT_MAX || !fits(e)) return std::string();
    std::string s(reinterpret_cast<const char *>(d + e.value), e.length);
    size_t z = s.find('\0');
    if (z != std::string::npos) s.resize(z);
    return s;
  }
  bool readable_text(const element &e) const { return e.length != UNDEFINED && e.length <= TEXT_MAX && fits(e); }

  // Skips an element of undefined length (a sequence, or encapsulated data
  // inside one) with everything nested in it, to just after its Sequence
  // Delimitation Item. implicit_content: the element is a UN. false when the
  // data ends first.
  bool skip_undefined(bool implicit_content) {
    long depth = 1;
    long implicit_from = 0; // the depth whose content is implicit VR, 0 for none
    if (implicit_content) {
      force_implicit = true;
      implicit_from = 1;
    }
    bool ended = false;
    element e;
    while (next(e)) {
      if (e.tag == SEQUENCE_END) {
        pos = e.value;
        if (depth == implicit_from) {
          force_implicit = false;
          implicit_from = 0;
        }
        if (--depth == 0) {
          ended = true;
          break;
        }
      } else if (e.tag == ITEM_END || (e.tag == ITEM && e.length == UNDEFINED)) {
        pos = e.value; // item content follows as elements
      } else if (e.length == UNDEFINED) {
        pos = e.value;
        depth++;
        if (e.unknown_vr && !force_implicit) {
          force_implicit = true;
          implicit_from = depth;
        }
      } else {
        if (!fits(e)) break;
        pos = e.value + e.length;
      }
    }
    force_implicit = false;
    return ended;
  }

  bool skip(const element &e) {
    if (e.length == UNDEFINED) {
      pos = e.value;
      return skip_undefined(e.unknown_vr);
    }
    if (!fits(e)) return false;
    pos = e.value + e.length;
    return true;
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
      h.have_transfer_syntax = true;
      h.implicit_vr = ts == "1.2.840.10008.1.2";
      h.big_endian = ts == "1.2.840.10008.1.2.2";
      break;
    }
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
        h.positions.push_back({v[0], v[1], v[2]});
        h.position_known = true;
      }
      break;
    case tag(0x0020, 0x0037):
      if (scan_doubles(text(e), v, 6) == 6) {
        h.row_dir = {v[0], v[1], v[2]};
        h.col_dir = {v[3], v[4], v[5]};
        h.row_dirs.push_back(h.row_dir);
        h.col_dirs.push_back(h.col_dir);
        h.orientation_known = true;
      }
      break;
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
      if (first_in_groups(fg_spacing) && scan_doubles(text(e), v, 2) == 2) {
        h.spacing[0] = v[0];
        h.spacing[1] = v[1];
        h.spacing_known = true;
      }
      break;
    case tag(0x0028, 0x0100):
      read_us(e, h.bits_allocated);
      break;
    case tag(0x0028, 0x0103):
      read_us(e, h.pixel_representation);
      break;
    case tag(0x0028, 0x0120):
      if (read_us(e, h.padding_value)) h.padding_known = true;
      break;
    case tag(0x0028, 0x1050):
      if (first_in_groups(fg_centre) && scan_doubles(text(e), v, 1) == 1) h.window_centre = v[0];
      break;
    case tag(0x0028, 0x1051):
      if (first_in_groups(fg_width) && scan_doubles(text(e), v, 1) == 1) h.window_width = v[0];
      break;
    case tag(0x0028, 0x1052):
      if (first_in_groups(fg_intercept) && scan_doubles(text(e), v, 1) == 1) {
        h.intercept = v[0];
        h.rescale_known = true;
      }
      break;
    case tag(0x0028, 0x1053):
      if (first_in_groups(fg_slope) && scan_doubles(text(e), v, 1) == 1) {
        h.slope = v[0];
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
    if (size >= 132 && std::memcmp(d + 128, "DICM", 4) == 0) pos = 132;
    element e;
    while (next(e)) {
      if (e.tag == tag(0x7fe0, 0x0010)) {
        if (e.length == UNDEFINED) return encapsulated(e);
        h.pixel_offset = e.value;
        h.pixel_length = e.value <= size ? std::min<uint64_t>(e.length, size - e.value) : 0;
        return dicom_parse_result::pixel_data;
      }
      if (e.tag == tag(0x5200, 0x9229) || e.tag == tag(0x5200, 0x9230)) in_functional_groups = true;
      if (entered(e.tag)) {
        pos = e.value; // the content is parsed like top-level elements
        continue;
      }
      if (e.tag == ITEM_END || e.tag == SEQUENCE_END) {
        pos = e.value;
        continue;
      }
      value_of_interest(e);
      if (!skip(e)) return dicom_parse_result::no_pixel_data;
    }
    return dicom_parse_result::no_pixel_data;
  }
};

} // namespace

dicom_parse_result dicom_parse(const unsigned char *data, size_t size, dicom_header &h) {
  h = dicom_header();
  if (!data) return dicom_parse_result::no_pixel_data;
  parser p(data, size, h);
  return p.run();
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
