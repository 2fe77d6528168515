// A slot's program built again with a paint's settings as symbols: kept beside
// the general one for reuse, left as it was when the build fails (or the general
// one taken, when asked), and drawing what the general program draws with the
// same settings read from its uniforms: the volume's and the surfaces'.

#include "gl_fixture.h"

#include "view3d/logic/screen_effects.h"
#include "view3d/logic/volume_passes.h"
#include "view3d/shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int volume_slot = 15; // the volume without radiant shadows
constexpr int side = 48, levels = 16;

GLuint make_texture(GLenum target) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(target, t);
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, target == GL_TEXTURE_3D ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, target == GL_TEXTURE_3D ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  return t;
}

constexpr int mesh_cells = 6;
constexpr int depth_slot = 8; // the depth-only surface program

// Positions, then normals, then colours as bytes: the layout the slots read.
std::vector<unsigned char> random_mesh(std::mt19937 &rng, int *vertices) {
  std::uniform_real_distribution<float> unit(-1, 1);
  std::uniform_int_distribution<int> byte(0, 255);
  const int g = mesh_cells + 1;
  std::vector<float> z(g * g), normal(3 * g * g);
  std::vector<unsigned char> colour(4 * g * g);
  for (int i = 0; i < g * g; ++i) {
    z[i] = unit(rng) / 2;
    normal[3 * i] = unit(rng), normal[3 * i + 1] = unit(rng), normal[3 * i + 2] = 1;
    for (int c = 0; c < 3; ++c)
      colour[4 * i + c] = (unsigned char)byte(rng);
    colour[4 * i + 3] = (unsigned char)(128 + byte(rng) / 2);
  }
  std::vector<int> corners;
  for (int y = 0; y < mesh_cells; ++y)
    for (int x = 0; x < mesh_cells; ++x) {
      const int a = y * g + x;
      corners.insert(corners.end(), {a, a + 1, a + g + 1, a, a + g + 1, a + g});
    }
  const int n = *vertices = int(corners.size());
  std::vector<float> positions, normals;
  std::vector<unsigned char> colours;
  for (int i : corners) {
    positions.insert(positions.end(),
                     {-0.9f + 1.8f * float(i % g) / mesh_cells, -0.9f + 1.8f * float(i / g) / mesh_cells, z[i]});
    normals.insert(normals.end(), {normal[3 * i], normal[3 * i + 1], normal[3 * i + 2]});
    colours.insert(colours.end(), colour.begin() + 4 * i, colour.begin() + 4 * i + 4);
  }
  std::vector<unsigned char> bytes(28 * size_t(n));
  std::memcpy(bytes.data(), positions.data(), 12 * size_t(n));
  std::memcpy(bytes.data() + 12 * n, normals.data(), 12 * size_t(n));
  std::memcpy(bytes.data() + 24 * n, colours.data(), 4 * size_t(n));
  return bytes;
}

// A one-channel or four-channel float texture of random values within lo to hi.
GLuint random_texture(std::mt19937 &rng, int size, bool rgba, float lo, float hi) {
  std::uniform_real_distribution<float> value(lo, hi);
  std::vector<float> texels((rgba ? 4 : 1) * size * size);
  for (float &t : texels)
    t = value(rng);
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, rgba ? GL_RGBA32F : GL_R32F, size, size, 0, rgba ? GL_RGBA : GL_RED, GL_FLOAT,
               texels.data());
  return t;
}

float largest_difference(const std::vector<float> &a, const std::vector<float> &b) {
  float d = 0;
  for (size_t i = 0; i < a.size(); ++i)
    d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

// A side x side target of float texels, drawn into without blending: the
// framebuffer holding `colour`, made the current one.
GLuint float_target(GLuint *colour) {
  *colour = make_texture(GL_TEXTURE_2D);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, side, side, 0, GL_RGBA, GL_FLOAT, nullptr);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *colour, 0);
  glViewport(0, 0, side, side);
  glDisable(GL_BLEND);
  return fbo;
}

