/*
 * Checks the decisions taken at start-up and in laying out the window: where the settings live,
 * what the command line asks for, default file names, sizes and sash positions, the version note
 * and which addresses may be followed. Settings take two steps, choose_config_location() to name
 * the paths and prepare_config_location() to change the disk. The command line likewise goes
 * through plan_command_line() and then check_command_file(), which corrects the plan in place by
 * what exists. Tests that need files work in a temporary folder of their own.
 */
#include "app/logic/shell_logic.h"
#include "core/file_names.h"
#include "core/file_types.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A fresh folder under /tmp that lasts as long as the object and is deleted with everything in it,
// also when an ASSERT leaves the test early. The / operator joins a name to it.
struct temp_dir {
  wxString path;
  temp_dir() {
    // Has to be a writable array and not a pointer to a literal, because mkdtemp() replaces the
    // six X characters in place.
    char tmpl[] = "/tmp/kel_shell_XXXXXX";
    path = wxString::FromUTF8(mkdtemp(tmpl));
  }
  ~temp_dir() { wxFileName::Rmdir(path, wxPATH_RMDIR_RECURSIVE); }
  wxString operator/(const wxString &name) const { return path + "/" + name; }
};

// Creates the file, or empties an existing one, and writes the text. The file is closed when the
// function returns, so the code under test finds the complete contents.
void touch(const wxString &name, const char *text = "") {
  wxFFile f(name, "w");
  f.Write(text);
}

wxString read_all(const wxString &name) {
  wxFFile f(name, "r");
  wxString s;
  f.ReadAll(&s);
  return s;
}

// Builds the argument list as the tested functions receive it, without the program name in front.
// The texts are copied, so the pointers need to last only for the call.
wxArrayString args(std::initializer_list<const char *> list) {
  wxArrayString a;
  for (const char *s : list)
    a.push_back(s);
  return a;
}

} // namespace

TEST(config_location, dir_argument_uses_hidden_ini_and_makes_nothing) {
  temp_dir home, x;
  // The joined "dir=" string is a temporary that lives until the end of this statement, which is
  // long enough for args() to copy it.
  config_location where = choose_config_location(args({("dir=" + x.path).c_str()}), home.path);
  EXPECT_TRUE(where.from_dir_arg);
  EXPECT_EQ(where.ini_file, x / ".kelmorant.ini");
  EXPECT_EQ(where.config_dir, x.path);
  EXPECT_EQ(where.ini_dir, x.path);
  // With a folder given by "dir=", preparing must create nothing, neither there nor in the home
  // folder; the ini file is only named at this point.
  prepare_config_location(where);
  EXPECT_FALSE(wxDirExists(x / ".Kelmorant"));
  EXPECT_FALSE(wxDirExists(home / ".Kelmorant"));
  EXPECT_FALSE(wxFileExists(where.ini_file));

  // Once an ini file without the leading dot exists in the folder, it is preferred to the hidden
  // name. The additional "a.dq" argument makes no difference to that.
  touch(x / "kelmorant.ini");
  EXPECT_EQ(choose_config_location(args({("dir=" + x.path).c_str(), "a.dq"}), home.path).ini_file, x / "kelmorant.ini");
}

TEST(config_location, home_gets_private_folders_and_the_old_ini_moved_in) {
  // Covers both names an ini file may have in the home folder, and a target folder that already
  // holds one, which must not block the move.
  struct {
    const char *left_in_home;
    bool folder_exists; // with an ini file in it, which the moved one replaces
  } cases[] = {{"kelmorant.ini", false}, {".kelmorant.ini", false}, {"kelmorant.ini", true}};
  for (auto c : cases) {
    temp_dir home;
    touch(home / c.left_in_home, "RES_ICON_SIZE=1\n");
    if (c.folder_exists) {
      wxMkdir(home / ".Kelmorant", 0700);
      touch(home / ".Kelmorant/kelmorant.ini", "old\n");
    }
    // Names the new place while the file still lies in the home folder; the folders and the move
    // come only with prepare_config_location().
    config_location where = choose_config_location(wxArrayString(), home.path);
    EXPECT_EQ(where.ini_file, home / ".Kelmorant/kelmorant.ini");
    EXPECT_EQ(where.config_dir, home.path);
    prepare_config_location(where);
    for (const char *sub : {".Kelmorant", ".Kelmorant/volumes", ".Kelmorant/materials"}) {
      struct stat st {};
      // stat() is used because the permissions matter as well as the existence. Only the owner may
      // have access, and the mask 0777 removes the file type bits before the comparison with 0700.
      ASSERT_EQ(stat((home / sub).fn_str(), &st), 0) << sub;
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_mode & 0777, 0700u) << sub;
    }
    // The file must be moved and not copied, and its text must win over the "old" one, so the
    // settings the user last had at home stay in force.
    EXPECT_FALSE(wxFileExists(home / c.left_in_home)) << c.left_in_home;
    EXPECT_EQ(read_all(where.ini_file), "RES_ICON_SIZE=1\n") << c.left_in_home;
  }
}

