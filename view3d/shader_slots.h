#pragma once
// What each of the 23 program slots compiles and what `shader::start` feeds it: the
// uniforms taken from the caller's list, the samplers on fixed texture units and the
// vertex attributes read from the bound vertex buffer.

#include <cstddef>
#include <vector>

inline constexpr int shader_slot_count = 23;

enum class uniform_kind {
  matrix, // 16 floats, column-major
  vec4,
  vec3,
  vec2,
  scalar,    // one float
  flag,      // integer: 1 when the float is above 0, else 0
  rounded,   // integer: the float plus 0.5, truncated toward zero
  flag_uint, // as flag, an unsigned integer uniform
};

struct uniform_spec {
  size_t index; // entry of the caller's list
  const char *name;
  uniform_kind kind;
};

// Set only when the list has at least min_entries entries; a group marked full_only
// is also skipped when the vertex count is negative (a volume slice's partial update).
struct uniform_group {
  size_t min_entries;
  bool full_only;
  std::vector<uniform_spec> uniforms;
};

struct sampler_spec {
  const char *name;
  int unit;
};

// Attribute `location` reads `components` values (floats, or unsigned bytes scaled to
// 0..1) from byte offset bytes_per_vertex × |count| of the bound buffer.
struct attribute_spec {
  int location;
  int components;
  bool normalised_bytes;
  long bytes_per_vertex;
};

struct slot_spec {
  const char *base_name;
  std::vector<const char *> defines;
  std::vector<uniform_group> groups;
  size_t sampler_min_entries; // samplers are set only with a list this long
  std::vector<sampler_spec> samplers;
  std::vector<attribute_spec> attributes;
  // A file of code ("<prelude>.glsl" beside the sources) that the fragment source
  // reads after its version line and symbols; none when null.
  const char *prelude = nullptr;
};

// Slot 0 to 22.
const slot_spec &shader_slot(int slot);

// The fixed attribute and fragment-output bindings every program is linked with.
inline constexpr const char *shader_attribute_names[3] = {"position", "normal", "colour"};
inline constexpr const char *shader_output_names[5] = {"fragment_colour", "fragment_data1", "fragment_data2",
                                                       "fragment_data3", "fragment_data4"};
