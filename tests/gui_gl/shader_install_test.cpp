// Installing the program slots all or none, from the sources beside the program or
// from a changed copy of them.

#include "gl_fixture.h"

#include "view3d/shader.h"
#include "view3d/shader_source.h"

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>

#include <string>

namespace {

// Walks all 64 bits of the mask, not just the slots, so a stray bit beyond the last slot would be
// counted too.
int installed_count(const shader &s) {
  int n = 0;
  for (int k = 0; k < 64; ++k)
    n += (s.installed >> k) & 1;
  return n;
}

} // namespace

TEST_F(gl_fixture, install_masks) {
  // The masks run in this order on one shader, so each install also shows what it drops: after
  // 0x7fffff sets bits 0 to 22, 0x100400 must leave only bits 10 and 20. In the last case the
  // unknown bit makes the result false, yet the two valid slots stay installed.
  const struct {
    unsigned long mask;
    bool result;
    uint64_t installed;
  } cases[] = {
      {0x7fffff, true, 0x7fffff},
      {0x100400, true, 0x100400},
      {0, true, 0},
      {0x800000 | 0x100400, false, 0x100400}, // bit 23 is no slot
  };
  shader s;
  for (const auto &c : cases) {
    EXPECT_EQ(s.install(c.mask), c.result) << std::hex << c.mask;
    EXPECT_EQ(s.installed, c.installed) << std::hex << c.mask;
    // The mask is compared with what GL itself holds, so a program dropped from the mask but not
    // deleted would show here.
    for (int k = 0; k < shader_slot_count; ++k)
      EXPECT_EQ((bool)glIsProgram(s.program_id[k]), bool(c.installed >> k & 1)) << k;
  }
  EXPECT_TRUE(log.entries().empty()) << log.dump();
  // The last case left 0x100400, which is bits 10 and 20; removing slot 10 clears 0x400 and leaves
  // 0x100000.
  EXPECT_EQ(installed_count(s), 2);
  s.remove_program(10);
  EXPECT_EQ(s.installed, 0x100000u);
  s.remove_program(10); // not installed: nothing
  EXPECT_EQ(s.installed, 0x100000u);
}

TEST_F(gl_fixture, shading_models) {
  const shader s;
  // Indexed by shading model, not in slot order: model 2, Cook Torrance, has slot 6 and its
  // coloured twin is the next one, 7.
  const int one[] = {0, 2, 6, 4}, coloured[] = {1, 3, 7, 5};
  const char *names[] = {"Diffuse Gouraud", "Standard Phong", "Cook Torrance", "Clear Phong"};
  for (int m = 0; m < 4; ++m) {
    EXPECT_EQ(s.shading_program[m], one[m]);
    EXPECT_EQ(s.shading_program_coloured[m], coloured[m]);
    EXPECT_EQ(s.shading_name[m], names[m]);
  }
  // Constructing a shader fills its tables but builds no program.
  EXPECT_EQ(s.installed, 0u);
  EXPECT_EQ(s.current, -1);
  EXPECT_EQ(s.source[3].GetFullPath(), executable_dir() + "/shaders/phong");
  EXPECT_EQ(s.defines[19].size(), 3u);
}

// Gives each test its own copy of the shader files, so that a test can edit or delete sources
// without touching those beside the program.
class shader_copy_fixture : public gl_fixture {
protected:
  wxString dir;

  void SetUp() override {
    gl_fixture::SetUp();
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/kel_shaders_XXXXXX";
    dir = wxString::FromUTF8(mkdtemp(tmpl));
    ASSERT_TRUE(wxFileName::Mkdir(dir + "/shaders"));
    wxArrayString files;
    wxDir::GetAllFiles(executable_dir() + "/shaders", &files, wxEmptyString, wxDIR_FILES);
    // Guards against copying from an empty or incomplete directory; adding or removing a shader
    // file means changing this number.
    ASSERT_EQ(files.size(), 27u);
    for (const wxString &f : files)
      ASSERT_TRUE(wxCopyFile(f, dir + "/shaders/" + wxFileName(f).GetFullName()));
    // From here on shaders are read from the copy. The files are listed and copied first, while
    // executable_dir() still leads to the originals.
    res->RES_EXEC_DIR->write(dir);
    // An unreadable file is reported once per run, so a report made by an earlier test would
    // otherwise silence the one this test expects. TearDown resets it again for the tests that
    // follow.
    reset_unreadable_shader_warning();
  }

  void TearDown() override {
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
    reset_unreadable_shader_warning();
    gl_fixture::TearDown();
  }

  wxString file(const wxString &name) const { return dir + "/shaders/" + name; }