// A number is free only when neither the .dq nor the .dxi of that number exists. Either file alone
// is enough to block it: the .dxi blocks 1, then the .dq blocks 2, which leaves 3.
TEST(default_save_names, first_number_with_neither_file) {
  temp_dir d;
  save_names n = default_save_names(d.path, "dorvanix_data");
  EXPECT_EQ(n.dq, d / "dorvanix_data_1.dq");
  EXPECT_EQ(n.dxi, d / "dorvanix_data_1.dxi");
  touch(d / "dorvanix_data_1.dxi");
  n = default_save_names(d.path, "dorvanix_data");
  EXPECT_EQ(n.number, 2);
  EXPECT_EQ(n.dq, d / "dorvanix_data_2.dq");
  touch(d / "dorvanix_data_2.dq");
  EXPECT_EQ(default_save_names(d.path, "dorvanix_data").dxi, d / "dorvanix_data_3.dxi");
}

TEST(command_line, files_scripts_and_options) {
  // The last argument decides what is opened. A ".dxi" name is turned into its ".dq" partner in
  // the same letter case, image data counts only when it is the sole argument, and "-s" or "-sc"
  // before a script runs it, "-sc" also closing. The output file lies beside the script and takes
  // over its suffix. ".txt" and ".TXT" make a batch script, whereas ".Txt" does not and needs the
  // option.
  struct {
    std::initializer_list<const char *> a;
    const char *file;
    command_file_kind kind;
    bool script_after;
    bool close_after;
    const char *output;
  } cases[] = {
      {{}, "", command_file_kind::none, false, false, ""},
      {{"dir=/some/dir"}, "", command_file_kind::none, false, false, ""},
      {{"/d/scan.DXI"}, "/d/scan.DQ", command_file_kind::data_file, false, false, ""},
      {{"/d/scan.dxi"}, "/d/scan.dq", command_file_kind::data_file, false, false, ""},
      {{"/d/a.txt"}, "/d/a.txt", command_file_kind::script, false, false, "/d/dq_debug.txt"},
      {{"/d/A.TXT"}, "/d/A.TXT", command_file_kind::script, false, false, "/d/dq_debug.TXT"},
      {{"/d/image.png"}, "/d/image.png", command_file_kind::image_file, false, false, ""},
      {{"x", "/d/image.png"}, "/d/image.png", command_file_kind::none, false, false, ""},
      {{"dir=/c", "/d/image.png"}, "/d/image.png", command_file_kind::none, false, false, ""},
      {{"dir=/c", "/d/s.dq"}, "/d/s.dq", command_file_kind::data_file, false, false, ""},
      {{"-sc", "/d/run.scr"}, "/d/run.scr", command_file_kind::none, true, true, "/d/dq_debug.scr"},
      {{"-s", "/d/run.scr"}, "/d/run.scr", command_file_kind::none, true, false, "/d/dq_debug.scr"},
      // A ".txt" script named last is a batch run that closes, whatever option precedes it.
      {{"-s", "/d/run.txt"}, "/d/run.txt", command_file_kind::script, false, false, "/d/dq_debug.txt"},
      {{"-sc", "/d/run.TXT"}, "/d/run.TXT", command_file_kind::script, false, false, "/d/dq_debug.TXT"},
      {{"dir=/c", "-s", "/d/run.txt"}, "/d/run.txt", command_file_kind::script, false, false, "/d/dq_debug.txt"},
      {{"dir=/c", "-s", "/d/run.Txt"}, "/d/run.Txt", command_file_kind::none, true, false, "/d/dq_debug.Txt"},
      {{"dir=/c", "-s", "/d/a.dq"}, "/d/a.dq", command_file_kind::data_file, true, false, "/d/dq_debug.dq"},
      // A last argument that reads as an option names nothing to open or run.
      {{"--help"}, "", command_file_kind::none, false, false, ""},
      {{"-s", "--help"}, "", command_file_kind::none, false, false, ""},
      {{"dir=/c", "-x"}, "", command_file_kind::none, false, false, ""},
  };
  for (const auto &c : cases) {
    wxArrayString a = args(c.a);
    command_line_plan p = plan_command_line(a);
    // back() must not be called on an empty list, and the first row passes one.
    const wxString where = a.empty() ? wxString("(none)") : a.back();
    EXPECT_EQ(p.file, c.file) << where;
    EXPECT_EQ(p.kind, c.kind) << where;
    EXPECT_EQ(p.run_script_after, c.script_after) << where;
    EXPECT_EQ(p.close_after_script_option, c.close_after) << where;
    // A batch script and a script run by an option keep their output names in different fields, so
    // the kind decides which of them is compared.
    EXPECT_EQ(p.kind == command_file_kind::script ? p.script_output : p.after_script_output, c.output) << where;
  }
}

