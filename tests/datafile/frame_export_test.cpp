// Exporting chosen frames: the frame list syntax, the image file names, images
// read back by ImageMagick, and the document cut down to the chosen frames and
// saved as a new data set.

#include "core/dynabuf.h"
#include "core/ordered_workers.h"
#include "resources/res_catalogue.h"
#include "support/dicom_document.h"
#include "support/document_fixture.h"
#include "support/imported_document.h"
#include "support/log_capture.h"
#include "support/made_files.h"
#include "support/tiny_surface.h"
#include "support/unprivileged.h"
#include "support/write_passes.h"
#include "volume/data_file.h"
#include "volume/document_files.h"
#include "volume/frame_export.h"
#include "volume/image_toolkit.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// With 100 frames the valid numbers are 0 to 99. An item outside them is dropped ("100" gives
// nothing) while a range is cut to them ("95:120" ends at 99). A range reads first:step:last, and
// a step of 0 counts as 1, so "5:0:9" gives 5 to 9. A range written backwards yields no frames,
// yet still counts as a single range.
TEST(frame_list, items_ranges_and_steps_on_100_frames) {
  struct row {
    const char *text;
    std::vector<long> frames; // empty: see first/last
    // The values -1, -2 and -3 in first are markers for lists built in the loop below, not frame
    // numbers. The pair 1, 0 is a run that ends before it starts, so the row expects no frames.
    long first, last;         // an inclusive run when frames is empty
    bool single_range;
  } rows[] = {
      {"1,4,5", {1, 4, 5}, 0, 0, false},
      {"2,10:40", {}, -1, -1, false},
      {"0:2:500", {}, -2, -2, true},
      {"95:120", {}, 95, 99, true},
      {"40:10", {}, 1, 0, true},
      {"x:5", {}, 1, 0, false},
      {"-5", {}, 1, 0, false},
      {"x", {}, 1, 0, false},
      {"5:0:9", {}, 5, 9, true},
      {"5:x", {5}, 0, 0, false},
      {"1,,2", {1, 2}, 0, 0, false},
      {"10-40", {}, 10, 40, true},
      {" 3\t4;5\r\n6 ", {3, 4, 5, 6}, 0, 0, false},
      {"10:19,50", {}, -3, -3, false},
      {"10:19 20:29", {}, 10, 29, false},
      {"100", {}, 1, 0, false},
      {"99", {99}, 0, 0, false},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.text);
    const frame_selection s = parse_frame_list(r.text, 100);
    std::vector<long> expected = r.frames;
    if (r.first == -1) {
      expected = {2};
      for (long i = 10; i <= 40; ++i)
        expected.push_back(i);
    } else if (r.first == -2) {
      // The step is 2 and the end 500 is cut to 99, so the last frame reached is 98 and the row
      // expects 50 frames.
      for (long i = 0; i <= 98; i += 2)
        expected.push_back(i);
    } else if (r.first == -3) {
      for (long i = 10; i <= 19; ++i)
        expected.push_back(i);
      expected.push_back(50);
    } else if (expected.empty()) {
      // Rows that list their frames carry 0, 0 here and must not get this far, or "1,4,5" would
      // gain a frame 0. For 1, 0 the loop body does not run and the expected list stays empty.
      for (long i = r.first; i <= r.last; ++i)
        expected.push_back(i);
    }
    EXPECT_EQ(s.list(), expected);
    EXPECT_EQ(s.count, (long)expected.size());
    EXPECT_EQ(s.single_range, r.single_range);
  }
  // Both ends of a range count: 10:40 is 31 frames, and frame 2 makes 32.
  EXPECT_EQ(parse_frame_list("2,10:40", 100).count, 32);
  const frame_selection range = parse_frame_list("95:120", 100);
  EXPECT_EQ(range.range_first, 95);
  EXPECT_EQ(range.range_last, 99);
}