// Deletes the target and the buffer a test drew with, and puts back the drawing
// state the tests start from: the whole canvas, blending on.
void put_back(GLuint fbo, GLuint vbo, int width, int height) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDeleteBuffers(1, &vbo);
  glViewport(0, 0, width, height);
  glEnable(GL_BLEND);
}

} // namespace

TEST_F(gl_fixture, symbols_build_a_program_of_their_own_and_the_others_are_kept) {
  shader s;
  ASSERT_TRUE(s.install(1u << volume_slot));
  const GLuint general = s.program_id[volume_slot];
  ASSERT_TRUE(s.use_symbols(volume_slot, {"FIXED_INTERPOLATION 2"}));
  const GLuint smooth = s.program_id[volume_slot];
  EXPECT_NE(smooth, general);
  EXPECT_TRUE(glIsProgram(smooth));
  EXPECT_TRUE(glIsProgram(general));
  // Back and forth: nothing is built again.
  ASSERT_TRUE(s.use_symbols(volume_slot, {}));
  EXPECT_EQ(s.program_id[volume_slot], general);
  ASSERT_TRUE(s.use_symbols(volume_slot, {"FIXED_INTERPOLATION 2"}));
  EXPECT_EQ(s.program_id[volume_slot], smooth);
  EXPECT_TRUE(log.entries().empty()) << log.dump();

  // Symbols that break the source: the program in use stays.
  EXPECT_FALSE(s.use_symbols(volume_slot, {"FIXED_INTERPOLATION )"}));
  EXPECT_EQ(s.program_id[volume_slot], smooth);
  EXPECT_TRUE(glIsProgram(smooth));
  EXPECT_FALSE(log.entries().empty());
  log.clear();
  EXPECT_FALSE(s.use_symbols(3, {})); // not installed

  s.remove();
  EXPECT_FALSE(glIsProgram(general));
  EXPECT_FALSE(glIsProgram(smooth));
  EXPECT_EQ(s.installed, 0u);
}

