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

const char *const nrrd_general_message = "This NRRD file does not contain all the information Kelmorant requires.";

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
  wxLogWarning("%s", nrrd_general_message);
  return nrrd_status::refused;
}

// A refusal naming the field as the header gives it, its value and why.
nrrd_status refuse_field(const wxString &name, const char *field, const std::string &value, const wxString &why) {
  wxLogWarning("The NRRD file '%s' gives %s: %s: %s", name, field, wxString::FromUTF8(value), why);
  return nrrd_status::refused;
}

wxString not_space(size_t axis) {
  return wxString::Format("its axis %d is no axis in space, and Kelmorant reads NRRD volumes of three axes in space "
                          "only.",
                          (int)axis + 1);
}

// A named space: how its world axes turn into left-posterior-superior ones
// (each kept or negated), how many world axes it has (a fourth is time), and
// whether it is a patient's space.
struct nrrd_space {
  double sign[3] = {1, 1, 1};
  int axes = 3;
  bool patient = false;
};

enum class space_name { known, left_handed, unknown };

space_name name_space(const std::string &value, nrrd_space *out) {
  struct named {
    const char *short_name, *long_name;
    double x, y;
    bool patient;
  };
  static const named spaces[] = {
      {"LPS", "left-posterior-superior", 1, 1, true},
      {"RAS", "right-anterior-superior", -1, -1, true},
      {"LAS", "left-anterior-superior", 1, -1, true},
      {"scanner-xyz", "3D-right-handed", 1, 1, false},
  };
  for (const named &n : spaces)
    for (const bool time : {false, true}) {
      const std::string suffix = time ? (n.patient ? "T" : "-time") : "";
      if (value == n.short_name + suffix || value == n.long_name + std::string(time ? "-time" : "")) {
        *out = nrrd_space{{n.x, n.y, 1}, time ? 4 : 3, n.patient};
        return space_name::known;
      }
    }
  if (value == "3D-left-handed" || value == "3D-left-handed-time") return space_name::left_handed;
  return space_name::unknown;
}

