// A CT of a bone shaft, made by an independent script, grown through every
// slice, surfaced and mapped: the surface ends on the first and the last slice,
// where lines along the normals leave the scan. The averages count only fits
// the data hold: the outer and inner densities average to the soft tissue, no
// vertex keeps a density the scan does not hold, and the wall's thickness and
// density are measured as before.

#include "analysis/grassfire.h"
#include "analysis/object_surfaces.h"
#include "core/no_value.h"
#include "mapping_fixture.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "support/scripted_port.h"
#include "support/tilted_tube.h"
#include "volume/colour_tables.h"
#include "volume/volume_startup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

using stored_values::none;
constexpr double shaft_tissue = 40, shaft_wall_mm = 2.5, shaft_cortex = 1800;

struct shaft_case {
  const char *name;
  long resolution; // the Draw page's surface resolution
};

class shaft_mapping : public series_mapping_fixture, public ::testing::WithParamInterface<shaft_case> {};

// The inverse-variance weighted mean the Thickness page shows.
double page_average(const surface_interp &s, const double *values, const double *errors) {
  double sum = 0, weight = 0;
  if (!s.calc_average_thickness(values, errors, sum, weight) || weight <= 0) return none;
  return sum / weight;
}

TEST_P(shaft_mapping, the_averages_come_from_fits_inside_the_scan) {
  int status = 0;
  const std::string made = command_output("/usr/bin/python3 " + std::string(KEL_SOURCE_DIR) +
                                              "/tests/data/make/make_bone_shaft.py '" + (dir / "ct").string() + "'",
                                          &status);
  ASSERT_EQ(status, 0) << made;
  double low = 0, high = 0; // the scan's values, HU
  ASSERT_TRUE(std::istringstream(made) >> low >> high) << made;
  scripted_port port;
  port_guard guard(&port);
  log_capture log;
  ASSERT_EQ(load_tube_series(dir / "ct" / "shaft_000.dcm"), 120);
  ASSERT_TRUE(frames_ready(120)); // the 8-bit pixels the growing thresholds

  // Grown in 3D from a click on the wall of the middle slice, the cortex (above
  // 200 of 255 in the series' window) with the marrow filled, then surfaced.
  for (int v = 0; v < 256; ++v) {
    colourmap->threshold_flags[v] = v >= 200;
    colourmap->anti_flags[v] = 0;
  }
  colourmap->edge_threshold = 0;
  const long w = res->RES_BUF_WIDTH->read(nullptr), h = res->RES_BUF_HEIGHT->read(nullptr);
  const double pixel_mm = res->RES_XSCALE->read(nullptr) * 10;
  grassfire::segment3(60, (short)(w / 2 + (10 - shaft_wall_mm / 2) / pixel_mm), (short)(h / 2), 0, 0.0);
  base_res_t::make_pending_writes_happen();
  res->RES_SURFACE_RESOLUTION->write(GetParam().resolution);
  surface_changes changes;
  update_current_surface(changes);
  surface_interp *s = res->RES_SURFACE->read(nullptr)[0];
  ASSERT_NE(s, nullptr);
  double z_low = none, z_high = -none;
  for (int64_t i = 0; i < s->surf.np; ++i)
    z_low = std::min(z_low, s->surf.points[i].pos.z), z_high = std::max(z_high, s->surf.points[i].pos.z);
  ASSERT_NEAR(z_low, 0, 1e-6);
  ASSERT_NEAR(z_high, 11.9, 1e-6); // cm: the last slice

  s->calc_thickness(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr, nullptr);
  long measured = 0, valid = 0;
  for (int64_t i = 0; i < s->surf.np; ++i) {
    if (s->surf.points[i].state == state_cap) continue;
    ++measured;
    if (s->vertex_thickness_error[i] == none) continue;
    ++valid;
    const vertex3d &p = s->surf.points[i].pos;
    EXPECT_GE(s->vertex_outer_density[i], low) << "vertex " << i << " at z " << p.z;
    EXPECT_LE(s->vertex_outer_density[i], high) << "vertex " << i << " at z " << p.z;
    if (s->vertex_inner_density_error[i] != none) {
      EXPECT_GE(s->vertex_inner_density[i], low) << "vertex " << i << " at z " << p.z;
      EXPECT_LE(s->vertex_inner_density[i], high) << "vertex " << i << " at z " << p.z;
    }
  }
  std::vector<double> thick;
  for (int64_t i = 0; i < s->surf.np; ++i)
    if (s->vertex_thickness_error[i] != none) thick.push_back(s->vertex_thickness[i]);
  std::printf("shaft, %s: %ld of %ld valid, thickness %.4f mm (median %.4f), density %.1f HU, outer %.2f HU, inner "
              "%.2f HU\n",
              GetParam().name, valid, measured,
              page_average(*s, s->vertex_thickness.get(), s->vertex_thickness_error.get()), median(thick),
              page_average(*s, s->vertex_density.get(), s->vertex_thickness_error.get()),
              res->RES_THICKNESS_A_AVERAGE->read(nullptr), res->RES_THICKNESS_C_AVERAGE->read(nullptr));
  // Only the lines that leave the scan near the cortex are refused.
  EXPECT_GT(valid, 9 * measured / 10);
  // Within the noise of the soft tissue (20 HU a pixel).
  EXPECT_NEAR(res->RES_THICKNESS_A_AVERAGE->read(nullptr), shaft_tissue, 5);
  EXPECT_NEAR(res->RES_THICKNESS_C_AVERAGE->read(nullptr), shaft_tissue, 5);
  // The wall as the Thickness page averages it.
  EXPECT_NEAR(page_average(*s, s->vertex_thickness.get(), s->vertex_thickness_error.get()), shaft_wall_mm, 0.1);
  EXPECT_NEAR(page_average(*s, s->vertex_density.get(), s->vertex_thickness_error.get()), shaft_cortex,
              0.03 * shaft_cortex);
  EXPECT_FALSE(log.contains("No valid thickness fit")) << log.dump();
}

INSTANTIATE_TEST_SUITE_P(surfaces, shaft_mapping,
                         ::testing::Values(shaft_case{"default_resolution", 5}, shaft_case{"super_low", 1}),
                         [](const ::testing::TestParamInfo<shaft_case> &i) { return std::string(i.param.name); });

} // namespace
