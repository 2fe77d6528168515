/*
 * Turns words of an NRRD header into values the header reader can act on, by looking them up in
 * constant tables. Each lookup lowers the word's case and compares it whole, so table entries must
 * be written in lower case and a word with stray blanks does not match. The functions share no
 * state and report an unmatched word through their result; the reader then refuses the file,
 * naming the field.
 */
#include "volume/nrrd_fields.h"

#include "volume/header_text.h"

#include <initializer_list>

// The reader uses the result as an index into its array of given fields, so two spellings of one
// field, such as "spacings" given twice or "datafile" after "data file", share a slot and the
// later line replaces the earlier.
nrrd_field nrrd_field_named(const std::string &identifier) {
  struct spelling {
    const char *name;
    nrrd_field field;
  };
  using f = nrrd_field;
  static const spelling spellings[] = {
      {"dimension", f::dimension},
      {"type", f::type},
      {"block size", f::block_size},
      {"blocksize", f::block_size},
      {"encoding", f::encoding},
      {"endian", f::endian},
      {"content", f::content},
      {"min", f::min},
      {"max", f::max},
      {"old min", f::old_min},
      {"oldmin", f::old_min},
      {"old max", f::old_max},
      {"oldmax", f::old_max},
      {"data file", f::data_file},
      {"datafile", f::data_file},
      {"line skip", f::line_skip},
      {"lineskip", f::line_skip},
      {"byte skip", f::byte_skip},
      {"byteskip", f::byte_skip},
      {"sample units", f::sample_units},
      {"sampleunits", f::sample_units},
      {"sizes", f::sizes},
      {"spacings", f::spacings},
      {"thicknesses", f::thicknesses},
      {"axis mins", f::axis_mins},
      {"axismins", f::axis_mins},
      {"axis maxs", f::axis_maxs},
      {"axismaxs", f::axis_maxs},
      {"centers", f::centers},
      {"centerings", f::centers},
      {"labels", f::labels},
      {"units", f::units},
      {"kinds", f::kinds},
      {"space", f::space},
      {"space dimension", f::space_dimension},
      {"spacedimension", f::space_dimension},
      {"space units", f::space_units},
      {"spaceunits", f::space_units},
      {"space origin", f::space_origin},
      {"spaceorigin", f::space_origin},
      {"space directions", f::space_directions},
      {"spacedirections", f::space_directions},
      {"measurement frame", f::measurement_frame},
      {"measurementframe", f::measurement_frame},
      {"number", f::number},
  };
  const std::string key = lower_text(identifier);
  for (const spelling &s : spellings)
    if (key == s.name) return s.field;
  return f::unknown;
}

bool nrrd_type_named(const std::string &word, int *bytes, bool *is_signed) {
  struct type_names {
    int bytes;
    bool is_signed;
    std::initializer_list<const char *> names;
  };
  // A width of 0 marks a word that is a real NRRD type but not one the reader takes: it refuses 0
  // just as it refuses an unknown word. For those rows the sign has no effect there.
  static const type_names types[] = {
      {1, true, {"signed char", "int8", "int8_t"}},
      {1, false, {"uchar", "unsigned char", "uint8", "uint8_t"}},
      {2, true, {"short", "short int", "signed short", "signed short int", "int16", "int16_t"}},
      {2, false, {"ushort", "unsigned short", "unsigned short int", "uint16", "uint16_t"}},
      {0, true, {"int", "signed int", "int32", "int32_t"}},
      {0, false, {"uint", "unsigned int", "uint32", "uint32_t"}},
      {0,
       true,
       {"longlong", "long long", "long long int", "signed long long", "signed long long int", "int64", "int64_t"}},
      {0, false, {"ulonglong", "unsigned long long", "unsigned long long int", "uint64", "uint64_t"}},
      {0, true, {"float", "double", "block"}},
  };
  const std::string key = lower_text(word);
  for (const type_names &t : types)
    for (const char *n : t.names)
      if (key == n) {
        *bytes = t.bytes;
        *is_signed = t.is_signed;
        return true;
      }
  // Neither output has been written here, so the caller's initial values stand.
  return false;
}

nrrd_space_name nrrd_space_named(const std::string &word, nrrd_space *out) {
  struct named {
    const char *short_name, *long_name;
    double x, y;
    bool patient;
  };
  // x and y are the signs that turn the axes into left and posterior: "ras" points right and
  // anterior, so both are negated, and a point (10, 20, 5) becomes (-10, -20, 5). The third axis
  // keeps its sign in every row.
  static const named spaces[] = {
      {"lps", "left-posterior-superior", 1, 1, true},
      {"ras", "right-anterior-superior", -1, -1, true},
      {"las", "left-anterior-superior", 1, -1, true},
      {"scanner-xyz", "3d-right-handed", 1, 1, false},
  };
  const std::string key = lower_text(word);
  for (const named &n : spaces)
    for (const bool time : {false, true}) {
      // Short patient names take a bare "t", as in "lpst", while "scanner-xyz" and the long names
      // take "-time".
      const std::string suffix = time ? (n.patient ? "t" : "-time") : "";
      if (key == n.short_name + suffix || key == n.long_name + std::string(time ? "-time" : "")) {
        *out = nrrd_space{{n.x, n.y, 1}, time ? 4 : 3, n.patient};
        return nrrd_space_name::known;
      }
    }
  // Told apart from unknown words so that the refusal can give handedness as its reason; *out
  // stays as it was.
  if (key == "3d-left-handed" || key == "3d-left-handed-time") return nrrd_space_name::left_handed;
  return nrrd_space_name::unknown;
}
