// The names, values and refusals the script functions hand to the program.

#include "script/script_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

TEST(script_names, saveas_appends_the_suffix_to_the_name_part) {
  EXPECT_EQ(saveas_name("/d/knee.dq", "second"), "/d/knee_second.dq");
  // A suffix cannot lead the file out of its folder.
  const wxString moved = saveas_name("/d/knee.dq", "../x/y");
  EXPECT_TRUE(moved.StartsWith("/d/knee_")) << moved;
  // Searching from the end, the last slash is the one closing "/d/", at index 2, so the suffix
  // added no folder.
  EXPECT_EQ(moved.Find('/', true), 2) << moved;
  EXPECT_EQ(moved.Find(".."), wxNOT_FOUND) << moved;
}

TEST(script_names, surface_files_take_their_extension_from_the_arguments) {
  struct row {
    std::vector<wxString> args;
    // Whether "nii" counts as a format. When it does not, a lone "nii" is taken as a suffix and
    // joined to the name as it stands, giving tibianii.wrl.
    bool nifti;
    const char *expected;
  };
  // The last argument is the extension if it is a known one, and an argument before it is a suffix
  // added without a separator. "PLY" and "Nii" are recognised but "pLy" is not: it is dropped and
  // the file falls back to wrl.
  const row rows[] = {
      {{}, true, "/d/tibia.wrl"},
      {{"PLY"}, true, "/d/tibia.ply"},
      {{"_smooth", "ply"}, true, "/d/tibia_smooth.ply"},
      {{"_x", "nii"}, true, "/d/tibia_x.nii.gz"},
      {{"Nii"}, true, "/d/tibia.nii.gz"},
      {{"nii"}, false, "/d/tibianii.wrl"},
      {{"_x", "pLy"}, true, "/d/tibia_x.wrl"},
  };
  for (const row &r : rows)
    EXPECT_EQ(surface_file_name("/d/knee.dq", "tibia", r.args, r.nifti), r.expected);
  const wxString escaped = surface_file_name("/d/knee.dq", "a/../b", {"/.."}, true);
  EXPECT_TRUE(escaped.StartsWith("/d/")) << escaped;
  // Mid(3) cuts off "/d/", so a slash found here would come from the object's name or the suffix.
  EXPECT_EQ(escaped.Mid(3).Find('/'), wxNOT_FOUND) << escaped;
  EXPECT_EQ(escaped.Find(".."), wxNOT_FOUND) << escaped;
}

// An object whose name gives the file name of an object before it is numbered
// after its name, as Save all numbers it: the n-th of them takes "_n".
TEST(script_names, surface_files_of_objects_sharing_a_name_are_numbered) {
  // Names are compared as the file names they give: "a/b" becomes a_b, so the real "a_b" after it
  // is the second. Case counts, so "Kidney" is not a fourth "kidney". The number goes before the
  // suffix, as in kidney_3_x.ply.
  const std::vector<wxString> names = {"kidney", "Liver", "kidney", "a/b", "a_b", "kidney", "Kidney"};
  struct row {
    size_t object;
    std::vector<wxString> args;
    const char *expected;
  } rows[] = {
      {0, {"ply"}, "/d/kidney.ply"},   {1, {"ply"}, "/d/Liver.ply"},
      {2, {"ply"}, "/d/kidney_2.ply"}, {5, {"_x", "ply"}, "/d/kidney_3_x.ply"},
      {6, {}, "/d/Kidney.wrl"},        {3, {}, "/d/a_b.wrl"},
      {4, {}, "/d/a_b_2.wrl"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.object);
    EXPECT_EQ(surface_file_name("/d/knee.dq", names[r.object], r.args, true, surface_name_copy(names, r.object)),
              r.expected);
  }
}

TEST(script_names, import_patterns_with_and_without_an_extension) {
  // A name with an extension is searched for only as that type, and without one both surface
  // formats are tried, ply first. The leading star lets anything stand before the name.
  EXPECT_EQ(import_patterns("bone.ply"), std::vector<wxString>{"*bone.ply"});
  EXPECT_EQ(import_patterns("bone"), (std::vector<wxString>{"*bone*.ply", "*bone*.wrl"}));
}

TEST(script_names, import_never_goes_beyond_object_199) {
  // Three files from 198 would need 198, 199 and 200. The two that fit are still planned, and
  // refused reports that the rest were cut off.
  const import_plan near_end = plan_import(198, 3);
  EXPECT_EQ(near_end.objects, (std::vector<int>{198, 199}));
  EXPECT_TRUE(near_end.refused);
  const import_plan room = plan_import(10, 3);
  EXPECT_EQ(room.objects, (std::vector<int>{10, 11, 12}));
  EXPECT_FALSE(room.refused);
  // The last slot itself is usable: one file starting there fits exactly.
  EXPECT_EQ(plan_import(199, 1).objects, std::vector<int>{199});
}

