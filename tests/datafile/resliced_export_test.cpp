// The resliced data set written from a slice source double: the grid of each
// resolution choice, the data file's lines in order, the frames file's bytes,
// the contours scaled to the output pixels, the set read back as a regular
// stack, and the plane and sampling step put back.

#include "core/atomic_file.h"
#include "core/dynabuf.h"
#include "core/landmark.h"
#include "resources/res_catalogue.h"
#include "support/document_fixture.h"
#include "support/log_capture.h"
#include "support/tiny_surface.h"
#include "volume/data_file.h"
#include "volume/resliced_export.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A 512 x 512 plane along z at z = 1 cm whose frame corners lie between the
// plane offsets -1 and -0.25; the image of a slice is x + 2 y + 7 i (mod 256)
// for the i-th image asked.
struct builder_double final : reslice_slice_source {
  reslice_info p;
  bool has_image = true;
  int step = 1;
  std::vector<double> offsets;
  std::vector<double> restored;
  std::vector<long> contour_objects;
  std::vector<unsigned char> pixels = std::vector<unsigned char>(512 * 512);

  builder_double() {
    p.centre = {0, 0, 1};
    p.offset = -1;
  }
  reslice_info plane() const override { return p; }
  void extent(double *near_offset, double *far_offset) override {
    *near_offset = -0.25;
    *far_offset = -1.0;
  }
  bool set_step(int k) override {
    step = k;
    return k != 1;
  }
  const unsigned char *image(double offset) override {
    const long i = (long)offsets.size();
    offsets.push_back(offset);
    if (!has_image) return nullptr;
    for (long y = 0; y < 512; ++y)
      for (long x = 0; x < 512; ++x)
        pixels[(size_t)(y * 512 + x)] = (unsigned char)(x + 2 * y + 7 * i);
    return pixels.data();
  }
  std::vector<contour> contours(long object, double) override {
    contour_objects.push_back(object);
    contour c;
    c.vertices = {{30, 60}, {90, 60}, {90, 121.5}};
    c.closed = true;
    return {c};
  }
  void restore(double offset) override { restored.push_back(offset); }
};

class resliced_export : public document_fixture {
protected:
  void SetUp() override {
    document_fixture::SetUp();
    res->RES_XSCALE->write_no_changeprocs(0.0625);
    res->RES_BUF_DICOM->write_no_changeprocs(true);
    base_res_t::make_pending_writes_happen();
    landmarks &l = *res->RES_LANDMARKS->value;
    l.add(vertex3d(1, 2, 3), "Apex", LMARK_DATA);
    l.add(vertex3d(0.5, 0, 0), "Pin", LMARK_FIDUCIAL);
    l.add(vertex3d(0.5, 0.5, 4), "Flat", LMARK_2D);
    l.add(vertex3d(0, 0, 1), vertex3d(0, 0, 1), 0, "Top");
    // Object 0 shown, object 2 with an invisible surface, object 1 without one.
    // Dropped surfaces are deleted as the program deletes them.
    install_surface_record();
    for (int k : {0, 2})
      res->RES_SURFACE->value[k] = tiny_surface(k);
    contour_object *o = res->RES_OBJECT->value;
    o[0].name = "Bone";
    o[0].colour = colour_t(10, 20, 30);
    o[0].opacity = 0.5;
    o[0].solid = true;
    o[2].name = "Ghost";
    o[2].colour = colour_t(1, 2, 3);
    o[2].opacity = 0;
    o[2].solid = false;
    o[1].name = "Flat";
  }
  void TearDown() override {
    for (int k : {0, 2}) {
      delete res->RES_SURFACE->value[k];
      res->RES_SURFACE->value[k] = nullptr;
    }
    document_fixture::TearDown();
  }
  wxString target(const char *name) const { return wxString::FromUTF8((dir / name).string()); }
  builder_double source;
};