// The number is padded to four digits and grows beyond them when needed, as 10000 shows. An
// extension already in the name is kept, and the type supplies one when there is none. The dot in
// the folder "/d.e" does not count as an extension. With a count of 1 the name comes back
// untouched, without even an extension added.
TEST(frame_list, image_names_number_every_frame_but_a_lone_one) {
  struct row {
    const char *chosen;
    long frame;
    int type;
    long count;
    const char *name;
  } rows[] = {
      {"/d/out.png", 7, 2, 2, "/d/out0007.png"},
      {"/d/out", 3, 2, 2, "/d/out0003.png"},
      {"/d/out", 3, 2, 1, "/d/out"},
      {"/d/out.x.tif", 12, 4, 5, "/d/out.x0012.tif"},
      {"/d.e/out", 3, 1, 2, "/d.e/out0003.bmp"},
      {"/d/out", 10000, 3, 2, "/d/out10000.jpeg"},
      {"/d/out", 0, 4, 3, "/d/out0000.tiff"},
  };
  for (const row &r : rows)
    EXPECT_EQ(frame_image_name(r.chosen, r.frame, r.type, r.count), r.name) << r.chosen;
}

// The sweep has 99 steps between its 100 frames and a span of 99, so one step spans 1. Cutting to
// 10:19 leaves nine steps and a span of 9 at the same zscale; 0:2:98 leaves 49 steps of two
// frames, a span of 98 and a doubled zscale of 0.2. Lists of several ranges have no single
// spacing, so span, zscale and translation all become 0. A lone frame, a sweep without translation
// and one with rotation keep their values.
TEST(frame_list, manual_spans_of_an_elevational_sweep) {
  manual_positioning sweep;
  sweep.recorded = true;
  sweep.translation = 1;
  sweep.span = 99;
  sweep.zscale = 0.1;
  struct row {
    const char *list;
    long translation, rotation;
    double span, zscale;
    long new_translation;
  } rows[] = {
      {"10:19", 1, 0, 9, 0.1, 1},     {"0:2:98", 1, 0, 98, 0.2, 1}, {"10:19,50", 1, 0, 0, 0, 0},
      {"10:19 30:39", 1, 0, 0, 0, 0}, {"5", 1, 0, 99, 0.1, 1},      {"10:19", 0, 0, 99, 0.1, 0},
      {"10:19", 1, 1, 99, 0.1, 1},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.list);
    // Each row changes its own copy, so the translation and rotation of one row do not reach the
    // next.
    manual_positioning m = sweep;
    m.translation = r.translation;
    m.rotation = r.rotation;
    const manual_positioning out = cut_manual_positioning(m, parse_frame_list(r.list, 100), 100);
    EXPECT_NEAR(out.span, r.span, 1e-12);
    EXPECT_NEAR(out.zscale, r.zscale, 1e-12);
    EXPECT_EQ(out.translation, r.new_translation);
  }
}

// The grey bytes ImageMagick reads from an image file, and its size.
std::string magick_grey(const fs::path &file, long *w, long *h) {
  const std::string size_cmd = "identify -format '%w %h' '" + file.string() + "'";
  FILE *pipe = popen(size_cmd.c_str(), "r");
  // If identify cannot be started or prints no two numbers, both sizes become -1, which fails the
  // caller's size checks instead of leaving old values in place.
  if (!pipe || fscanf(pipe, "%ld %ld", w, h) != 2) *w = *h = -1;
  if (pipe) pclose(pipe);
  // The gray:- output is bare samples on standard output without a header, one byte per pixel at
  // this depth, so the string can be compared directly with a frame's pixel buffer.
  const std::string cmd = "convert '" + file.string() + "' -colorspace gray -depth 8 gray:-";
  pipe = popen(cmd.c_str(), "r");
  std::string bytes;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
    bytes.append(buffer, n);
  pclose(pipe);
  return bytes;
}

using frame_export = document_fixture;

