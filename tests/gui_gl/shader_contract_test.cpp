// What the linked programs declare agrees with what `start` feeds them, and `start`
// and `stop` set and leave GL state as the slot table says.

#include "gl_fixture.h"

#include "view3d/shader.h"

#include <wx/filename.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

// Checks the shader manager against the GL driver: tests call start or stop, then ask GL which
// uniforms, attributes, arrays and program are in place. The fixture installs the programs and
// binds a vertex buffer before each test, because start records its attribute offsets against the
// bound buffer. Nothing is drawn, so the buffer's contents do not matter. The query helpers begin
// with values the tests do not expect, so a query that writes nothing shows up as a mismatch.
GLenum gl_type(uniform_kind k) {
  switch (k) {
  case uniform_kind::matrix:
    return GL_FLOAT_MAT4;
  case uniform_kind::vec4:
    return GL_FLOAT_VEC4;
  case uniform_kind::vec3:
    return GL_FLOAT_VEC3;
  case uniform_kind::vec2:
    return GL_FLOAT_VEC2;
  case uniform_kind::scalar:
    return GL_FLOAT;
  case uniform_kind::flag:
  case uniform_kind::rounded:
    return GL_INT;
  case uniform_kind::flag_uint:
    return GL_UNSIGNED_INT;
  }
  return 0;
}

// Samplers are set apart because they are compared with the slot's sampler table and its units,
// not with the kinds of its uniforms.
bool is_sampler(GLenum t) { return t == GL_SAMPLER_1D || t == GL_SAMPLER_2D || t == GL_SAMPLER_3D; }

// For a name the program lacks the location is -1: the query raises a GL error and v stays -99.
// Unless the test clears that error, the fixture's TearDown reports it too.
GLint uniform_int(GLuint p, const char *name) {
  GLint v = -99;
  glGetUniformiv(p, glGetUniformLocation(p, name), &v);
  return v;
}

GLuint uniform_uint(GLuint p, const char *name) {
  GLuint v = 99;
  glGetUniformuiv(p, glGetUniformLocation(p, name), &v);
  return v;
}

// GL writes as many floats as the uniform has, whatever n is, so the buffer has room for a whole 4
// × 4 matrix and is cut to n afterwards. If the uniform is shorter than n, the tail stays -99.
std::vector<float> uniform_floats(GLuint p, const char *name, int n) {
  std::vector<float> v(16, -99.0f);
  glGetUniformfv(p, glGetUniformLocation(p, name), v.data());
  v.resize(n);
  return v;
}

GLint attribute_enabled(GLuint index) {
  GLint on = -1;
  glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
  return on;
}

GLint current_program() {
  GLint p = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &p);
  return p;
}

} // namespace

// Each test gets a new fixture object and so its own set of programs, which lets a test remove or
// rebuild a slot without touching the next one.
class shader_fixture : public gl_fixture {
protected:
  shader s;
  GLuint buffer = 0;

  void SetUp() override {
    // Must come first: it makes the context current and sets the directory the shader sources are
    // found under.
    gl_fixture::SetUp();
    ASSERT_TRUE(s.install(0x7fffff)) << log.dump();
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, 4096, nullptr, GL_STATIC_DRAW);
  }
  void TearDown() override {
    // Programs and buffer go before the base TearDown, so GL errors raised while deleting them are
    // still caught by its check.
    s.remove();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    gl_fixture::TearDown();
  }
};

