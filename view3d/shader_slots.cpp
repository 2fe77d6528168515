/*
 * Describes each program slot as data: source name, defines, uniforms, samplers, attributes and,
 * for two slots, a shared prelude. make_table() appends the entries in slot order, so a slot's
 * number is its place in that list, and the first call of shader_slot() builds the table that
 * later calls read. A uniform names the entry of the caller's value list it belongs to, so the
 * order of that list is fixed here and must match what callers pass to shader::start().
 */
#include "view3d/shader_slots.h"

namespace {

using K = uniform_kind;

// The lit surface programs: list entries 0 to 7 shared by both colourings.
std::vector<uniform_spec> lit_common() {
  return {{0, "modelview_matrix", K::matrix}, {1, "modelviewproj_matrix", K::matrix}, {2, "lighting", K::vec4},
          {3, "light1_position", K::vec4},    {4, "radial_depth", K::flag},           {5, "depth_peeling", K::flag},
          {6, "radiant_shadows", K::flag},    {7, "ambient_occlusion", K::rounded}};
}

// The number is the texture unit. The depth textures have units 1 and 2 here as in plane_samplers,
// which also uses unit 0.
const std::vector<sampler_spec> lit_samplers = {
    {"texdepth0", 1}, {"texdepth1", 2}, {"texshadow", 3}, {"texambient", 4}};
const std::vector<sampler_spec> plane_samplers = {{"texsurface", 0}, {"texdepth0", 1}, {"texdepth1", 2}};

// The last number is the bytes per vertex of the arrays stored ahead of this one: a three-float
// position takes 12, so normals and texture coordinates have 12. With 30 vertices the second array
// starts at byte 360, which is where qz_fonts::draw places its coordinates for five characters.
const attribute_spec position3 = {0, 3, false, 0};
const attribute_spec position2 = {0, 2, false, 0};
const attribute_spec normal3 = {1, 3, false, 12};
const attribute_spec texcoord2 = {1, 2, false, 12};

// Gouraud shading is diffuse only and takes no material.
slot_spec lit(const char *base, bool coloured, bool material = true) {
  slot_spec s{base, {}, {}, 0, lit_samplers, {position3, normal3}};
  std::vector<uniform_spec> first = lit_common();
  if (coloured) {
    s.defines = {"VARYING_COL"};
    s.attributes.push_back({2, 4, true, 24});
    // The group's number is one more than its highest list index: 0 to 7 here, so 8. The colour
    // comes from the vertices instead of entry 8, so the material moves up from 9 to 8: slot 3 has
    // nine entries where slot 2 has ten.
    s.groups.push_back({8, false, first});
    if (material) s.groups.push_back({9, false, {{8, "surface_material", K::vec3}}});
  } else {
    first.push_back({8, "surface_diffuse", K::vec4});
    s.groups.push_back({9, false, first});
    if (material) s.groups.push_back({10, false, {{9, "surface_material", K::vec3}}});
  }
  return s;
}

// The light samplers do not follow the symbols one for one: `light3` and `light4`
// add texlight3 and texlight4, and slot 16 is given both.
slot_spec volume(std::vector<const char *> defines, bool light3 = false, bool light4 = false) {
  slot_spec s{"volume_render", defines, {}, 24, {}, {position3, normal3}};
  s.groups.push_back({24,
                      true,
                      {{0, "interpolation", K::rounded},
                       {1, "slice_skip", K::scalar},
                       {2, "slice_steps", K::scalar},
                       {3, "proj_matrix", K::matrix},
                       {4, "lighting", K::vec4},
                       {5, "light1_mv", K::vec4},
                       {6, "light1_z", K::scalar},
                       {7, "light2_direction", K::vec3},
                       {8, "gradient_x", K::vec3},
                       {9, "gradient_y", K::vec3},
                       {10, "gradient_z", K::vec3},
                       {11, "gradient_threshold", K::scalar},
                       {12, "gradient_clarity", K::scalar},
                       {13, "wetness", K::scalar},
                       {14, "fwhm", K::scalar},
                       {15, "no_shade_opaque", K::flag}}});
  // Entries 0 to 23 are split in three because `pz` has a different flag from its neighbours; the
  // three groups carry the same number, 24.
  s.groups.push_back({24, false, {{16, "pz", K::vec3}}});
  s.groups.push_back({24,
                      true,
                      {{17, "occlusion", K::rounded},
                       {18, "front_planes", K::vec3},
                       {19, "back_planes", K::vec3},
                       {20, "reslice_plane", K::vec4},
                       {21, "landmark", K::vec3},
                       {22, "landmark_radius", K::vec3},
                       {23, "alpha_is_object", K::flag}}});
  s.groups.push_back({25, true, {{24, "voxel_size", K::scalar}}});
  s.samplers = {{"texdata", 0}, {"texdepth", 1}, {"texmap1", 2}, {"texmat1", 3}, {"texmap2", 4}, {"texmat2", 5}};
  // Slot 15, with no defines, ends at unit 5; the four other volume slots add at least units 6 and
  // 7.
  if (!defines.empty()) s.samplers.insert(s.samplers.end(), {{"texlight1", 6}, {"texlight2", 7}});
  if (light3) s.samplers.push_back({"texlight3", 8});
  // texlight4 stays on unit 9 even without texlight3, as in slot 18, so a name has the same unit
  // in each volume slot that uses it.
  if (light4) s.samplers.push_back({"texlight4", 9});
  return s;
}

std::vector<slot_spec> make_table() {
  std::vector<slot_spec> t;
  // Slots 0 to 7 are pairs, plain then coloured, which shading_program and
  // shading_program_coloured in the header rely on: Cook Torrance is third there and has slots 6
  // and 7.
  t.push_back(lit("gouraud", false, false));
  t.push_back(lit("gouraud", true, false));
  t.push_back(lit("phong", false));
  t.push_back(lit("phong", true));
  t.push_back(lit("clear", false));
  t.push_back(lit("clear", true));
  t.push_back(lit("cooktorrance", false));
  t.push_back(lit("cooktorrance", true));
  // Slots 8 to 10 share the source no_light: 8 takes its colour as a uniform, 9 from the vertices,
  // after the 12-byte positions, and 10 has two-component positions and no light entry.
  t.push_back({"no_light",
               {},
               {{4,
                 false,
                 {{0, "modelviewproj_matrix", K::matrix},
                  {1, "light1_ndc", K::vec4},
                  {2, "radial_depth", K::flag},
                  {3, "surface_colour", K::vec4}}}},
               0,
               {},
               {position3}});
  t.push_back(
      {"no_light",
       {"VARYING_COL"},
       {{3, false, {{0, "modelviewproj_matrix", K::matrix}, {1, "light1_ndc", K::vec4}, {2, "radial_depth", K::flag}}}},
       0,
       {},
       {position3, {2, 4, false, 12}}});
  t.push_back({"no_light",
               {},
               {{2, false, {{0, "modelviewproj_matrix", K::matrix}, {1, "surface_colour", K::vec4}}}},
               0,
               {},
               {position2}});
  t.push_back(
      {"no_light_texture",
       {},
       {{3,
         false,
         {{0, "modelviewproj_matrix", K::matrix}, {1, "depth_peeling", K::flag}, {2, "surface_colour", K::vec4}}}},
       0,
       plane_samplers,
       {position3, texcoord2}});
  t.push_back({"from_texture",
               {},
               {{3, false, {{0, "viewsize", K::vec2}, {1, "update_rgba", K::rounded}, {2, "update_depth", K::flag}}}},
               0,
               {{"texrgba", 1}, {"texdepth", 2}},
               {position2}});
  // Slot 13. texdepth1 and texred1 share unit 1, and texdepth2 and texred2 unit 2, so both names
  // of a pair read what is bound to the same unit.
  t.push_back({"radiant_shadowing",
               {},
               {{7,
                 false,
                 {{0, "stage", K::rounded},
                  {1, "proj33", K::scalar},
                  {2, "proj34", K::scalar},
                  {3, "mvp_inv_mvp", K::matrix},
                  {4, "light1_ndc", K::vec4},
                  {5, "radial_depth", K::flag},
                  {6, "depth_tolerance", K::vec2}}},
                {11,
                 false,
                 {{7, "depth_range", K::scalar},
                  {8, "current_depth", K::scalar},
                  {9, "filter_offset", K::scalar},
                  {10, "occlusion_unit", K::scalar}}}},
               0,
               {{"texdepth1", 1},
                {"texdepth2", 2},
                {"texdepth3", 3},
                {"texdepth4", 4},
                {"texdepth5", 5},
                {"texrgba1", 6},
                {"texrgba2", 7},
                {"texred1", 1},
                {"texred2", 2}},
               {position2},
               "effect_stages"});
  // Slot 14 has the same prelude as slot 13, so a change to effect_stages.glsl reaches the
  // fragment shaders of both.
  t.push_back({"ambient_occlusion",
               {},
               {{7,
                 false,
                 {{0, "stage", K::rounded},
                  {1, "proj33", K::scalar},
                  {2, "proj34", K::scalar},
                  {3, "depth_range", K::scalar},
                  {4, "current_depth", K::scalar},
                  {5, "filter_offset", K::scalar},
                  {6, "occlusion_unit", K::scalar}}}},
               0,
               {{"texred1", 1}, {"texred2", 2}},
               {position2},
               "effect_stages"});
  t.push_back(volume({}));
  t.push_back(volume({"RADIANT_SHADOWS"}, true, true));
  t.push_back(volume({"RADIANT_SHADOWS", "AMBIENT_SCATTER"}, true, false));
  t.push_back(volume({"RADIANT_SHADOWS", "OPAQUE_SHADOWS"}, false, true));
  t.push_back(volume({"RADIANT_SHADOWS", "AMBIENT_SCATTER", "OPAQUE_SHADOWS"}, true, true));
  // Slot 20, the number qz_fonts::draw passes to start(); an entry inserted above would shift it.
  t.push_back({"render_font",
               {},
               {{2, false, {{0, "depth_peeling", K::flag}, {1, "surface_colour", K::vec4}}}},
               0,
               plane_samplers,
               {position3, texcoord2}});
  t.push_back({"background",
               {},
               {{6,
                 false,
                 {{0, "projection_matrix", K::matrix},
                  {1, "lighting", K::vec4},
                  {2, "light1_position", K::vec4},
                  {3, "radius", K::scalar},
                  {4, "radiant_shadows", K::flag_uint},
                  {5, "surface_diffuse", K::vec4}}}},
               0,
               {{"texshadow", 3}},
               {position3}});
  t.push_back({"depth_of_field",
               {},
               {{4,
                 false,
                 {{0, "filter_width", K::rounded},
                  {1, "filter_inc", K::rounded},
                  {2, "zscale", K::scalar},
                  {3, "zbias", K::scalar}}}},
               0,
               {{"texrgba", 1}, {"texdepth", 2}},
               {position2}});
  return t;
}

} // namespace

const slot_spec &shader_slot(int slot) {
  static const std::vector<slot_spec> table = make_table();
  // at() throws std::out_of_range for a number outside 0 to 22. The table is not changed after it
  // is built, so the reference stays valid.
  return table.at(slot);
}