// The per-axis entries of a space directions value: "none", or a vector
// "(a,b,c)" whose numbers are returned; false when the text is neither.
bool direction_entries(const std::string &value, std::vector<std::vector<double>> *axes, std::vector<bool> *none) {
  size_t at = 0;
  for (;;) {
    at = value.find_first_not_of(" \t", at);
    if (at == std::string::npos) return true;
    if (value.compare(at, 4, "none") == 0) {
      axes->emplace_back();
      none->push_back(true);
      at += 4;
      continue;
    }
    if (value[at] != '(') return false;
    const size_t end = value.find(')', at);
    if (end == std::string::npos) return false;
    std::vector<double> v;
    for (const std::string &part : split_text(value.substr(at + 1, end - at - 1), ", \t")) {
      double d;
      if (!parse_whole_double(part, &d)) return false;
      v.push_back(d);
    }
    axes->push_back(v);
    none->push_back(false);
    at = end + 1;
  }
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

  const wxString name = wxFileName(path).GetFullName();
  bool have_sizes = false, have_origin = false, have_spacings = false, have_directions = false;
  double sp[3] = {1, 1, 1};
  double dir[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  wxString data_name;
  // Fields that say how many axes there are and which lie in space, and the
  // number lists laid along them, are looked at once the header is read: an
  // axis that is no axis in space is named before its numbers are read.
  std::string dimension, sizes, spacings, origin, directions, kinds, centers, space_dimension, endian;
  nrrd_space space;
  bool space_given = false;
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
        return refuse_field(name, "type", value,
                            "Kelmorant reads NRRD samples of 8 or 16 bits that are whole numbers only.");
      }
    } else if (key == "space") {
      switch (name_space(value, &space)) {
      case space_name::known:
        space_given = true;
        break;
      case space_name::left_handed:
        return refuse_field(name, "space", value,
                            "its axes are left-handed, and Kelmorant places NRRD samples in right-handed spaces "
                            "only.");
      case space_name::unknown:
        return refuse_field(name, "space", value,
                            "Kelmorant places NRRD samples in the spaces LPS, RAS, LAS, their forms with time, "
                            "scanner-xyz and 3D-right-handed only.");
      }
    } else if (key == "spacedimension") {
      space_dimension = value;
    } else if (key == "dimension") {
      dimension = value;
    } else if (key == "encoding") {
      if (value == "raw")
        out->gzip = false;
      else if (value == "gzip" || value == "gz")
        out->gzip = true;
      else
        return refuse_field(name, "encoding", value, "Kelmorant reads raw or gzip NRRD data only.");
    } else if (key == "datafile") {
      // A list or pattern of files: their names follow, or are made from it.
      if (names_several_data_files(value)) {
        wxLogWarning("The NRRD file '%s' gives data file: %s: Kelmorant reads NRRD data held in one data file only.",
                     name, wxString::FromUTF8(value));
        return nrrd_status::refused;
      }
      out->detached = true;
      data_name = wxString::FromUTF8(value.c_str());
    } else if (key == "endian") {
      endian = value;
    } else if (key == "sizes") {
      sizes = value;
    } else if (key == "spaceorigin") {
      origin = value;
    } else if (key == "spacings") {
      spacings = value;
    } else if (key == "spacedirections") {
      directions = value;
    } else if (key == "kinds") {
      kinds = value;
    } else if (key == "centers" || key == "centerings") {
      centers = value;
    } else if (key == "spaceunits") {
      // Lengths are taken in millimetres: other units would place every sample wrong.
      for (const std::string &unit : split_text(value, "\" \t"))
        if (unit != "mm") {
          wxLogWarning("The NRRD file '%s' gives space units: %s: Kelmorant places NRRD samples given in millimetres "
                       "only.",
                       name, wxString::FromUTF8(value));
          return nrrd_status::refused;
        }
    } else if (key == "lineskip") {
      if (!parse_whole_int(value, &out->line_skip)) return refuse();
    } else if (key == "byteskip") {
      if (!parse_whole_int(value, &out->byte_skip)) return refuse();
    }
  }

  // An axis whose samples are colours, vector or matrix components, times,
  // list entries or parts of complex numbers is no axis in space, however
  // many samples it has; its kind, its centering or a direction of none says so.
  const auto kinds_given = split_text(kinds, " \t");
  for (size_t a = 0; a < kinds_given.size(); ++a) {
    const std::string &k = kinds_given[a];
    if (k != "domain" && k != "space" && k != "???" && k != "none")
      return refuse_field(name, "kinds", kinds, not_space(a));
  }
  const auto centers_given = split_text(centers, " \t");
  for (size_t a = 0; a < centers_given.size(); ++a)
    if (centers_given[a] == "none") return refuse_field(name, "centers", centers, not_space(a));
  if (!space_dimension.empty()) {
    int64_t n;
    if (!parse_whole_int(space_dimension, &n)) return refuse();
    if (n != space.axes)
      return refuse_field(name, "space dimension", space_dimension,
                          "Kelmorant places NRRD samples in spaces of three dimensions only.");
  }
  if (!directions.empty()) {
    std::vector<std::vector<double>> axes;
    std::vector<bool> none;
    if (!direction_entries(directions, &axes, &none)) return refuse();
    for (size_t a = 0; a < axes.size(); ++a)
      if (none[a]) return refuse_field(name, "space directions", directions, not_space(a));
    if (axes.size() < 3) return refuse();
    for (size_t a = 0; a < 3; ++a) {
      if (axes[a].size() != (size_t)space.axes) return refuse();
      // An axis that moves in time as it moves in space is not one in space alone.
      if (space.axes == 4 && axes[a][3] != 0) return refuse_field(name, "space directions", directions, not_space(a));
      for (int c = 0; c < 3; ++c)
        dir[3 * a + c] = axes[a][(size_t)c] * space.sign[c];
    }
    have_directions = true;
  }
  if (!dimension.empty()) {
    int64_t d;
    if (!parse_whole_int(dimension, &d)) return refuse();
    if (d != 3)
      return refuse_field(name, "dimension", dimension, "Kelmorant reads NRRD volumes of three dimensions only.");
  }
  // Byte order does not apply to single bytes.
  if (!endian.empty() && endian != "little" && out->databytes > 1)
    return refuse("This NRRD file contains big-endian data.\nCurrently Kelmorant only supports little-endian data "
                  "formats.");
  if (!sizes.empty()) {
    int64_t s[3];
    if (!parse_ints(sizes, 3, s)) return refuse();
    out->xpixels = s[0];
    out->ypixels = s[1];
    out->frames = s[2];
    have_sizes = true;
  }
  if (!origin.empty()) {
    double o[3];
    if (!parse_doubles(origin, 3, o)) return refuse();
    out->offset = {o[0] * space.sign[0], o[1] * space.sign[1], o[2] * space.sign[2]};
    have_origin = true;
  }
  if (!spacings.empty()) {
    if (!parse_doubles(spacings, 3, sp)) return refuse();
    have_spacings = true;
  }
  out->patient_coords = space_given && space.patient;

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