TEST_F(shader_fixture, programs_declare_what_their_slot_feeds) {
  for (int k = 0; k < shader_slot_count; ++k) {
    const slot_spec &spec = shader_slot(k);
    const GLuint p = s.program_id[k];
    // Slots built from the same files and symbols (8 and 10) are one program text:
    // each may declare what the other is fed.
    std::map<std::string, GLenum> fed;
    // Slot k is met in this loop as well, so the map holds its own uniforms and those of its
    // twins.
    for (int j = 0; j < shader_slot_count; ++j) {
      const slot_spec &twin = shader_slot(j);
      if (std::string(twin.base_name) != spec.base_name || twin.defines != spec.defines) continue;
      for (const uniform_group &g : twin.groups)
        for (const uniform_spec &u : g.uniforms)
          fed[u.name] = gl_type(u.kind);
    }
    std::map<std::string, int> units;
    for (const sampler_spec &t : spec.samplers)
      units[t.name] = t.unit;
    const std::vector<float> zeros(16, 0.0f);
    // Every entry points at the same 16 zeros, enough for a matrix, the largest kind. The list has
    // 24 entries because the volume slots refuse 23. The call must precede the queries below,
    // since it sets the sampler units they read.
    s.start(k, 0, std::vector<const float *>(24, zeros.data()));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << "slot " << k; // each uniform set as its kind

    GLint count = 0;
    glGetProgramiv(p, GL_ACTIVE_UNIFORMS, &count);
    ASSERT_GT(count, 0) << k;
    // GL lists only active uniforms. The table may therefore name some that the linker dropped as
    // unread, but a program may not declare one that the table does not feed.
    for (GLint i = 0; i < count; ++i) {
      char name[128];
      GLint size = 0;
      GLenum type = 0;
      glGetActiveUniform(p, i, sizeof name, nullptr, &size, &type, name);
      if (is_sampler(type)) {
        // The name is looked up first because the indexing on the next line would insert a missing
        // one with unit 0.
        EXPECT_TRUE(units.count(name)) << "slot " << k << " sampler " << name;
        EXPECT_EQ(uniform_int(p, name), units[name]) << "slot " << k << " sampler " << name;
      } else if (fed.count(name))
        EXPECT_EQ(type, fed[name]) << "slot " << k << " uniform " << name;
      else
        ADD_FAILURE() << "slot " << k << " declares " << name << ", which it is not given";
    }

    std::map<int, int> attrs; // location -> components
    for (const attribute_spec &a : spec.attributes)
      attrs[a.location] = a.components;
    glGetProgramiv(p, GL_ACTIVE_ATTRIBUTES, &count);
    ASSERT_GT(count, 0) << k;
    bool position = false;
    for (GLint i = 0; i < count; ++i) {
      char name[128];
      GLint size = 0;
      GLenum type = 0;
      glGetActiveAttrib(p, i, sizeof name, nullptr, &size, &type, name);
      const GLint loc = glGetAttribLocation(p, name);
      // Also guards the index into shader_attribute_names on the next line.
      ASSERT_TRUE(loc >= 0 && loc < 3) << "slot " << k << " attribute " << name;
      EXPECT_STREQ(name, shader_attribute_names[loc]) << "slot " << k;
      EXPECT_TRUE(attrs.count(loc)) << "slot " << k << " reads " << name << ", which it is not given";
      position |= loc == 0;
    }
    EXPECT_TRUE(position) << k;

    EXPECT_EQ(glGetFragDataLocation(p, "fragment_colour"), 0) << k;
    // Outputs 1 to 4 are optional: the location is -1 in a program that does not write one, but
    // where it exists it must equal its place in the name list.
    for (int i = 1; i < 5; ++i) {
      const GLint loc = glGetFragDataLocation(p, shader_output_names[i]);
      EXPECT_TRUE(loc == -1 || loc == i) << k << " " << shader_output_names[i];
    }
  }
  // The volume programs with shadows write the light textures too.
  EXPECT_EQ(glGetFragDataLocation(s.program_id[19], "fragment_data4"), 4);
}

