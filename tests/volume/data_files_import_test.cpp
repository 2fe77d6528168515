// Import from data files over the CT series: label volumes and a structure
// set fill consecutive objects from the current one, a skipped file fills
// none, and the current object comes back when all are read.

#include "objects_fixture.h"

#include "analysis/surface_import.h"

#include <algorithm>

namespace {

class data_files_import : public objects_fixture {
protected:
  static wxArrayString paths(std::initializer_list<const char *> names) {
    wxArrayString out;
    for (const char *n : names)
      out.push_back(wxString::FromUTF8(vtest::data(n)));
    return out;
  }
};

TEST_F(data_files_import, label_files_fill_objects_after_each_other_from_the_current_one) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  set_current_object(5);
  // Two labels, then one, then one.
  import_objects_from_files(
      paths({"objects/liver.nii.gz", "objects/one/liver.nii.gz", "objects/missing.nii.gz", "objects/one/liver.nii.gz"}),
      0);
  EXPECT_EQ(object(5).name, "liver label 1");
  EXPECT_EQ(object(6).name, "liver label 2");
  EXPECT_EQ(object(7).name, "liver");
  EXPECT_EQ(object(8).name, "liver");
  EXPECT_FALSE(object(7).sets.empty());
  EXPECT_FALSE(object(8).sets.empty());
  EXPECT_TRUE(object(9).sets.empty());
  EXPECT_EQ(res->CURRENT_OBJECT->read(nullptr), 5);
  // The readers show their own progress within the loop's.
  EXPECT_EQ(std::count(port.progress_titles.begin(), port.progress_titles.end(), "Importing objects from files"), 1);
}

TEST_F(data_files_import, a_structure_set_is_read_under_all_files_and_followed_by_the_next) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  set_current_object(2);
  import_objects_from_files(paths({"objects/rtstruct_three.dcm", "objects/one/liver.nii.gz"}), 3);
  EXPECT_EQ(object(2).name, "Liver");
  EXPECT_EQ(object(3).name, "Kidney");
  EXPECT_EQ(object(4).name, "Spleen");
  EXPECT_EQ(object(5).name, "liver");
  EXPECT_EQ(res->CURRENT_OBJECT->read(nullptr), 2);
}

TEST_F(data_files_import, a_single_file_leaves_the_current_object_where_it_went) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  set_current_object(4);
  import_objects_from_files(paths({"objects/one/liver.nii.gz"}), 1);
  EXPECT_EQ(object(4).name, "liver");
  EXPECT_EQ(std::count(port.progress_titles.begin(), port.progress_titles.end(), "Importing objects from files"), 0);
}

} // namespace