TEST(script_names, opacity_is_alpha_on_the_sliders_scale_clamped) {
  // The product is cut off, not rounded: 0.5 * 255 = 127.5 gives 127. NAN needs handling of its
  // own, because it fails every comparison of a clamp and converting it to int is undefined.
  const std::pair<double, int> rows[] = {{1.0, 255}, {0.5, 127}, {0.0, 0}, {2.0, 255}, {-0.5, 0}, {NAN, 0}};
  for (const auto &[alpha, value] : rows)
    EXPECT_EQ(opacity_slider_value(alpha), value) << alpha;
}

// The wording differs by entry and has to match to the letter: SURFACE_SMOOTHING leaves out the
// refused value, while the other entries quote it.
TEST(script_names, refusal_texts) {
  EXPECT_EQ(entry_refusal("SURFACE_RESOLUTION", "huge"), "ERROR selected SURFACE_RESOLUTION 'huge' does not exist.");
  EXPECT_EQ(entry_refusal("SURFACE_SMOOTHING", "x"), "ERROR selected SURFACE_SMOOTHING does not exist.");
  EXPECT_EQ(entry_refusal("CURRENT_OBJECT", "x"), "ERROR Specified current surface 'x' does not exist.");
  EXPECT_EQ(entry_refusal("THICKNESS_ALTERNATE", "x"), "ERROR Specified alternate surface 'x' does not exist.");
  EXPECT_EQ(entry_refusal("OBJECT_OPACITY", "x"), "ERROR Object for OBJECT_OPACITY 'x' does not exist.");
  EXPECT_EQ(opacity_alpha_refusal("a"), "ERROR OBJECT_OPACITY alpha 'a' not a float.");
  EXPECT_EQ(disabled_reply("SURFACE_CURRENT"), "ERROR SURFACE_CURRENT is currently disabled.");
  EXPECT_EQ(script_control_of("IMPORT_SURFACE"), 7279);
  EXPECT_EQ(script_control_of("THICKNESS_ALTERNATE"), 7336);
  // A function tied to no control gives 0.
  EXPECT_EQ(script_control_of("FILE_OPEN"), 0);
}

TEST(script_names, debug_name_is_in_the_zone_an_hour_ahead_of_utc) {
  const wxDateTime saved(2, wxDateTime::Mar, 2025, 14, 5, 9);
  // FromTimezone reads the fields as UTC, so the moment is 14:05:09 UTC whatever zone the test
  // machine is in. One hour ahead, that is 15-05-09 in the name, after the date as day, month and
  // year.
  const wxDateTime utc = saved.FromTimezone(wxDateTime::UTC);
  EXPECT_EQ(script_debug_name("/d/run.txt", utc), "/d/run_debug_02-03-25__15-05-09.txt");
  EXPECT_EQ(script_debug_name("/d/run", utc), "/d/run_debug_02-03-25__15-05-09");
}

// A clash is avoided by changing the extension to log. It happens when the output is the script
// itself or has the extension of a data file, in capitals too, and an empty output path stays
// empty.
TEST(script_names, batch_output_never_replaces_the_script_or_a_data_file) {
  EXPECT_EQ(batch_output_path("/d/run.txt", "/d/dq_debug.txt"), "/d/dq_debug.txt");
  EXPECT_EQ(batch_output_path("/d/dq_debug.txt", "/d/dq_debug.txt"), "/d/dq_debug.log");
  EXPECT_EQ(batch_output_path("/d/knee.dq", "/d/dq_debug.dq"), "/d/dq_debug.log");
  EXPECT_EQ(batch_output_path("/d/knee.DXI", "/d/dq_debug.DXI"), "/d/dq_debug.log");
  EXPECT_EQ(batch_output_path("/d/run.txt", ""), "");
}

// A file is taken as a script's text unless it cannot be read or holds binary
// data: a zero byte anywhere, past the first block read too; text in any
// encoding without one is a script's text.
TEST(script_names, a_script_file_is_refused_when_it_is_binary_data_or_unreadable) {
  // mkdtemp writes the folder's real name over the X characters, so this has to be a writable
  // array and not a pointer to a literal.
  char tmpl[] = "/tmp/kel_script_text_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const auto put = [&](const char *name, const std::string &bytes) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the path is handed to the check. Writing a std::string keeps a zero byte inside it.
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    return wxString::FromUTF8(dir + "/" + name);
  };
  const std::string binary = "it holds binary data, not the text of a script";
  const struct {
    wxString path;
    std::string refusal;
  } rows[] = {
      {put("plain.txt", "param THICKNESS_TYPE 3\nfunc SAVE_3D v\n"), ""},
      {put("latin1.txt", "MESSAGE caf\xe9\n"), ""},
      {put("empty.txt", ""), ""},
      {put("late_zero.txt", std::string(70000, 'a') + '\0' + "b"), binary},
      {wxString(KEL_TEST_DATA "/nifti/ct_int16.nii"), binary},
      {wxString::FromUTF8(dir + "/missing.txt"), "it cannot be read"},
  };
  for (const auto &r : rows)
    EXPECT_EQ(script_text_refusal(r.path).utf8_string(), r.refusal) << r.path;
  // Reached even when a row fails, since EXPECT_EQ does not leave the test.
  std::filesystem::remove_all(dir);
}