TEST_F(shader_fixture, start_sets_uniforms_samplers_and_attributes) {
  const float mvp[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  s.start(10, 7, {mvp, colour});
  const GLuint p10 = s.program_id[10];
  EXPECT_EQ(current_program(), (GLint)p10);
  EXPECT_EQ(s.current, 10);
  EXPECT_EQ(uniform_floats(p10, "modelviewproj_matrix", 16), std::vector<float>(mvp, mvp + 16));
  EXPECT_EQ(uniform_floats(p10, "surface_colour", 4), std::vector<float>(colour, colour + 4));
  EXPECT_EQ(attribute_enabled(0), 1);
  GLint components = 0;
  glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_SIZE, &components);
  EXPECT_EQ(components, 2);

  // A list too short for the group leaves the uniforms as they were.
  const float other[16] = {};
  // Slot 10 takes two entries and gets one. The zeros would show if the matrix had been written
  // before the length was checked.
  s.start(10, 7, {other});
  EXPECT_EQ(uniform_floats(p10, "modelviewproj_matrix", 16), std::vector<float>(mvp, mvp + 16));

  // Another slot: the arrays of the last are disabled first, then its own set up.
  glEnableVertexAttribArray(2);
  const float peel = 0;
  s.start(20, 6, {&peel, colour});
  EXPECT_EQ(current_program(), (GLint)s.program_id[20]);
  EXPECT_EQ(attribute_enabled(2), 0);
  EXPECT_EQ(attribute_enabled(1), 1);
  void *offset = nullptr;
  glGetVertexAttribPointerv(1, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
  // The second attribute starts after all six positions of 12 bytes each: 6 * 12 = 72.
  EXPECT_EQ((uintptr_t)offset, 72u);
  const struct {
    const char *name;
    int unit;
  } samplers[] = {{"texsurface", 0}, {"texdepth0", 1}, {"texdepth1", 2}};
  for (const auto &t : samplers)
    EXPECT_EQ(uniform_int(s.program_id[20], t.name), t.unit) << t.name;

  // A slot not installed changes nothing.
  s.remove_program(12);
  // The list is long enough for slot 12, so it is the missing program that makes the call do
  // nothing, and slot 20 stays current.
  s.start(12, 4, {colour, colour, colour});
  EXPECT_EQ(s.current, 20);
  EXPECT_EQ(current_program(), (GLint)s.program_id[20]);
}

// Slot 0's program rebuilt from sources that never read `radial_depth`: the name is
// passed over, and the entries after it still reach their uniforms.
TEST_F(shader_fixture, unknown_names_are_skipped) {
  // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/kel_shaders_XXXXXX";
  const wxString dir = wxString::FromUTF8(mkdtemp(tmpl));
  ASSERT_TRUE(wxFileName::Mkdir(dir + "/shaders"));
  for (const char *ext : {"vert", "frag"}) {
    wxFileName from = s.source[0];
    from.SetExt(ext);
    std::ifstream in(from.GetFullPath().ToStdString());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The light's view is never folded: `radial_depth` is read nowhere.
    for (size_t at; (at = text.find("radial_depth != 0")) != std::string::npos;)
      text.replace(at, 17, "false");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program is built from it.
    std::ofstream(wxString(dir + "/shaders/gouraud." + ext).ToStdString()) << text;
  }
  s.source[0].AssignDir(dir);
  s.source[0].AppendDir("shaders");
  s.source[0].SetName("gouraud");
  // The old program is removed after the source path has been changed, and the install then reads
  // the edited copies.
  s.remove_program(0);
  ASSERT_TRUE(s.install_program(0)) << log.dump();
  // Marks slot 0 as installed again, bit 0 of the mask, because start passes over a slot that is
  // not installed.
  s.installed |= 1;
  wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
  // Confirms that the edit worked: with the uniform still active, the checks below would say
  // nothing about skipped names.
  ASSERT_EQ(glGetUniformLocation(s.program_id[0], "radial_depth"), -1);
  const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float v4[4] = {0.1f, 0.2f, 0.3f, 0.4f}, one = 1, diffuse[4] = {0.9f, 0.8f, 0.7f, 0.6f};
  // The diffuse colour is the ninth and last entry, so it arrives intact only if the skipped name
  // still uses up its own place in the list.
  s.start(0, 3, {m, m, v4, v4, &one, &one, &one, &one, diffuse});
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  EXPECT_EQ(uniform_floats(s.program_id[0], "surface_diffuse", 4), std::vector<float>(diffuse, diffuse + 4));
  EXPECT_EQ(uniform_int(s.program_id[0], "ambient_occlusion"), 1);
}

TEST_F(shader_fixture, flags_and_rounded_integers) {
  // A flag is 1 only for values above zero, so -0.3 gives 0. Rounding adds 0.5 and cuts toward
  // zero: 2.5 becomes 3, while -1.7 becomes -1.2 and then -1. The last case needs the sum in more
  // than float precision, where 0.49999997 + 0.5 would round up to 1.
  const struct {
    float value;
    GLint flag;
    GLint rounded;
  } cases[] = {{0.0f, 0, 0},  {0.3f, 1, 0},  {0.5f, 1, 1},   {1.49f, 1, 1},  {1.5f, 1, 2},       {2.5f, 1, 3},
               {-0.3f, 0, 0}, {-0.5f, 0, 0}, {-1.5f, 0, -1}, {-1.7f, 0, -1}, {0.49999997f, 1, 0}}; // plus 0.5 exactly,
                                                                                                   // then toward zero
  const float size[2] = {10, 10};
  const GLuint p = s.program_id[12];
  for (const auto &c : cases) {
    // One value goes to two uniforms of different kinds, so a single call tests both conversions.
    s.start(12, 4, {size, &c.value, &c.value});
    EXPECT_EQ(uniform_int(p, "update_depth"), c.flag) << c.value;
    EXPECT_EQ(uniform_int(p, "update_rgba"), c.rounded) << c.value;
  }
  // The background's flag is an unsigned integer.
  const float m[16] = {}, v4[4] = {}, radius = 1;
  for (const auto &c : cases) {
    // GL rejects a signed integer set on an unsigned uniform, so a wrong setter would leave an
    // error for TearDown as well as a wrong value.
    s.start(21, 4, {m, v4, v4, &radius, &c.value, v4});
    EXPECT_EQ(uniform_uint(s.program_id[21], "radiant_shadows"), (GLuint)c.flag) << c.value;
  }
}

// The light samplers of the volume programs and their units.
TEST(shader_slots, volume_light_samplers) {
  const struct {
    int slot;
    std::string lights;
  } cases[] = {{15, ""}, {16, "1234"}, {17, "123"}, {18, "124"}, {19, "1234"}};
  for (const auto &c : cases) {
    std::string lights;
    for (const sampler_spec &t : shader_slot(c.slot).samplers)
      if (std::string(t.name).starts_with("texlight")) {
        // Character 8 is the digit after "texlight". Units follow from it: texlight1 is on 6 and
        // texlight4 on 9. Digits are gathered in table order, so the comparison below checks the
        // order too.
        lights += t.name[8];
        EXPECT_EQ(t.unit, 5 + t.name[8] - '0') << c.slot << " " << t.name;
      }
    EXPECT_EQ(lights, c.lights) << c.slot;
  }
}

// A negative count updates only the slice offset of a volume program.
TEST_F(shader_fixture, volume_partial_update) {
  for (int k = 15; k <= 19; ++k) {
    // Each of the 24 entries gets 16 floats of its own, and the two sets differ in value, so a
    // read-back shows which call last wrote a uniform.
    std::vector<float> a(24 * 16, 0.25f), b(24 * 16, 0.75f);
    std::vector<const float *> first, second;
    for (int i = 0; i < 24; ++i) {
      first.push_back(&a[16 * i]);
      second.push_back(&b[16 * i]);
    }
    const GLuint p = s.program_id[k];
    s.start(k, 5, first);
    s.start(k, -9, second);
    EXPECT_EQ(uniform_floats(p, "pz", 3), std::vector<float>(3, 0.75f)) << k;
    EXPECT_EQ(uniform_floats(p, "proj_matrix", 16), std::vector<float>(16, 0.25f)) << k;
    EXPECT_EQ(uniform_floats(p, "front_planes", 3), std::vector<float>(3, 0.25f)) << k;
    EXPECT_EQ(uniform_int(p, "occlusion"), 0) << k; // 0.25 rounded; 0.75 would give 1
    void *offset = nullptr;
    glGetVertexAttribPointerv(1, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
    // The sign only selects the partial update; its magnitude is still the vertex count, so the
    // second attribute moves from 60 to 108 bytes.
    EXPECT_EQ((uintptr_t)offset, 12u * 9) << k;
    // Too short a list: no uniform and no sampler changes.
    glUniform1i(glGetUniformLocation(p, "texdata"), 7);
    s.start(k, 5, std::vector<const float *>(second.begin(), second.begin() + 23));
    EXPECT_EQ(uniform_int(p, "texdata"), 7) << k;
    EXPECT_EQ(uniform_floats(p, "pz", 3), std::vector<float>(3, 0.75f)) << k;
  }
}

TEST_F(shader_fixture, current_slot_is_not_bound_again_and_stop_twice_does_nothing) {
  const float m[16] = {}, colour[4] = {1, 1, 1, 1};
  s.start(10, 0, {m, colour});
  glUseProgram(0); // behind the manager's back
  s.start(10, 0, {m, colour});
  EXPECT_EQ(current_program(), 0); // the slot was current: not bound again
  // Setting uniforms with no program in use raises a GL error. It is cleared here because TearDown
  // expects none.
  glGetError();                    // (its uniforms then went to no program)
  EXPECT_EQ(attribute_enabled(0), 1);

  s.stop();
  EXPECT_EQ(s.current, -1);
  EXPECT_EQ(attribute_enabled(0), 0);
  // Program and array are set behind the manager's back. With no slot current, the second stop
  // must leave both alone.
  glUseProgram(s.program_id[20]);
  glEnableVertexAttribArray(0);
  s.stop();
  EXPECT_EQ(current_program(), (GLint)s.program_id[20]);
  EXPECT_EQ(attribute_enabled(0), 1);
  // SetUp does not disable attribute arrays, so the one enabled by hand is switched off before the
  // next test.
  glDisableVertexAttribArray(0);
  glUseProgram(0);
}

// A per-vertex-coloured surface: the material comes as a ninth entry, the colours as
// normalised bytes after the positions and normals.
TEST_F(shader_fixture, coloured_surface_material_and_colours) {
  const float m[16] = {}, v4[4] = {}, zero = 0, material[3] = {0.3f, 0.6f, 0.1f}, other[3] = {1, 1, 1};
  const GLuint p = s.program_id[3];
  s.start(3, 10, {m, m, v4, v4, &zero, &zero, &zero, &zero, material});
  EXPECT_EQ(uniform_floats(p, "surface_material", 3), std::vector<float>(material, material + 3));
  s.start(3, 10, {m, m, v4, v4, &zero, &zero, &zero, &zero}); // eight: the material stays
  EXPECT_EQ(uniform_floats(p, "surface_material", 3), std::vector<float>(material, material + 3));
  // Different values show that a full list does replace the material, so the unchanged result
  // above came from the missing entry.
  s.start(3, 10, {m, m, v4, v4, &zero, &zero, &zero, &zero, other});
  EXPECT_EQ(uniform_floats(p, "surface_material", 3), std::vector<float>(other, other + 3));

  // With 10 vertices, positions fill bytes 0 to 119 and normals 120 to 239, so colours start at
  // 240. Normalised bytes reach the shader as 0 to 1, with 255 read as 1.
  const struct {
    GLuint index;
    uintptr_t offset;
    GLint type;
    GLint normalised;
  } attrs[] = {{0, 0, GL_FLOAT, 0}, {1, 120, GL_FLOAT, 0}, {2, 240, GL_UNSIGNED_BYTE, 1}};
  for (const auto &a : attrs) {
    void *offset = nullptr;
    GLint type = 0, normalised = -1;
    glGetVertexAttribPointerv(a.index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
    glGetVertexAttribiv(a.index, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    glGetVertexAttribiv(a.index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalised);
    EXPECT_EQ((uintptr_t)offset, a.offset) << a.index;
    EXPECT_EQ(type, a.type) << a.index;
    EXPECT_EQ(normalised, a.normalised) << a.index;
    EXPECT_EQ(attribute_enabled(a.index), 1) << a.index;
  }
}