// Every argument the program leaves alone is named, with why, rather than
// passed over without a word.
TEST(command_line, arguments_left_unread_are_named_with_the_reason) {
  // The expected messages are put together from these parts, so a change of wording is made in one
  // place here.
  const std::string image = "The image data /d/image.nii named on the command line was not opened: image data is "
                            "opened from the command line only when it is named alone.\nOpen it using 'file', 'open'.";
  const std::string not_last = "was not used: only the last argument names a file to open.";
  // Taken from the program rather than copied, so the test checks when the forms are shown and
  // leaves their wording free.
  const std::string forms = command_line_forms().utf8_string();
  // The messages follow the order of the arguments, and the forms come once at the end if there
  // was an unknown option. "-s" is read only directly before the last argument: with "x" in
  // between it is reported as not used, which differs from "--foo", an option that does not exist.
  const struct {
    std::initializer_list<const char *> a;
    std::vector<std::string> said;
  } cases[] = {
      {{}, {}},
      {{"dir=/c"}, {}},
      {{"/d/image.nii"}, {}},
      {{"dir=/c", "/d/s.dq"}, {}},
      {{"dir=/c", "-s", "/d/run.scr"}, {}},
      {{"-sc", "/d/run.txt"}, {}},
      {{"dir=/c", "/d/image.nii"}, {image}},
      {{"x", "/d/image.nii"}, {"The argument x " + not_last, image}},
      {{"/d/a.dq", "/d/b.dq"}, {"The argument /d/a.dq " + not_last}},
      {{"dir=/c", "-s", "x", "/d/s.dq"}, {"The argument -s " + not_last, "The argument x " + not_last}},
      {{"/d/s.dq", "dir=/c", "/d/t.dq"},
       {"The argument /d/s.dq " + not_last,
        "The argument dir=/c was not used: only the first argument names the configuration folder."}},
      // Options the program does not have are named as such, with the forms
      // the command line takes.
      {{"dir=/c", "--foo"}, {"The argument --foo is not an option of Kelmorant.", forms}},
      {{"-x", "/d/image.nii"}, {"The argument -x is not an option of Kelmorant.", image, forms}},
      {{"-x", "/d/s.dq"}, {"The argument -x is not an option of Kelmorant.", forms}},
      {{"/d/a.nii", "-s", "--bar"},
       {"The argument /d/a.nii " + not_last, "The argument -s " + not_last,
        "The argument --bar is not an option of Kelmorant.", forms}},
  };
  for (const auto &c : cases) {
    const wxArrayString a = args(c.a);
    SCOPED_TRACE(a.empty() ? std::string("(none)") : a.back().utf8_string());
    const command_line_plan p = plan_command_line(a);
    // Converted to std::string so that a failed comparison prints readable text, and compared as a
    // whole so that the order and number of messages count too.
    std::vector<std::string> said;
    for (const wxString &s : p.unused)
      said.push_back(s.utf8_string());
    EXPECT_EQ(said, c.said);
  }
}