TEST_F(frame_export, images_read_back_by_imagemagick_hold_the_windowed_frames) {
  log_capture log;
  ASSERT_TRUE(try_read_dorvanix_file(write_dicom_document(dir).string())) << log.dump();
  // The 16-bit values must be there for this test to mean anything: the files hold the 8-bit
  // windowed pixels, which are a different buffer of the same frame.
  ASSERT_NE(bufp->images[2].ptr->pixels16, nullptr);
  const frame_selection both = parse_frame_list("0,2", 3);
  struct kind {
    int type;
    const char *extension;
    bool lossless;
  } kinds[] = {{1, "bmp", true}, {2, "png", true}, {3, "jpeg", false}, {4, "tiff", true}};
  for (const kind &k : kinds) {
    SCOPED_TRACE(k.extension);
    ASSERT_TRUE(export_frame_images(both, wxString::FromUTF8((dir / "out").string()), k.type, grey_to_rgb));
    // Pasting one digit after "out000" gives the four-digit number that the export writes, which
    // holds for frames below 10. The files carry the original frame numbers 0 and 2, not their
    // places 0 and 1 in the selection.
    for (long f : {0L, 2L}) {
      const fs::path file = dir / ("out000" + std::to_string(f) + "." + k.extension);
      ASSERT_TRUE(fs::exists(file));
      long w = 0, h = 0;
      const std::string grey = magick_grey(file, &w, &h);
      EXPECT_EQ(w, 32);
      EXPECT_EQ(h, 32);
      // JPEG changes pixel values, so for that type the test stops at the file's existence and
      // size.
      if (!k.lossless) continue;
      bufp->images[(size_t)f].update();
      // The explicit length matters, since pixels may be 0 and a plain C string would end at the
      // first one.
      EXPECT_EQ(grey, std::string((const char *)bufp->images[(size_t)f].ptr->pixels, 32 * 32));
    }
  }
  // One frame goes to the chosen name as it stands; with a name carrying its
  // extension the numbers go before it.
  ASSERT_TRUE(
      export_frame_images(parse_frame_list("1", 3), wxString::FromUTF8((dir / "one").string()), 2, grey_to_rgb));
  EXPECT_TRUE(fs::exists(dir / "one"));
  ASSERT_TRUE(
      export_frame_images(parse_frame_list("1,2", 3), wxString::FromUTF8((dir / "two.png").string()), 2, grey_to_rgb));
  EXPECT_TRUE(fs::exists(dir / "two0001.png"));
  EXPECT_TRUE(fs::exists(dir / "two0002.png"));
  // The colour mapping decides the pixels.
  const wxString inverse_png = wxString::FromUTF8((dir / "inverse.png").string());
  // The mapping gives every pixel its inverse, so a grey of 40 has to read back as 215. An export
  // that ignored the mapping passed to it would return 40.
  ASSERT_TRUE(write_frame_image(chosen_pass(inverse_png, file_writer::frame_images), 0, inverse_png, 2,
                                [](const unsigned char *g, int w, int h, unsigned char *rgb) {
                                  // All three channels get the same value, so ImageMagick's
                                  // conversion back to grey returns that value unchanged.
                                  for (long i = 0; i < (long)w * h; ++i)
                                    rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = (unsigned char)(255 - g[i]);
                                }));
  long w, h;
  const std::string inverse = magick_grey(dir / "inverse.png", &w, &h);
  ASSERT_EQ(inverse.size(), 32u * 32u);
  // Byte 100 is row 3, column 4 of the 32-pixel-wide frame. The cast is needed where char is
  // signed: 215 would otherwise compare as -41.
  EXPECT_EQ((unsigned char)inverse[100], 255 - bufp->images[0].ptr->pixels[100]);
  // Image reading still works afterwards: no handler was taken away.
  grey_image png;
  EXPECT_TRUE(toolkit_load_grey(wxString::FromUTF8((dir / "out0000.png").string()), 0, &png));
  // This read replaces the open document, so it has to come after the checks that still use the
  // DICOM frames.
  EXPECT_TRUE(read_other_file(KEL_TEST_DATA "/image/stack100.tif")) << log.dump();
  EXPECT_GT(res->RES_BUF_FRAMES->read(nullptr), 1);
}

