// Hostile numbers in surface files written by Python: PLY points and normals
// (ASCII and binary), PLY landmark and curve comments, VRML points and
// normals, and the matrix and rotation companions. A mesh with such a number
// is refused whole; a landmark or curve only costs itself.

#include "hostile_values.h"

#include "support/log_capture.h"
#include "surface/wrl_object.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

enum class refusal { whole_file, landmark, curve };

struct file_entry {
  const char *name; // the fixture's stem, before the value's key
  const char *ext;
  refusal item;
  const char *message;       // with the file's path for %s
  const char *named_ext = 0; // the file the message names, when not the mesh (a companion)
};

const file_entry file_entries[] = {
    {"ply_ascii_point", "ply", refusal::whole_file,
     "Could not parse ply file %s: its points and normals must be " GEOMETRY_RULE},
    {"ply_binary_point", "ply", refusal::whole_file,
     "Could not parse ply file %s: its points and normals must be " GEOMETRY_RULE},
    {"ply_binary_normal", "ply", refusal::whole_file,
     "Could not parse ply file %s: its points and normals must be " GEOMETRY_RULE},
    {"wrl_point", "wrl", refusal::whole_file,
     "Could not parse VRML file %s: its points and normals must be " GEOMETRY_RULE},
    {"wrl_normal", "wrl", refusal::whole_file,
     "Could not parse VRML file %s: its points and normals must be " GEOMETRY_RULE},
    {"mtx", "ply", refusal::whole_file, "Could not use transform file %s: its values must be " GEOMETRY_RULE, "mtx"},
    {"euler", "ply", refusal::whole_file, "Could not use transform file %s: its values must be " GEOMETRY_RULE,
     "euler"},
    {"ply_landmark", "ply", refusal::landmark,
     "Ignoring landmark \"Tip\" in ply file %s: its position and normal must be " GEOMETRY_RULE},
    {"ply_curve", "ply", refusal::curve,
     "Ignoring curve \"Rim\" in ply file %s: its points and normals must be " GEOMETRY_RULE},
};

bool all_finite(const std::vector<vertex3d> &v) {
  for (const vertex3d &p : v)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  return true;
}

class surface_file_values : public testing::TestWithParam<std::tuple<file_entry, hostile_value>> {};

TEST_P(surface_file_values, a_hostile_number_is_refused_and_nothing_of_its_item_kept) {
  const file_entry &e = std::get<0>(GetParam());
  const hostile_value &v = std::get<1>(GetParam());
  const std::string stem = std::string(KEL_TEST_DATA "/hostile/") + e.name + "_" + v.key;
  const std::string path = stem + "." + e.ext;
  const std::string named = e.named_ext ? stem + "." + e.named_ext : path;
  const std::string message = wxString::Format(e.message, named).utf8_string();

  wrl_object w;
  log_capture log;
  const bool ok = std::string(e.ext) == "ply" ? w.parse_ply_file(path) : w.parse_wrl_file(path);
  const bool whole = e.item == refusal::whole_file;
  EXPECT_EQ(ok, !(v.refused && whole)) << log.dump();
  EXPECT_EQ(log.has(wxLOG_Warning, message), v.refused) << log.dump();

  if (v.refused && whole) {
    EXPECT_TRUE(w.points.empty() && w.normals.empty() && w.triangles.empty() && w.landmarks.empty());
    EXPECT_EQ(w.n_points + w.n_normals + w.n_triangles, 0);
    return;
  }
  // The mesh itself was fine: it is all there, and no number read is hostile.
  EXPECT_EQ(w.n_points, 4);
  EXPECT_EQ(w.n_triangles, 4);
  EXPECT_TRUE(all_finite(w.points) && all_finite(w.normals));
  std::vector<wxString> names;
  for (const wrl_landmark_t &l : w.landmarks) {
    names.push_back(l.name);
    EXPECT_TRUE(all_finite({l.position, l.normal}));
  }
  for (const wrl_curve_t &c : w.curves) {
    names.push_back(c.name);
    EXPECT_TRUE(all_finite(c.points) && all_finite(c.normals));
  }
  using names_t = std::vector<wxString>;
  const names_t landmark_names = v.refused ? names_t{"Base"} : names_t{"Base", "Tip"};
  const names_t curve_names = v.refused ? names_t{"Seam"} : names_t{"Rim", "Seam"};
  if (e.item == refusal::landmark) EXPECT_EQ(names, landmark_names);
  if (e.item == refusal::curve) EXPECT_EQ(names, curve_names);
}

INSTANTIATE_TEST_SUITE_P(entries, surface_file_values,
                         testing::Combine(testing::ValuesIn(file_entries), testing::ValuesIn(hostile_values)),
                         entry_value_name<file_entry>);

} // namespace