// A data file or image data named to be opened that is not there is not
// opened, and the user is told it does not exist; a script named last is left
// to the run, which says so itself.
TEST(command_line, a_file_named_to_be_opened_that_does_not_exist_is_named_as_missing) {
  temp_dir d;
  touch(d / "there.nii");
  touch(d / "there.dq");
  // Image data may also be a folder, so an existing folder has to pass the check.
  wxFileName::Mkdir(d / "series");
  // The existence check uses the name after the change to ".dq": "there.dxi" passes although only
  // there.dq is on disk, and the message for "nosuch.dxi" names nosuch.dq.
  const struct {
    std::vector<wxString> a;
    command_file_kind kind;
    const char *said; // the last message, "" for none
  } cases[] = {
      {{d / "there.nii"}, command_file_kind::image_file, ""},
      {{d / "series"}, command_file_kind::image_file, ""},
      {{d / "there.dxi"}, command_file_kind::data_file, ""},
      {{d / "nosuch.nii"}, command_file_kind::none, "nosuch.nii named on the command line does not exist."},
      {{"dir=/c", d / "nosuch.dxi"}, command_file_kind::none, "nosuch.dq named on the command line does not exist."},
      {{d / "nosuch.txt"}, command_file_kind::script, ""},
  };
  for (const auto &c : cases) {
    wxArrayString a;
    for (const wxString &s : c.a)
      a.push_back(s);
    SCOPED_TRACE(a.back().utf8_string());
    command_line_plan p = plan_command_line(a);
    // Needs the finished plan. For a missing file it resets the kind to none, so that nothing is
    // opened, and adds the message at the end of the unused list.
    check_command_file(a, &p);
    EXPECT_EQ(p.kind, c.kind);
    // Only the last message is compared, because a row with "dir=/c" may also get one about that
    // folder, depending on the machine.
    const std::string last = p.unused.empty() ? std::string() : p.unused.back().utf8_string();
    if (*c.said) {
      EXPECT_EQ(last, "The file " + (d / "").utf8_string() + c.said);
    } else {
      EXPECT_EQ(last, "");
    }
  }
}

// A settings folder named by "dir=" that is not there is named first, before
// whatever else the line says; one that is there, or none named, says nothing.
TEST(command_line, a_settings_folder_that_does_not_exist_is_named) {
  temp_dir d;
  // A path inside the temporary folder that is never created, so it is certain not to exist.
  const wxString gone = d / "gone";
  const struct {
    std::vector<wxString> a;
    std::vector<std::string> said;
  } cases[] = {
      {{"dir=" + d.path}, {}},
      {{"dir=" + gone}, {"The settings folder " + gone.utf8_string() + " named on the command line does not exist."}},
      {{"dir=" + gone, d / "nosuch.dq"},
       {"The settings folder " + gone.utf8_string() + " named on the command line does not exist.",
        "The file " + (d / "nosuch.dq").utf8_string() + " named on the command line does not exist."}},
      {{gone}, {"The file " + gone.utf8_string() + " named on the command line does not exist."}},
  };
  for (const auto &c : cases) {
    wxArrayString a;
    for (const wxString &s : c.a)
      a.push_back(s);
    SCOPED_TRACE(a.back().utf8_string());
    command_line_plan p = plan_command_line(a);
    check_command_file(a, &p);
    std::vector<std::string> said;
    for (const wxString &s : p.unused)
      said.push_back(s.utf8_string());
    EXPECT_EQ(said, c.said);
  }
}

// "--help" anywhere asks only for the forms; an option the program lacks
// refuses the whole line, anything else does not.
TEST(command_line, help_and_options_the_program_lacks_end_the_program) {
  // One unknown option is enough to refuse the line, wherever it stands. A plain word such as "x"
  // is merely unused, and "-s" in the wrong place does not refuse the line by itself.
  const struct {
    std::initializer_list<const char *> a;
    bool help, refused;
  } cases[] = {
      {{"--help"}, true, false},
      {{"dir=/c", "--help"}, true, false},
      {{"--help", "/d/s.dq"}, true, false},
      {{"--foo"}, false, true},
      {{"-x", "/d/image.nii"}, false, true},
      {{"/d/a.nii", "-s", "--bar"}, false, true},
      {{"dir=/c", "-s", "/d/run.scr"}, false, false},
      {{"x", "/d/image.nii"}, false, false},
      {{}, false, false},
  };
  for (const auto &c : cases) {
    const command_line_plan p = plan_command_line(args(c.a));
    SCOPED_TRACE(::testing::PrintToString(std::vector<std::string>(c.a.begin(), c.a.end())));
    EXPECT_EQ(p.help, c.help);
    EXPECT_EQ(p.refused, c.refused);
    // Help replaces the messages: in the row with "--help" before "/d/s.dq" nothing is said about
    // an argument in the wrong place.
    if (c.help) {
      EXPECT_TRUE(p.unused.empty());
    }
  }
}