// A manual elevational sweep of 100 frames, frame k holding the value k, with
// contours of object 0 on frames 5, 10 to 19 and 50 and a surface.
class sweep_export : public document_fixture {
protected:
  void SetUp() override {
    document_fixture::SetUp();
    for (long k = 0; k < 100; ++k) {
      // The frames have 8-bit pixels and a null 16-bit buffer, so a data set saved from them needs
      // a frames file of its own, unlike the imported document tested further down.
      bufp->images.push_back(cip_t(new unsigned char[16 * 12], (unsigned short *)nullptr, 16 * 12));
      std::fill_n(bufp->images.back().ptr->pixels, 16 * 12, (unsigned char)k);
      // The third of the six values is the place along the sweep, 0.1 per frame, which lets a test
      // recognise a frame by its position: old frame 13 lies at 1.3.
      bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, 0.1f * k, 0, 0, 0}));
      bufp->timestamps.push_back((uint64_t)k);
    }
    res->RES_BUF_WIDTH->write_no_changeprocs(16);
    res->RES_BUF_HEIGHT->write_no_changeprocs(12);
    res->RES_FRAME_SIZE->write_no_changeprocs(16 * 12);
    res->RES_BUF_FRAMES->write_no_changeprocs(100);
    // A current frame other than 0, and outside 10 to 19, makes it visible that the export moves
    // it back to the start.
    res->RES_BUF_CURRENT_FRAME->write_no_changeprocs(50);
    res->RES_POS_REC->write_no_changeprocs(true);
    res->RES_POS_MANUAL->write_no_changeprocs(true);
    res->RES_POS_MANUAL_TRAN->write_no_changeprocs(1);
    res->RES_POS_MANUAL_ROT->write_no_changeprocs(0);
    res->RES_POS_MANUAL_SPAN->write_no_changeprocs(99.0);
    res->RES_ZSCALE->write_no_changeprocs(0.1);
    contour square;
    square.vertices = {{2, 2}, {8, 2}, {8, 8}, {2, 8}};
    square.closed = true;
    contour_object &o = res->RES_OBJECT->value[0];
    // Frames 5 and 50 lie on either side of the range 10 to 19 that the tests cut. A cut to that
    // range has to drop both and keep ten, while "10:19,50" keeps eleven.
    for (int f : {5, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 50}) {
      square.vertices[0].x = f; // tells the frames apart
      o.insert_at_frame(f, square);
    }
    // The export drops surfaces as the program does: through the record that deletes them.
    install_surface_record();
    res->RES_SURFACE->value[0] = tiny_surface(0);
    base_res_t::make_pending_writes_happen();
  }
  void TearDown() override {
    // After a successful export the pointer is already null and the delete does nothing; after a
    // refused one the surface is still there and is freed here. It is set to null before the base
    // class tears the document down, so that no freed surface is left in the resource.
    delete res->RES_SURFACE->value[0];
    res->RES_SURFACE->value[0] = nullptr;
    document_fixture::TearDown();
  }
};

