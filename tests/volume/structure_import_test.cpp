// DICOM structure sets and segmentations made by pydicom become contour
// objects of the CT series they were drawn on.

#include "objects_fixture.h"

#include "analysis/surface_import.h"
#include "volume/dicom_object_file.h"

#include <algorithm>

namespace {

class structure_import : public objects_fixture {
protected:
  long check(const char *name) { return dicom_utility::read_dicom_object_data(wxFileName(vtest::data(name)), true); }
  long import(const char *name) { return dicom_utility::read_dicom_object_data(wxFileName(vtest::data(name)), false); }
  static long check_at(const std::string &path) {
    return dicom_utility::read_dicom_object_data(wxFileName(wxString::FromUTF8(path)), true);
  }
  static long import_at(const std::string &path) {
    return dicom_utility::read_dicom_object_data(wxFileName(wxString::FromUTF8(path)), false);
  }
};

// Where each element with this tag begins (explicit VR little endian), in
// file order.
std::vector<size_t> tag_offsets(const std::vector<unsigned char> &bytes, uint16_t group, uint16_t element) {
  std::vector<size_t> at;
  const unsigned char tag[4] = {(unsigned char)(group & 0xff), (unsigned char)(group >> 8),
                                (unsigned char)(element & 0xff), (unsigned char)(element >> 8)};
  for (size_t i = 0; i + 8 <= bytes.size(); ++i)
    if (std::equal(tag, tag + 4, bytes.begin() + (long)i)) at.push_back(i);
  return at;
}

// Offsets just past each Referenced ROI Number (IS: a 16-bit length).
std::vector<size_t> roi_items_closed(const std::vector<unsigned char> &bytes) {
  std::vector<size_t> ends;
  for (size_t i : tag_offsets(bytes, 0x3006, 0x0084))
    ends.push_back(i + 8 + (bytes[i + 6] | bytes[i + 7] << 8));
  return ends;
}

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

// Objects that already hold contours, to see which ones an import touches.
class cut_short_import : public structure_import {
protected:
  void fill_objects(long first, long count) {
    for (long o = first; o < first + count; ++o) {
      contour c;
      c.closed = true;
      c.vertices = {vertex2d(2, 2), vertex2d(2 + o, 2), vertex2d(2 + o, 9)};
      object(o).name = wxString::Format("Old %ld", o);
      object(o).colour = colour_t(1, 2, 3);
      object(o).sets.clear();
      object(o).insert_at_frame(ct20_frame(1), c);
    }
    updated_object(true, true, false, -1, -1, -1, true);
    base_res_t::make_pending_writes_happen();
  }
  // Whether the object is as fill_objects left it.
  ::testing::AssertionResult untouched(long o) {
    const contour_set *s = set_at(o, ct20_frame(1));
    if (object(o).name != wxString::Format("Old %ld", o)) return ::testing::AssertionFailure() << object(o).name;
    if (object(o).sets.size() != 1 || !s || s->contours.size() != 1 || s->contours[0].vertices.size() != 3)
      return ::testing::AssertionFailure() << "object " << o << " has other contours";
    return ::testing::AssertionSuccess();
  }
  // The first `keep` bytes as `name` in the scratch folder, then the check
  // pass over them with Yes to any question.
  long check_cut(std::vector<unsigned char> bytes, size_t keep, const std::string &name, std::string *path) {
    bytes.resize(std::min(keep, bytes.size()));
    *path = at(name);
    vtest::spit(*path, bytes);
    port.questions.clear();
    port.answers = {wxYES};
    log->clear();
    return check_at(*path);
  }
  // A check pass over a file that holds no structure whole says so, asks
  // nothing and lets nothing be imported.
  void expect_nothing_whole(long checked, long labels, const std::string &path) {
    EXPECT_EQ(checked, 0);
    EXPECT_TRUE(port.questions.empty());
    EXPECT_TRUE(logged(ended_early(0, labels, path))) << log->dump();
    EXPECT_EQ(log->entries().size(), 1u) << log->dump();
  }
  static std::string ended_early(long read, long of, const std::string &path) {
    return "The file ends early: only " + std::to_string(read) + " of " + std::to_string(of) +
           " structures were read from '" + path + "'.";
  }
};

// rtstruct_three.dcm holds the ROI Contour items of Spleen (object 7), Liver
// (5) and Kidney (6) in that order; each is whole once its Referenced ROI
// Number has been read.
TEST_F(cut_short_import, a_structure_set_cut_short_fills_only_the_rois_it_holds_whole) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  set_current_object(5);
  const std::vector<unsigned char> bytes = vtest::slurp(vtest::data("objects/rtstruct_three.dcm"));
  const std::vector<size_t> closed = roi_items_closed(bytes);
  ASSERT_EQ(closed.size(), 3u);
  struct row {
    size_t keep;
    long whole;
    std::vector<long> filled; // objects that take their ROI
    std::string question;     // the overwrite lines
  };
  const row rows[] = {
      {bytes.size() * 4 / 10, 0, {}, ""},
      {closed[0] + 20, 1, {7}, "  'Old 7' will be replaced with 'Spleen'\n"},
      {closed[1], 2, {5, 7}, "  'Old 5' will be replaced with 'Liver'\n  'Old 7' will be replaced with 'Spleen'\n"},
      {bytes.size() - 1,
       2,
       {5, 7},
       "  'Old 5' will be replaced with 'Liver'\n  'Old 7' will be replaced with 'Spleen'\n"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(::testing::Message() << "kept " << r.keep << " of " << bytes.size() << " bytes");
    fill_objects(5, 3);
    std::string path;
    const long checked = check_cut(bytes, r.keep, "rtstruct_cut.dcm", &path);
    if (r.whole == 0) {
      expect_nothing_whole(checked, 3, path);
    } else {
      EXPECT_EQ(checked, 3);
      ASSERT_EQ(port.questions.size(), 1u);
      EXPECT_EQ(port.questions[0], "Loading this DICOM file will overwrite the contours in the following object(s):\n" +
                                       r.question + "Do you want to continue?");
      EXPECT_TRUE(log->entries().empty()) << log->dump();
      // Spleen, the last ROI, is always among those held: all three objects.
      EXPECT_EQ(import_at(path), 3);
      EXPECT_TRUE(logged(ended_early(r.whole, 3, path))) << log->dump();
    }
    for (long o = 5; o < 8; ++o) {
      if (std::find(r.filled.begin(), r.filled.end(), o) == r.filled.end()) {
        EXPECT_TRUE(untouched(o)) << o;
        continue;
      }
      EXPECT_EQ(set_at(o, ct20_frame(1)), nullptr) << o;
      EXPECT_FALSE(object(o).sets.empty()) << o;
    }
    if (std::find(r.filled.begin(), r.filled.end(), 7) != r.filled.end()) {
      EXPECT_EQ(object(7).name, "Spleen");
      EXPECT_NE(set_at(7, ct20_frame(8)), nullptr);
    }
    if (std::find(r.filled.begin(), r.filled.end(), 5) != r.filled.end()) {
      EXPECT_EQ(object(5).name, "Liver");
      EXPECT_TRUE(has_vertex(set_at(5, ct20_frame(5)), 10.5, 12.5));
    }
  }
}

// seg_two.dcm: 2048 bytes of pixel data at its end, four frames of 512 bytes:
// Bone on slices 4 and 5, Tissue on 6 and 7. Its Pixel Data length is also
// rewritten past the end of the file or to undefined.
TEST_F(cut_short_import, a_segmentation_cut_short_fills_only_the_segments_it_holds_whole) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  const std::vector<unsigned char> written = vtest::slurp(vtest::data("objects/seg_two.dcm"));
  const std::vector<size_t> pixels = tag_offsets(written, 0x7fe0, 0x0010);
  ASSERT_EQ(pixels.size(), 1u);
  // OB: a 32-bit length after the VR and two reserved bytes.
  const size_t length_at = pixels[0] + 8;
  ASSERT_EQ(written.size() - length_at - 4, 2048u);
  struct row {
    uint32_t length; // 0: as written
    double keep;     // of the file's bytes
    long whole;
  };
  const row rows[] = {
      {0, 0.50, 0},          {0, 0.95, 1},           {0xfffffff0u, 0.50, 0}, {0xfffffff0u, 0.95, 1},
      {0xfffffff0u, 1.0, 2}, {0xffffffffu, 0.95, 0}, {0xffffffffu, 0.50, 0},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(::testing::Message() << "length " << std::hex << r.length << std::dec << ", kept " << r.keep);
    fill_objects(0, 2);
    std::vector<unsigned char> bytes = written;
    if (r.length) vtest::poke(bytes, length_at, r.length);
    std::string path;
    const long checked = check_cut(bytes, (size_t)(r.keep * (double)bytes.size()), "seg_cut.dcm", &path);
    if (r.whole == 0) {
      expect_nothing_whole(checked, 2, path);
      EXPECT_TRUE(untouched(0));
      EXPECT_TRUE(untouched(1));
      continue;
    }
    ASSERT_EQ(checked, 2);
    ASSERT_EQ(port.questions.size(), 1u);
    EXPECT_EQ(port.questions[0],
              wxString("Loading this DICOM file will overwrite the contours in the following object(s):\n"
                       "  'Old 0' will be replaced with 'Bone'\n") +
                  (r.whole == 2 ? "  'Old 1' will be replaced with 'Tissue'\n" : "") + "Do you want to continue?");
    // The objects the import used, up to the last segment it held whole.
    EXPECT_EQ(import_at(path), r.whole);
    EXPECT_EQ(object(0).name, "Bone");
    EXPECT_NEAR(area_at(0, ct20_frame(4)), 253, 1.0); // the disc of radius 9
    EXPECT_EQ(object(0).sets.size(), 2u);
    if (r.whole == 2) {
      EXPECT_EQ(object(1).name, "Tissue");
      EXPECT_NE(set_at(1, ct20_frame(6)), nullptr);
      EXPECT_FALSE(logged(ended_early(2, 2, path)));
    } else {
      EXPECT_TRUE(untouched(1));
      EXPECT_TRUE(logged(ended_early(1, 2, path))) << log->dump();
    }
  }
}