// Arguments that are not ASCII (a file named in Latin-1, the one byte 0xE9;
// one in UTF-8) reach the program by their bytes, through the stand-ins the
// toolkit is given, whatever the toolkit takes from among them.
TEST(command_line, every_argument_reaches_the_program_by_its_bytes) {
  // A hex escape takes in every hex digit that follows it, so the character after \xE9 matters
  // here: "t" and "." end the escape, while a letter from a to f would be read as part of it.
  const std::vector<std::string> given = {"dir=/tmp/s\xE9t",        "-s", "--display", ":1", "/d/c\xE9.nii.gz",
                                          "/d/\xC3\xA9t\xC3\xA9.dq"};
  const std::vector<std::string> toolkit = toolkit_arguments(given);
  ASSERT_EQ(toolkit.size(), given.size());
  wxArrayString left; // the toolkit takes "--display :1" for itself
  for (size_t i = 0; i < toolkit.size(); ++i) {
    // Where char is signed, the byte 0xE9 is negative and would pass a plain comparison with 0x80,
    // hence the cast.
    EXPECT_TRUE(std::all_of(toolkit[i].begin(), toolkit[i].end(), [](char c) { return (unsigned char)c < 0x80; }));
    if (i != 2 && i != 3) left.push_back(wxString::FromAscii(toolkit[i].c_str()));
  }
  EXPECT_EQ(toolkit[1], "-s");
  const wxArrayString args = program_arguments(left, given);
  ASSERT_EQ(args.size(), 4u);
  // k counts through the four arguments that are left while i names their places in the original
  // six.
  size_t k = 0;
  for (size_t i : {0, 1, 4, 5})
    EXPECT_EQ(path_bytes(args[k++]), given[i]) << i;
}

TEST(file_types, the_first_other_type_whose_patterns_match_the_name) {
  // Pairs of a description and its patterns, as wxFileDialog takes them. The patterns are tried in
  // order and without regard to case, and "All files" comes last because it matches every name.
  const wxString wildcard = "Dorvanix file|*.dq|Image files|*.tif*;*.png|NIfTI files|*.nii;*.nii.gz|All files|*";
  // skip is the index, from 0, of the type to pass over. "/d/scan.dq" with 0 passes over its own
  // type and falls through to "All files"; with 3 it finds "Dorvanix file".
  const struct {
    const char *name;
    int skip;
    const char *type;
  } rows[] = {
      {"/d/ct_001.dcm", 0, "All files"},  {"/d/IM0001", 0, "All files"},  {"/d/A.NII.GZ", 0, "NIfTI files"},
      {"/d/scan.tiff", 0, "Image files"}, {"/d/scan.dq", 0, "All files"}, {"/d/scan.dq", 3, "Dorvanix file"},
      {"/d/x.png", 1, "All files"},       {"/d/x.png", 3, "Image files"},
  };
  for (const auto &r : rows)
    EXPECT_EQ(file_type_opening(wildcard, r.name, r.skip), r.type) << r.name << " " << r.skip;
  // The only type is the one passed over, so the answer is empty.
  EXPECT_EQ(file_type_opening("Dorvanix file|*.dq", "/d/x.png", 0), "");
}

// What a folder holds that opens on its own is what the Open chooser names by
// a type of its own; a slice, which only "every file" takes, is none of it.
TEST(file_types, a_file_opens_on_its_own_when_a_type_of_the_open_chooser_names_it) {
  for (const char *name : {"/d/s.dq", "/d/A.NII.GZ", "/d/v.nii", "/d/v.hdr", "/d/v.nhdr", "/d/v.nrrd", "/d/v.mhd",
                           "/d/v.qct", "/d/a.TIFF", "/d/a.tif", "/d/a.png", "/d/a.jpeg", "/d/a.bmp", "/d/a.ppm"})
    EXPECT_TRUE(opens_as_file_of_its_own(name)) << name;
  // Where a format comes as a header and a data file, the header opens and the data file does not:
  // v.hdr is accepted above, v.img is refused here.
  for (const char *name : {"/d/IM0001", "/d/ct_001.dcm", "/d/notes.txt", "/d/v.raw", "/d/DICOMDIR", "/d/v.img"})
    EXPECT_FALSE(opens_as_file_of_its_own(name)) << name;
}

