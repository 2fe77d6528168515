// Label volumes written by nibabel on the grid of the CT series become one
// contour object per label; every refusal leaves the objects as they were.

#include "objects_fixture.h"

#include "volume/object_import_common.h"

namespace {

// Labels go into consecutive objects starting at the current one, so label l of a file lands in
// object current + l - 1. Each case loads the CT series first, because the import compares the
// file's grid with the loaded data.
class label_import : public objects_fixture {
protected:
  // Returns the number of objects filled, which is 0 both for a refusal and for an answer of No.
  long import(const char *name) { return dicom_utility::read_hdr_object_data(wxFileName(vtest::data(name))); }
  // Pixels of label l on slice k of liver.nii.gz, as the fixture script draws them.
  static long liver_count(int label, int k) {
    // Label 1 has radius 7, 8, 6 on slices 4, 5, 6 and so on, so contours put on a neighbouring
    // slice would give the wrong area. Label 2 has radius 5 on every slice.
    long n = 0;
    const int r = 6 + k % 3;
    for (int j = 0; j < 64; ++j)
      for (int i = 0; i < 64; ++i) {
        const bool two = (i - 45) * (i - 45) + (j - 20) * (j - 20) <= 25;
        const bool one = !two && (i - 20) * (i - 20) + (j - 30) * (j - 30) <= r * r;
        n += label == 2 ? two : one;
      }
    return n;
  }
  // One text serves two causes: label values that are not categories, and more labels than there
  // are objects left after the current one.
  const char *const refusal = "This NIfTI or Analyze file does not appear to contain categorical data.\nOr there are "
                              "more labels than available objects.";
};

TEST_F(label_import, two_labels_fill_two_objects_slice_by_slice) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  set_current_object(3);
  ASSERT_EQ(import("objects/liver.nii.gz"), 2);
  EXPECT_EQ(object(3).name, "liver label 1");
  EXPECT_EQ(object(4).name, "liver label 2");
  EXPECT_EQ(object(3).sets.size(), 8u);
  // Slices 4 to 11 carry labels, which gives the 8 sets above. With object 3 current, label 1 is
  // in object 3 and label 2 in object 4, hence 2 + l.
  for (int k = 4; k < 12; ++k)
    for (int l = 1; l <= 2; ++l)
      EXPECT_NEAR(area_at(2 + l, ct20_frame(k)), (double)liver_count(l, k), 1.0) << k << " " << l;
  // Object 5 is the first one past the last label. No question is asked because both targets were
  // empty.
  EXPECT_TRUE(object(5).sets.empty());
  EXPECT_TRUE(port.questions.empty());
}

TEST_F(label_import, one_label_takes_the_file_name) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  ASSERT_EQ(import("objects/one/liver.nii.gz"), 1);
  EXPECT_EQ(object(0).name, "liver");
  EXPECT_EQ(object(0).sets.size(), 8u);
}

TEST_F(label_import, overwrite_question_and_no) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  ASSERT_EQ(import("objects/one/liver.nii.gz"), 1);
  // Renamed so that the question has to quote the object's present name, not the name the first
  // import gave it.
  object(0).name = "kept";
  // The answer must be queued before the import, which asks its question while it runs.
  port.answers = {wxNO};
  EXPECT_EQ(import("objects/liver.nii.gz"), 0);
  ASSERT_EQ(port.questions.size(), 1u);
  EXPECT_EQ(port.captions[0], "Import NIfTI or Analyze file");
  // Label 2 would go into object 1, but that one is empty and so is not listed.
  EXPECT_EQ(port.questions[0], "Loading this NIfTI or Analyze file will overwrite the contours in the following "
                               "object(s):\n  'kept' will be replaced with 'liver label 1'\nDo you want to continue?");
  EXPECT_EQ(object(0).name, "kept");
  EXPECT_TRUE(object(1).sets.empty());
}

