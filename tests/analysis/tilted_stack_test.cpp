// Thickness mapped through the frames of a CT series scanned with a tilted
// gantry, whose frames are sheared against one another, gives the wall of the
// tube the script made, at every tilt.

#include "mapping_fixture.h"
#include "support/file_text.h"
#include "support/scripted_port.h"
#include "support/tilted_tube.h"
#include "volume/volume_startup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

class tilted_stack : public series_mapping_fixture, public ::testing::WithParamInterface<double> {};

// The tube written in one form (the script's form argument, the first file of
// the load) and loaded as File, Open loads it: its frames carry the tilt, each
// turned about x by the tilt and the stack running 1 mm a frame along z, and
// CBM v1, with the wall's density known, maps its wall within 0.05 mm in
// every band of true thickness.
void expect_tube_maps_within_0_05_mm(const std::filesystem::path &dir, double tilt, const char *form_argument,
                                     const char *first_file, const char *form) {
  std::string made;
  ASSERT_TRUE(write_tilted_tube(dir / "ct", tilt, form_argument, &made)) << made;
  scripted_port port;
  port_guard guard(&port);
  ASSERT_EQ(load_tube_series(dir / "ct" / first_file), 20);
  const float *first = bufp->pose_of(0), *last = bufp->pose_of(19);
  ASSERT_TRUE(first && last);
  for (const float *pose : {first, last})
    EXPECT_NEAR(pose[5], tilt, 1e-3);
  EXPECT_NEAR(last[2] - first[2], 1.9, 1e-4);
  EXPECT_NEAR(last[1] - first[1], 0, 1e-4);
  tilted_tube tube;
  ASSERT_TRUE(read_tube_surface(dir / "ct" / "vertices.txt", &tube));
  res->RES_THICKNESS_TYPE->write(3);
  res->RES_THICKNESS_B->write(1800.0);
  ASSERT_FALSE(res->RES_THICKNESS_IN_FRAME->read(nullptr));
  tube.surface->calc_thickness(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(tube.surface->vertex_thickness && tube.surface->vertex_thickness_error);
  for (const thickness_band &b : tube_errors(tube)) {
    std::printf("%s, gantry %2.0f deg, %.1f-%.1f mm: error %+.4f ± %.4f mm, failed %ld of %ld\n", form, tilt, b.from,
                b.to, b.mean(), b.sd(), b.failed, b.count());
    ASSERT_GT(b.count(), 40) << b.from;
    EXPECT_LE(b.failed, b.count() / 20) << b.from;
    EXPECT_LE(std::fabs(b.mean()), 0.05) << form << ", gantry " << tilt << ", band from " << b.from << " mm";
  }
}

TEST_P(tilted_stack, every_band_of_wall_thickness_maps_within_0_05_mm) {
  expect_tube_maps_within_0_05_mm(dir, GetParam(), "", "tube_000.dcm", "DICOM");
}

// The same stack as one NIfTI file whose sform holds the shear and whose qform
// holds the nearest rotation, both set, as converters write it: the frames
// lie where the sform puts them.
TEST_P(tilted_stack, a_nifti_file_with_a_sheared_sform_and_a_qform_maps_every_band_within_0_05_mm) {
  expect_tube_maps_within_0_05_mm(dir, GetParam(), "--nifti", "tube.nii", "NIfTI");
}

INSTANTIATE_TEST_SUITE_P(gantry, tilted_stack, ::testing::Values(0.0, 8.0, 20.0),
                         [](const ::testing::TestParamInfo<double> &i) {
                           return "tilt_" + std::to_string((int)i.param);
                         });

} // namespace