TEST_F(sweep_export, a_single_range_keeps_its_spacing_and_its_contours_renumbered) {
  log_capture log;
  // The chosen name has no extension; the export derives both cut.dq for the header and cut.dxi
  // for the frames from it.
  ASSERT_TRUE(export_frames_as_data_set(parse_frame_list("10:19", 100), wxString::FromUTF8((dir / "cut").string())));
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 10);
  EXPECT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 0);
  // The manual flag goes off although the translation stays 1 and keeps its span and spacing.
  EXPECT_FALSE(res->RES_POS_MANUAL->read(nullptr));
  EXPECT_NEAR(res->RES_POS_MANUAL_SPAN->read(nullptr), 9, 1e-12);
  EXPECT_NEAR(res->RES_ZSCALE->read(nullptr), 0.1, 1e-12);
  EXPECT_EQ(res->RES_POS_MANUAL_TRAN->read(nullptr), 1);
  EXPECT_EQ(res->RES_SURFACE->value[0], nullptr);
  const contour_object &o = res->RES_OBJECT->value[0];
  ASSERT_EQ(o.sets.size(), 10u);
  for (int c = 0; c < 10; ++c) {
    EXPECT_EQ(o.sets[(size_t)c].frame, c);
    // New frame c was frame 10 + c. The first vertex still holds the old number, so this shows
    // that each contour moved with its own frame and not merely that ten sets exist.
    EXPECT_EQ(o.sets[(size_t)c].contours[0].vertices[0].x, 10 + c);
  }
  ASSERT_EQ(bufp->images.size(), 10u);
  EXPECT_EQ(bufp->images[3].ptr->pixels[0], 13);
  EXPECT_FLOAT_EQ(bufp->positions[3][2], 1.3f);
  EXPECT_EQ(bufp->timestamps[3], 13u);
  EXPECT_EQ(res->RES_ASCII_FILENAME->read(nullptr).GetFullPath(), wxString::FromUTF8((dir / "cut.dq").string()));
  EXPECT_EQ(res->RES_BIN_IM_FILENAME->read(nullptr), "cut.dxi");
  // The frames file is one byte per pixel with nothing around it: 10 frames of 16 by 12 make 1920
  // bytes.
  EXPECT_EQ(fs::file_size(dir / "cut.dxi"), 10u * 16 * 12);

  // It reopens as the ten frames.
  ASSERT_TRUE(try_read_dorvanix_file(wxString::FromUTF8((dir / "cut.dq").string()))) << log.dump();
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 10);
  EXPECT_EQ(bufp->images[9].ptr->pixels[5], 19);
  EXPECT_EQ(res->RES_OBJECT->value[0].sets.size(), 10u);
  // The tolerance is wider than before the reopening because the span has been through the data
  // file.
  EXPECT_NEAR(res->RES_POS_MANUAL_SPAN->read(nullptr), 9, 1e-6);
}

TEST_F(sweep_export, a_list_of_more_than_one_range_ends_the_manual_translation) {
  ASSERT_TRUE(export_frames_as_data_set(parse_frame_list("10:19,50", 100), wxString::FromUTF8((dir / "cut").string())));
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 11);
  EXPECT_EQ(res->RES_POS_MANUAL_TRAN->read(nullptr), 0);
  EXPECT_EQ(res->RES_POS_MANUAL_SPAN->read(nullptr), 0);
  EXPECT_EQ(res->RES_ZSCALE->read(nullptr), 0);
  // Frames 10 to 19 become 0 to 9, so the contour of old frame 50 lands on frame 10, the last of
  // the eleven.
  EXPECT_EQ(res->RES_OBJECT->value[0].sets.back().frame, 10);
}

// A target that cannot be written leaves the document and the old file alone.
TEST_F(sweep_export, an_unwritable_target_changes_nothing_and_empties_nothing) {
  log_capture log;
  std::ofstream(dir / "old.dq") << "old data";
  fs::create_directory(dir / "old.dxi"); // the frames file cannot be made
  EXPECT_FALSE(export_frames_as_data_set(parse_frame_list("10:19", 100), wxString::FromUTF8((dir / "old").string())));
  EXPECT_TRUE(log.has(wxLOG_Error, (dir / "old.dxi").string() +
                                       " is no regular file (a device, a pipe or a folder), which a save there would "
                                       "replace.\nNothing was saved: choose another name."))
      << log.dump();
  // The header file could have been written, so its unchanged text shows that both targets are
  // checked before either is opened for writing. The checks after it show that the document is not
  // cut until then either.
  EXPECT_EQ(slurp(dir / "old.dq"), "old data");
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 100);
  EXPECT_EQ(bufp->images.size(), 100u);
  EXPECT_NE(res->RES_SURFACE->value[0], nullptr);
}