TEST_F(label_import, refusals_leave_objects_untouched) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  ASSERT_EQ(import("objects/one/liver.nii.gz"), 1);
  const size_t sets = object(0).sets.size();
  struct row {
    const char *file;
    long current;
    const char *message; // nullptr: none
  };
  const char *const geometry = "This NIfTI or Analyze file contains data with a different image size,\nscale or "
                               "orientation to the currently loaded data.";
  // The third row needs objects 190 to 200 for its eleven labels, one more than exist. A file of
  // zeros gives 0 without any message.
  for (const row &r : {row{"objects/zeros.nii.gz", 0, nullptr}, row{"objects/negative.nii.gz", 0, refusal},
                       row{"objects/labels11.nii.gz", 190, refusal}, row{"objects/pixdim2e5.nii.gz", 0, geometry},
                       row{"objects/ct_oblique.nii.gz", 0, geometry}}) {
    // Emptied for each row, so that a message left by the previous file cannot satisfy this one.
    log->clear();
    set_current_object(r.current);
    EXPECT_EQ(import(r.file), 0) << r.file;
    if (r.message)
      EXPECT_TRUE(logged(r.message)) << r.file;
    else
      EXPECT_TRUE(log->entries().empty()) << r.file;
    EXPECT_EQ(object(0).name, "liver");
    EXPECT_EQ(object(0).sets.size(), sets);
    // Still empty after the eleven-label file: the count is checked before the first object is
    // filled, not when the objects run out.
    EXPECT_TRUE(object(190).sets.empty());
  }
}

TEST_F(label_import, limits_that_pass) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  // Ten labels from 190 end exactly at 199, the last object.
  set_current_object(190);
  EXPECT_EQ(import("objects/labels10.nii.gz"), 10);
  EXPECT_EQ(object(199).name, "labels10 label 10");
  EXPECT_FALSE(object(199).sets.empty());
  set_current_object(0);
  EXPECT_EQ(import("objects/pixdim8e6.nii.gz"), 2);
}

TEST(label_slice_frame, snap_then_truncate) {
  struct row {
    double depth, spacing;
    long frames, frame;
  };
  // The quotient depth / spacing decides. 2.99995 snaps to 3, but 2.95 is too far off and
  // truncates to 2. Truncation goes towards zero, so -0.5 still gives frame 0. Quotients of -1 and
  // 20 fall outside 0 to 19 and give -1, as does NaN. A negative spacing with a negative depth
  // counts upwards as usual.
  for (const row &r : {row{0, 0.2, 20, 0}, row{0.6 - 1e-5, 0.2, 20, 3}, row{0.59, 0.2, 20, 2}, row{-0.1, 0.2, 20, 0},
                       row{-0.2, 0.2, 20, -1}, row{4.0, 0.2, 20, -1}, row{3.9, 0.2, 20, 19}, row{-0.6, -0.2, 20, 3},
                       row{NAN, 0.2, 20, -1}})
    EXPECT_EQ(label_slice_frame(r.depth, r.spacing, r.frames), r.frame) << r.depth;
}

// Only a header of a NIfTI or Analyze size is told that it is neither: other
// files give 0 silently.
TEST_F(label_import, not_a_nifti_file_only_for_headers_of_the_right_size) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  std::vector<unsigned char> no_magic(400, 0);
  // Both formats open with their header size, 348, as a 32-bit integer. With only zeros behind it,
  // the file passes for a header by size alone.
  const int32_t size = 348;
  std::memcpy(no_magic.data(), &size, 4);
  vtest::spit(at("no_magic.nii"), no_magic);
  // A detached-data magic inside a compressed file.
  ASSERT_EQ(std::system(
                ("cp " + vtest::data("nifti/pair8.hdr") + " " + at("pair.nii") + " && gzip " + at("pair.nii")).c_str()),
            0);
  struct file_case {
    std::string path;
    bool told;
  };
  for (const file_case &c : {file_case{at("no_magic.nii"), true}, file_case{at("pair.nii.gz"), true},
                             file_case{vtest::data("objects/rtstruct_three.dcm"), false}}) {
    SCOPED_TRACE(c.path);
    log->clear();
    // Called directly because import() looks in the test data directory, while two of these files
    // are made by the test itself.
    EXPECT_EQ(dicom_utility::read_hdr_object_data(wxFileName(wxString::FromUTF8(c.path))), 0);
    if (c.told)
      EXPECT_TRUE(logged("This is not a NIfTI or Analyze file."));
    else
      EXPECT_TRUE(log->entries().empty());
  }
}

TEST_F(label_import, a_slice_past_the_data_is_read_but_not_judged) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  // Its -1 lies on a slice that no frame takes: reported as not aligned only.
  ASSERT_EQ(import("objects/beyond_negative.nii.gz"), 1);
  EXPECT_EQ(object(0).name, "beyond_negative");
  // The eight aligned slices are still imported; the stray slice costs only the notice checked
  // below.
  EXPECT_EQ(object(0).sets.size(), 8u);
  EXPECT_FALSE(logged(refusal));
  EXPECT_TRUE(logged("There are some problems loading contours from this file:\n - some planar contours do not align "
                     "with any of the images in the data\n"));
}

} // namespace