// Each paint's settings through the symbols against the same settings through the
// uniforms: one ray per pixel across a box of random data, lit, with a transfer
// function that leaves the low levels clear and object labels on some voxels.
TEST_F(gl_fixture, programs_built_for_the_settings_draw_what_the_general_program_draws) {
  shader s;
  ASSERT_TRUE(s.install(1u << volume_slot));

  std::mt19937 rng(76);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<unsigned char> data(2 * levels * levels * levels);
  for (size_t i = 0; i < data.size(); i += 2) {
    data[i] = (unsigned char)byte(rng);
    data[i + 1] = byte(rng) < 64 ? (unsigned char)(1 + byte(rng) % 3) : 0;
  }
  std::vector<float> map(4 * 256), material(3 * 256);
  for (int v = 0; v < 256; ++v) {
    map[4 * v] = float(v) / 255, map[4 * v + 1] = 0.5f, map[4 * v + 2] = 1 - float(v) / 255;
    map[4 * v + 3] = v < 100 ? 0.f : float(v - 100) / 400;
    material[3 * v] = float(v % 7) / 7, material[3 * v + 1] = float(v % 5) / 5, material[3 * v + 2] = 0.5f;
  }
  const GLuint volume = make_texture(GL_TEXTURE_3D);
  glTexImage3D(GL_TEXTURE_3D, 0, GL_RG8, levels, levels, levels, 0, GL_RG, GL_UNSIGNED_BYTE, data.data());
  const float far_depth = 1;
  const GLuint depth = make_texture(GL_TEXTURE_2D);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, 1, 1, 0, GL_RED, GL_FLOAT, &far_depth);
  GLuint maps[4];
  for (int u = 0; u < 4; ++u) {
    maps[u] = make_texture(GL_TEXTURE_1D);
    if (u % 2 == 0)
      glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA32F, 256, 0, GL_RGBA, GL_FLOAT, map.data());
    else
      glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB32F, 256, 0, GL_RGB, GL_FLOAT, material.data());
  }
  GLuint colour = 0;
  const GLuint fbo = float_target(&colour);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);

  // The face where the rays leave the box, at eye z = 0, seen orthographically
  // (glOrtho(-1, 1, -1, 1, -10, 10)); a step towards the viewer walks texture z down.
  const float face[24] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
  GLuint vbo = 0;
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof face, face, GL_STATIC_DRAW);
  const GLenum targets[6] = {GL_TEXTURE_3D, GL_TEXTURE_2D, GL_TEXTURE_1D, GL_TEXTURE_1D, GL_TEXTURE_1D, GL_TEXTURE_1D};
  const GLuint bound[6] = {volume, depth, maps[0], maps[1], maps[2], maps[3]};
  for (int u = 0; u < 6; ++u) {
    glActiveTexture(GLenum(GL_TEXTURE0 + u));
    glBindTexture(targets[u], bound[u]);
  }
  glActiveTexture(GL_TEXTURE0);

  // The uniforms by name, placed where the slot's table reads them.
  const float voxel = 1.f / levels;
  std::map<std::string, std::vector<float>> values = {
      {"interpolation", {1}},
      {"slice_skip", {0.5f}},
      {"slice_steps", {1}},
      {"proj_matrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.1f, 0, 0, 0, 0, 1}}, // glOrtho(-1, 1, -1, 1, -10, 10)
      {"lighting", {0.7f, 0.4f, 0.5f, 0.3f}},
      {"light1_mv", {-1, 1, 1, 0}},
      {"light1_z", {0}},
      {"light2_direction", {0, 0, 1}},
      {"gradient_x", {-voxel, 0, 0}},
      {"gradient_y", {0, -voxel, 0}},
      {"gradient_z", {0, 0, voxel}},
      {"gradient_threshold", {0.02f}},
      {"gradient_clarity", {0.5f}},
      {"wetness", {0.3f}},
      {"fwhm", {0}},
      {"no_shade_opaque", {0}},
      {"pz", {0, 0, 0}},
      {"occlusion", {0}},
      {"front_planes", {0, 0, 0}},
      {"back_planes", {1, 1, 1}},
      {"reslice_plane", {0, 0, 0, 1}},
      {"landmark", {0.5f, 0.5f, 0.5f}},
      {"landmark_radius", {100, 100, 100}},
      {"alpha_is_object", {0}},
      {"voxel_size", {2.f / levels}}};
  std::vector<const float *> list(25, nullptr);
  for (const uniform_group &g : shader_slot(volume_slot).groups)
    for (const uniform_spec &u : g.uniforms) {
      ASSERT_TRUE(values.count(u.name)) << u.name;
      list.at(u.index) = values[u.name].data();
    }
  float &interpolation = values["interpolation"][0], &occlusion = values["occlusion"][0],
        &objects = values["alpha_is_object"][0];
  auto draw = [&](const std::vector<std::string> &symbols) {
    EXPECT_TRUE(s.use_symbols(volume_slot, symbols));
    const float clear[4] = {0, 0, 0, 1};
    glClearBufferfv(GL_COLOR, 0, clear);
    s.start(volume_slot, 4, list);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    s.stop();
    std::vector<float> out(4 * side * side);
    glReadPixels(0, 0, side, side, GL_RGBA, GL_FLOAT, out.data());
    return out;
  };

  std::vector<std::vector<float>> pictures;
  for (int smooth = 0; smooth < 2; ++smooth)
    for (int occluded = 0; occluded < 2; ++occluded)
      for (int labelled = 0; labelled < 2; ++labelled) {
        interpolation = smooth ? 2.f : 1.f;
        occlusion = occluded ? 3.f : 0.f;
        objects = float(labelled);
        const std::vector<float> general = draw({});
        const std::vector<float> fixed = draw(volume_program_symbols(int(interpolation), long(occlusion), labelled));
        const std::string which = "smooth " + std::to_string(smooth) + ", occluded " + std::to_string(occluded) +
                                  ", labelled " + std::to_string(labelled);
        EXPECT_LT(largest_difference(general, fixed), 1e-4f) << which;
        long seen = 0;
        for (size_t i = 3; i < general.size(); i += 4)
          seen += general[i] < 0.99f;
        EXPECT_GT(seen, side * side / 2) << which; // the rays meet data that shows
        pictures.push_back(general);
      }
  // Each setting changes the picture, so each symbol has something to keep.
  for (size_t a = 0; a < pictures.size(); ++a)
    for (size_t b = a + 1; b < pictures.size(); ++b)
      EXPECT_GT(largest_difference(pictures[a], pictures[b]), 0.01f) << a << " " << b;

  put_back(fbo, vbo, canvas_width, canvas_height);
  for (int u = 5; u >= 0; --u) {
    glActiveTexture(GLenum(GL_TEXTURE0 + u));
    glBindTexture(targets[u], 0);
  }
  glDeleteTextures(1, &volume);
  glDeleteTextures(1, &depth);
  glDeleteTextures(4, maps);
  glDeleteTextures(1, &colour);
  s.remove();
}

