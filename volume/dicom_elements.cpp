/*
 * Decodes DICOM element headers from a byte buffer one by one and turns short text values into
 * numbers. next() fills in an element from the header at pos but leaves pos where it is; the walk
 * then sets pos to the value to go inside, or calls skip() to pass it. The encoding is shared by
 * reference: the walk fills it from the transfer syntax element, and next() may correct it at the
 * first data set element.
 */
#include "volume/dicom_elements.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

bool is_upper(unsigned char c) { return c >= 'A' && c <= 'Z'; }

// Explicit VRs whose length is a 32-bit field after two reserved bytes.
bool long_vr(unsigned char a, unsigned char b) {
  static const char *const vrs[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"};
  for (const char *v : vrs)
    if (v[0] == a && v[1] == b) return true;
  return false;
}

} // namespace

void dicom_elements::skip_preamble() {
  if (size >= 132 && std::memcmp(d + 128, "DICM", 4) == 0) pos = 132;
}

bool dicom_elements::next(dicom_element &e) {
  if (size - pos < 8 || pos > size) return false;
  // Group 0002 is little endian in every file, so the group is read that way first and read again
  // only outside it: big endian bytes 00 08 give 0x0800, then 0x0008.
  uint16_t group = u16(pos, false);
  bool meta = group == 0x0002;
  bool be = !meta && enc.big_endian && !force_implicit;
  if (be) group = u16(pos, true);
  uint16_t elem = u16(pos + 2, be);
  e.tag = dicom_tag(group, elem);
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
      if (enc.have_transfer_syntax && !enc.implicit_vr && !(is_upper(a) && is_upper(b))) enc.implicit_vr = true;
    }
    // In group 0002, or while no transfer syntax is known, the two letters decide for each
    // element; otherwise one answer holds for the whole data set.
    bool explicit_vr = force_implicit                        ? false
                       : (meta || !enc.have_transfer_syntax) ? (is_upper(a) && is_upper(b))
                                                             : !enc.implicit_vr;
    if (!explicit_vr) {
      e.length = u32(at, be);
      at += 4;
    } else if (long_vr(a, b)) {
      // This header takes 12 bytes, and only 8 were checked above. A US element at offset 200 has
      // its value at 208, an OB one at 212.
      if (size - at < 8) return false;
      e.unknown_vr = a == 'U' && b == 'N';
      e.length = u32(at + 4, be);
      at += 8;
    } else {
      e.length = u16(at + 2, be);
      at += 4;
    }
  }
  // Read as 16 or as 32 bits, exactly 0xffff counts as undefined too.
  if (e.length == 0xffff) e.length = dicom_undefined;
  e.value = at;
  return true;
}

std::string dicom_elements::text(const dicom_element &e) const {
  if (!readable_text(e)) return std::string();
  std::string s(reinterpret_cast<const char *>(d + e.value), e.length);
  size_t z = s.find('\0');
  if (z != std::string::npos) s.resize(z);
  return s;
}

bool dicom_elements::skip_undefined(bool implicit_content) {
  long depth = 1;
  long implicit_from = 0; // the depth whose content is implicit VR, 0 for none
  if (implicit_content) {
    force_implicit = true;
    implicit_from = 1;
  }
  bool ended = false;
  dicom_element e;
  while (next(e)) {
    if (e.tag == dicom_sequence_end) {
      pos = e.value;
      // Compared before depth drops: a UN opened at depth 2 ends with the delimiter read at depth
      // 2, and what follows is in the file's own encoding again.
      if (depth == implicit_from) {
        force_implicit = false;
        implicit_from = 0;
      }
      if (--depth == 0) {
        ended = true;
        break;
      }
    } else if (e.tag == dicom_item_end || (e.tag == dicom_item && e.length == dicom_undefined)) {
      pos = e.value; // item content follows as elements
    } else if (e.length == dicom_undefined) {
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
  // Also needed when the data ran out inside a UN, or later headers would still be read as
  // implicit.
  force_implicit = false;
  return ended;
}

bool dicom_elements::skip(const dicom_element &e) {
  if (e.length == dicom_undefined) {
    pos = e.value;
    return skip_undefined(e.unknown_vr);
  }
  if (!fits(e)) return false;
  pos = e.value + e.length;
  return true;
}

int dicom_scan_doubles(const std::string &text, double *out, int n) {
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
    // Only the start of a token has to convert: "1.5\-2 \x" gives 1.5 and -2, stops at x and
    // returns 2.
    if (r.ec != std::errc() || b == end || !std::isfinite(v)) break;
    out[count++] = v;
    pos = end + 1;
  }
  return count;
}

bool dicom_scan_long(const std::string &text, long *out) {
  size_t b = 0;
  while (b < text.size() && (text[b] == ' ' || text[b] == '\t'))
    b++;
  if (b < text.size() && text[b] == '+') b++;
  // Text after the digits is ignored, so "12.7" gives 12; on failure, overflow included, *out
  // keeps its old value.
  auto r = std::from_chars(text.data() + b, text.data() + text.size(), *out);
  return r.ec == std::errc() && r.ptr != text.data() + b;
}

std::string dicom_trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
    s.pop_back();
  size_t b = 0;
  while (b < s.size() && s[b] == ' ')
    b++;
  return s.substr(b);
}
