#include "volume/mhd_header.h"

#include "core/file_names.h"
#include "volume/geometry_rule.h"
#include "volume/header_text.h"
#include "volume/raw_file.h"
#include "volume/reader_common.h"
#include "volume/volume_limits.h"
#include "volume/volume_stream.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The first n value tokens (from position 2 of the line) as numbers; fewer
// than n leave *count below n.
template <typename T, typename F>
bool numbers(const std::vector<std::string> &t, size_t n, T *out, int *count, F parse) {
  *count = 0;
  for (size_t i = 2; i < t.size() && i < 2 + n; ++i) {
    if (!parse(t[i], &out[i - 2])) return false;
    ++*count;
  }
  return true;
}
template <typename T, typename F> bool three(const std::vector<std::string> &t, T *out, int *count, F parse) {
  return numbers(t, 3, out, count, parse);
}

// A true value of a MetaIO flag, as MetaIO reads one: its first letter.
bool flag_true(const std::string &value) { return value[0] == 'T' || value[0] == 't' || value[0] == '1'; }

// The keys MetaIO defines for an image: those it reads, and those that say
// nothing of where samples lie or what they mean.
bool is_metaio_key(const std::string &key) {
  static const char *const keys[] = {
      "ObjectType", "NDims", "BinaryData", "CompressedData", "Offset", "Position", "Origin", "ElementSpacing",
      "ElementSize", "DimSize", "TransformMatrix", "Rotation", "Orientation", "BinaryDataByteOrderMSB",
      "ElementByteOrderMSB", "HeaderSize", "ElementNumberOfChannels", "ElementToIntensityFunctionSlope",
      "ElementToIntensityFunctionOffset", "DistanceUnits", "ElementType", "ElementDataFile",
      // Read and passed over: names, notes, the data's range and kind, the
      // compressed size and the centre of rotation of a transform.
      "Comment", "ObjectSubType", "TransformType", "Name", "ID", "ParentID", "Color", "AcquisitionDate",
      "AnatomicalOrientation", "CenterOfRotation", "CompressedDataSize", "ElementMin", "ElementMax", "Modality",
      "SequenceID"};
  for (const char *k : keys)
    if (key == k) return true;
  return false;
}

const char *const general_message = "This MHD file does not contain all the information Kelmorant requires.";

} // namespace