TEST(reslice_choices, steps_spacings_and_grids) {
  struct row {
    int choice;
    long step;
    double spacing;
    long width, slices;
  } rows[] = {
      {0, 1, 0.0625, 512, 13}, {2, 3, 0.1875, 171, 5}, {7, 8, 0.5, 64, 2},
      {8, 1, 0.1, 512, 8},     {12, 1, 0.5, 512, 2},   {27, 1, 2.0, 512, 1},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.choice);
    const reslice_resolution res = resolution_choice(r.choice, 0.0625);
    EXPECT_EQ(res.step, r.step);
    EXPECT_NEAR(res.spacing, r.spacing, 1e-12);
    const reslice_grid g = make_reslice_grid(512, 512, -0.25, -1.0, res);
    EXPECT_EQ(g.width, r.width);
    EXPECT_EQ(g.height, r.width);
    EXPECT_EQ(g.slices, r.slices);
    EXPECT_EQ(g.first_offset, -1.0);
  }
  const wxArrayString texts = resolution_choice_texts(0.75, 512, 512, 0.0625);
  ASSERT_EQ(texts.size(), 28u);
  // 13 slices of 512 x 512 bytes: 3 whole megabytes, divided by the cube of the step.
  EXPECT_EQ(texts[0], "Resolution and spacing =  1 pixel widths       (size =  3.00Mb)");
  EXPECT_EQ(texts[1], "Resolution and spacing =  2 pixel widths       (size =  0.38Mb)");
  // 8 slices at 1 mm: 2 megabytes, divided by the millimetres.
  EXPECT_EQ(texts[8], "Resolution = 1 pixel width, spacing =  1 mm   (size =  2.00Mb)");
  EXPECT_EQ(texts[27], "Resolution = 1 pixel width, spacing = 20 mm   (size =  0.10Mb)");
}

TEST_F(resliced_export, choice_2_writes_every_third_pixel_and_contours_at_a_third) {
  log_capture log;
  ASSERT_TRUE(export_resliced_data(source, 2, target("resliced"))) << log.dump();
  const std::string frames_path = (dir / "resliced.dxi").string();
  const std::string expected = "RES_BUF_FRAMES 5\nRES_BUF_WIDTH 171\nRES_BUF_HEIGHT 171\nRES_POS_REC true\n"
                               "RES_BUF_RF false\nRES_BUF_DICOM false\nRES_END_HEADER\nRES_VERSION 7.31\n"
                               "RES_BUF_DOPPLER false\nRES_MASKED_DATA 1\nRES_XTRANS 0\nRES_YTRANS 0\n"
                               "RES_ZTRANS 0\nRES_AZIMUTH 0\nRES_ELEVATION 0\nRES_ROLL 0\n"
                               "RES_XSCALE 0.187500\nRES_YSCALE 0.187500\n"
                               "LANDMARK 1.000000 2.000000 3.000000 Apex\n"
                               "FIDUCIAL 0.500000 0.000000 0.000000 Pin\n"
                               "LANDMARK 0.000000 0.000000 1.000000 Top\n"
                               "OBJECT 0 1 10 20 30 0.500 Bone\n"
                               "OBJECT 2 0 1 2 3 0.000 Ghost\n"
                               "RES_BIN_IM_FILENAME " +
                               frames_path + "\n";
  std::string body;
  for (int s = 0; s < 5; ++s) {
    char line[200];
    std::snprintf(line, sizeof line, "IM 0 -16.000000 -16.000000 %.6f 0.000000 0.000000 0.000000\n", 1.0 - 0.1875 * s);
    body += line;
    std::snprintf(line, sizeof line, "CONT 0 %d 1 10.00 20.00 30.00 20.00 30.00 40.50\n", s);
    body += line;
  }
  EXPECT_EQ(slurp(dir / "resliced.dq"), expected + body);

  const std::string bytes = slurp(dir / "resliced.dxi");
  ASSERT_EQ(bytes.size(), 5u * 171 * 171);
  for (long s : {0L, 4L})
    for (long y : {0L, 1L, 170L})
      for (long x : {0L, 5L, 170L})
        EXPECT_EQ((unsigned char)bytes[(size_t)(s * 171 * 171 + y * 171 + x)], (unsigned char)(3 * x + 6 * y + 7 * s));
  ASSERT_EQ(source.offsets.size(), 5u);
  EXPECT_NEAR(source.offsets[1], -0.8125, 1e-12);
  EXPECT_EQ(source.step, 3);
  EXPECT_EQ(source.contour_objects, std::vector<long>(5, 0)); // the invisible object is not cut
  ASSERT_EQ(source.restored.size(), 1u);
  EXPECT_NEAR(source.restored[0], -1, 1e-12);
  EXPECT_FALSE(res->RES_DYNAMIC_UPDATE->read(nullptr));

  // The set reads back as a regular stack of five slices.
  ASSERT_TRUE(try_read_dorvanix_file(target("resliced.dq"))) << log.dump();
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 5);
  EXPECT_EQ(res->RES_BUF_WIDTH->read(nullptr), 171);
  EXPECT_NEAR(res->RES_XSCALE->read(nullptr), 0.1875, 1e-9);
  EXPECT_NEAR(std::fabs(res->RES_ZSCALE->read(nullptr)), 0.1875, 1e-6);
  EXPECT_EQ(bufp->images[4].ptr->pixels[171 + 1], (unsigned char)(3 + 6 + 28));
  EXPECT_EQ(res->RES_OBJECT->value[0].sets.size(), 5u);
  EXPECT_EQ(res->RES_OBJECT->value[2].name, "Ghost");
}