// The screen-space effect programs built for one stage: the stage is a constant,
// so the other stages' code is gone from the program rather than skipped per pixel.
TEST_F(gl_fixture, effect_programs_build_for_one_stage_without_the_stage_uniform) {
  constexpr int radiant_slot = 13, occlusion_slot = 14;
  const std::map<int, std::vector<int>> stages = {{radiant_slot, {2, 3, 4}}, {occlusion_slot, {1, 3, 4, 5}}};
  shader s;
  ASSERT_TRUE(s.install(1u << radiant_slot | 1u << occlusion_slot));
  for (const auto &[slot, list] : stages) {
    const GLuint general = s.program_id[slot];
    EXPECT_GE(glGetUniformLocation(general, "stage"), 0) << slot;
    for (int stage : list) {
      ASSERT_TRUE(s.use_symbols(slot, {"STAGE " + std::to_string(stage)})) << slot << " " << stage;
      EXPECT_NE(s.program_id[slot], general);
      EXPECT_EQ(glGetUniformLocation(s.program_id[slot], "stage"), -1) << slot << " " << stage;
    }
  }
  // The shadow's program built for a stage of each effect reads the occlusion's
  // settings too.
  for (const auto &[shadow_stage, occlusion_stage] : {std::pair{2, 1}, {3, 3}, {4, 4}, {4, 5}}) {
    ASSERT_TRUE(s.use_symbols(
        radiant_slot, {"STAGE " + std::to_string(shadow_stage), "OCCLUSION_STAGE " + std::to_string(occlusion_stage)}))
        << shadow_stage << " " << occlusion_stage;
    const char *read = occlusion_stage == 5 ? "occlusion_unit" : "depth_range";
    EXPECT_GE(glGetUniformLocation(s.program_id[radiant_slot], read), 0) << shadow_stage << " " << occlusion_stage;
  }
  EXPECT_TRUE(log.entries().empty()) << log.dump();
}