mhd_status read_mhd_header(const wxString &path, int64_t index, mhd_header *out) {
  *out = mhd_header{};
  if (!is_regular_file(path)) return mhd_status::not_format;
  FILE *f = fopen(path.fn_str(), "rb");
  if (!f) return mhd_status::not_format;
  std::string text;
  char buf[4096];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, f)) > 0) {
    // A text header holds no zero byte: one ends what is read, so that a
    // volume file of another kind is not read a megabyte at every look.
    const void *zero = std::memchr(buf, 0, got);
    text.append(buf, zero ? (size_t)(static_cast<const char *>(zero) - buf) : got);
    if (zero || text.size() > (1u << 20)) break; // a header is a few hundred bytes
  }
  fclose(f);

  int dims = 0, spacings = 0, sizes = 0, offsets = 0, directions = -1; // -1: no directions given
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double element_size[3] = {0, 0, 0};
  bool have_type = false, any_key = false;
  const wxString name = wxFileName(path).GetFullName();
  const auto refuse = [&](const std::string &key, const std::string &value, const wxString &why) {
    wxLogWarning("The MHD file '%s' gives %s = %s: %s", name, wxString::FromUTF8(key), wxString::FromUTF8(value), why);
    return mhd_status::refused;
  };
  const char *const offset_rule = "Kelmorant reads an offset of three numbers.",
                    *const spacing_rule = "Kelmorant reads an element spacing of three numbers.",
                    *const size_rule = "Kelmorant reads an element size of three numbers.",
                    *const matrix_rule = "Kelmorant reads the directions of the three axes as nine numbers.";
  // Fields whose values must be read together, as the header gives them.
  std::string dims_text, offset_text, offset_key, spacing_text, size_text, matrix_text, matrix_key;
  wxString data_name;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (split_text(line, " \t\r\n").empty()) continue;
    // Key = value, the blanks around "=" optional as MetaIO reads them: the
    // key and "=" stand first in t, the value's tokens after them.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return mhd_status::not_format;
    const auto keys = split_text(line.substr(0, equals), " \t\r\n");
    std::vector<std::string> t = split_text(line.substr(equals + 1), " \t\r\n");
    if (keys.size() != 1 || t.empty()) return mhd_status::not_format;
    t.insert(t.begin(), {keys[0], "="});
    const std::string &key = t[0];
    const std::string &value = t[2];
    // The value as the line gives it, for the messages.
    const std::string rest = line.substr(equals + 1);
    const size_t a = rest.find_first_not_of(" \t"), b = rest.find_last_not_of(" \t\r");
    const std::string given = rest.substr(a, b - a + 1);
    // MetaIO matches its keys as they are spelt, and passes over others.
    if (!is_metaio_key(key)) continue;
    any_key = true;
    if (key == "ObjectType") {
      if (value != "Image") return mhd_status::not_image;
    } else if (key == "NDims") {
      int64_t n;
      if (!parse_whole_int(value, &n) || n != 3)
        return refuse(key, given, "Kelmorant reads MHD volumes of three dimensions only.");
    } else if (key == "BinaryData") {
      if (!flag_true(value)) return refuse(key, given, "Kelmorant reads binary MHD data only.");
    } else if (key == "CompressedData") {
      if (flag_true(value)) return refuse(key, given, "Kelmorant reads uncompressed MHD data only.");
    } else if (key == "Offset" || key == "Position" || key == "Origin") {
      // MetaIO's three names for the first sample's place.
      offset_key = key;
      offset_text = given;
      if (!three(t, out->offset, &offsets, parse_whole_double)) return refuse(key, given, offset_rule);
    } else if (key == "ElementSpacing") {
      spacing_text = given;
      if (!three(t, out->spacing, &spacings, parse_whole_double)) return refuse(key, given, spacing_rule);
    } else if (key == "ElementSize") {
      // The size of a sample, which is its spacing where no spacing is given.
      size_text = given;
      if (!three(t, element_size, &sizes, parse_whole_double)) return refuse(key, given, size_rule);
    } else if (key == "DimSize") {
      int64_t d[3] = {0, 0, 0};
      dims_text = given;
      if (!three(t, d, &dims, parse_whole_int)) return refuse(key, given, sizes_rule_text());
      out->width = d[0];
      out->height = d[1];
      out->frames = d[2];
    } else if (key == "TransformMatrix" || key == "Rotation" || key == "Orientation") {
      // MetaIO's three names for the directions of the data axes, one row each.
      matrix_key = key;
      matrix_text = given;
      if (!numbers(t, 9, matrix, &directions, parse_whole_double)) return refuse(key, given, matrix_rule);
    } else if (key == "BinaryDataByteOrderMSB" || key == "ElementByteOrderMSB") {
      out->msb = flag_true(value);
    } else if (key == "HeaderSize") {
      if (!parse_whole_int(value, &out->header_size) || out->header_size < -1)
        return refuse(key, given, "a header size is a number of bytes, or -1.");
    } else if (key == "ElementNumberOfChannels") {
      int64_t channels;
      if (!parse_whole_int(value, &channels) || channels != 1)
        return refuse(key, given, "Kelmorant reads MHD files of one channel only.");
    } else if (key == "ElementToIntensityFunctionSlope" || key == "ElementToIntensityFunctionOffset") {
      // Samples scaled to their values; other readers read them unscaled.
      double v;
      const double unscaled = key == "ElementToIntensityFunctionSlope" ? 1 : 0;
      if (!parse_whole_double(value, &v) || v != unscaled)
        return refuse(key, given, "Kelmorant reads MHD samples as they are stored only, unscaled.");
    } else if (key == "DistanceUnits") {
      // MetaIO's units of lengths; other readers take every length in mm.
      if (value != "mm" && value != "?" && value != "UNKNOWN")
        return refuse(key, given, "Kelmorant reads MHD lengths in mm only.");
    } else if (key == "ElementType") {
      if (value == "MET_UCHAR" || value == "MET_CHAR") {
        out->bytes = 1;
        out->met_char = value == "MET_CHAR";
      } else if (value == "MET_SHORT" || value == "MET_USHORT") {
        out->bytes = 2;
        out->met_short = value == "MET_SHORT";
      } else {
        return refuse(key, given,
                      "Kelmorant reads MHD samples of types MET_UCHAR, MET_CHAR, MET_USHORT and MET_SHORT "
                      "only.");
      }
      have_type = true;
    } else if (key == "ElementDataFile") {
      // The rest of the line, blanks within it kept, as MetaIO reads a name.
      // Samples after the header in its own file, or split between files
      // (whose names follow, or are made from a pattern), are not read.
      if (given == "LOCAL" || names_several_data_files(given))
        return refuse(key, given, "Kelmorant reads MHD data held in one data file of its own only.");
      data_name = path_text(given);
    }
  }

  // No MetaIO key at all (an empty file, or one whose first byte is zero) is
  // no header lacking fields.
  if (!any_key) return mhd_status::not_format;
  const auto missing = [&](const char *key, const char *why) {
    wxLogWarning("The MHD file '%s' does not give %s: %s", name, key, why);
    return mhd_status::refused;
  };
  if (dims == 0) return missing("DimSize", "Kelmorant needs the number of samples along each axis.");
  if (!have_type) return missing("ElementType", "Kelmorant needs the type of the samples.");
  if (data_name.empty()) return missing("ElementDataFile", "Kelmorant needs the file that holds the samples.");
  if (dims < 3 || !volume_limits::sizes_ok(out->width, out->height, out->frames))
    return refuse("DimSize", dims_text, sizes_rule_text());
  // Without an Offset the first sample lies at the origin, as MetaIO places it.
  if (offsets != 0 && offsets != 3) return refuse(offset_key, offset_text, offset_rule);
  if (directions >= 0 && directions < 9) return refuse(matrix_key, matrix_text, matrix_rule);
  if (spacings != 0 && spacings != 3) return refuse("ElementSpacing", spacing_text, spacing_rule);
  // Without a spacing, the size of a sample, else 1 mm, as MetaIO takes it.
  if (spacings == 0) {
    if (sizes != 0 && sizes != 3) return refuse("ElementSize", size_text, size_rule);
    for (int a = 0; a < 3; ++a)
      out->spacing[a] = sizes == 3 ? element_size[a] : 1;
  }
  if (index >= out->frames) {
    wxLogWarning("%s", general_message);
    return mhd_status::incomplete;
  }
  for (const double mm : out->spacing)
    if (!spacing_usable(mm)) {
      wxLogWarning("The MHD file '%s' gives an element spacing of %s mm: spacings must be " SPACING_RULE_TEXT ".", name,
                   number_text(mm));
      // Refused as the file it is, not passed on to be read as something else.
      return mhd_status::refused;
    }
  // The rows are the directions of the data axes, as ITK writes and reads
  // them; a row's length is no part of the spacing.
  const vertex3d x(matrix[0], matrix[1], matrix[2]), y(matrix[3], matrix[4], matrix[5]),
      z(matrix[6], matrix[7], matrix[8]);
  if (!given_axes_usable("MHD", name, "TransformMatrix", x, y, z)) return mhd_status::refused;
  out->x = x.norm();
  out->y = y.norm();
  out->z = z.norm();
  out->data_name = data_name;
  out->data_file = reader_common::detached_path(path, data_name);
  return mhd_status::ok;
}

