/*
 * Checks the export of landmarks as comma separated rows. landmark_table_line makes one row,
 * landmark_table_lines those of a store, and write_landmark_table puts them in a file, with the
 * heading row once even when a second export is appended. Rows are first compared as text, then
 * parsed from a real file by Python, so that an independent reader judges the quoting. The last
 * test makes writing fail and checks the result, the error text and what is left on disk.
 */
#include "app/logic/landmark_table.h"
#include "support/write_passes.h"

#include "support/command_output.h"
#include "support/file_text.h"
#include "support/landmark_record.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

landmark_t mark(lmark_t kind, const char *name, vertex3d p) { return landmark_record(kind, name, p); }

std::string line_of(const landmark_t &l, const char *object = "") {
  return landmark_table_line(l, "/data/knee.dq", object).utf8_string();
}

TEST(landmark_table, one_line_per_kind_with_millimetres_to_eight_decimals) {
  // For a spine landmark the Surface column holds the vertebra: 16 is T12, counting C3 as 0. A
  // vertebra of -1 leaves the column blank.
  landmark_t spine = mark(LMARK_SPINE, "T12 Spinous Process", {1, 2, 3});
  spine.side = 1;
  spine.vertebra = 16;
  landmark_t reference = mark(LMARK_SPINE, "Spine Left Lower", {0, 0, 0});
  reference.vertebra = -1;
  landmark_t surface = mark(LMARK_SURFACE, "Tip", {0.125, -1, 2});
  surface.object = 3;
  // Positions are in cm, so 0.1 is written as 1.00000000. The frame of a 2D landmark is z cut
  // towards zero, 4.7 to 4, and may need more than 32 bits, as -10000000000 does; its z column is
  // blank but keeps its comma. A name with commas or quotes is put in quotes, its own quotes
  // doubled.
  const struct {
    landmark_t l;
    const char *object, *line;
  } cases[] = {
      {mark(LMARK_DATA, "P", {0.1, 0.2, 0.3}), "", "/data/knee.dq, P, 3D, , , 1.00000000, 2.00000000, 3.00000000\n"},
      {mark(LMARK_FIDUCIAL, "Fiducial 1", {-1, 0, 0}), "",
       "/data/knee.dq, Fiducial 1, Fiducial, , , -10.00000000, 0.00000000, 0.00000000\n"},
      {mark(LMARK_2D, "In frame", {1, 2, 4.7}), "", "/data/knee.dq, In frame, 2D, , 4, 10.00000000, 20.00000000, \n"},
      {mark(LMARK_2D, "Far", {1, 2, -1e10 - 0.5}), "",
       "/data/knee.dq, Far, 2D, , -10000000000, 10.00000000, 20.00000000, \n"},
      {surface, "Femur", "/data/knee.dq, Tip, Surface, Femur, , 1.25000000, -10.00000000, 20.00000000\n"},
      {spine, "", "/data/knee.dq, T12 Spinous Process, Spine, T12, , 10.00000000, 20.00000000, 30.00000000\n"},
      {reference, "", "/data/knee.dq, Spine Left Lower, Spine, , , 0.00000000, 0.00000000, 0.00000000\n"},
      {mark(LMARK_DATA, "a, \"b\"", {0, 0, 0}), "",
       "/data/knee.dq, \"a, \"\"b\"\"\", 3D, , , 0.00000000, 0.00000000, 0.00000000\n"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(line_of(c.l, c.object), c.line);
}

// The rows of a table file as Python's csv module reads them.
std::vector<std::vector<std::string>> python_rows(const fs::path &file) {
  int status = 0;
  const std::string out = command_output(
      "/usr/bin/python3 " KEL_SOURCE_DIR "/tests/data/make/csv_rows.py '" + file.string() + "'", &status);
  EXPECT_EQ(status, 0) << out;
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    std::string count;
    // A line holds the field count and then the fields, parted by '|', for example "3|a|b|" for a,
    // b and an empty field.
    std::getline(parts, count, '|');
    for (std::string f; std::getline(parts, f, '|');)
      fields.push_back(f);
    // getline yields nothing after a final '|', so an empty last field, such as the blank z of a
    // 2D row, has to be added here.
    if (!line.empty() && line.back() == '|') fields.push_back("");
    EXPECT_EQ(std::to_string(fields.size()), count) << line;
    rows.push_back(fields);
  }
  return rows;
}

// The order matters: the export test expects data, 2D, surface and spine at offsets 0 to 3 of each
// pass.
landmarks sample_store() {
  landmarks store;
  store.add({0.1, 0.2, 0.3}, "First", LMARK_DATA);
  store.add({1, 2, 4}, "Frame, left", LMARK_2D);
  store.add({0.5, 0.5, 0.5}, {0, 0, 1}, 1, "Tip");
  store.add({1, 1, 1}, 1, 16);
  return store;
}

wxString object_name(int object) { return wxString::Format("Object %d, \"bone\"", object); }

TEST(landmark_table, python_reads_eight_fields_in_every_row_and_a_second_export_appends) {
  const fs::path dir = fresh_test_dir("landmark_table");
  const fs::path file = dir / "points.csv";
  const landmarks store = sample_store();
  const wxString lines = landmark_table_lines(store, "/data/a,b.dq", object_name);
  wxString error;
  ASSERT_TRUE(write_landmark_table(chosen_pass(file.string(), file_writer::landmark_table), file.string(), lines, false,
                                   &error))
      << error;
  const std::string first = slurp(file);
  // The true asks for appending, so the first export must remain, byte for byte, as the start of
  // the file.
  ASSERT_TRUE(
      write_landmark_table(chosen_pass(file.string(), file_writer::landmark_table), file.string(), lines, true, &error))
      << error;
  EXPECT_EQ(slurp(file).substr(0, first.size()), first);

  const auto rows = python_rows(file);
  // One heading and two passes of 4 rows make 9. A mismatch ends the test, as the indices below
  // reach rows[8].
  ASSERT_EQ(rows.size(), 1 + 2 * store.size());
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"File", "Landmark", "Type", "Surface", "Frame", "x (mm)", "y (mm)", "z (mm)"}));
  for (const auto &row : rows)
    EXPECT_EQ(row.size(), 8u);
  for (size_t pass = 0; pass < 2; ++pass) {
    const size_t at = 1 + pass * store.size();
    for (size_t i = 0; i < store.size(); ++i)
      EXPECT_EQ(rows[at + i][0], "/data/a,b.dq");
    EXPECT_EQ(rows[at][1], "First");
    EXPECT_EQ(rows[at + 1][1], "Frame, left");
    EXPECT_EQ(rows[at + 1][4], "4");
    EXPECT_EQ(rows[at + 1][7], "");
    EXPECT_EQ(rows[at + 2][2], "Surface");
    EXPECT_EQ(rows[at + 2][3], "Object 1, \"bone\"");
    EXPECT_EQ(rows[at + 3][3], "T12");
    EXPECT_EQ(std::stod(rows[at + 3][5]), 10.0);
  }
  fs::remove_all(dir);
}

