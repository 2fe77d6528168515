#pragma once
// Reading the data elements of a DICOM file held in memory, one header at a
// time, by the file layout rules every DICOM walk shares: group 0002 explicit
// little endian, the transfer syntax, explicit or implicit VR, big endian
// swapping, the VRs with 32-bit lengths and undefined lengths. The walks
// (the volume reader's, the structure and segmentation import's) decide
// which elements to enter, read or skip.

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t dicom_tag(uint16_t g, uint16_t e) { return (uint32_t)g << 16 | e; }

// The short spelling of the walks, which name many tags.
namespace dicom_tags {
constexpr uint32_t tag(uint16_t g, uint16_t e) { return dicom_tag(g, e); }
} // namespace dicom_tags

constexpr uint32_t dicom_item = dicom_tag(0xfffe, 0xe000);
constexpr uint32_t dicom_item_end = dicom_tag(0xfffe, 0xe00d);
constexpr uint32_t dicom_sequence_end = dicom_tag(0xfffe, 0xe0dd);
constexpr uint32_t dicom_undefined = 0xffffffffu;

// Text values longer than this are skipped by their length, never read.
constexpr uint32_t dicom_text_max = 32767;

struct dicom_element {
  uint32_t tag;
  uint32_t length; // dicom_undefined for an undefined length
  uint64_t value;  // offset of the value
  bool big_endian; // the value's byte order
  bool unknown_vr; // explicit VR "UN"
};

// The encoding of the elements outside group 0002, as the transfer syntax
// (or the first element of the data set) tells it.
struct dicom_encoding {
  bool big_endian = false;
  bool implicit_vr = false;
  bool have_transfer_syntax = false;
};

struct dicom_elements {
  const unsigned char *d;
  uint64_t size;
  uint64_t pos = 0;
  dicom_encoding &enc;
  // Inside a UN element of undefined length: its content is implicit VR
  // little endian, whatever the file's own encoding.
  bool force_implicit = false;
  // Whether the first element after the file meta has been looked at.
  bool data_set_begun = false;

  dicom_elements(const unsigned char *data, size_t n, dicom_encoding &encoding) : d(data), size(n), enc(encoding) {}

  // Steps over the 128-byte preamble and "DICM" when the file has them.
  void skip_preamble();

  uint16_t u16(uint64_t at, bool be) const {
    return be ? (uint16_t)(d[at] << 8 | d[at + 1]) : (uint16_t)(d[at] | d[at + 1] << 8);
  }
  uint32_t u32(uint64_t at, bool be) const {
    return be ? (uint32_t)d[at] << 24 | (uint32_t)d[at + 1] << 16 | (uint32_t)d[at + 2] << 8 | d[at + 3]
              : (uint32_t)d[at] | (uint32_t)d[at + 1] << 8 | (uint32_t)d[at + 2] << 16 | (uint32_t)d[at + 3] << 24;
  }

  // Reads the element header at pos; false at the end of the data.
  bool next(dicom_element &e);
  // Whether the element's value lies wholly inside the data.
  bool fits(const dicom_element &e) const { return e.value <= size && e.length <= size - e.value; }
  // A US value into out; false, out unchanged, for an element too short or
  // running past the data.
  template <class T> bool read_us(const dicom_element &e, T &out) const {
    if (e.length < 2 || !fits(e)) return false;
    out = (T)u16(e.value, e.big_endian);
    return true;
  }
  // The value as text, cut at its first zero byte; empty for a value that is
  // undefined, longer than dicom_text_max or past the data.
  std::string text(const dicom_element &e) const;
  bool readable_text(const dicom_element &e) const {
    return e.length != dicom_undefined && e.length <= dicom_text_max && fits(e);
  }
  // Skips an element of undefined length (a sequence, or encapsulated data
  // inside one) with everything nested in it, to just after its Sequence
  // Delimitation Item. implicit_content: the element is a UN. false when the
  // data ends first.
  bool skip_undefined(bool implicit_content);
  // Moves past the element's value; false when it runs past the data.
  bool skip(const dicom_element &e);
};

// Splits a multi-valued text at backslashes and reads up to n decimals,
// stopping at the first value that is not a number (as "%lf\%lf" would);
// "nan" and "inf" end the values too. Independent of the C locale.
int dicom_scan_doubles(const std::string &text, double *out, int n);
// One integer at the start of the text (leading blanks and '+' allowed).
bool dicom_scan_long(const std::string &text, long *out);
// Trailing blanks and zero bytes, and leading blanks, removed.
std::string dicom_trimmed(std::string s);
