// DICOM structure sets and segmentations made by pydicom become contour
// objects of the CT series they were drawn on.

#include "objects_fixture.h"

#include "volume/dicom_object_file.h"

namespace {

class structure_import : public objects_fixture {
protected:
  long check(const char *name) { return dicom_utility::read_dicom_object_data(wxFileName(vtest::data(name)), true); }
  long import(const char *name) { return dicom_utility::read_dicom_object_data(wxFileName(vtest::data(name)), false); }
};

bool has_vertex(const contour_set *s, double x, double y) {
  if (!s) return false;
  for (const contour &c : s->contours)
    for (const vertex2d &v : c.vertices)
      if (std::fabs(v.x - x) < 1e-3 && std::fabs(v.y - y) < 1e-3) return true;
  return false;
}

TEST_F(structure_import, rtstruct_fills_objects_in_structure_set_order) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  set_current_object(5);
  EXPECT_EQ(check("objects/rtstruct_three.dcm"), 3);
  EXPECT_TRUE(port.questions.empty());
  EXPECT_TRUE(object(5).sets.empty());
  EXPECT_EQ(import("objects/rtstruct_three.dcm"), 3);

  EXPECT_EQ(object(5).name, "Liver");
  EXPECT_EQ(object(6).name, "Kidney");
  EXPECT_EQ(object(7).name, "Spleen");
  EXPECT_EQ(object(5).colour, colour_t(200, 100, 50));
  EXPECT_EQ(object(6).colour, colour_t(0, 255, 0));
  EXPECT_EQ(object(7).colour, colour_t(10, 20, 44)); // 300 modulo 256

  // The centre of pixel (10, 12) lies half a pixel into it.
  EXPECT_TRUE(has_vertex(set_at(5, ct20_frame(5)), 10.5, 12.5));
  EXPECT_TRUE(has_vertex(set_at(5, ct20_frame(6)), 34.5, 34.5));
  EXPECT_EQ(object(5).sets.size(), 2u); // the POINT contour is left out
  ASSERT_NE(set_at(6, ct20_frame(3)), nullptr);
  EXPECT_FALSE(set_at(6, ct20_frame(3))->contours[0].closed);
  EXPECT_TRUE(set_at(6, ct20_frame(2))->contours[0].closed);
  // The contour 0.51 pixel widths off every frame is dropped and reported.
  EXPECT_EQ(object(7).sets.size(), 1u);
  EXPECT_NE(set_at(7, ct20_frame(8)), nullptr);
  EXPECT_TRUE(logged("There were some problems loading contours from this file:\n - some planar contours did not "
                     "align with any of the images in the data\n"));
  EXPECT_TRUE(object(0).sets.empty());
  EXPECT_TRUE(object(8).sets.empty());
}

TEST_F(structure_import, check_pass_asks_before_overwriting) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  set_current_object(5);
  ASSERT_EQ(import("objects/rtstruct_three.dcm"), 3);
  object(5).name = "Old liver";
  const size_t sets = object(5).sets.size();

  port.answers = {wxNO};
  EXPECT_EQ(check("objects/rtstruct_three.dcm"), 0);
  ASSERT_EQ(port.questions.size(), 1u);
  EXPECT_EQ(port.captions[0], "Import DICOM RTSTRUCT file");
  EXPECT_EQ(port.questions[0], "Loading this DICOM file will overwrite the contours in the following object(s):\n"
                               "  'Old liver' will be replaced with 'Liver'\n"
                               "  'Kidney' will be replaced with 'Kidney'\n"
                               "  'Spleen' will be replaced with 'Spleen'\n"
                               "Do you want to continue?");
  EXPECT_EQ(object(5).name, "Old liver");
  EXPECT_EQ(object(5).sets.size(), sets);

  port.answers = {wxYES};
  EXPECT_EQ(check("objects/rtstruct_three.dcm"), 3);
}