// Looks for the test program itself, so the check depends on the binary being called test_shell.
// The folder comes without a slash at the end, and callers add their own.
TEST(executable_dir, is_the_running_program_folder) {
  wxString dir = executable_dir();
  EXPECT_TRUE(wxFileExists(dir + "/test_shell")) << dir;
  EXPECT_FALSE(dir.EndsWith("/"));
}

// A frame is narrow below 1280 pixels. Widths grow by a tenth, cut to whole pixels: 101 becomes
// 111. Zero and -1, the wxWidgets value for a default size, are passed through unchanged.
TEST(layout, narrow_frame_and_widened_widths) {
  EXPECT_TRUE(narrow_frame(1279));
  EXPECT_FALSE(narrow_frame(1280));
  EXPECT_EQ(widen_converted_width(100), 110);
  EXPECT_EQ(widen_converted_width(101), 111);
  EXPECT_EQ(widen_converted_width(-1), -1);
  EXPECT_EQ(widen_converted_width(0), 0);
}

TEST(layout, icon_size_rule) {
  // A setting of -1 chooses by width: 24 pixels up to 1280, 32 up to 1920 and 48 above that. Other
  // settings ignore the width and are brought into the range 0 to 2, so 5 counts as 2 and -2 as 0.
  struct {
    long setting;
    int width;
    int index;
    int pixels;
  } cases[] = {{-1, 1280, 0, 24}, {-1, 1281, 1, 32}, {-1, 1920, 1, 32}, {-1, 1921, 2, 48}, {0, 3000, 0, 24},
               {1, 100, 1, 32},   {2, 100, 2, 48},   {5, 100, 2, 48},   {-2, 3000, 0, 24}};
  for (auto c : cases) {
    icon_choice ic = choose_icon_size(c.setting, c.width);
    EXPECT_EQ(ic.size_index, c.index) << c.setting << " " << c.width;
    EXPECT_EQ(ic.pixels, c.pixels) << c.setting << " " << c.width;
  }
}

TEST(layout, three_d_size_text) {
  // Exactly two parts are needed, separated by x, X, a comma, a semicolon or white space. Each
  // part gives the number at its start, so "12ab" reads as 12 and "ab" as 0, and neither makes the
  // text invalid.
  struct {
    const char *text;
    bool ok;
    long w, h;
  } cases[] = {{"640 x 480", true, 640, 480}, {"640x480", true, 640, 480}, {"640X480", true, 640, 480},
               {"640,480", true, 640, 480},   {"640;480", true, 640, 480}, {" 640\t480\n", true, 640, 480},
               {"640", false, 0, 0},          {"1 2 3", false, 0, 0},      {"", false, 0, 0},
               {"12ab 7", true, 12, 7},       {"ab 7", true, 0, 7}};
  for (auto c : cases) {
    long w = -5, h = -5;
    EXPECT_EQ(parse_3d_size(c.text, &w, &h), c.ok) << c.text;
    // The sizes are compared only after success; a refused text gives the caller no size to use.
    if (c.ok) {
      EXPECT_EQ(w, c.w) << c.text;
      EXPECT_EQ(h, c.h) << c.text;
    }
  }
  // The last two members are taken off the first: 1000 - 5 - 40 = 955 and 800 - 5 - 20 = 775. The
  // size has to stay below these results and above 40 and 20, so widths from 41 to 954 and heights
  // from 21 to 774 fit.
  const splitter_limits lr{1000, 5, 40}, tb{800, 5, 20};
  EXPECT_TRUE(size_3d_fits(640, 480, lr, tb));
  EXPECT_FALSE(size_3d_fits(40, 480, lr, tb)); // width 40 or less
  EXPECT_FALSE(size_3d_fits(640, 20, lr, tb)); // height 20 or less
  EXPECT_TRUE(size_3d_fits(41, 21, lr, tb));
  EXPECT_FALSE(size_3d_fits(955, 480, lr, tb)); // not below 1000 - 5 - 40
  EXPECT_TRUE(size_3d_fits(954, 774, lr, tb));
  EXPECT_FALSE(size_3d_fits(954, 775, lr, tb));
}

