// A thick average of 16-bit CT data against scipy: the mean data value of the
// slab's samples, windowed afterwards as the frames are, on an oblique plane
// that crosses from air through the skin into soft tissue, at a narrow window
// and at the default one.

#include "reslice_fixture.h"
#include "support/command_output.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

constexpr int nx = 48, ny = 40, nz = 30;
constexpr double pixel_cm = 0.1, gap_cm = 0.1;
const std::string script = std::string(KEL_TEST_DATA) + "/make/reslice_slab_mean.py";

class reslice_slab_mean : public reslice_fixture {
protected:
  // The script's stack as 16-bit frames at heights 0, 0.1, ... cm, stored as
  // HU + 1024.
  bool load_stack() {
    int status = 0;
    const std::string out = command_output("/usr/bin/python3 " + script + " make '" + dir.string() + "' 2>&1", &status);
    if (status != 0) {
      ADD_FAILURE() << out;
      return false;
    }
    std::ifstream in(dir / "volume.raw", std::ios::binary);
    for (int f = 0; f < nz; ++f) {
      auto *p16 = new unsigned short[nx * ny];
      in.read((char *)p16, nx * ny * 2);
      post_frame(cip_t(nullptr, p16, 0), {0, 0, (float)(f * gap_cm), 0, 0, 0});
    }
    if (!in) return false;
    res->RES_BUF_DICOM->write_no_changeprocs(true);
    res->RES_DICOM_HUM->write_no_changeprocs(1.0);
    res->RES_DICOM_HUB->write_no_changeprocs(-1024.0);
    announce_frames(nx, ny, pixel_cm, pixel_cm);
    return true;
  }

  // scipy's image of plane 0 as it stands, thick with k_half slices a side.
  std::vector<unsigned char> reference(long k_half) {
    const reslice_info &p = plane(0);
    const double spacing = p.slice_half_thickness / (double)k_half;
    vertex3d o, c, r, z;
    p.reslice_to_world(0.5, 0.5, 0, &o);
    p.reslice_to_world(1.5, 0.5, 0, &c);
    p.reslice_to_world(0.5, 1.5, 0, &r);
    p.reslice_to_world(0.5, 0.5, spacing, &z);
    {
      std::ofstream t(dir / "plane.txt");
      t.precision(17);
      t << pixel_cm << ' ' << gap_cm << ' ' << res->RES_DICOM_HUM->value << ' ' << res->RES_DICOM_HUB->value << ' '
        << res->RES_DICOM_WIN_CENTRE->value << ' ' << res->RES_DICOM_WIN_WIDTH->value << ' ' << p.width << ' '
        << p.height;
      for (const vertex3d &v : {o, c - o, r - o, z - o})
        t << ' ' << v.x << ' ' << v.y << ' ' << v.z;
      t << ' ' << k_half << '\n';
    }
    int status = 0;
    const std::string out = command_output("/usr/bin/python3 " + script + " mean '" + dir.string() + "' 2>&1", &status);
    if (status != 0) {
      ADD_FAILURE() << out;
      return {};
    }
    std::ifstream in(dir / "mean.raw", std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(reslice_slab_mean, a_thick_average_of_16_bit_data_is_the_windowed_mean_of_its_slab) {
  ASSERT_TRUE(load_stack());
  const double default_centre = res->RES_DICOM_WIN_CENTRE->value, default_width = res->RES_DICOM_WIN_WIDTH->value;
  struct window_case {
    const char *name;
    double centre, width;
  };
  const window_case cases[] = {
      {"soft tissue window 40 / 400", 40, 400},
      {"the default window", default_centre, default_width},
  };
  // Tilted about both axes, over the trunk's edge: its slab crosses from air
  // through the fat into the tissue, at a slant to the frames.
  plane(0).set_reslice_width(36);
  plane(0).set_reslice_height(30);
  plane(0).set_reslice_linear(true);
  plane(0).set_reslice_plane_position(vertex3d(0.25, 0.15, 1).norm(), {2.6, 2.0, 1.45}, {0, 1, 0}, false);
  plane(0).set_reslice_compound(RESLICE_AVERAGE);
  const double half = 0.3;
  plane(0).set_reslice_slice_half_thickness(half);
  const long k_half = (long)(half / pixel_cm) + 1; // the builder's slices at a slice step of one pixel
  reslice_internals engine(0);
  for (const window_case &w : cases) {
    SCOPED_TRACE(w.name);
    res->RES_DICOM_WIN_CENTRE->write(w.centre);
    res->RES_DICOM_WIN_WIDTH->write(w.width);
    base_res_t::make_pending_writes_happen();
    engine.build_reslice();
    const std::vector<unsigned char> ours = image_of(engine), theirs = reference(k_half);
    ASSERT_EQ(ours.size(), 36u * 30u);
    ASSERT_EQ(theirs.size(), ours.size());
    // The plane holds samples under, inside and over the window's low end.
    EXPECT_GT(std::count(theirs.begin(), theirs.end(), 1), 20);
    EXPECT_GT(std::count_if(theirs.begin(), theirs.end(), [](unsigned char v) { return v > 1; }), 100);
    long same = 0, off = 0, worst = 0;
    std::string first_off;
    for (size_t i = 0; i < ours.size(); ++i) {
      const long d = std::labs((long)ours[i] - (long)theirs[i]);
      same += d == 0;
      worst = std::max(worst, d);
      if (d > 1 && off++ == 0)
        first_off = "pixel " + std::to_string(i % 36) + ", " + std::to_string(i / 36) + ": ours " +
                    std::to_string(ours[i]) + ", scipy " + std::to_string(theirs[i]);
    }
    EXPECT_EQ(off, 0) << "worst " << worst << ", first " << first_off;
    // Rounded as the frames are: a grey level apart only where float sums
    // and double sums fall either side of a half.
    EXPECT_GE(same, (long)ours.size() * 97 / 100) << same << " of " << ours.size();
  }
}

TEST_F(reslice_slab_mean, a_thick_plane_of_16_bit_data_marked_as_doppler_is_built_from_the_frames_shown) {
  // A data file may mark 16-bit frames as Doppler: their slabs compound the
  // levels the frames show, as Doppler frames are compounded, at every
  // compounding.
  ASSERT_TRUE(load_stack());
  res->RES_BUF_DOPPLER->write(true);
  base_res_t::make_pending_writes_happen();
  plane(0).set_reslice_width(36);
  plane(0).set_reslice_height(30);
  plane(0).set_reslice_plane_position(vertex3d(0.25, 0.15, 1).norm(), {2.6, 2.0, 1.45}, {0, 1, 0}, false);
  plane(0).set_reslice_slice_half_thickness(0.3);
  for (reslice_compounding_t compound : {RESLICE_AVERAGE, RESLICE_MAXIMUM, RESLICE_MINIMUM}) {
    SCOPED_TRACE(int(compound));
    plane(0).set_reslice_compound(compound);
    reslice_internals engine(0);
    engine.build_reslice();
    const std::vector<unsigned char> image = image_of(engine);
    ASSERT_EQ(image.size(), 36u * 30u);
    EXPECT_GT(std::count_if(image.begin(), image.end(), [](unsigned char v) { return v > 0; }), 100);
  }
}

} // namespace