TEST_F(structure_import, segmentation_traces_each_frame_into_its_segment) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  ASSERT_EQ(check("objects/seg_two.dcm"), 2);
  ASSERT_EQ(import("objects/seg_two.dcm"), 2);
  EXPECT_EQ(object(0).name, "Bone");
  EXPECT_EQ(object(1).name, "Tissue");
  // Set pixels of the discs drawn by the fixture script (radius 9, 7 and 5).
  struct expected {
    long object;
    int slice;
    int radius;
  };
  for (const expected &e : {expected{0, 4, 9}, expected{0, 5, 7}, expected{1, 6, 5}}) {
    long count = 0;
    for (int j = -e.radius; j <= e.radius; ++j)
      for (int i = -e.radius; i <= e.radius; ++i)
        count += i * i + j * j <= e.radius * e.radius;
    EXPECT_NEAR(area_at(e.object, ct20_frame(e.slice)), (double)count, 1.0) << e.slice;
  }
  // The frame 1.5 pixels off slice 7 is passed over and reported.
  EXPECT_EQ(set_at(1, ct20_frame(7)), nullptr);
  EXPECT_EQ(object(0).sets.size(), 2u);
  EXPECT_TRUE(logged("There were some problems loading contours from this file:\n - some planar contours did not "
                     "align with any of the images in the data\n"));
}

TEST_F(structure_import, segmentation_frames_start_inside_a_byte) {
  // 9 x 9 frames of 81 bits: frame f begins at bit 81 f, not on a byte.
  ASSERT_TRUE(read_other_file(wxString::FromUTF8(vtest::data("objects/small9.nii.gz"))));
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 4);
  log->clear();
  ASSERT_EQ(import("objects/seg_small9.dcm"), 2);
  const std::vector<double> e = vtest::read_expect(vtest::data("objects/seg_small9.expect")).at("frame");
  ASSERT_EQ(e.size(), 30u);
  for (size_t r = 0; r < e.size(); r += 6) {
    const long o = (long)e[r] - 1;
    const int slice = (int)e[r + 1];
    const double i0 = e[r + 2], i1 = e[r + 3] + 1, j0 = e[r + 4], j1 = e[r + 5] + 1;
    SCOPED_TRACE(::testing::Message() << "segment " << o + 1 << " slice " << slice);
    const contour_set *s = set_at(o, ct20_frame(slice));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->contours.size(), 1u);
    double lo_x = 1e9, hi_x = -1e9, lo_y = 1e9, hi_y = -1e9;
    for (const vertex2d &v : s->contours[0].vertices) {
      lo_x = std::min(lo_x, v.x);
      hi_x = std::max(hi_x, v.x);
      lo_y = std::min(lo_y, v.y);
      hi_y = std::max(hi_y, v.y);
    }
    // The rectangle the fixture set, within half a pixel on every side.
    EXPECT_NEAR(lo_x, i0, 0.5);
    EXPECT_NEAR(hi_x, i1, 0.5);
    EXPECT_NEAR(lo_y, j0, 0.5);
    EXPECT_NEAR(hi_y, j1, 0.5);
    EXPECT_NEAR(area_at(o, ct20_frame(slice)), (i1 - i0) * (j1 - j0), 1.0);
  }
  EXPECT_TRUE(log->entries().empty());
}

TEST_F(structure_import, segmentation_of_another_size_is_refused) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  EXPECT_EQ(check("objects/seg_small.dcm"), 0);
  EXPECT_TRUE(logged("The segmentation data images are not the same size as the loaded data file."));
  EXPECT_TRUE(logged("Either this file is not a DICOM file, or it does not contain loadable RTSTRUCT or SEG objects."));
}

TEST_F(structure_import, nothing_without_loaded_frames) {
  EXPECT_EQ(check("objects/rtstruct_three.dcm"), 0);
  EXPECT_TRUE(log->entries().empty());
}

// The check pass needs the names alone: the contours are passed over whole.
TEST(structure_parse, contours_are_read_only_when_wanted) {
  const std::vector<unsigned char> bytes = vtest::slurp(vtest::data("objects/rtstruct_three.dcm"));
  const dicom_object_file names = dicom_object_parse(bytes.data(), bytes.size(), false);
  const dicom_object_file all = dicom_object_parse(bytes.data(), bytes.size(), true);
  EXPECT_EQ(names.labels, (std::vector<std::string>{"Liver", "Kidney", "Spleen"}));
  EXPECT_EQ(names.labels, all.labels);
  EXPECT_EQ(names.numbers, all.numbers);
  EXPECT_TRUE(names.rois.empty());
  EXPECT_EQ(all.rois.size(), 3u);
}

TEST(seg_bytes, packed_size_in_64_bits) {
  EXPECT_EQ(seg_bytes_needed(512, 512, 10), 327680);
  EXPECT_EQ(seg_bytes_needed(3, 3, 1), 2); // 9 bits
  EXPECT_EQ(seg_bytes_needed(65535, 65535, 4294967295L), -1);
  EXPECT_EQ(seg_bytes_needed(-1, 3, 1), -1);
}

} // namespace
