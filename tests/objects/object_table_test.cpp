// The object table: the header's units, eleven fields on every line as
// Python's csv module reads them (a name with a comma too), summaries before
// frame rows, objects with a surface tabulated from its cuts, empty objects
// left out, and the values of squares of known size, place and contents.

#include "analysis/object_table.h"
#include "core/dynabuf.h"
#include "objects_fixture.h"
#include "support/command_output.h"
#include "support/file_text.h"
#include "tests/surface/cut_meshes.h"
#include "volume/dicom_utility.h"

#include <gtest/gtest.h>

#include <wx/ffile.h>
#include <wx/tokenzr.h>

#include <cmath>

namespace {

class object_table_test : public objects_fixture {
protected:
  void SetUp() override {
    objects_fixture::SetUp();
    dir = fresh_test_dir("kel_object_table");
    // Pixel (x, y) of frame f holds x + 40 f. Pixel x covers x to x + 1, so
    // the square from 10 to 22 holds columns 10 to 21: mean 15.5 + 40 f.
    for (long f = 0; f < 8; ++f) {
      shared_image *im = bufp->images[(size_t)f].ptr;
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
          im->pixels[y * 32 + x] = (unsigned char)(x + 40 * (f % 5));
    }
  }
  // 16-bit stored pixels of the same pattern plus 1000.
  void sixteen_bit(double slope, double intercept, double bmd_scale, double bmd_offset) {
    for (long f = 0; f < 8; ++f) {
      shared_image *im = bufp->images[(size_t)f].ptr;
      if (!im->pixels16) im->pixels16 = new unsigned short[32 * 32];
      for (int k = 0; k < 32 * 32; ++k)
        im->pixels16[k] = (unsigned short)(im->pixels[k] + 1000);
    }
    res->RES_BUF_DICOM->write(true);
    res->RES_DICOM_UNITS->write(wxString("HU"));
    res->RES_DICOM_HUM->write(slope);
    res->RES_DICOM_HUB->write(intercept);
    res->RES_DICOM_BMD_SCALE->write(bmd_scale);
    res->RES_DICOM_BMD_OFFSET->write(bmd_offset);
  }
  std::vector<wxString> lines(const wxString &path) {
    wxString text;
    wxFFile(path).ReadAll(&text, wxConvUTF8);
    std::vector<wxString> out;
    for (const wxString &l : wxSplit(text, '\n', 0))
      out.push_back(l);
    if (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }
  static std::vector<double> numbers(const wxString &line) {
    std::vector<double> out;
    for (const wxString &f : wxSplit(line.AfterFirst(','), ',', 0)) {
      double v = std::nan("");
      f.ToCDouble(&v);
      out.push_back(v);
    }
    return out;
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    objects_fixture::TearDown();
  }
  wxString table_path() { return wxString::FromUTF8((dir / "table.csv").string()); }
  std::filesystem::path dir;
};

TEST_F(object_table_test, the_header_names_the_units_of_the_enclosed_values) {
  struct units_case {
    bool sixteen;
    double bmd_scale, bmd_offset;
    const char *suffix;
    double average; // frame 1's mean (stored 1055.5 for 16-bit)
  } cases[] = {
      {false, 1, 0, "", 55.5},            // display values
      {true, 1, 0, " HU", 1055.5 - 1024}, // slope 1, intercept -1024
      {true, 2, 12, " (mg/ml)", (1055.5 - 1024 - 12) / 2},
  };
  give_contours(0, {1});
  for (const units_case &c : cases) {
    if (c.sixteen) sixteen_bit(1, -1024, c.bmd_scale, c.bmd_offset);
    ASSERT_TRUE(save_surface_info(table_path(), 0));
    const std::vector<wxString> l = lines(table_path());
    ASSERT_EQ(l.size(), 3u) << c.suffix;
    const wxString s = c.suffix;
    EXPECT_EQ(l[0], "Object,Frame,Volume (cc),Area (sq mm),Perimeter (mm),Average enclosed" + s + ",Minimum enclosed" +
                        s + ",Maximum enclosed" + s + ",Centre x (mm),Centre y (mm),Centre z (mm)");
    EXPECT_NEAR(numbers(l[2])[4], c.average, 1e-6) << c.suffix;
  }
}

TEST_F(object_table_test, rows_hold_eleven_fields_summaries_first_and_values_of_the_squares) {
  give_contours(0, {1, 3});
  object(0).name = "Tibia";
  give_contours(2, {2});
  object(2).name = "Bone, \"left\"";
  // Object 1 is empty: no row.
  ASSERT_TRUE(save_surface_info(table_path(), -1));
  int status = 0;
  const std::string out = command_output(
      "/usr/bin/python3 " KEL_SOURCE_DIR "/tests/objects/check_table.py " + table_path().utf8_string(), &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "11 11 11 11 11 11\nObject\nTibia\nBone, \"left\"\nTibia\nTibia\nBone, \"left\"\n");
  const std::vector<wxString> l = lines(table_path());
  ASSERT_EQ(l.size(), 6u);
  // Tibia's summary: planimetric volume, the area-weighted mean of its frames'
  // means (55.5 and 135.5), their least and greatest values, no centre.
  EXPECT_TRUE(l[1].StartsWith(wxString::Format("Tibia, ,%.8lf, , ,", object(0).volume))) << l[1];
  EXPECT_TRUE(l[1].EndsWith(", , , ")) << l[1];
  const std::vector<double> summary = numbers(l[1]);
  EXPECT_NEAR(summary[4], 95.5, 1e-6);
  EXPECT_EQ(summary[5], 50);
  EXPECT_EQ(summary[6], 141);
  // Frame 3 of Tibia: a 12-pixel square of 0.05 cm pixels (36 mm^2, 24 mm
  // round) centred on pixel (16, 16) of the frame 3 mm up.
  EXPECT_TRUE(l[4].StartsWith("Tibia,3, ,")) << l[4];
  const std::vector<double> row = numbers(l[4]);
  EXPECT_NEAR(row[2], 36, 1e-6);
  EXPECT_NEAR(row[3], 24, 1e-6);
  EXPECT_NEAR(row[4], 135.5, 1e-6);
  EXPECT_NEAR(row[7], 8, 1e-4);
  EXPECT_NEAR(row[8], 8, 1e-4);
  EXPECT_NEAR(row[9], 3, 1e-4);
  EXPECT_TRUE(l[5].StartsWith("\"Bone, \"\"left\"\"\",2, ,")) << l[5];
  // Every frame row as numpy works it out from the squares and the pixels.
  const std::string values = command_output(
      "/usr/bin/python3 " KEL_SOURCE_DIR "/tests/objects/check_table_values.py " + table_path().utf8_string(), &status);
  EXPECT_EQ(status, 0) << values;
}

TEST_F(object_table_test, an_object_with_a_surface_is_tabulated_from_its_cuts) {
  // A ball of radius 0.3 cm round (0.8, 0.8, 0.35) cm, with drawn contours
  // on frame 0 that the table does not use.
  give_contours(3, {0});
  test_mesh m = icosphere(5, 0.3);
  for (point_t &p : m.points)
    p.pos = p.pos + vertex3d(0.8, 0.8, 0.35);
  surface(3) = new surface_interp(1, 0, 0, false, 3, nullptr, from_mesh, -1);
  surface(3)->fill_direct(m.points, m.triangles);
  surface(3)->centroid = vertex3d(0.8, 0.8, 0.35);
  object(3).name = "Ball";
  ASSERT_TRUE(save_surface_info(table_path(), 3));
  const std::vector<wxString> l = lines(table_path());
  // Frames 1 to 6 (0.1 to 0.6 cm) cut the ball.
  ASSERT_EQ(l.size(), 8u);
  const std::vector<double> summary = numbers(l[1]);
  EXPECT_NEAR(summary[1], surface(3)->volume, 1e-8);
  EXPECT_NEAR(summary[7], 8, 1e-6);
  EXPECT_NEAR(summary[9], 3.5, 1e-6);
  for (int f = 1; f <= 6; ++f) {
    const wxString &row = l[(size_t)f + 1];
    EXPECT_TRUE(row.StartsWith(wxString::Format("Ball,%d, ,", f))) << row;
    const double dz = 0.1 * f - 0.35, area = M_PI * (0.09 - dz * dz) * 100;
    EXPECT_NEAR(numbers(row)[2], area, 0.05 * area) << f;
  }
}

TEST_F(object_table_test, units_holding_a_comma_keep_the_header_at_eleven_fields) {
  give_contours(0, {1});
  object(0).name = "Tibia";
  sixteen_bit(1, -1024, 1, 0);
  res->RES_DICOM_UNITS->write(wxString("HU, \"corrected\""));
  ASSERT_TRUE(save_surface_info(table_path(), 0));
  int status = 0;
  const std::string out = command_output(
      "/usr/bin/python3 " KEL_SOURCE_DIR "/tests/objects/check_table.py " + table_path().utf8_string(), &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "11 11 11\nObject\nTibia\nTibia\n");
  EXPECT_NE(lines(table_path())[0].Find(",\"Average enclosed HU, \"\"corrected\"\"\","), wxNOT_FOUND);
}

TEST_F(object_table_test, an_object_without_contours_or_surface_gives_the_header_alone) {
  ASSERT_TRUE(save_surface_info(table_path(), 5));
  EXPECT_EQ(lines(table_path()).size(), 1u);
}

TEST_F(object_table_test, fields_are_quoted_only_when_they_must_be) {
  const std::pair<const char *, const char *> cases[] = {
      {"Femur", "Femur"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"semi;colon", "semi;colon"},
  };
  for (const auto &[in, out] : cases)
    EXPECT_EQ(table_field(in), out) << in;
}

} // namespace