  std::string read(const wxString &name) const {
    wxString text;
    wxFFile f(file(name), "r");
    f.ReadAll(&text);
    return text.ToStdString();
  }

  // Replaces the whole file. The wxFFile closes as the function returns, so an install called next
  // reads the complete text.
  void write(const wxString &name, const std::string &text) const {
    wxFFile f(file(name), "w");
    f.Write(wxString(text));
  }
};

// A fault seen only with VARYING_COL: the plain slot links, the coloured one fails
// with the driver's own log, everything is removed and nothing later is tried.
TEST_F(shader_copy_fixture, compile_error_under_a_define) {
  std::string text = read("phong.frag");
  const size_t main_at = text.find("void main() {");
  ASSERT_NE(main_at, std::string::npos);
  // "void main() {" is 13 characters long, so the text lands just after the brace. The percent
  // sign also checks that a log quoting it is not taken as a format string.
  text.insert(main_at + 13, "\n#ifdef VARYING_COL\n  no_such_function(100%);\n#endif\n");
  write("phong.frag", text);
  // A later slot's file is gone: trying it would be reported.
  ASSERT_TRUE(wxRemoveFile(file("volume_render.vert")));

  // The driver's log for the same source, compiled here.
  const size_t version_end = text.find('\n') + 1;
  // The define must sit exactly where the installer puts it, right after the version line, or the
  // line numbers in the two logs would differ.
  const std::string expected_source = text.substr(0, version_end) + "#define VARYING_COL\n" + text.substr(version_end);
  const GLuint probe = glCreateShader(GL_FRAGMENT_SHADER);
  const char *src = expected_source.c_str();
  glShaderSource(probe, 1, &src, nullptr);
  glCompileShader(probe);
  GLint length = 0;
  glGetShaderiv(probe, GL_INFO_LOG_LENGTH, &length);
  // The length includes the closing null, so 1 would mean an empty log.
  ASSERT_GT(length, 1);
  std::string driver_log(length, '\0');
  glGetShaderInfoLog(probe, length, nullptr, driver_log.data());
  // Cuts the closing null, which would otherwise stay in the string and spoil the comparison with
  // the message.
  driver_log.resize(driver_log.find('\0'));
  glDeleteShader(probe);

  shader s;
  // Slot 2 is plain Phong, built without VARYING_COL, so the edited file still compiles for it.
  EXPECT_TRUE(s.install(1 << 2)) << log.dump();
  EXPECT_FALSE(s.install(0x7fffff));
  EXPECT_EQ(s.installed, 0u);
  for (int k = 0; k < shader_slot_count; ++k)
    EXPECT_FALSE(glIsProgram(s.program_id[k])) << k;
  const std::string message = "Error compiling GLSL file '" + file("phong.frag").ToStdString() +
                              "'.\n\nPre-processor definitions:\n VARYING_COL\n\nReported log:\n\n" + driver_log;
  EXPECT_TRUE(log.has(wxLOG_Warning, message)) << log.dump();
  // A second entry would mean that the install went on to the slot whose file was deleted.
  EXPECT_EQ(log.entries().size(), 1u) << log.dump();
}

TEST_F(shader_copy_fixture, missing_file_warns_once_per_run) {
  ASSERT_TRUE(wxRemoveFile(file("gouraud.vert")));
  shader s;
  EXPECT_FALSE(s.install(0x7fffff));
  EXPECT_EQ(s.installed, 0u);
  const std::string warning = "Could not read the GLSL file '" + file("gouraud.vert").ToStdString() +
                              "'; the views draw without shader programs.";
  EXPECT_TRUE(log.has(wxLOG_Warning, warning)) << log.dump();
  EXPECT_EQ(log.entries().size(), 1u);
  // The second attempt fails again, but the number of entries stays at 1.
  EXPECT_FALSE(s.install(0x7fffff));
  EXPECT_EQ(log.entries().size(), 1u) << log.dump();
  // The slots that do not need the file still install.
  EXPECT_TRUE(s.install(0x100400));
}

// The code the effect programs share is read with their fragment sources: without
// it they fail, alone, with the same warning as a missing source.
TEST_F(shader_copy_fixture, the_effect_programs_need_their_shared_stages) {
  constexpr unsigned effects = 1u << 13 | 1u << 14;
  {
    // With the shared file in place both effects install, so the failures below come from its
    // removal alone.
    shader s;
    EXPECT_TRUE(s.install(effects)) << log.dump();
  }
  ASSERT_TRUE(wxRemoveFile(file("effect_stages.glsl")));
  shader s;
  EXPECT_FALSE(s.install(1u << 13));
  // Fails without a second entry, since the install of slot 13 has already given the warning for
  // this file.
  EXPECT_FALSE(s.install(1u << 14));
  const std::string warning = "Could not read the GLSL file '" + file("effect_stages.glsl").ToStdString() +
                              "'; the views draw without shader programs.";
  EXPECT_TRUE(log.has(wxLOG_Warning, warning)) << log.dump();
  EXPECT_EQ(log.entries().size(), 1u) << log.dump();
  EXPECT_TRUE(s.install(~effects & 0x7fffffu)) << log.dump();
}

