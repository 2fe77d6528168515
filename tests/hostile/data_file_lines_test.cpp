// Hostile numbers in the lines of a data file: a landmark, a surface
// landmark's normal, a fiducial, a curve point's normal, the free reslice
// plane's normal, an ortho plane's centre, a frame pose and a contour vertex
// each cost only their own item, with a warning that quotes the line; the
// probe calibration and the 3D view's direction are settings of the whole
// document, which is then refused.

#include "hostile_values.h"

#include "core/dynabuf.h"
#include "core/landmark.h"
#include "core/objects.h"
#include "core/reslice_info.h"
#include "resources/res_catalogue.h"
#include "support/document_fixture.h"
#include "support/log_capture.h"
#include "volume/data_file.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

bool has_landmark(const char *name) {
  for (const landmark_t &l : *res->RES_LANDMARKS->value)
    if (l.name == name) return true;
  return false;
}

bool has_contour(int object, int frame) {
  for (const contour_set &s : res->RES_OBJECT->value[object].sets)
    if (s.frame == frame && !s.contours.empty()) return true;
  return false;
}

struct line_entry {
  const char *name;
  const char *from; // a line of the fixture document
  const char *to;   // that line with the value at "@"
  // The warning before the line; nullptr when the whole file is refused.
  const char *warning;
  std::function<bool()> kept; // whether the line's item is in the document
};

const line_entry line_entries[] = {
    {"landmark", "LANDMARK 1.250000 2.500000 3.750000 Apex", "LANDMARK 1.250000 @ 3.750000 Apex",
     "Ignoring values that are not " GEOMETRY_RULE " in LANDMARK line: ", [] { return has_landmark("Apex"); }},
    {"surface_landmark_normal", "LANDMARK SURF 2 0.500000 0.250000 1.000000 0.000000 0.600000 0.800000 Ridge top",
     "LANDMARK SURF 2 0.500000 0.250000 1.000000 0.000000 @ 0.800000 Ridge top",
     "Ignoring values that are not " GEOMETRY_RULE " in LANDMARK line: ", [] { return has_landmark("Ridge top"); }},
    {"fiducial", "FIDUCIAL -1.000000 0.500000 2.000000 Nasion", "FIDUCIAL -1.000000 0.500000 @ Nasion",
     "Ignoring values that are not " GEOMETRY_RULE " in FIDUCIAL line: ", [] { return has_landmark("Nasion"); }},
    {"curve_normal", "0.75000000 0.50000000 1.00000000 0.00000000 0.60000000 0.80000000 Left ridge line",
     "0.75000000 0.50000000 1.00000000 @ 0.60000000 0.80000000 Left ridge line",
     "Ignoring values that are not " GEOMETRY_RULE " in CURVE line: ", [] { return !res->RES_CURVE->value->empty(); }},
    {"reslice_normal", "RESLICE 0 256 200 0.000000 0.000000 1.000000 0.400000",
     "RESLICE 0 256 200 @ 0.000000 1.000000 0.400000",
     "Ignoring values that are not " GEOMETRY_RULE " in RESLICE line: ",
     [] {
       // Nothing of the line: neither the plane's place nor its size.
       const reslice_info &p = res->RES_RESLICE->value[0];
       return p.centre == vertex3d(0.4, 0.3, 7.5) || p.width == 256;
     }},
    {"reslice_centre", "RESLICE 1 0.400000 0.300000 7.500000", "RESLICE 1 0.400000 @ 7.500000",
     "Ignoring values that are not " GEOMETRY_RULE " in RESLICE line: ",
     [] { return res->RES_RESLICE->value[1].centre.x == 0.4; }},
    // A frame keeps its place in the list; only its pose is dropped.
    {"frame_pose", "IM 1000 0.250000 -0.500000 0.125000", "IM 1000 0.250000 -0.500000 @",
     "Ignoring values that are not " GEOMETRY_RULE " in image IM line: ",
     [] {
       const float *p = bufp->pose_of(1);
       return p && p[0] == 0.25f;
     }},
    {"contour_vertex", "CONT 0 3 1 2.00 6.00 6.50", "CONT 0 3 1 2.00 @ 6.50",
     "Ignoring values that are not " GEOMETRY_RULE " in CONT line: ", [] { return has_contour(0, 3); }},
    {"calibration", "RES_XTRANS 0.000000", "RES_XTRANS @", nullptr, [] { return res->RES_XTRANS->value != 0; }},
    {"view_direction", "RES_OUTLINE_VIEWZ_X 0.000000", "RES_OUTLINE_VIEWZ_X @", nullptr,
     [] { return res->RES_OUTLINE_VIEWZ_X->value != 0; }},
};

std::string with_value(std::string text, const char *value) {
  const size_t at = text.find('@');
  return text.replace(at, 1, value);
}

class data_file_values : public document_fixture,
                         public testing::WithParamInterface<std::tuple<line_entry, hostile_value>> {
protected:
  void SetUp() override {
    document_fixture::SetUp();
    fs::copy_file(fs::path(KEL_TEST_DATA) / "dq" / "posed.dxi", dir / "posed.dxi");
  }
  // The fixture document with one line changed.
  fs::path variant(const std::string &from, const std::string &to) {
    std::string text = slurp(fs::path(KEL_TEST_DATA) / "dq" / "posed.dq");
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(dir / "variant.dq", std::ios::binary) << text;
    return dir / "variant.dq";
  }
  // The whole line of the variant that holds `part`.
  std::string line_with(const std::string &part) {
    const std::string text = slurp(dir / "variant.dq");
    const size_t at = text.find(part);
    const size_t begin = text.rfind('\n', at) + 1, end = text.find('\n', at);
    return text.substr(begin, end - begin);
  }
};

TEST_P(data_file_values, a_hostile_number_costs_its_item_with_a_warning) {
  const line_entry &e = std::get<0>(GetParam());
  const hostile_value &v = std::get<1>(GetParam());
  const std::string changed = with_value(e.to, v.text);
  const fs::path file = variant(e.from, changed);
  const std::string line = line_with(changed);

  log_capture log;
  const bool read = try_read_dorvanix_file(file.string());
  if (!e.warning) {
    // A setting of the whole document: the file is refused as one with a
    // word for a number is, and the document stays empty.
    EXPECT_EQ(read, !v.refused) << log.dump();
    EXPECT_EQ(log.has(wxLOG_Error, "Failed when reading " + line), v.refused) << log.dump();
    EXPECT_EQ(e.kept(), !v.refused);
    if (v.refused) EXPECT_TRUE(bufp->images.empty());
    return;
  }
  ASSERT_TRUE(read) << log.dump();
  EXPECT_EQ(log.has(wxLOG_Warning, e.warning + line), v.refused) << log.dump();
  EXPECT_EQ(e.kept(), !v.refused);
  // The rest of the document is there.
  EXPECT_EQ(bufp->images.size(), 120u);
  EXPECT_EQ(res->RES_OBJECT->value[1].name, "Left kidney");
  if (std::string(e.name) == "frame_pose") {
    ASSERT_EQ(bufp->positions.size(), 120u);
    const float *p = bufp->pose_of(1);
    for (int k = 0; k < 6 && v.refused; ++k)
      EXPECT_EQ(p[k], 0.0f) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(entries, data_file_values,
                         testing::Combine(testing::ValuesIn(line_entries), testing::ValuesIn(hostile_values)),
                         entry_value_name<line_entry>);

} // namespace
