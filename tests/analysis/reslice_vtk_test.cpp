// Reslice images against VTK's vtkImageReslice on the same voxels: an 8-bit
// stack written by nibabel and read through the NIfTI reader, cut by oblique
// planes, linear, nearest and thick maximum.

#include "reslice_fixture.h"
#include "support/scripted_port.h"

#include "resources/frame_pose.h"
#include "tools/bench/run_python.h"
#include "volume/document_files.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Loads the stack once per test, dumps its voxels to volume.raw and keeps the transform from world
// to voxel index. The VTK side works wholly in index coordinates: its volume has unit spacing, and
// the plane's axes carry the pixel and frame scale. SetUp must have finished before index_of,
// vtk_image or in_last_pixels is used, as they rely on to_frame0, dz, nx and ny.
class reslice_vtk : public reslice_fixture {
protected:
  void SetUp() override {
    reslice_fixture::SetUp();
    // The port belongs to this fixture, so the previous one is kept for TearDown to put back
    // before the fixture is destroyed.
    old_port = set_ui_port(&port);
    const std::filesystem::path copy = dir / "stack.nii.gz";
    std::filesystem::copy_file(std::string(KEL_TEST_DATA) + "/nifti/reslice_stack.nii.gz", copy);
    ASSERT_TRUE(read_other_file(wxString::FromUTF8(copy.string())));
    ASSERT_EQ(res->RES_BUF_FRAMES->value, 40);
    nx = res->RES_BUF_WIDTH->value;
    ny = res->RES_BUF_HEIGHT->value;
    ASSERT_EQ(nx * ny, 96 * 80);
    // The voxels as the reslicing sees them: each frame's 8-bit pixels.
    std::ofstream raw(dir / "volume.raw", std::ios::binary);
    // Frames are written one after another, which makes the frame number the slowest axis, as the
    // script's reshape(40, ny, nx) expects.
    for (long f = 0; f < 40; ++f) {
      bufp->images[(size_t)f].update();
      raw.write((const char *)bufp->images[(size_t)f].ptr->pixels, nx * ny);
    }
    // World to voxel index: frame 0's pixel centres and the frame spacing.
    to_frame0 = frame_to_world(bufp->positions[0].get()).invertT();
    // Frame 1's origin seen from frame 0. The sign is kept so that the index rises with the frame
    // number whichever way the stack runs: with dz = -0.1, a point at z = -0.2 gets index 2.
    dz = (to_frame0 * (frame_to_world(bufp->positions[1].get()) * vertex3d(0, 0, 0))).z;
    ASSERT_NEAR(std::fabs(dz), 0.1, 1e-6);
  }
  void TearDown() override {
    set_ui_port(old_port);
    reslice_fixture::TearDown();
  }
  vertex3d index_of(const vertex3d &world) const {
    const vertex3d q = to_frame0 * world;
    // Frame coordinates start at a pixel's corner, while VTK puts samples at whole indices. The
    // centre of pixel 0 lies at half a pixel width, so 0.5 - 0.5 gives index 0.
    return vertex3d(q.x / res->RES_XSCALE->value - 0.5, q.y / res->RES_YSCALE->value - 0.5, q.z / dz);
  }