bool mhd_slice_start(const mhd_header &header, int64_t index, int64_t *at) {
  // The samples begin after the header's bytes, or end with the file.
  const int64_t bytes = header.width * header.height * header.bytes;
  int64_t start = header.header_size, volume_bytes = 0, position;
  if (start < 0)
    start = volume_limits::checked_mul(bytes, header.frames, &volume_bytes)
                ? (header.data_bytes >= 0 ? header.data_bytes : file_size_of(header.data_file)) - volume_bytes
                : -1;
  if (start < 0 || !volume_limits::checked_mul(index, bytes, &position)) return false;
  *at = start + position;
  return true;
}

bool mhd_land_slice(slice_bytes &bytes, const mhd_header &header, unsigned short *pixels16, unsigned char *pixels8) {
  const int64_t w = header.width, h = header.height, row_bytes = w * header.bytes;
  unsigned char *target = header.bytes == 1 ? pixels8 : reinterpret_cast<unsigned char *>(pixels16);
  if (!target) return false;
  // Samples in this machine's byte order, signed ones held in offset form:
  // 32768 (16-bit) or 128 (8-bit) on.
  const int64_t got = land_rows(bytes, h, row_bytes, target, [&](const unsigned char *from, int64_t first, int64_t n) {
    if (header.bytes == 1)
      copy_held8(pixels8 + first * w, from, n * w, header.met_char ? 0x80 : 0);
    else if (header.msb)
      copy_swapped16(pixels16 + first * w, from, n * w, header.met_short);
    else
      copy_held16(pixels16 + first * w, from, n * w, header.met_short);
  });
  if (got == h * row_bytes) return true;
  // A slice cut short is left as the file holds it, the rest zeroed.
  const int64_t landed = got / row_bytes * w;
  if (header.bytes == 1 && header.met_char) reader_common::flip_bytes(pixels8, landed, 0x80);
  if (header.bytes == 2 && (header.msb || header.met_short)) {
    if (header.met_short) reader_common::hold_signed16(pixels16, landed);
    if (header.msb) reader_common::swap_bytes16(pixels16, landed);
  }
  std::memset(target + got, 0, (size_t)(h * row_bytes - got));
  return false;
}

mhd_read read_mhd_slice(const mhd_header &header, int64_t index, unsigned short *pixels16, unsigned char *pixels8) {
  // Only a regular file: a folder, device or pipe named by the header is no data.
  if (!is_regular_file(header.data_file)) return mhd_read::no_file;
  volume_stream s;
  if (!s.open(header.data_file, false)) return mhd_read::no_file;
  int64_t at;
  const bool placed = mhd_slice_start(header, index, &at) && s.skip(at);
  read_slice_bytes bytes([&](void *to, int64_t n) { return placed ? s.read(to, n) : 0; });
  return mhd_land_slice(bytes, header, pixels16, pixels8) ? mhd_read::ok : mhd_read::short_data;
}
