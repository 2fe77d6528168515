/*
 * Gathers the structures of a DICOM file into a plain record in one forward pass. The walker steps
 * into the containers entered() names and hands the other elements, delimiters aside, to act(),
 * then skips them. No nesting is kept, so the order of elements in the file is what ties a contour
 * to its type and its ROI; contour, colour and collector hold what was met until a later element
 * uses it. For a file cut short, structures_read() then works out from the record which structures
 * are whole.
 */
#include "volume/dicom_object_file.h"

#include "volume/dicom_elements.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

using dicom_tags::tag;

// The containers whose content is walked as further elements; the contours'
// own are skipped whole when no contours are wanted.
bool entered(uint32_t t, bool contours) {
  // A sequence not listed is skipped whole, so tags that act() knows are not picked up inside it.
  // The RT ROI Observations Sequence, for one, repeats the Referenced ROI Number and would add
  // ROIs without contours.
  switch (t) {
  case tag(0x3006, 0x0039): // ROI Contour Sequence
  case tag(0x3006, 0x0040): // Contour Sequence
    return contours;
  case dicom_item:
  case tag(0x3006, 0x0020): // Structure Set ROI Sequence
  case tag(0x0062, 0x0002): // Segment Sequence
  case tag(0x0062, 0x000a): // Segment Identification Sequence
  case tag(0x0020, 0x9113): // Plane Position Sequence
  case tag(0x0020, 0x9116): // Plane Orientation Sequence
  case tag(0x5200, 0x9229): // Shared Functional Groups Sequence
  case tag(0x5200, 0x9230): // Per-frame Functional Groups Sequence
    return true;
  default:
    return false;
  }
}

// One token of Contour Data as a finite number; the whole token must convert.
bool token_number(const char *b, const char *e, double *v) {
  if (b < e && *b == '+') ++b;
  if (b == e) return false;
  auto r = std::from_chars(b, e, *v);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(*v);
}

// Contour Data: tokens split at every blank and backslash (two separators in
// a row give an empty token, which ends the contour), taken in triples until
// the declared count is reached.
void read_contour_points(const unsigned char *d, uint64_t n, rt_contour &c) {
  const char *p = reinterpret_cast<const char *>(d), *end = p + n;
  double xyz[3];
  int k = 0;
  while ((long)c.points.size() < c.declared && p <= end) {
    const char *t = p;
    while (t < end && *t != ' ' && *t != '\\' && *t != '\0')
      ++t;
    // A bad token drops the unfinished triple but keeps the points before it: "1\2\3\4\x" with 2
    // declared leaves one point. The import refuses a contour whose points fall short of the
    // declared count.
    if (!token_number(p, t, &xyz[k])) return;
    if (++k == 3) {
      c.points.push_back(vertex3d(xyz[0], xyz[1], xyz[2]));
      k = 0;
    }
    p = t + 1;
  }
}

struct walker : dicom_elements {
  dicom_encoding encoding;
  dicom_object_file &f;
  bool contours;
  rt_contour contour;
  colour_t colour;
  std::vector<rt_contour> collector;

  // The base is built before encoding and may only store the reference here. A copied walker would
  // still refer to the first one's encoding.
  walker(const unsigned char *data, size_t n, dicom_object_file &out, bool with_contours)
      : dicom_elements(data, n, encoding), f(out), contours(with_contours) {}

