// The transfer function a new user first sees (the default preset shipped in the
// "volumes" folder) on a CT: soft tissue faint enough to see bone through a body's
// depth of it, yet not invisible, and bone opaque within a few millimetres.

#include "core/volume_object.h"
#include "resources/res_catalogue.h"
#include "support/store_fixture.h"
#include "view3d/logic/volume_setup.h"
#include "volume/volume_maps.h"
#include "volume/volume_presets.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using default_volume = catalogue_fixture;

// The display window (centre, width in HU) written in a preset file.
void preset_window(const std::string &path, double *centre, double *width) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    double v = 0;
    words >> key >> v;
    if (key == "RES_DICOM_WIN_CENTRE") *centre = v;
    if (key == "RES_DICOM_WIN_WIDTH") *width = v;
  }
}

TEST_F(default_volume, shows_bone_through_soft_tissue) {
  const std::string data = KEL_SOURCE_DIR "/data";
  const std::filesystem::path config = std::filesystem::temp_directory_path() / "kel_default_volume_none";
  res->RES_EXEC_DIR->write(wxString(data));
  res->RES_CONFIG_DIR->write(wxString(config.string()));
  const wxArrayString items = volume_preset_items(data, config.string());
  ASSERT_GT(items.size(), 4u);
  reset_volume_properties(res->RES_VOLUME->value, -1, items);
  double centre = 0, width = 0;
  preset_window(data + "/volumes/" + std::string(items[4].utf8_str()) + ".ini", &centre, &width);
  ASSERT_GT(width, 0);

  // A 512 x 512 CT of 0.7 mm pixels at the default translucency: opacity per voxel.
  std::vector<float> rgba(1024), material(768);
  create_volume_maps(rgba.data(), translucency_factor(res->RES_VOLUME_TRANSLUCENCY->value),
                     map_step_scale(1, 1, 512, 512), material.data());
  auto alpha = [&](double hu) {
    const double v = std::clamp((hu - (centre - width / 2)) / width * 255, 0.0, 255.0);
    return double(rgba[4 * size_t(std::lround(v)) + 3]);
  };
  auto through = [&](double hu, double cm) { return std::pow(1 - alpha(hu), cm / 0.07); };
  EXPECT_EQ(alpha(-1000), 0) << "air";
  for (double hu = 20; hu <= 60; hu += 10) {
    EXPECT_GE(through(hu, 10), 0.3) << "10 cm of soft tissue at " << hu << " HU hides what lies behind";
    EXPECT_LE(through(hu, 30), 0.9) << "30 cm of soft tissue at " << hu << " HU is not seen";
  }
  for (double hu = 700; hu <= 1500; hu += 200)
    EXPECT_LE(through(hu, 0.5), 0.2) << "5 mm of bone at " << hu << " HU";
}

} // namespace