// The shadow's blur built for a width of a few texels runs without the loop over
// the width uniform, and draws what the general program draws with that width.
TEST_F(gl_fixture, the_shadow_blur_built_for_its_width_draws_what_the_general_program_draws) {
  constexpr int radiant_slot = 13;
  shader s;
  ASSERT_TRUE(s.install(1u << radiant_slot));
  std::mt19937 rng(77);
  // Light in rgb, and in alpha one of three depths, so that the blur keeps to
  // texels of the pixel's own depth.
  const GLuint light = random_texture(rng, side, true, 0, 1);
  std::vector<float> texels(4 * side * side);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
  for (size_t i = 3; i < texels.size(); i += 4)
    texels[i] = std::floor(texels[i] * 3) / 3;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, side, side, 0, GL_RGBA, GL_FLOAT, texels.data());
  glActiveTexture(GL_TEXTURE6);
  glBindTexture(GL_TEXTURE_2D, light);
  glActiveTexture(GL_TEXTURE0);
  GLuint colour = 0;
  const GLuint fbo = float_target(&colour);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
  const float quad[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
  GLuint vbo = 0;
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);

  float stage = 0, proj = 1, width_matrix[16] = {}, light_ndc[4] = {}, radial = 0, tolerance[2] = {};
  auto draw = [&](const std::vector<std::string> &symbols) {
    EXPECT_TRUE(s.use_symbols(radiant_slot, symbols));
    s.start(radiant_slot, 0, {&stage, &proj, &proj, width_matrix, light_ndc, &radial, tolerance});
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    s.stop();
    std::vector<float> out(4 * side * side);
    glReadPixels(0, 0, side, side, GL_RGBA, GL_FLOAT, out.data());
    return out;
  };
  for (int blur_stage : {3, 4})
    for (int width : {1, 2, 4}) {
      stage = float(blur_stage);
      width_matrix[0] = float(width);
      const std::vector<float> general = draw({});
      const std::vector<float> fixed =
          draw({"STAGE " + std::to_string(blur_stage), "BLUR_WIDTH " + std::to_string(width)});
      EXPECT_LT(largest_difference(general, fixed), 1e-6f) << blur_stage << " " << width;  // summed in another order
      EXPECT_GT(largest_difference(general, texels), 0.05f) << blur_stage << " " << width; // it blurs
    }
  EXPECT_TRUE(log.entries().empty()) << log.dump();

  put_back(fbo, vbo, canvas_width, canvas_height);
  glActiveTexture(GL_TEXTURE6);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glDeleteTextures(1, &light);
  glDeleteTextures(1, &colour);
  s.remove();
}

