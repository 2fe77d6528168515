#pragma once
// The NRRD header's spellings as the format defines them: its fields by every
// name the format gives each, and the words of its types and spaces, all
// matched whatever their case.

#include <string>

enum class nrrd_field {
  unknown,
  dimension,
  type,
  block_size,
  encoding,
  endian,
  content,
  min,
  max,
  old_min,
  old_max,
  data_file,
  line_skip,
  byte_skip,
  sample_units,
  sizes,
  spacings,
  thicknesses,
  axis_mins,
  axis_maxs,
  centers,
  labels,
  units,
  kinds,
  space,
  space_dimension,
  space_units,
  space_origin,
  space_directions,
  measurement_frame,
  number,
  count
};

// The field a header line's identifier names (trimmed, any case, with or
// without the blank the format allows to be left out); unknown for none.
nrrd_field nrrd_field_named(const std::string &identifier);

// A sample type by any of its names: bytes per sample (1, 2, or 0 for a type
// that is no whole number of 8 or 16 bits) and whether it is signed. False
// for a word that names no NRRD type.
bool nrrd_type_named(const std::string &word, int *bytes, bool *is_signed);

// A named space: how its world axes turn into left-posterior-superior ones
// (each kept or negated), how many world axes it has (a fourth is time), and
// whether it is a patient's space.
struct nrrd_space {
  double sign[3] = {1, 1, 1};
  int axes = 3;
  bool patient = false;
};
enum class nrrd_space_name { known, left_handed, unknown };
nrrd_space_name nrrd_space_named(const std::string &word, nrrd_space *out);
