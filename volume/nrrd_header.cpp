#include "volume/nrrd_header.h"

#include "core/file_names.h"
#include "volume/geometry_rule.h"
#include "volume/header_text.h"
#include "volume/nrrd_fields.h"
#include "volume/reader_common.h"
#include "volume/volume_limits.h"
#include "volume/volume_stream.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <array>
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
nrrd_status refuse_field(const wxString &name, const std::string &field, const std::string &value,
                         const wxString &why) {
  if (value.empty())
    wxLogWarning("The NRRD file '%s' gives %s with no value: %s", name, wxString::FromUTF8(field), why);
  else
    wxLogWarning("The NRRD file '%s' gives %s: %s: %s", name, wxString::FromUTF8(field), wxString::FromUTF8(value),
                 why);
  return nrrd_status::refused;
}

wxString not_space(size_t axis) {
  return wxString::Format("its axis %d is no axis in space, and Kelmorant reads NRRD volumes of three axes in space "
                          "only.",
                          (int)axis + 1);
}

const char *const units_read = "Kelmorant places NRRD samples given in lengths of mm, cm, m, um or nm only.";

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

// A field as the header gives it: its identifier as written and its value.
struct given_field {
  bool set = false;
  std::string key, value;
};

// The centre of sample 0 along an axis whose first sample's cell begins at min
// (cell centring) or whose first sample lies at min (node centring).
double first_centre(double min, double spacing, bool node) { return node ? min : min + spacing / 2; }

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
  // Every field by what it is, whatever the header calls it; how many axes
  // there are and which lie in space is looked at once the header is read,
  // so that an axis that is no axis in space is named before its numbers are
  // read.
  std::array<given_field, (size_t)nrrd_field::count> given;
  for (;;) {
    const bool got = next_line(fc.f, &line, &ended);
    if (!got) break;             // the end of the file ends the header
    if (!ended) return refuse(); // the end of the file inside a line, or a line too long
    if (line.empty()) break;
    if (line[0] == '#') continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return refuse();
    // A key and its value ("key:=value") is the writer's own note.
    if (colon + 1 < line.size() && line[colon + 1] == '=') continue;
    const std::string key = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
    const nrrd_field field = nrrd_field_named(key);
    if (field == nrrd_field::unknown)
      return refuse_field(name, key, value, "this is no NRRD field, and Kelmorant cannot tell what it would change.");
    given[(size_t)field] = {true, key, value};
    // The lines after a list of data files are their names.
    if (field == nrrd_field::data_file && names_several_data_files(value)) break;
  }
  const auto has = [&](nrrd_field f) { return given[(size_t)f].set; };
  const auto value_of = [&](nrrd_field f) -> const std::string & { return given[(size_t)f].value; };
  const auto refuse_given = [&](nrrd_field f, const wxString &why) {
    return refuse_field(name, given[(size_t)f].key, given[(size_t)f].value, why);
  };
  // Words of the format are matched whatever their case.
  const auto word_of = [&](nrrd_field f) { return lower_text(value_of(f)); };

  if (has(nrrd_field::type)) {
    int bytes = 0;
    bool is_signed = false;
    if (!nrrd_type_named(value_of(nrrd_field::type), &bytes, &is_signed) || bytes == 0)
      return refuse_given(nrrd_field::type,
                          "Kelmorant reads NRRD samples of 8 or 16 bits that are whole numbers only.");
    out->databytes = bytes;
    out->datasigned = is_signed;
  }
  nrrd_space space;
  const bool space_given = has(nrrd_field::space);
  if (space_given) {
    switch (nrrd_space_named(value_of(nrrd_field::space), &space)) {
    case nrrd_space_name::known:
      break;
    case nrrd_space_name::left_handed:
      return refuse_given(nrrd_field::space,
                          "its axes are left-handed, and Kelmorant places NRRD samples in right-handed spaces only.");
    case nrrd_space_name::unknown:
      return refuse_given(nrrd_field::space, "Kelmorant places NRRD samples in the spaces LPS, RAS, LAS, their forms "
                                             "with time, scanner-xyz and 3D-right-handed only.");
    }
  }
  if (has(nrrd_field::encoding)) {
    const std::string encoding = word_of(nrrd_field::encoding);
    if (encoding == "gzip" || encoding == "gz")
      out->gzip = true;
    else if (encoding != "raw")
      return refuse_given(nrrd_field::encoding, "Kelmorant reads raw or gzip NRRD data only.");
  }
  if (has(nrrd_field::data_file)) {
    // A list or pattern of files: their names follow, or are made from it.
    if (names_several_data_files(value_of(nrrd_field::data_file)))
      return refuse_given(nrrd_field::data_file, "Kelmorant reads NRRD data held in one data file only.");
    out->detached = true;
  }

  // An axis whose samples are colours, vector or matrix components, times,
  // list entries or parts of complex numbers is no axis in space, however
  // many samples it has; its kind, its centering or a direction of none says so.
  const auto kinds = split_text(word_of(nrrd_field::kinds), " \t");
  for (size_t a = 0; a < kinds.size(); ++a)
    if (kinds[a] != "domain" && kinds[a] != "space" && kinds[a] != "???" && kinds[a] != "none")
      return refuse_given(nrrd_field::kinds, not_space(a));
  // Where a sample lies within its cell: at its centre, or where the cell begins.
  const auto centers = split_text(word_of(nrrd_field::centers), " \t");
  bool node[3] = {false, false, false};
  for (size_t a = 0; a < centers.size(); ++a) {
    if (centers[a] == "none") return refuse_given(nrrd_field::centers, not_space(a));
    if (centers[a] != "cell" && centers[a] != "node" && centers[a] != "???")
      return refuse_given(nrrd_field::centers, "Kelmorant reads the centerings cell, node and ??? only.");
    if (a < 3) node[a] = centers[a] == "node";
  }
  if (has(nrrd_field::space_dimension)) {
    int64_t n;
    if (!parse_whole_int(value_of(nrrd_field::space_dimension), &n) || n != space.axes)
      return refuse_given(nrrd_field::space_dimension, "Kelmorant places NRRD samples in spaces of three dimensions "
                                                       "only.");
  }
  // Lengths in space, per world axis, and along each data axis, in mm.
  double space_mm[3] = {1, 1, 1}, axis_mm[3] = {1, 1, 1};
  const auto units_of = [&](nrrd_field f, double *mm) {
    const auto units = quoted_words(value_of(f));
    for (size_t a = 0; a < units.size() && a < 3; ++a)
      if (!units[a].empty() && units[a] != "???" && !length_unit_mm(units[a], &mm[a])) return false;
    return true;
  };
  if (!units_of(nrrd_field::space_units, space_mm)) return refuse_given(nrrd_field::space_units, units_read);
  if (!units_of(nrrd_field::units, axis_mm)) return refuse_given(nrrd_field::units, units_read);

  double dir[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const bool have_directions = has(nrrd_field::space_directions);
  if (have_directions) {
    const wxString why = "Kelmorant reads a direction of one number for each axis of the space, in parentheses, for "
                         "each of three axes.";
    std::vector<std::vector<double>> axes;
    std::vector<bool> none;
    if (!direction_entries(word_of(nrrd_field::space_directions), &axes, &none))
      return refuse_given(nrrd_field::space_directions, why);
    for (size_t a = 0; a < axes.size(); ++a)
      if (none[a]) return refuse_given(nrrd_field::space_directions, not_space(a));
    if (axes.size() < 3) return refuse_given(nrrd_field::space_directions, why);
    for (size_t a = 0; a < 3; ++a) {
      if (axes[a].size() != (size_t)space.axes) return refuse_given(nrrd_field::space_directions, why);
      // An axis that moves in time as it moves in space is not one in space alone.
      if (space.axes == 4 && axes[a][3] != 0) return refuse_given(nrrd_field::space_directions, not_space(a));
      for (int c = 0; c < 3; ++c)
        dir[3 * a + c] = axes[a][(size_t)c] * space.sign[c] * space_mm[c];
    }
  }
  if (has(nrrd_field::dimension)) {
    int64_t d;
    if (!parse_whole_int(value_of(nrrd_field::dimension), &d) || d != 3)
      return refuse_given(nrrd_field::dimension, "Kelmorant reads NRRD volumes of three dimensions only.");
  }
  if (has(nrrd_field::endian)) {
    const std::string endian = word_of(nrrd_field::endian);
    if (endian != "little" && endian != "big")
      return refuse_given(nrrd_field::endian, "the byte order of NRRD data is little or big.");
    // Byte order does not apply to single bytes.
    out->msb = endian == "big" && out->databytes == 2;
  }
  if (!has(nrrd_field::sizes)) {
    wxLogWarning("The NRRD file '%s' gives no sizes: Kelmorant needs the number of samples along each axis.", name);
    return nrrd_status::refused;
  }
  {
    int64_t s[3];
    if (!parse_ints(value_of(nrrd_field::sizes), 3, s) || !volume_limits::sizes_ok(s[0], s[1], s[2]))
      return refuse_given(nrrd_field::sizes, sizes_rule_text());
    out->xpixels = s[0];
    out->ypixels = s[1];
    out->frames = s[2];
  }
  const int64_t sizes[3] = {out->xpixels, out->ypixels, out->frames};
  double sp[3] = {1, 1, 1};
  const bool have_spacings = has(nrrd_field::spacings);
  if (have_spacings) {
    if (!parse_doubles(value_of(nrrd_field::spacings), 3, sp))
      return refuse_given(nrrd_field::spacings, "Kelmorant reads a spacing of one number for each of three axes.");
    for (int a = 0; a < 3; ++a)
      sp[a] *= axis_mm[a];
  }
  bool have_origin = false;
  if (has(nrrd_field::space_origin)) {
    double o[3];
    if (!parse_doubles(value_of(nrrd_field::space_origin), 3, o))
      return refuse_given(nrrd_field::space_origin, "Kelmorant reads a space origin of one number for each axis of "
                                                    "the space, in parentheses.");
    out->offset = {o[0] * space.sign[0] * space_mm[0], o[1] * space.sign[1] * space_mm[1],
                   o[2] * space.sign[2] * space_mm[2]};
    have_origin = true;
  }
  // Axis mins place the samples of axes that lie along the data axes, as the
  // space fields place those of axes in a space: one file gives one or the
  // other.
  for (const nrrd_field f : {nrrd_field::axis_mins, nrrd_field::axis_maxs})
    if (has(f) && (have_directions || have_origin))
      return refuse_given(f, "an NRRD file places its samples by axis mins and maxs or by its space origin and "
                             "directions, not by both.");
  double spacing_from_range[3] = {0, 0, 0};
  bool have_range_spacing = false;
  if (has(nrrd_field::axis_mins)) {
    double mins[3];
    if (!parse_doubles(value_of(nrrd_field::axis_mins), 3, mins))
      return refuse_given(nrrd_field::axis_mins, "Kelmorant reads an axis min of one number for each of three axes.");
    if (has(nrrd_field::axis_maxs)) {
      double maxs[3];
      if (!parse_doubles(value_of(nrrd_field::axis_maxs), 3, maxs))
        return refuse_given(nrrd_field::axis_maxs, "Kelmorant reads an axis max of one number for each of three "
                                                   "axes.");
      // Cells fill the range; nodes lie at both its ends.
      for (int a = 0; a < 3; ++a) {
        const int64_t steps = node[a] ? sizes[a] - 1 : sizes[a];
        spacing_from_range[a] = steps > 0 ? (maxs[a] - mins[a]) * axis_mm[a] / (double)steps : 1;
      }
      have_range_spacing = true;
    }
    if (have_spacings && have_range_spacing) {
      bool fit = true;
      for (int a = 0; a < 3; ++a)
        fit &= std::fabs(spacing_from_range[a] - sp[a]) <= 1e-4 * std::fabs(sp[a]);
      if (!fit)
        wxLogWarning("The NRRD file '%s' gives axis maxs that do not fit its axis mins and spacings: using the "
                     "spacings.",
                     name);
    } else if (have_range_spacing) {
      std::copy(spacing_from_range, spacing_from_range + 3, sp);
    }
    const bool spaced = have_spacings || have_range_spacing;
    for (int a = 0; a < 3; ++a)
      mins[a] = first_centre(mins[a] * axis_mm[a], spaced ? sp[a] : 1, node[a]);
    out->offset = {mins[0], mins[1], mins[2]};
    have_origin = true;
  }
  out->patient_coords = space_given && space.patient;

  if (index >= out->frames) return refuse();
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
      const double spacing = std::fabs(out->xscale);
      if (spacing_usable(spacing) && std::fabs(out->x.length() / spacing - 1) > 1e-4)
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
    if (!have_spacings && !have_range_spacing) {
      wxLogWarning("This NRRD file does not contain spacing or space direction: presuming unit spacing.");
      out->xscale = out->yscale = out->zscale = 1;
    }
  }
  // A negative spacing puts the samples along the axis turned round, as teem
  // places them: turned, with the spacing's magnitude, each keeps its place.
  double *scales[3] = {&out->xscale, &out->yscale, &out->zscale};
  vertex3d *axes[3] = {&out->x, &out->y, &out->z};
  for (int a = 0; a < 3; ++a) {
    const double spacing = *scales[a];
    if (spacing < 0) {
      wxLogWarning(
          "The NRRD file '%s' gives axis %d a spacing of %s mm; its magnitude is used along the reversed axis.", name,
          a + 1, number_text(spacing));
      *scales[a] = -spacing;
      *axes[a] = -*axes[a];
    }
    if (!spacing_usable(*scales[a])) {
      wxLogWarning("The NRRD file '%s' gives axis %d a spacing of %s mm: spacings must be " SPACING_RULE_TEXT ".", name,
                   a + 1, number_text(spacing));
      return nrrd_status::refused;
    }
  }

  if (has(nrrd_field::line_skip) &&
      (!parse_whole_int(value_of(nrrd_field::line_skip), &out->line_skip) || out->line_skip < 0))
    return refuse_given(nrrd_field::line_skip, "a line skip is a number of lines.");
  if (has(nrrd_field::byte_skip) &&
      (!parse_whole_int(value_of(nrrd_field::byte_skip), &out->byte_skip) || out->byte_skip < -1))
    return refuse_given(nrrd_field::byte_skip, "a byte skip is a number of bytes, or -1.");
  if (out->byte_skip == -1 && out->gzip) {
    wxLogWarning("The NRRD file '%s' gives byte skip -1 with gzip encoding: Kelmorant finds the data at the end of "
                 "raw data only.",
                 name);
    return nrrd_status::refused;
  }

  if (out->detached) {
    const wxString data_name = path_text(value_of(nrrd_field::data_file));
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