// Files that open for writing in a folder that takes no new file: the check
// passes, the write of the new data set fails. The export answers false, the
// cut shows as unsaved under the new names (a Save under the old ones would
// put the cut over the whole data set), and the files it was to replace stay.
TEST_F(sweep_export, a_write_that_fails_says_so_and_leaves_the_cut_document_unsaved_under_its_new_name) {
  res->RES_ASCII_FILENAME->write_no_changeprocs(wxFileName(wxString::FromUTF8((dir / "sweep.dq").string())));
  res->RES_BIN_IM_FILENAME->write_no_changeprocs("sweep.dxi");
  base_res_t::make_pending_writes_happen();
  // The unsaved state is cleared first, so that the needs-save answer tested in the child can come
  // from the export alone.
  base_res_t::clear_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY);
  const fs::path locked = dir / "locked";
  fs::create_directory(locked);
  std::ofstream(locked / "cut.dq") << "old data";
  std::ofstream(locked / "cut.dxi") << "old frames";
  for (const char *name : {"cut.dq", "cut.dxi"})
    fs::permissions(locked / name,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read | fs::perms::others_write);
  // This has to follow the creation of the two files. Without write permission on the folder,
  // existing files still open for writing but no new entry can be made beside them.
  fs::permissions(locked,
                  fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
  const wxString cut = wxString::FromUTF8((locked / "cut.dq").string());
  // Permission bits do not hold back root, so the export runs without privileges. Its outcome is
  // gathered into one bool, which is what the test asserts, and the details go to standard error
  // when it is false.
  EXPECT_TRUE(in_unprivileged_child([&] {
    log_capture log;
    const bool exported =
        export_frames_as_data_set(parse_frame_list("10:19", 100), wxString::FromUTF8((locked / "cut").string()));
    const bool kept = !exported && res->RES_ASCII_FILENAME->read(nullptr).GetFullPath() == cut &&
                      res->RES_BIN_IM_FILENAME->read(nullptr) == "cut.dxi" &&
                      log.has(wxLOG_Error, "Error opening file for writing " + (locked / "cut.dq").string() +
                                               ": Permission denied.\n") &&
                      res->RES_BUF_FRAMES->read(nullptr) == 10 && base_res_t::file_needs_save(3, nullptr);
    if (!kept)
      std::fprintf(stderr, "exported %d, named %s, %s, %ld frames\n%s\n", exported,
                   (const char *)res->RES_ASCII_FILENAME->read(nullptr).GetFullPath().utf8_str(),
                   (const char *)res->RES_BIN_IM_FILENAME->read(nullptr).utf8_str(), res->RES_BUF_FRAMES->read(nullptr),
                   log.dump().c_str());
    return kept;
  }));
  // Write permission on the folder is needed again before its entries can be removed at clean-up.
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(slurp(locked / "cut.dq"), "old data");
  EXPECT_EQ(slurp(locked / "cut.dxi"), "old frames");
  // Two entries means the failed write left no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 2);
}

TEST_F(frame_export, imported_data_keeps_the_cut_frame_list_and_its_16_bit_values) {
  log_capture log;
  ASSERT_TRUE(try_read_dorvanix_file(write_dicom_document(dir).string())) << log.dump();
  // The export cuts the open document itself, so the values to compare with are captured
  // beforehand.
  const document_frames before = document_frames::capture();
  ASSERT_EQ(before.pixels16.size(), 3u);
  ASSERT_TRUE(export_frames_as_data_set(parse_frame_list("0,2", 3), wxString::FromUTF8((dir / "part").string())));
  // The frames stay in the DICOM file, so the data set records which of them it uses instead of
  // writing a frames file. The list holds their numbers in that file, 0 and 2, not their new
  // places.
  EXPECT_FALSE(fs::exists(dir / "part.dxi"));
  EXPECT_NE(slurp(dir / "part.dq").find("RES_DICOM_FRAME_LIST 0 2\n"), std::string::npos) << slurp(dir / "part.dq");

  ASSERT_TRUE(try_read_dorvanix_file(wxString::FromUTF8((dir / "part.dq").string()))) << log.dump();
  const document_frames after = document_frames::capture();
  ASSERT_EQ(after.pixels16.size(), 2u);
  EXPECT_EQ(after.pixels16[0], before.pixels16[0]);
  EXPECT_EQ(after.pixels16[1], before.pixels16[2]);
  EXPECT_EQ(after.poses[1], before.poses[2]);
}

