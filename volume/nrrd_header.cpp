#include "volume/nrrd_header.h"

#include "volume/geometry_rule.h"
#include "volume/header_text.h"
#include "volume/reader_common.h"
#include "volume/volume_limits.h"
#include "volume/volume_stream.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char *const general_message = "This NRRD file does not contain all the information Kelmorant requires.";

// No header line is that long; a longer one is read no further.
constexpr size_t max_line = 65536;

// One line of the file; false at the end of the file. ended: the line had its
// line end (a last line without one is incomplete, and so is a line cut off
// at max_line).
bool next_line(FILE *f, std::string *line, bool *ended) {
  line->clear();
  *ended = false;
  int c;
  while ((c = fgetc(f)) != EOF) {
    if (c == '\n') {
      *ended = true;
      break;
    }
    line->push_back((char)c);
    if (line->size() > max_line) return true;
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return *ended || !line->empty();
}

std::string trim(const std::string &s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

bool parse_ints(const std::string &value, size_t count, int64_t *out) {
  const auto p = split_text(value, "(,) \t");
  if (p.size() < count) return false;
  for (size_t i = 0; i < count; ++i)
    if (!parse_whole_int(p[i], &out[i])) return false;
  return true;
}

bool parse_doubles(const std::string &value, size_t count, double *out) {
  const auto p = split_text(value, "(,) \t");
  if (p.size() < count) return false;
  for (size_t i = 0; i < count; ++i)
    if (!parse_whole_double(p[i], &out[i])) return false;
  return true;
}

struct file_closer {
  FILE *f;
  ~file_closer() {
    if (f) fclose(f);
  }
};

// Where the data begin: after the lines to skip, in the data file itself
// (compressed or not), then after the bytes to skip, which count inflated
// bytes in compressed data, as teem counts them. A file that ends first puts
// the data past its end, so that reading them fails.
void place_data(FILE *header, nrrd_header *out) {
  file_closer detached{out->detached ? fopen(out->data_file.fn_str(), "rb") : nullptr};
  FILE *f = out->detached ? detached.f : header;
  int64_t at = out->detached ? 0 : out->data_start;
  if (f && out->line_skip > 0 && fseeko(f, (off_t)at, SEEK_SET) == 0) {
    for (int64_t lines = 0; lines < out->line_skip;) {
      const int c = fgetc(f);
      if (c == EOF) break;
      ++at;
      lines += c == '\n';
    }
  }
  out->inflated_skip = 0;
  if (out->gzip) {
    out->inflated_skip = out->byte_skip;
  } else if (out->byte_skip >= 0) {
    if (!volume_limits::checked_add(at, out->byte_skip, &at)) at = INT64_MAX;
  } else {
    const int64_t end = f && fseeko(f, 0, SEEK_END) == 0 ? (int64_t)ftello(f) : 0;
    int64_t data = 0;
    volume_limits::checked_mul(out->slice_bytes, out->frames, &data);
    at = std::max(at, end - data);
  }
  out->data_start = at;
}

nrrd_status refuse(const char *message = nullptr) {
  if (message) wxLogWarning("%s", message);
  wxLogWarning("%s", general_message);
  return nrrd_status::refused;
}

} // namespace

nrrd_status read_nrrd_header(const wxString &path, int64_t index, nrrd_header *out) {
  *out = nrrd_header{};
  if (!is_regular_file(path)) return nrrd_status::not_format;
  file_closer fc{fopen(path.fn_str(), "rb")};
  if (!fc.f) return nrrd_status::not_format;
  std::string line;
  bool ended;
  if (!next_line(fc.f, &line, &ended) || line.size() > max_line || line.compare(0, 7, "NRRD000") != 0)
    return nrrd_status::not_format;

  bool have_sizes = false, have_origin = false, have_spacings = false, have_directions = false;
  double sp[3] = {1, 1, 1};
  double dir[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  wxString data_name;
  for (;;) {
    const bool got = next_line(fc.f, &line, &ended);
    if (!got) break;             // the end of the file ends the header
    if (!ended) return refuse(); // the end of the file inside a line, or a line too long
    if (line.empty()) break;
    if (line[0] == '#') continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return refuse();
    const size_t next = line.find(':', colon + 1);
    // The format's field names also stand without their blanks ("byteskip").
    std::string key = trim(line.substr(0, colon));
    key.erase(std::remove(key.begin(), key.end(), ' '), key.end());
    const std::string value =
        trim(line.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1));
    if (value.empty()) return refuse();

    if (key == "type") {
      // Every name the format gives each type.
      const auto one_of = [&](std::initializer_list<const char *> names) {
        return std::any_of(names.begin(), names.end(), [&](const char *n) { return value == n; });
      };
      if (one_of({"short", "short int", "signed short", "signed short int", "int16", "int16_t"})) {
        out->databytes = 2;
        out->datasigned = true;
      } else if (one_of({"ushort", "unsigned short", "unsigned short int", "uint16", "uint16_t"})) {
        out->databytes = 2;
        out->datasigned = false;
      } else if (one_of({"uchar", "unsigned char", "uint8", "uint8_t"})) {
        out->databytes = 1;
        out->datasigned = false;
      } else if (one_of({"signed char", "int8", "int8_t"})) {
        out->databytes = 1;
        out->datasigned = true;
      } else {
        return refuse("This NRRD file contains non-short and non-byte data.\nCurrently Kelmorant only supports short "
                      "or char data formats.");
      }
    } else if (key == "space") {
      if (value == "LPS" || value == "left-posterior-superior")
        out->patient_coords = true;
      else if (value != "scanner-xyz")
        return refuse("This NRRD file contains data in an un-supported space.\nCurrently Kelmorant only supports LPS, "
                      "left-posterior-superior or scanner-xyz.");
    } else if (key == "dimension") {
      int64_t d;
      if (!parse_whole_int(value, &d) || d != 3) return refuse();
    } else if (key == "encoding") {
      if (value == "raw")
        out->gzip = false;
      else if (value == "gzip" || value == "gz")
        out->gzip = true;
      else
        return refuse("This NRRD file contains data in an un-supported format.\nCurrently Kelmorant only supports raw "
                      "or gzip data formats.");
    } else if (key == "datafile") {
      // A list or pattern of files: their names follow, or are made from it.
      if (names_several_data_files(value)) {
        wxLogWarning("The NRRD file '%s' gives data file: %s: Kelmorant reads NRRD data held in one data file only.",
                     wxFileName(path).GetFullName(), wxString::FromUTF8(value));
        return nrrd_status::refused;
      }
      out->detached = true;
      data_name = wxString::FromUTF8(value.c_str());
    } else if (key == "endian") {
      if (value != "little")
        return refuse("This NRRD file contains big-endian data.\nCurrently Kelmorant only supports little-endian data "
                      "formats.");
    } else if (key == "sizes") {
      int64_t s[3];
      if (!parse_ints(value, 3, s)) return refuse();
      out->xpixels = s[0];
      out->ypixels = s[1];
      out->frames = s[2];
      have_sizes = true;
    } else if (key == "spaceorigin") {
      double o[3];
      if (!parse_doubles(value, 3, o)) return refuse();
      out->offset = {o[0], o[1], o[2]};
      have_origin = true;
    } else if (key == "spacings") {
      if (!parse_doubles(value, 3, sp)) return refuse();
      have_spacings = true;
    } else if (key == "spacedirections") {
      if (!parse_doubles(value, 9, dir)) return refuse();
      have_directions = true;
    } else if (key == "spaceunits") {
      // Lengths are taken in millimetres: other units would place every sample wrong.
      for (const std::string &unit : split_text(value, "\" \t"))
        if (unit != "mm") {
          wxLogWarning("The NRRD file '%s' gives space units: %s: Kelmorant places NRRD samples given in millimetres "
                       "only.",
                       wxFileName(path).GetFullName(), wxString::FromUTF8(value));
          return nrrd_status::refused;
        }
    } else if (key == "lineskip") {
      if (!parse_whole_int(value, &out->line_skip)) return refuse();
    } else if (key == "byteskip") {
      if (!parse_whole_int(value, &out->byte_skip)) return refuse();
    }
  }

  if (!have_sizes || !volume_limits::sizes_ok(out->xpixels, out->ypixels, out->frames) || index >= out->frames)
    return refuse();
  out->data_start = (int64_t)ftello(fc.f);
  out->slice_bytes = out->xpixels * out->ypixels * out->databytes; // within caps

  if (!have_origin) {
    wxLogWarning("This NRRD file does not contain a spatial origin: presuming (0, 0, 0).");
    out->offset = {0, 0, 0};
  }
  out->xscale = sp[0];
  out->yscale = sp[1];
  out->zscale = sp[2];
  const wxString name = wxFileName(path).GetFullName();
  if (have_directions) {
    out->x = {dir[0], dir[1], dir[2]};
    out->y = {dir[3], dir[4], dir[5]};
    out->z = {dir[6], dir[7], dir[8]};
    if (!given_axes_usable("NRRD", name, "space directions", out->x, out->y, out->z)) return nrrd_status::refused;
    if (have_spacings) {
      const double given = std::fabs(out->xscale);
      if (spacing_usable(given) && std::fabs(out->x.length() / given - 1) > 1e-4)
        wxLogWarning("This NRRD file has inconsistent scales in spacing and space direction: using spacing.");
    } else {
      out->xscale = out->x.length();
      out->yscale = out->y.length();
      out->zscale = out->z.length();
    }
    out->x = out->x.norm();
    out->y = out->y.norm();
    out->z = out->z.norm();
  } else {
    wxLogWarning("This NRRD file does not contain a spatial orientation: presuming alignment with data axes.");
    out->x = {1, 0, 0};
    out->y = {0, 1, 0};
    out->z = {0, 0, 1};
    if (!have_spacings) {
      wxLogWarning("This NRRD file does not contain spacing or space direction: presuming unit spacing.");
      out->xscale = out->yscale = out->zscale = 1;
    }
  }
  // A negative spacing puts the samples along the axis turned round, as teem
  // places them: turned, with the spacing's magnitude, each keeps its place.
  double *scales[3] = {&out->xscale, &out->yscale, &out->zscale};
  vertex3d *axes[3] = {&out->x, &out->y, &out->z};
  for (int a = 0; a < 3; ++a) {
    const double given = *scales[a];
    if (given < 0) {
      wxLogWarning(
          "The NRRD file '%s' gives axis %d a spacing of %s mm; its magnitude is used along the reversed axis.", name,
          a + 1, number_text(given));
      *scales[a] = -given;
      *axes[a] = -*axes[a];
    }
    if (!spacing_usable(*scales[a])) {
      wxLogWarning("The NRRD file '%s' gives axis %d a spacing of %s mm: spacings must be " SPACING_RULE_TEXT ".", name,
                   a + 1, number_text(given));
      return nrrd_status::refused;
    }
  }

  if (out->line_skip < 0) {
    wxLogWarning("The NRRD file '%s' gives a line skip of %lld: a line skip is a number of lines.", name,
                 (long long)out->line_skip);
    return nrrd_status::refused;
  }
  if (out->byte_skip < -1) {
    wxLogWarning("The NRRD file '%s' gives a byte skip of %lld: a byte skip is a number of bytes, or -1.", name,
                 (long long)out->byte_skip);
    return nrrd_status::refused;
  }
  if (out->byte_skip == -1 && out->gzip) {
    wxLogWarning("The NRRD file '%s' gives byte skip -1 with gzip encoding: Kelmorant finds the data at the end of "
                 "raw data only.",
                 name);
    return nrrd_status::refused;
  }

  if (out->detached) {
    out->data_file = reader_common::detached_path(path, data_name);
    // Only a regular file will do: a folder, device or pipe named here could
    // never hold the samples and might block the reading.
    if (!is_regular_file(out->data_file)) {
      wxLogWarning("The detached NRRD data file '%s' does not exist or is not a single file.", data_name);
      return nrrd_status::refused;
    }
  }
  // A probe reads no data: it need not look for them.
  if (index >= 0) place_data(fc.f, out);
  return nrrd_status::ok;
}
