// A slot's program built again with a paint's settings as symbols: kept beside
// the general one for reuse, left as it was when the build fails, and drawing
// what the general program draws with the same settings read from its uniforms.

#include "gl_fixture.h"

#include "view3d/logic/volume_passes.h"
#include "view3d/shader.h"

#include <algorithm>
#include <cmath>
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
  const GLuint colour = make_texture(GL_TEXTURE_2D);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, side, side, 0, GL_RGBA, GL_FLOAT, nullptr);
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
  glViewport(0, 0, side, side);
  glDisable(GL_BLEND);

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
  auto largest_difference = [](const std::vector<float> &a, const std::vector<float> &b) {
    float d = 0;
    for (size_t i = 0; i < a.size(); ++i)
      d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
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

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDeleteBuffers(1, &vbo);
  for (int u = 5; u >= 0; --u) {
    glActiveTexture(GLenum(GL_TEXTURE0 + u));
    glBindTexture(targets[u], 0);
  }
  glDeleteTextures(1, &volume);
  glDeleteTextures(1, &depth);
  glDeleteTextures(4, maps);
  glDeleteTextures(1, &colour);
  glViewport(0, 0, canvas_width, canvas_height);
  glEnable(GL_BLEND);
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
  EXPECT_TRUE(log.entries().empty()) << log.dump();
}