  void act(const dicom_element &e) {
    double v[6];
    long n = 0;
    uint16_t u = 0;
    switch (e.tag) {
    case tag(0x0002, 0x0010): {
      const std::string ts = dicom_trimmed(text(e));
      encoding.have_transfer_syntax = true;
      encoding.implicit_vr = ts == "1.2.840.10008.1.2";
      encoding.big_endian = ts == "1.2.840.10008.1.2.2";
      break;
    }
    case tag(0x0008, 0x0060): {
      const std::string m = text(e);
      if (m.compare(0, 8, "RTSTRUCT") == 0) f.rtstruct = true;
      if (m.compare(0, 3, "SEG") == 0) f.seg = true;
      break;
    }
    case tag(0x0020, 0x0032):
      if (dicom_scan_doubles(text(e), v, 3) == 3) f.positions.push_back(vertex3d(v[0], v[1], v[2]));
      break;
    case tag(0x0020, 0x0037):
      if (dicom_scan_doubles(text(e), v, 6) == 6) {
        f.row_dirs.push_back(vertex3d(v[0], v[1], v[2]));
        f.col_dirs.push_back(vertex3d(v[3], v[4], v[5]));
      }
      break;
    case tag(0x0028, 0x0008):
      if (dicom_scan_long(text(e), &n)) f.frames = n;
      break;
    case tag(0x0028, 0x0010):
      read_us(e, f.rows);
      break;
    case tag(0x0028, 0x0011):
      read_us(e, f.columns);
      break;
    case tag(0x0028, 0x0030):
      if (dicom_scan_doubles(text(e), v, 2) == 2) {
        f.spacing[0] = v[0];
        f.spacing[1] = v[1];
        f.spacing_known = true;
      }
      break;
    case tag(0x0028, 0x0100):
      // Bits Stored has the higher tag and comes later, so this is its default and its own element
      // overwrites it.
      if (read_us(e, f.bits_allocated)) f.bits_stored = f.bits_allocated;
      break;
    case tag(0x0028, 0x0101):
      read_us(e, f.bits_stored);
      break;
    case tag(0x0062, 0x0004):
      if (read_us(e, u)) f.numbers.push_back(u);
      break;
    case tag(0x0062, 0x0005):
    case tag(0x3006, 0x0026):
      // The import pairs labels and numbers by position, so an empty label still takes its place
      // in the list.
      if (readable_text(e)) f.labels.push_back(dicom_trimmed(text(e)));
      break;
    case tag(0x0062, 0x000b):
      if (read_us(e, u)) f.referenced_segments.push_back(u);
      break;
    case tag(0x3006, 0x0022):
      if (dicom_scan_long(text(e), &n)) f.numbers.push_back(n);
      break;
    case tag(0x3006, 0x002a):
      // The bound keeps the conversion to long defined, even where long has 32 bits. Larger values
      // then wrap: 300 gives 44.
      if (dicom_scan_doubles(text(e), v, 3) == 3 && std::fabs(v[0]) < 1e9 && std::fabs(v[1]) < 1e9 &&
          std::fabs(v[2]) < 1e9)
        colour = colour_t((unsigned char)((long)v[0] & 255), (unsigned char)((long)v[1] & 255),
                          (unsigned char)((long)v[2] & 255));
      break;
    case tag(0x3006, 0x0042): {
      const std::string type = dicom_trimmed(text(e));
      // Starting afresh drops the previous contour's declared count; an item without a count of
      // its own then gets no points.
      contour = rt_contour();
      contour.closed = type == "CLOSED_PLANAR";
      contour.planar = contour.closed || type == "OPEN_PLANAR";
      break;
    }
    case tag(0x3006, 0x0046):
      if (dicom_scan_long(text(e), &n)) contour.declared = n;
      break;
    case tag(0x3006, 0x0050):
      if (e.length != dicom_undefined && fits(e)) {
        // Contours that are not planar or not fully readable are collected too, since the import
        // decides whether to pass over or report them.
        rt_contour c = contour;
        c.points.clear();
        if (c.planar && c.declared > 0) read_contour_points(d + e.value, e.length, c);
        collector.push_back(std::move(c));
      }
      break;
    case tag(0x3006, 0x0084):
      // This number sorts after the Contour Sequence in its item, so reaching it shows that the
      // ROI's contours have been walked. The clear() is needed because a moved-from vector has no
      // specified content.
      if (dicom_scan_long(text(e), &n)) {
        f.rois.push_back(rt_roi_contours{n, colour, std::move(collector)});
        collector.clear();
      }
      break;
    case tag(0x7fe0, 0x0010):
      // A value that runs past the file is taken for the frames it holds.
      if (e.length != dicom_undefined && e.value <= size && !f.pixel_data) {
        f.pixel_data = true;
        f.pixel_offset = e.value;
        f.pixel_length = e.length;
        // With 1000 bytes declared at offset 600 of an 1100-byte file, 500 are present.
        f.pixel_present = std::min<uint64_t>(e.length, size - e.value);
      }
      break;
    default:
      break;
    }
  }