// Only a regular file of at most 256 KiB is a source.
TEST_F(shader_copy_fixture, unfit_files_fail_their_slot) {
  // Opening a fifo with no writer for reading would normally block, so a loader that did not turn
  // it away first could hang here. The oversized file is a valid shader followed by
  // shader_source_limit spaces, so its size is the only reason to refuse it.
  const struct {
    const char *what;
    void (*make)(const wxString &path);
  } cases[] = {
      {"directory", [](const wxString &p) { wxFileName::Mkdir(p); }},
      {"fifo", [](const wxString &p) { mkfifo(p.fn_str(), 0600); }},
      {"too large",
       [](const wxString &p) {
         wxFFile f(p, "w");
         f.Write(wxString("#version 130\nvoid main() { gl_Position = vec4(0.0); }\n") +
                 wxString(' ', shader_source_limit));
       }},
  };
  for (const auto &c : cases) {
    // The path holds what the case before left there: the copied file at first, then a directory,
    // then a fifo. Hence both ways of removing it.
    ASSERT_TRUE(wxRemoveFile(file("render_font.vert")) || wxFileName::Rmdir(file("render_font.vert"))) << c.what;
    c.make(file("render_font.vert"));
    shader s;
    EXPECT_FALSE(s.install(0x100400)) << c.what;
    EXPECT_EQ(s.installed, 0u) << c.what;
  }
}

TEST(shader_source, defines_follow_each_version_line) {
  wxArrayString two;
  two.Add("RADIANT_SHADOWS");
  two.Add("OPAQUE_SHADOWS");
  // The second case mixes line endings: "\r\n" and a lone "\r" both become "\n", and the
  // unfinished last line gains one, so "x\ry" comes out as "x\ny\n".
  const struct {
    const char *file;
    const char *expected;
  } cases[] = {
      {"#version 130\nvoid main() {}\n",
       "#version 130\n#define RADIANT_SHADOWS\n#define OPAQUE_SHADOWS\nvoid main() {}\n"},
      {"#version 130\r\nx\ry", "#version 130\n#define RADIANT_SHADOWS\n#define OPAQUE_SHADOWS\nx\ny\n"},
      {"void main() {}\n\n", "void main() {}\n\n"}, // no version line: no defines
      {"  #version 130\n", "  #version 130\n"},     // must begin the line
      {"#version 130\n#version 140\n", "#version 130\n#define RADIANT_SHADOWS\n#define OPAQUE_SHADOWS\n"
                                       "#version 140\n#define RADIANT_SHADOWS\n#define OPAQUE_SHADOWS\n"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(shader_source_text(c.file, two), c.expected) << c.file;
}

TEST(shader_source, shared_code_follows_the_first_version_line_and_its_defines) {
  wxArrayString one;
  one.Add("STAGE 2");
  // With two version lines the defines are repeated after both, but the shared code goes in once,
  // since a second copy would define its functions twice. Its line endings are evened out like the
  // file's, and an empty prelude adds no line.
  const struct {
    const char *file, *prelude, *expected;
  } cases[] = {
      {"#version 130\nvoid main() {}\n", "float f() { return 1.0; }\r\nfloat g();",
       "#version 130\n#define STAGE 2\nfloat f() { return 1.0; }\nfloat g();\nvoid main() {}\n"},
      {"#version 130\n#version 140\nx\n", "p\n",
       "#version 130\n#define STAGE 2\np\n#version 140\n#define STAGE 2\nx\n"},
      {"void main() {}\n", "p\n", "void main() {}\n"}, // no version line: nowhere to put it
      {"#version 130\n", "", "#version 130\n#define STAGE 2\n"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(shader_source_text(c.file, one, c.prelude), c.expected) << c.file << " | " << c.prelude;
}

// Percent signs in a log or a path reach the message unchanged.
TEST(shader_source, messages_take_text_verbatim) {
  // With no defines the message leaves out the whole pre-processor section.
  EXPECT_EQ(shader_compile_message("/a%s/b.vert", wxArrayString(), "0:1(2): error: 100%d"),
            "Error compiling GLSL file '/a%s/b.vert'.\n\nReported log:\n\n0:1(2): error: 100%d");
}