// A segmentation cut short that holds Bone (object 0) but not Tissue tells an
// import of several files that it filled one object: the next file takes
// object 1 rather than leaving it as it was between the two files.
TEST_F(cut_short_import, the_next_file_follows_the_last_structure_a_file_cut_short_held) {
  ASSERT_NO_FATAL_FAILURE(load_ct20());
  fill_objects(0, 3);
  std::vector<unsigned char> bytes = vtest::slurp(vtest::data("objects/seg_two.dcm"));
  bytes.resize(bytes.size() * 95 / 100);
  const std::string path = at("seg_cut.dcm");
  vtest::spit(path, bytes);
  port.answer = wxYES;
  wxArrayString files;
  files.push_back(wxString::FromUTF8(path));
  files.push_back(wxString::FromUTF8(vtest::data("objects/one/liver.nii.gz")));
  import_objects_from_files(files, 3);
  EXPECT_EQ(object(0).name, "Bone");
  EXPECT_EQ(object(1).name, "liver");
  EXPECT_TRUE(untouched(2));
  EXPECT_EQ(res->CURRENT_OBJECT->read(nullptr), 0);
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

// Cut anywhere inside its ROI Contour Sequence, the walk knows the file ended
// early and hands over only the ROIs whose items it read to their close.
TEST(structure_parse, a_cut_inside_the_contours_is_told_and_keeps_only_whole_rois) {
  const std::vector<unsigned char> bytes = vtest::slurp(vtest::data("objects/rtstruct_three.dcm"));
  EXPECT_FALSE(dicom_object_parse(bytes.data(), bytes.size(), true).ended_early);
  const std::vector<size_t> closed = roi_items_closed(bytes);
  const std::vector<size_t> sequence = tag_offsets(bytes, 0x3006, 0x0039);
  ASSERT_EQ(sequence.size(), 1u);
  for (size_t keep = sequence[0] + 1; keep < bytes.size(); ++keep) {
    const dicom_object_file f = dicom_object_parse(bytes.data(), keep, true);
    const size_t whole = (size_t)std::count_if(closed.begin(), closed.end(), [&](size_t e) { return e <= keep; });
    ASSERT_TRUE(f.ended_early) << keep;
    ASSERT_EQ(f.rois.size(), whole) << keep;
    ASSERT_EQ(f.labels.size(), 3u) << keep;
    const std::vector<bool> read = structures_read(f);
    ASSERT_EQ((size_t)std::count(read.begin(), read.end(), true), whole) << keep;
  }
}

TEST(seg_bytes, packed_size_in_64_bits) {
  EXPECT_EQ(seg_bytes_needed(512, 512, 10), 327680);
  EXPECT_EQ(seg_bytes_needed(3, 3, 1), 2); // 9 bits
  EXPECT_EQ(seg_bytes_needed(65535, 65535, 4294967295L), -1);
  EXPECT_EQ(seg_bytes_needed(-1, 3, 1), -1);
}

} // namespace