  void run() {
    skip_preamble();
    dicom_element e;
    // Containers of undefined length entered and not yet closed by their
    // delimiter; those of a defined length must end within the file.
    long open_undefined = 0;
    while (next(e)) {
      f.read_anything = true;
      if (e.tag == tag(0x3006, 0x0040)) collector.clear();
      if (entered(e.tag, contours)) {
        if (e.length == dicom_undefined)
          ++open_undefined;
        else if (!fits(e))
          f.ended_early = true;
        pos = e.value;
        continue;
      }
      if (e.tag == dicom_item_end || e.tag == dicom_sequence_end) {
        // skip() consumes the delimiters inside what it passes. A stray one must not take the
        // count below zero, where it would hide a container left open later.
        if (open_undefined > 0) --open_undefined;
        pos = e.value;
        continue;
      }
      // Acting before skipping matters for Pixel Data cut short: it is recorded here, and then
      // skip() fails and ends the walk.
      act(e);
      if (!skip(e)) {
        f.ended_early = true;
        return;
      }
    }
    // A piece of an element header left over, or a container still open.
    if (pos < size || open_undefined > 0) f.ended_early = true;
  }
};

} // namespace

dicom_object_file dicom_object_parse(const unsigned char *data, size_t size, bool contours) {
  dicom_object_file f;
  if (!data) return f;
  walker w(data, size, f, contours);
  w.run();
  return f;
}

int64_t seg_bytes_needed(long rows, long columns, long frames) {
  int64_t bits;
  if (rows < 0 || columns < 0 || frames < 0 || __builtin_mul_overflow((int64_t)rows, (int64_t)columns, &bits) ||
      __builtin_mul_overflow(bits, (int64_t)frames, &bits))
    return -1;
  // Rounds up without adding to bits first, which could overflow: 3 x 3 x 2 gives 18 bits and 3
  // bytes.
  return bits / 8 + (bits % 8 ? 1 : 0);
}

std::vector<bool> structures_read(const dicom_object_file &f) {
  std::vector<bool> read(f.numbers.size(), !f.ended_early);
  if (!f.ended_early) return read;
  for (size_t k = 0; k < f.numbers.size(); ++k)
    for (const rt_roi_contours &roi : f.rois)
      if (roi.referenced == f.numbers[k]) read[k] = true;
  const size_t frames = f.frames > 0 ? (size_t)f.frames : 0;
  const std::vector<long> &refs = f.referenced_segments;
  // The length check also keeps refs[j] below in range.
  if (!f.seg || !f.pixel_data || (refs.size() != 1 && refs.size() != frames)) return read;
  std::vector<bool> missing(f.numbers.size(), false);
  for (size_t j = 0; j < frames; ++j) {
    // Frames are packed without padding between them, so the end is counted from the first frame:
    // at 10 x 10, frame 0 ends within byte 13 and frame 1 with byte 25.
    const int64_t end = seg_bytes_needed(f.rows, f.columns, (long)j + 1);
    const bool present = end >= 0 && (uint64_t)end <= f.pixel_present;
    const long segment = refs.size() == 1 ? refs[0] : refs[j];
    for (size_t k = 0; k < f.numbers.size(); ++k)
      if (f.numbers[k] == segment) {
        if (present)
          read[k] = true;
        else
          missing[k] = true;
      }
  }
  // Applied last so that one missing frame outweighs those present: a segment on frames 0 and 5 is
  // not whole when frame 5 is cut off.
  for (size_t k = 0; k < read.size(); ++k)
    if (missing[k]) read[k] = false;
  return read;
}