TEST_F(gl_fixture, surface_programs_built_for_the_switches_draw_what_the_general_program_draws) {
  shader s;
  ASSERT_TRUE(s.install((1u << (depth_slot + 1)) - 1));

  std::mt19937 rng(76);
  int n = 0;
  const std::vector<unsigned char> mesh = random_mesh(rng, &n);
  GLuint vbo = 0;
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.size()), mesh.data(), GL_STATIC_DRAW);
  // The opaque depth and the previous layer (one texel per pixel), the light let
  // through and the occlusion (one per 2 x 2 pixels), on the units the slots name.
  const GLuint textures[4] = {random_texture(rng, side, false, 0.3f, 1), random_texture(rng, side, false, 0, 0.5f),
                              random_texture(rng, side / 2, true, 0, 1), random_texture(rng, side / 2, false, 0, 0.8f)};
  for (int u = 0; u < 4; ++u) {
    glActiveTexture(GLenum(GL_TEXTURE1 + u));
    glBindTexture(GL_TEXTURE_2D, textures[u]);
  }
  glActiveTexture(GL_TEXTURE0);
  GLuint colour = 0;
  const GLuint fbo = float_target(&colour);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);

  // A point light behind the mesh, so that a radial placement keeps it in view.
  const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::map<std::string, std::vector<float>> values = {{"modelview_matrix", identity},
                                                      {"modelviewproj_matrix", identity},
                                                      {"lighting", {0.7f, 0.4f, 0.5f, 0.3f}},
                                                      {"light1_position", {0.2f, -0.1f, -1.5f, 0.2f}},
                                                      {"light1_ndc", {0.2f, -0.1f, -1.5f, 0.2f}},
                                                      {"radial_depth", {0}},
                                                      {"depth_peeling", {0}},
                                                      {"radiant_shadows", {0}},
                                                      {"ambient_occlusion", {0}},
                                                      {"surface_diffuse", {0.8f, 0.5f, 0.3f, 0.7f}},
                                                      {"surface_colour", {0.2f, 0.6f, 0.9f, 1}},
                                                      {"surface_material", {0.4f, 0.3f, 0.5f}}};
  float &radial = values["radial_depth"][0], &peeling = values["depth_peeling"][0],
        &shadows = values["radiant_shadows"][0], &occlusion = values["ambient_occlusion"][0];
  auto draw = [&](int slot, const std::vector<std::string> &symbols) {
    std::vector<const float *> list(10, nullptr);
    for (const uniform_group &g : shader_slot(slot).groups)
      for (const uniform_spec &u : g.uniforms) {
        EXPECT_TRUE(values.count(u.name)) << u.name;
        list.at(u.index) = values[u.name].data();
      }
    EXPECT_TRUE(s.use_symbols(slot, symbols)) << slot;
    const float clear[4] = {0, 0, 0, 1};
    glClearBufferfv(GL_COLOR, 0, clear);
    s.start(slot, n, list);
    glDrawArrays(GL_TRIANGLES, 0, n);
    s.stop();
    std::vector<float> out(4 * side * side);
    glReadPixels(0, 0, side, side, GL_RGBA, GL_FLOAT, out.data());
    return out;
  };

  // Each shading model's program (one of them also coloured per vertex) and the
  // depth-only one.
  for (int slot : {0, 2, 4, 6, 7, depth_slot}) {
    // The occlusion is read from nowhere, its own texture or the shadow's alpha.
    const int cases = slot == depth_slot ? 2 : 8 * 3;
    std::vector<std::vector<float>> pictures;
    for (int k = 0; k < cases; ++k) {
      radial = float(k & 1), peeling = float(k >> 1 & 1), shadows = float(k >> 2 & 1), occlusion = float(k >> 3);
      const std::vector<float> general = draw(slot, {});
      const std::vector<float> fixed = draw(
          slot, slot == depth_slot ? depth_program_symbols(radial > 0)
                                   : surface_program_symbols(radial > 0, peeling > 0, shadows > 0, int(occlusion)));
      EXPECT_LT(largest_difference(general, fixed), 1e-4f) << "slot " << slot << ", switches " << k;
      pictures.push_back(general);
    }
    // Each switch changes the picture, so each symbol has something to keep.
    for (size_t a = 0; a < pictures.size(); ++a)
      for (size_t b = a + 1; b < pictures.size(); ++b)
        EXPECT_GT(largest_difference(pictures[a], pictures[b]), 0.01f) << "slot " << slot << ": " << a << " " << b;
  }
  EXPECT_TRUE(log.entries().empty()) << log.dump();

  put_back(fbo, vbo, canvas_width, canvas_height);
  for (int u = 3; u >= 0; --u) {
    glActiveTexture(GLenum(GL_TEXTURE1 + u));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  glDeleteTextures(4, textures);
  glDeleteTextures(1, &colour);
  s.remove();
}

// A build for the settings that fails leaves the general program in use, not the
// one built for the settings before.
TEST_F(gl_fixture, a_failed_build_for_the_switches_falls_back_to_the_general_program) {
  shader s;
  ASSERT_TRUE(s.install(1u << depth_slot));
  const GLuint general = s.program_id[depth_slot];
  s.use_built_for(depth_slot, depth_program_symbols(true));
  const GLuint radial = s.program_id[depth_slot];
  EXPECT_NE(radial, general);
  s.use_built_for(depth_slot, {"FIXED_RADIAL )"});
  EXPECT_EQ(s.program_id[depth_slot], general);
  EXPECT_FALSE(log.entries().empty());
  log.clear();
  s.use_built_for(depth_slot, depth_program_symbols(true));
  EXPECT_EQ(s.program_id[depth_slot], radial);
  s.remove();
}