  // VTK's image of plane 0 as it stands, with n slab slices spaced `spacing` cm.
  std::vector<float> vtk_image(bool linear, int slices, double spacing) {
    const reslice_info &p = plane(0);
    vertex3d o, c, r, z;
    p.reslice_to_world(0.5, 0.5, 0, &o);
    p.reslice_to_world(1.5, 0.5, 0, &c);
    p.reslice_to_world(0.5, 1.5, 0, &r);
    // A single slice has no spacing, and a zero offset would leave the third axis empty and the
    // matrix singular. Any nonzero length serves there.
    p.reslice_to_world(0.5, 0.5, spacing > 0 ? spacing : 1, &z);
    const vertex3d io = index_of(o), axes[3] = {index_of(c) - io, index_of(r) - io, index_of(z) - io};
    std::ostringstream m;
    m.precision(17);
    // Written row by row: the first three columns are the index steps for one output column, row
    // and slab slice, the fourth is the centre of output pixel 0.
    for (int row = 0; row < 3; ++row) {
      for (const vertex3d &a : axes)
        m << (row == 0 ? a.x : row == 1 ? a.y : a.z) << ", ";
      m << (row == 0 ? io.x : row == 1 ? io.y : io.z) << ", ";
    }
    m << "0, 0, 0, 1";
    std::ostringstream py;
    // The background of -1 lies below any 8-bit voxel, so the caller can tell pixels outside the
    // volume from black ones.
    py << vtk_volume_py << R"(
import numpy as np
from vtkmodules.vtkImagingCore import vtkImageReslice
from vtkmodules.vtkCommonMath import vtkMatrix4x4
from vtkmodules.util import numpy_support
d = ')" << dir.string()
       << R"('
v = np.fromfile(d + '/volume.raw', dtype=np.uint8).reshape(40, )"
       << ny << ", " << nx << R"().astype(np.int16)
img = volume_image(v, (1.0, 1.0, 1.0))
m = vtkMatrix4x4()
m.DeepCopy([)"
       << m.str() << R"(])
r = vtkImageReslice()
r.SetInputData(img)
r.SetResliceAxes(m)
r.SetOutputSpacing(1, 1, 1)
r.SetOutputOrigin(0, 0, 0)
r.SetOutputExtent(0, )"
       << p.width - 1 << ", 0, " << p.height - 1 << R"(, 0, 0)
r.SetOutputScalarType(10)
r.SetBackgroundLevel(-1)
)" << (linear ? "r.SetInterpolationModeToLinear()\n" : "r.SetInterpolationModeToNearestNeighbor()\n")
       << (slices > 1 ? "r.SetSlabNumberOfSlices(" + std::to_string(slices) + ")\nr.SetSlabModeToMax()\n" : "")
       << R"(r.Update()
out = numpy_support.vtk_to_numpy(r.GetOutput().GetPointData().GetScalars()).astype(np.float32)
out.tofile(d + '/vtk.raw')
)";
    std::string printed;
    if (!run_python(py.str(), dir, &printed)) return {};
    std::vector<float> out((size_t)(p.width * p.height));
    std::ifstream(dir / "vtk.raw", std::ios::binary).read((char *)out.data(), (std::streamsize)(out.size() * 4));
    return out;
  }

  // Whether a slice of pixel i samples the outer half of a frame's last row
  // or column, where a frame's edge pixel is taken as it stands while VTK
  // still interpolates along the edge.
  bool in_last_pixels(size_t i, int slices, double spacing) const {
    // The slab is centred on the plane: 7 slices give k from -3 to 3, and a single slice gives
    // only k = 0. One slice in the edge band rules out the whole pixel, since the maximum may come
    // from it.
    for (int k = -(slices / 2); k <= slices / 2; ++k) {
      vertex3d w;
      plane(0).reslice_to_world((double)(i % (size_t)plane(0).width) + 0.5, (double)(i / (size_t)plane(0).width) + 0.5,
                                k * spacing, &w);
      const vertex3d ix = index_of(w);
      // Index nx - 1 is the centre of the last column, so only its outer half lies beyond.
      if (ix.x > (double)nx - 1 || ix.y > (double)ny - 1) return true;
    }
    return false;
  }

  scripted_port port;
  ui_port *old_port = nullptr;
  long nx = 0, ny = 0;
  matrix16d to_frame0;
  double dz = 0;
};

TEST_F(reslice_vtk, oblique_planes_match_vtk_image_reslice) {
  struct vtk_case {
    const char *name;
    vertex3d normal, up;
    bool linear;
    double half; // slab half thickness, cm
  };
  const vtk_case cases[] = {
      {"linear", {0.3, -0.4, 0.87}, {0.2, 1, 0.1}, true, 0},
      {"linear, steep", {0.9, 0.2, 0.25}, {0, 0.3, 1}, true, 0},
      {"nearest (no exact ties on this plane)", {0.3, -0.4, 0.87}, {0.2, 1, 0.1}, false, 0},
      {"thick maximum", {0.25, 0.35, 0.9}, {1, 0.1, 0}, true, 0.2},
  };
  const double xs = res->RES_XSCALE->value;
  // The middle of the stack.
  const vertex3d middle =
      frame_to_world(bufp->positions[20].get()) * vertex3d(nx * xs / 2, ny * res->RES_YSCALE->value / 2, 0);
  for (const vtk_case &c : cases) {
    SCOPED_TRACE(c.name);
    plane(0).set_reslice_width(120);
    plane(0).set_reslice_height(100);
    plane(0).set_reslice_linear(c.linear);
    plane(0).set_reslice_slice_half_thickness(c.half);
    plane(0).set_reslice_plane_position(c.normal, middle, c.up, false);
    reslice_internals engine(0);
    const std::vector<unsigned char> ours = image_of(engine);
    ASSERT_EQ(ours.size(), 12000u);
    int slices = 1;
    double spacing = 0;
    if (c.half > 0) {
      // Puts the outermost slices exactly at the half thickness, less than a pixel apart. With
      // 0.08 cm pixels, 0.2 / 0.08 = 2.5 gives k = 3, so 7 slices about 0.067 cm apart.
      const long k = (long)(c.half / xs) + 1;
      slices = (int)(2 * k + 1);
      spacing = c.half / (double)k;
    }
    const std::vector<float> theirs = vtk_image(c.linear, slices, spacing);
    ASSERT_EQ(theirs.size(), 12000u);
    long compared = 0, differ = 0;
    double worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      // A zero of ours may be either a black voxel or a place outside the stack, so such pixels
      // are left out.
      if (ours[i] == 0 || theirs[i] < 0 || in_last_pixels(i, slices, spacing)) continue;
      ++compared;
      const double d = std::fabs(ours[i] - theirs[i]);
      worst = std::max(worst, d);
      // Our levels are whole numbers while VTK's keep their fraction, so 100 against 100.6 passes.
      if (d > 1.0) ++differ;
    }
    // Keeps the test from passing because nearly every pixel was skipped.
    EXPECT_GT(compared, 4000);
    EXPECT_EQ(differ, 0) << "worst " << worst << " of " << compared;
  }
}

} // namespace