TEST_F(resliced_export, choice_12_keeps_the_input_pixel_size_at_5_mm_spacing) {
  ASSERT_TRUE(export_resliced_data(source, 12, target("coarse.dq")));
  const std::string text = slurp(dir / "coarse.dq");
  EXPECT_NE(text.find("RES_BUF_FRAMES 2\nRES_BUF_WIDTH 512\n"), std::string::npos);
  EXPECT_NE(text.find("RES_XSCALE 0.062500\nRES_YSCALE 0.062500\n"), std::string::npos);
  EXPECT_NE(text.find("IM 0 -16.000000 -16.000000 0.500000 "), std::string::npos);
  EXPECT_NE(text.find("CONT 0 1 1 30.00 60.00 90.00 60.00 90.00 121.50\n"), std::string::npos);
  EXPECT_EQ(fs::file_size(dir / "coarse.dxi"), 2u * 512 * 512);
  EXPECT_EQ(source.step, 1);
  EXPECT_FALSE(res->RES_DYNAMIC_UPDATE->read(nullptr));
}

// A plane whose builder makes no image still fills its slices, with zeros.
TEST_F(resliced_export, slices_without_an_image_are_zeros) {
  source.has_image = false;
  ASSERT_TRUE(export_resliced_data(source, 7, target("empty.dq")));
  EXPECT_EQ(slurp(dir / "empty.dxi"), std::string(2u * 64 * 64, '\0'));
}

// A write that fails leaves the old files as they were, and the plane and the
// step are put back all the same.
TEST_F(resliced_export, a_failed_write_keeps_the_old_files_and_restores_the_plane) {
  log_capture log;
  std::ofstream(dir / "old.dq") << "old data";
  std::ofstream(dir / "old.dxi") << "old frames";
  atomic_file_fault = [](atomic_step step, const wxString &target) {
    return step == atomic_step::write && target.EndsWith(".dxi");
  };
  const bool written = export_resliced_data(source, 2, target("old.dq"));
  atomic_file_fault = nullptr;
  EXPECT_FALSE(written);
  EXPECT_TRUE(log.has(wxLOG_Error, "Failed to write binary data to binary file " + (dir / "old.dxi").string() +
                                       ": Input/output error.\n"))
      << log.dump();
  EXPECT_EQ(slurp(dir / "old.dq"), "old data");
  EXPECT_EQ(slurp(dir / "old.dxi"), "old frames");
  EXPECT_EQ(source.restored.size(), 1u);
  EXPECT_FALSE(res->RES_DYNAMIC_UPDATE->read(nullptr));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// The export writes neither its data file nor its frames over the image file
// the open document is read from.
TEST_F(resliced_export, an_export_never_writes_over_the_documents_images) {
  log_capture log;
  std::ofstream(dir / "scan.nii") << "image data";
  res->RES_ASCII_FILENAME->write_no_changeprocs(wxFileName(target("scan.dq")));
  res->RES_BIN_IM_FILENAME->write_no_changeprocs("scan.nii");
  base_res_t::make_pending_writes_happen();
  for (const char *chosen : {"scan.nii", "scan.ni"}) {
    SCOPED_TRACE(chosen);
    log.clear();
    EXPECT_FALSE(export_resliced_data(source, 2, target(chosen)));
    EXPECT_TRUE(log.has(wxLOG_Error, (dir / "scan.nii").string() + " holds images of this document, which a save "
                                                                   "there would replace.\nNothing was saved: choose "
                                                                   "another name."))
        << log.dump();
    EXPECT_EQ(slurp(dir / "scan.nii"), "image data");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  }
}

} // namespace