// Frames chosen from a DICOM series and from volumes of every raw kind (made
// by pydicom, nibabel, tifffile and by hand), exported as a data set over
// lists of ranges, single frames, gaps and ends: every data file written
// reopens on the frames chosen, with their values, when its frames are read
// on one thread and on several.
class exported_frames : public document_fixture {
protected:
  // The source files are made once for the suite, and each of the 198 combinations of 2 thread
  // counts, 9 sources and 11 lists works on its own copy.
  static void SetUpTestSuite() {
    make_suite_files("make_raw_volumes.py", "exported_volumes", &volumes);
    make_suite_files("make_frame_files.py", "exported_series", &series);
  }
  static void TearDownTestSuite() {
    fs::remove_all(volumes);
    fs::remove_all(series);
  }
  void TearDown() override {
    // The thread count is a global that outlives the test, so it is reset even when an assertion
    // ends the test early.
    load_threads = 0;
    document_fixture::TearDown();
  }
  static fs::path volumes, series;
};
fs::path exported_frames::volumes, exported_frames::series;

TEST_F(exported_frames, every_list_reopens_on_the_frames_chosen_on_one_thread_and_on_several) {
  struct source {
    const char *name, *data; // the image data, and the file its samples lie in when apart
  };
  const source sources[] = {{"ct", ""},
                            {"int16.nii", ""},
                            {"int16.nii.gz", ""},
                            {"analyze_gap.hdr", "analyze_gap.img"},
                            {"int16.nrrd", ""},
                            {"uint16_gzip.nrrd", ""},
                            {"uint8_skip.nhdr", "uint8_skip.raw"},
                            {"int16.mhd", "int16.raw"},
                            {"uint16.tif", ""}};
  // Each source has 12 frames, numbered 0 to 11. The middle number of a triple is the step, so
  // "0:11:4" steps by 11 up to 4 and picks frame 0 alone.
  const char *const lists[] = {"0:1,9:10", "1,3,5,7,9,11", "0:2,5:7", "3:8",      "0,11", "11",
                               "0",        "0:11:4",       "10:11",   "2,4:5,11", "0:11"};
  for (const unsigned threads : {1u, 4u})
    for (const source &source : sources)
      for (const char *list : lists) {
        SCOPED_TRACE(std::string(source.name) + " \"" + list + "\" on " + std::to_string(threads) + " threads");
        load_threads = threads;
        log_capture log;
        const fs::path work = dir / "w";
        // The folder is emptied each time, so a part.dq from the previous list cannot be the one
        // reopened.
        fs::remove_all(work);
        const fs::path from = std::string(source.name) == "ct" ? series / "ct" : volumes / source.name;
        fs::create_directories(work);
        fs::copy(from, work / from.filename(), fs::copy_options::recursive);
        if (*source.data) fs::copy(volumes / source.data, work / source.data);
        clear_static_resources();
        base_res_t::make_pending_writes_happen();
        ASSERT_TRUE(read_other_file(wxString::FromUTF8((work / from.filename()).string()))) << log.dump();
        // The values of all 12 frames are taken before the export reduces the open document to the
        // chosen ones.
        const auto whole = frame_values();
        ASSERT_EQ(whole.size(), 12u) << log.dump();
        const frame_selection chosen = parse_frame_list(list, 12);
        const fs::path part = work / "part.dq";
        ASSERT_TRUE(export_frames_as_data_set(chosen, wxString::FromUTF8(part.string()))) << log.dump();
        // The document is emptied before the reopening, so the frames compared below come from the
        // files and not from what the export left in memory.
        clear_static_resources();
        base_res_t::make_pending_writes_happen();
        log.clear();
        const bool reopened = try_read_dorvanix_file(wxString::FromUTF8(part.string()));
        EXPECT_TRUE(reopened) << log.dump();
        // A data file that does not reopen ends this combination only; the remaining ones still
        // run.
        if (!reopened) continue;
        const auto read = frame_values();
        const std::vector<long> picked = chosen.list();
        ASSERT_EQ(read.size(), picked.size());
        // Frame i of the reopened file must equal the original it was picked from: for "0:2,5:7",
        // frame 3 is compared with original frame 5. Comparing inside EXPECT_TRUE keeps a failure
        // from printing whole frames.
        for (size_t i = 0; i < picked.size(); ++i)
          EXPECT_TRUE(read[i] == whole[(size_t)picked[i]]) << "frame " << i << " of " << picked[i];
      }
}

} // namespace
