// Hostile numbers in a shape model: a point of its mean mesh, or a mean or
// basis value of its mode file. The model is refused whole with a warning
// naming the file, and no model is left loaded.

#include "hostile_values.h"

#include "support/file_text.h"
#include "support/log_capture.h"
#include "surface/model_fixture.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

enum class part { mesh_point, mode_mean, mode_basis };

struct model_entry {
  const char *name;
  part where;
  int result;          // parse_ply_and_ssm_files's result when refused
  const char *message; // with the refused file's path for %s
};

const model_entry model_entries[] = {
    {"mesh_point", part::mesh_point, 1, "Could not parse body of ply file %s: its points must be " GEOMETRY_RULE},
    {"mode_mean", part::mode_mean, 2, "Could not use SSM file %s: its mean and basis values must be " GEOMETRY_RULE},
    {"mode_basis", part::mode_basis, 2, "Could not use SSM file %s: its mean and basis values must be " GEOMETRY_RULE},
};

// The value as the little-endian float a mode file holds (a finite value too
// large for a float becomes the largest float, still far beyond the bound).
std::string float_bytes(const char *text) {
  double d = std::strtod(text, nullptr);
  if (std::isfinite(d) && std::fabs(d) > FLT_MAX) d = std::copysign(FLT_MAX, d);
  const float f = float(d);
  std::string b(4, '\0');
  std::memcpy(b.data(), &f, 4); // the test machine is little-endian, as the files are
  return b;
}

class model_values : public model_fixture, public testing::WithParamInterface<std::tuple<model_entry, hostile_value>> {
protected:
  void SetUp() override {
    model_fixture::SetUp();
    dir = fresh_test_dir("kel_hostile_model");
  }
  void TearDown() override {
    model_fixture::TearDown();
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_P(model_values, a_hostile_number_refuses_the_model) {
  const model_entry &e = std::get<0>(GetParam());
  const hostile_value &v = std::get<1>(GetParam());
  std::string mesh = slurp(fixtures() / "model_ascii.ply");
  std::string modes = slurp(fixtures() / "model_ascii.ssm");
  ASSERT_FALSE(mesh.empty() || modes.size() < 40);
  // The modes file: 3 x 20 variables, then the mean, the eigenvalues and the
  // basis rows of 3 modes each.
  if (e.where == part::mesh_point) {
    const std::string first = "\n2 -0.80000001192092896 18.200000762939453";
    const size_t at = mesh.find(first);
    ASSERT_NE(at, std::string::npos);
    mesh.replace(at, first.size(), std::string("\n2 ") + v.text + " 18.200000762939453");
  } else {
    const size_t at = e.where == part::mode_mean ? 8 + 4 * 5 : 8 + 4 * 60 + 4 * 3 + 4 * 7;
    modes.replace(at, 4, float_bytes(v.text));
  }
  const fs::path ply = dir / "model.ply", ssm = dir / "model.ssm";
  std::ofstream(ply, std::ios::binary) << mesh;
  std::ofstream(ssm, std::ios::binary) << modes;

  log_capture log;
  fit_model &m = model();
  const int r = m.parse_ply_and_ssm_files(ply.string());
  const std::string refused_file = (e.where == part::mesh_point ? ply : ssm).string();
  EXPECT_EQ(r, v.refused ? e.result : 0) << log.dump();
  EXPECT_EQ(log.has(wxLOG_Warning, wxString::Format(e.message, refused_file).utf8_string()), v.refused) << log.dump();
  // Nothing of a refused model stays: no mesh, no modes, no surface shown.
  const bool loaded = m.model_object.n_points > 0 || m.n_modes > 0 || res->RES_SURFACE->read(nullptr)[200];
  EXPECT_EQ(loaded, !v.refused);
  for (const vertex3d &p : m.model_object.warped_points)
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  for (float x : m.ssm_mean)
    EXPECT_TRUE(std::isfinite(x));
}

INSTANTIATE_TEST_SUITE_P(entries, model_values,
                         testing::Combine(testing::ValuesIn(model_entries), testing::ValuesIn(hostile_values)),
                         entry_value_name<model_entry>);

} // namespace