TEST(layout, sash_limits) {
  EXPECT_EQ(limit_note_sash(10, 600, 20), 60);
  EXPECT_EQ(limit_note_sash(50, 100, 20), 35);
  EXPECT_EQ(limit_note_sash(300, 600, 20), 300);
  // Notebooks whose tabs and page need more keep that much on both sides.
  EXPECT_EQ(limit_note_sash(10, 600, 101), 101);
  // The note sash stops one pixel short of the space kept on the far side, 600 - 101 - 1 = 498,
  // whereas the right and left sashes below go exactly up to it, 1000 - 120 = 880.
  EXPECT_EQ(limit_note_sash(550, 600, 101), 498);
  EXPECT_EQ(limit_right_sash(50, 1000, 120), 120);
  EXPECT_EQ(limit_right_sash(950, 1000, 120), 880);
  EXPECT_EQ(limit_left_sash(50, false, 0, 0, 1000, 120), 120);
  EXPECT_EQ(limit_left_sash(950, false, 0, 0, 1000, 120), 880);
  EXPECT_EQ(limit_left_sash(700, true, 500, 240, 1000, 120), 620);
}

// The About box states the revision as released, whatever day the program was built.
TEST(version_note, about_box_version_line) { EXPECT_EQ(about_version(), "7.31 Rev: 20th August 2024"); }

TEST(version_note, counting_rule) {
  // A stored value below 73100000 starts the count afresh, just as 73100000 itself does. The note
  // is then shown with 2 remaining, each OK stores the next value, and from 73100003 on it stays
  // hidden.
  struct {
    long stored;
    bool show;
    long remaining, on_ok;
  } cases[] = {{0, true, 2, 73100001},        {73099999, true, 2, 73100001}, {73100000, true, 2, 73100001},
               {73100002, true, 0, 73100003}, {73100003, false, -1, 0},      {73100050, false, 0, 0}};
  for (auto c : cases) {
    version_note n = plan_version_note(c.stored);
    EXPECT_EQ(n.show, c.show) << c.stored;
    // The other fields are compared only while the note is shown, so the numbers in the two hidden
    // rows are not checked.
    if (c.show) {
      EXPECT_EQ(n.remaining, c.remaining) << c.stored;
      EXPECT_EQ(n.value_on_ok, c.on_ok) << c.stored;
      // Asking not to see the note again stores at once the value that three confirmations would
      // have reached.
      EXPECT_EQ(n.value_on_stop, 73100003) << c.stored;
    }
  }
}

TEST(version_note, check_due_one_day_after_reference) {
  // The reference is midnight at the start of 30 September 2025. A check is due after a full day,
  // 24 * 60 = 1440 minutes, and not at 1439.
  wxDateTime ref(30, wxDateTime::Sep, 2025, 0, 0, 0, 0);
  EXPECT_EQ(minutes_since_release_reference(ref + wxTimeSpan::Minutes(1439)), 1439);
  EXPECT_FALSE(version_check_due(minutes_since_release_reference(ref + wxTimeSpan::Minutes(1439))));
  EXPECT_TRUE(version_check_due(minutes_since_release_reference(ref + wxTimeSpan::Minutes(1440))));
  // Whole minutes are counted and the rest is cut off towards zero, so 90 seconds before the
  // reference is -1. A time before the reference, as on a clock set wrong, is never due.
  EXPECT_EQ(minutes_since_release_reference(ref - wxTimeSpan::Seconds(90)), -1);
  EXPECT_FALSE(version_check_due(-100000));
}

TEST(web_address, only_http_and_https_are_followed) {
  // The scheme is compared without regard to case and must be http or https, a host has to follow
  // the two slashes, and a space anywhere refuses the address.
  struct {
    const char *address;
    bool ok;
  } cases[] = {{"http://example.org/versions.htm", true},
               {"HTTPS://example.org/v", true},
               {"", false},
               {"file:///etc/passwd", false},
               {"ftp://example.org/v", false},
               {"javascript:alert(1)", false},
               {"http://", false},
               {"http:///path", false},
               {"http://exa mple.org", false},
               {"/local/file.htm", false}};
  for (auto c : cases)
    EXPECT_EQ(is_web_address(c.address), c.ok) << c.address;
  // The label and the white space around the address are removed. Text without the label gives an
  // empty string, which is_web_address() refuses.
  EXPECT_EQ(original_location("  Original location: https://example.org/v.htm \n"), "https://example.org/v.htm");
  EXPECT_EQ(original_location("Kelmorant 7.32"), "");
}