TEST(landmark_table, a_file_that_cannot_be_written_is_reported_and_left_as_it_was) {
  const fs::path dir = fresh_test_dir("landmark_table");
  const fs::path old_file = dir / "old.csv";
  std::ofstream(old_file) << "File, Landmark\nkept\n";
  // Others may enter and read the directory but not write in it, so the child can reach old.csv
  // yet cannot create new.csv. Root would pass over these permission bits, hence the unprivileged
  // child.
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
  const wxString lines = landmark_table_lines(sample_store(), "/data/x.dq", object_name);
  EXPECT_TRUE(in_unprivileged_child([&] {
    wxString error;
    const bool appended = write_landmark_table(chosen_pass(old_file.string(), file_writer::landmark_table),
                                               old_file.string(), lines, true, &error);
    // Taken before the clear, because error is used again for the second attempt.
    const bool appended_named = error.Contains("'" + old_file.string() + "'");
    error.clear();
    const bool made = write_landmark_table(chosen_pass((dir / "new.csv").string(), file_writer::landmark_table),
                                           (dir / "new.csv").string(), lines, false, &error);
    return !appended && appended_named && !made && error.Contains("new.csv");
  }));
  EXPECT_EQ(slurp(old_file), "File, Landmark\nkept\n");
  EXPECT_FALSE(fs::exists(dir / "new.csv"));
  // old.csv is the one entry left, so a failed attempt leaves no partly written file beside it.
  EXPECT_EQ(entries_in(dir), 1u);
  // A write that fails part way (a full disk) is a failure too.
  wxString error;
  // On Linux /dev/full can be opened but fails on writing. Buffered output may report that only on
  // flush or close, so a successful open is no proof that the rows were stored.
  EXPECT_FALSE(
      write_landmark_table(chosen_pass("/dev/full", file_writer::landmark_table), "/dev/full", lines, true, &error));
  EXPECT_TRUE(error.Contains("/dev/full")) << error;
  fs::remove_all(dir);
}

} // namespace
