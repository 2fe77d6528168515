// Where frames cross a reslice plane, the snapping of a point to those
// crossings, and the saving of a plane's image.

#include "reslice_fixture.h"
#include "support/write_passes.h"

#include "support/command_output.h"
#include "volume/colour_tables.h"
#include "volume/image_toolkit.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Checks the line along which a frame crosses a reslice plane, from bscan_intersection, and how
// snap_landmark moves a point onto the nearest such line. Tests load frames, make an engine for
// plane 0, set that plane's fields directly and then ask the engine, which answers from those
// fields without an image being built first. The results are image positions, which the helpers
// turn back into world points so that expected values can be given in centimetres. A derived
// fixture further down builds a real image and checks the files it is saved to.
class reslice_lines : public reslice_fixture {
protected:
  // One 10 x 8 frame of 0.1 cm pixels at the identity pose: it spans x 0 to 1
  // and y 0 to 0.8 cm of the world plane z = 0 (frame row h at y = 0.8).
  void one_frame() {
    add_frames(10, 8, 0.1, 0.1, {{0, 0, 0, 0, 0, 0}}, [](int, int x, int) { return 1 + x; });
  }
  // Sets the fields without going through the plane's setters. Directions may be given at any
  // nonzero length since they are normalised here, and located must be true or bscan_intersection
  // finds nothing.
  static void place(reslice_info &p, vertex3d n, vertex3d c, vertex3d u) {
    p.normal = n.norm();
    p.centre = c;
    p.up = u.norm();
    p.located = true;
  }
  // The world point of a reslice image position on the plane.
  static vertex3d world(const reslice_info &p, vertex2d at) {
    vertex3d w;
    p.reslice_to_world(at.x, at.y, 0, &w);
    return w;
  }
};

void expect_near(vertex3d a, vertex3d b, const std::string &what) {
  EXPECT_NEAR(a.x, b.x, 1e-9) << what;
  EXPECT_NEAR(a.y, b.y, 1e-9) << what;
  EXPECT_NEAR(a.z, b.z, 1e-9) << what;
}

} // namespace

TEST_F(reslice_lines, a_frame_crosses_the_plane_along_its_edges_in_their_order) {
  one_frame();
  reslice_internals e(0, 64, 64);
  const double s = std::sqrt(0.5);
  // The order of the ends is part of the result: a cut from side to side starts at x = 0, and one
  // from top to bottom starts at row h, y = 0.8. The last two cases pin down a corner lying
  // exactly on the plane, which counts as being above it. With the other three above as well there
  // is no crossing; with them below, both ends fall on that corner.
  const struct {
    const char *name;
    vertex3d n, c, u;
    bool found;
    vertex3d end0, end1; // world points of ends[0] and ends[1]
  } cases[] = {
      {"left-right cut", {0, 1, 0}, {0.5, 0.4, 0}, {0, 0, 1}, true, {0, 0.4, 0}, {1, 0.4, 0}},
      {"top-bottom cut", {1, 0, 0}, {0.5, 0.4, 0}, {0, 0, 1}, true, {0.5, 0.8, 0}, {0.5, 0, 0}},
      {"frame in the plane", {0, 0, 1}, {0.5, 0.4, 0}, {0, 1, 0}, false, {}, {}},
      {"frame parallel and off", {0, 0, 1}, {0.5, 0.4, 0.3}, {0, 1, 0}, false, {}, {}},
      {"three corners above a plane through the fourth", {s, s, 0}, {0, 0, 0}, {0, 0, 1}, false, {}, {}},
      {"three corners below a plane through the fourth", {-s, -s, 0}, {0, 0, 0}, {0, 0, 1}, true, {0, 0, 0}, {0, 0, 0}},
  };
  for (const auto &c : cases) {
    place(plane(0), c.n, c.c, c.u);
    vertex2d ends[2];
    ASSERT_EQ(e.bscan_intersection(0, ends), c.found) << c.name;
    // A miss has no end points to compare.
    if (!c.found) continue;
    expect_near(world(plane(0), ends[0]), c.end0, std::string(c.name) + " ends[0]");
    expect_near(world(plane(0), ends[1]), c.end1, std::string(c.name) + " ends[1]");
  }
}

TEST_F(reslice_lines, a_frame_without_a_pose_or_an_unlocated_plane_leaves_the_ends_alone) {
  one_frame();
  reslice_internals e(0, 64, 64);
  place(plane(0), {0, 1, 0}, {0.5, 0.4, 0}, {0, 0, 1});
  // One frame means one pose, so index 1 is already one past the last.
  const struct {
    const char *name;
    long frame;
    bool located;
  } cases[] = {{"index = number of poses", 1, true}, {"negative index", -1, true}, {"plane not located", 0, false}};
  for (const auto &c : cases) {
    plane(0).located = c.located;
    // Recognisable values that a miss must not overwrite.
    vertex2d ends[2] = {{-7, -7}, {-8, -8}};
    EXPECT_FALSE(e.bscan_intersection(c.frame, ends)) << c.name;
    EXPECT_EQ(ends[0].x, -7) << c.name;
    EXPECT_EQ(ends[1].y, -8) << c.name;
  }
}

TEST_F(reslice_lines, the_correction_switched_on_without_a_pending_one_uses_the_recorded_pose) {
  // The pose moves the frame by 0.2 cm in x and turns it by 30 degrees, so falling back to an
  // identity pose would show.
  add_frames(10, 8, 0.1, 0.1, {{0.2, 0, 0, 30, 0, 0}}, [](int, int, int) { return 9; });
  reslice_internals e(0, 64, 64);
  place(plane(0), {0, 1, 0}, {0.5, 0.4, 0}, {0, 0, 1});
  vertex2d off[2], on[2];
  ASSERT_TRUE(e.bscan_intersection(0, off));
  e.set_reslice_plane_pressure(true);
  // A null value means that no correction is pending, which is the condition this test is about.
  ASSERT_EQ(res->RES_CORRELATION->value, nullptr);
  ASSERT_TRUE(e.bscan_intersection(0, on));
  for (int i = 0; i < 2; ++i) {
    // Compared exactly, since both calls should run the same arithmetic on the same pose.
    EXPECT_EQ(on[i].x, off[i].x);
    EXPECT_EQ(on[i].y, off[i].y);
  }
  // The recorded pose: the frame's corner 0 sits at (0.2, 0, 0), turned 30 degrees.
  const vertex3d corner0 = world(plane(0), off[0]);
  // (The pose is stored in floats.)
  EXPECT_NEAR(corner0.y, 0.4, 1e-7);
  // The frame's left edge leaves (0.2, 0) leaning 30 degrees back from the y axis, so at y = 0.4
  // it has moved by 0.4 tan 30 = 0.2309 and x is about -0.0309.
  EXPECT_NEAR(corner0.x, 0.2 - 0.4 * std::tan(30 * geometry::pi / 180), 1e-7);
}

// 100 random poses under a calibration against numpy
// (tests/data/reslice/make_bscan_table.py).
TEST_F(reslice_lines, random_poses_match_an_independent_computation) {
  // The header gives the frame size and pixel scales, six calibration values, then the plane's
  // normal, centre, up direction and image size, each group after a label that is read into word
  // and dropped.
  std::ifstream in(KEL_TEST_DATA "/reslice/bscan_random.txt");
  ASSERT_TRUE(in.good());
  std::string word;
  int w = 0, h = 0;
  double xs = 0, ys = 0, cal[6], n[3], c[3], u[3];
  long pw = 0, ph = 0;
  in >> word >> w >> h >> xs >> ys >> word;
  for (double &v : cal)
    in >> v;
  in >> word >> n[0] >> n[1] >> n[2] >> c[0] >> c[1] >> c[2] >> u[0] >> u[1] >> u[2] >> pw >> ph;
  struct row {
    std::vector<float> pose;
    int found = 0;
    double e[4] = {};
  };
  std::vector<row> rows;
  std::string line;
  // The extractions above stop before the line break, so this takes the rest of the header line;
  // otherwise the loop would parse it as a first, empty row.
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream s(line);
    row r;
    double p[6];
    s >> word >> p[0] >> p[1] >> p[2] >> p[3] >> p[4] >> p[5] >> r.found;
    r.pose.assign(p, p + 6);
    // End coordinates are read only for a frame marked as crossing.
    if (r.found)
      for (double &v : r.e)
        s >> v;
    rows.push_back(r);
  }
  // A short or misread table must fail here instead of quietly testing fewer poses.
  ASSERT_EQ(rows.size(), 100u);
  // The calibration is in place before the frames are added, and written without running change
  // callbacks.
  for (auto [r, v] : {std::pair{res->RES_XTRANS, cal[0]},
                      {res->RES_YTRANS, cal[1]},
                      {res->RES_ZTRANS, cal[2]},
                      {res->RES_AZIMUTH, cal[3]},
                      {res->RES_ELEVATION, cal[4]},
                      {res->RES_ROLL, cal[5]}})
    r->write_no_changeprocs(v);
  std::vector<std::vector<float>> poses;
  for (const row &r : rows)
    poses.push_back(r.pose);
  add_frames(w, h, xs, ys, poses, [](int, int, int) { return 5; });
  reslice_internals e(0, (int)pw, (int)ph);
  place(plane(0), {n[0], n[1], n[2]}, {c[0], c[1], c[2]}, {u[0], u[1], u[2]});
  // The table's ends are positions in an image of this size, so the plane has to have it too.
  plane(0).width = pw;
  plane(0).height = ph;
  int crossing = 0;
  for (size_t f = 0; f < rows.size(); ++f) {
    vertex2d ends[2];
    const bool found = e.bscan_intersection((long)f, ends);
    // Stops at the first disagreement, since the end points mean nothing unless both sides agree
    // that there is a crossing.
    ASSERT_EQ(found, rows[f].found == 1) << "frame " << f;
    if (!found) continue;
    ++crossing;
    EXPECT_NEAR(ends[0].x, rows[f].e[0], 1e-9) << f;
    EXPECT_NEAR(ends[0].y, rows[f].e[1], 1e-9) << f;
    EXPECT_NEAR(ends[1].x, rows[f].e[2], 1e-9) << f;
    EXPECT_NEAR(ends[1].y, rows[f].e[3], 1e-9) << f;
  }
  EXPECT_GT(crossing, 30); // the table tests crossings, not only misses
}

TEST_F(reslice_lines, a_point_snaps_to_the_nearest_crossing) {
  // Two frames 0.2 cm apart along z; the plane y = 0.4 cuts each along x.
  add_frames(10, 8, 0.1, 0.1, {{0, 0, -0.1f, 0, 0, 0}, {0, 0, 0.1f, 0, 0, 0}}, [](int, int, int) { return 3; });
  reslice_internals e(0, 64, 64);
  place(plane(0), {0, 1, 0}, {0.5, 0.4, 0}, {0, 0, 1});
  vertex2d a[2], b[2];
  ASSERT_TRUE(e.bscan_intersection(0, a));
  ASSERT_TRUE(e.bscan_intersection(1, b));
  // The last point lies half a segment length past a[1], on the line that carries frame 0's
  // crossing.
  const vertex2d mid_a = (a[0] + a[1]) / 2, mid_b = (b[0] + b[1]) / 2, beyond = a[1] + (a[1] - a[0]) * 0.5;
  // The midpoint ties and goes to the lower index. The weights 0.3 and 0.7 put the second point
  // nearer frame 1. The third is shifted away from frame 1, so frame 0 wins, and it must land on
  // the end a[1], not on the line's extension beyond it.
  const struct {
    const char *name;
    vertex2d point;
    long frame;
    vertex2d snapped;
  } cases[] = {
      {"equally near: the lower frame", (mid_a + mid_b) / 2, 0, mid_a},
      {"nearer the second frame", mid_a * 0.3 + mid_b * 0.7, 1, mid_b},
      {"beyond a segment's end", beyond + (mid_a - mid_b) * 0.1, 0, a[1]},
  };
  for (const auto &c : cases) {
    // snap_landmark moves its argument in place, so each case works on a copy.
    vertex2d p = c.point;
    EXPECT_EQ(e.snap_landmark(p), c.frame) << c.name;
    EXPECT_NEAR(p.x, c.snapped.x, 1e-9) << c.name;
    EXPECT_NEAR(p.y, c.snapped.y, 1e-9) << c.name;
  }
}

TEST_F(reslice_lines, nothing_to_snap_to_leaves_the_point) {
  add_frames(10, 8, 0.1, 0.1, {{0, 0, 0, 0, 0, 0}}, [](int, int, int) { return 3; });
  reslice_internals e(0, 64, 64);
  place(plane(0), {0, 1, 0}, {0.5, 0.4, 0}, {0, 0, 1});
  plane(0).located = false;
  // Both numbers are exact in binary, so the checks for an untouched point can use plain equality.
  // The same point serves both halves of the test.
  vertex2d p{12.5, -3.25};
  EXPECT_EQ(e.snap_landmark(p), -1);
  EXPECT_EQ(p.x, 12.5);
  EXPECT_EQ(p.y, -3.25);
  plane(0).located = true;
  // Now the plane is located but there are no frames. The write is flushed before the call so that
  // the engine sees the count of zero.
  res->RES_BUF_FRAMES->write_no_changeprocs(0);
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(e.snap_landmark(p), -1);
  EXPECT_EQ(p.x, 12.5);
  EXPECT_EQ(p.y, -3.25);
}

namespace {

// Error output is merged in because ImageMagick's compare prints its metric there. A failing
// command is reported together with its output, and compare also exits with a nonzero status when
// images differ.
std::string run(const std::string &command) {
  int status = 0;
  std::string out = command_output(command + " 2>&1", &status);
  EXPECT_EQ(status, 0) << command << "\n" << out;
  return out;
}

} // namespace

// Adds a finished 300 x 200 image to the plane tests, for checking the files written from it.
// ImageMagick's command line tools read those files back, so the check doesn't rely on the code
// that wrote them.
class reslice_saves : public reslice_lines {
protected:
  // A 300 x 200 plane through a stack of frames with a ramp of grey levels.
  void SetUp() override {
    reslice_lines::SetUp();
    add_stack(64, 64, 0.05, {-0.1f, 0.0f, 0.1f}, [](int f, int x, int y) { return 1 + (x * 3 + y + 40 * f) % 250; });
    engine = std::make_unique<reslice_internals>(0, 300, 200);
    // Direct field writes build nothing, so the engine is told to build from them below. The
    // assertions then make sure that every test starts with a valid image of the full width.
    place(plane(0), {0, 1, 0}, {1.6, 1.6, 0}, {0, 0, 1});
    plane(0).width = 300;
    plane(0).height = 200;
    engine->set_reslice_plane_from_current_info(false);
    ASSERT_TRUE(engine->valid);
    ASSERT_EQ(engine->built_width, 300);
  }
  void TearDown() override {
    // The engine goes before the base fixture takes down what it was built on.
    engine.reset();
    reslice_lines::TearDown();
  }
  std::string file(const char *name) const { return (dir / name).string(); }
  std::unique_ptr<reslice_internals> engine;
};

TEST_F(reslice_saves, each_format_is_written_at_the_planes_size) {
  // The last column is the format name that identify reports; BMP3 is its name for version 3
  // bitmaps.
  const struct {
    const char *name;
    wxBitmapType type;
    const char *magick;
  } cases[] = {{"r.png", wxBITMAP_TYPE_PNG, "PNG"},
               {"r.jpeg", wxBITMAP_TYPE_JPEG, "JPEG"},
               {"r.bmp", wxBITMAP_TYPE_BMP, "BMP3"},
               {"r.tiff", wxBITMAP_TYPE_TIFF, "TIFF"}};
  for (const auto &c : cases) {
    engine->reslice_file_name_chosen(chosen_pass(file(c.name)), file(c.name), c.type);
    EXPECT_EQ(run("identify -format '%m %w %h' '" + file(c.name) + "'"), std::string(c.magick) + " 300 200") << c.name;
  }
  // JPEG's quality setting can be read back from the file, and 95 is what the save must use.
  EXPECT_EQ(run("identify -format '%Q' '" + file("r.jpeg") + "'"), "95");
  // The picture is the image through the colour tables, row 0 first: compared
  // with the mapping written as a plain PPM.
  std::vector<unsigned char> rgb(300 * 200 * 3);
  colourmap->map_to_rgb(engine->image, 300, 200, rgb.data(), 300, 200, 1);
  {
    // The inner block closes the stream, so the file is complete on disk before compare opens it.
    std::ofstream ppm(file("expected.ppm"), std::ios::binary);
    ppm << "P6\n300 200\n255\n";
    ppm.write((const char *)rgb.data(), (std::streamsize)rgb.size());
  }
  // AE counts the pixels that differ, so 0 means identical pictures. This works for PNG because it
  // is lossless; the JPEG could not be compared this way.
  EXPECT_EQ(run("compare -metric AE '" + file("expected.ppm") + "' '" + file("r.png") + "' null:"), "0");
  // The image is not flat: a wrong row order would show.
  EXPECT_NE(run("identify -format '%[fx:minima.r==maxima.r]' '" + file("r.png") + "'"), "1");
  // The toolkit's other readers are still there: a TIFF stack and the icons' formats load.
  EXPECT_EQ(toolkit_page_count(KEL_TEST_DATA "/image/stack100.tif"), 100);
  for (wxBitmapType t :
       {wxBITMAP_TYPE_BMP, wxBITMAP_TYPE_PNG, wxBITMAP_TYPE_JPEG, wxBITMAP_TYPE_TIFF, wxBITMAP_TYPE_PNM})
    EXPECT_NE(wxImage::FindHandler(t), nullptr) << t;
  EXPECT_TRUE(wxImage(KEL_TEST_DATA "/image/rgb.png", wxBITMAP_TYPE_PNG).IsOk());
}

TEST_F(reslice_saves, a_plane_without_a_valid_image_saves_black) {
  // The old pixels are still in memory, but a stale image must not reach the file: it keeps the
  // plane's size and every channel's maximum is 0.
  engine->valid = false;
  engine->reslice_file_name_chosen(chosen_pass(file("black.png")), file("black.png"), wxBITMAP_TYPE_PNG);
  EXPECT_EQ(run("identify -format '%w %h %[fx:maxima.r] %[fx:maxima.g] %[fx:maxima.b]' '" + file("black.png") + "'"),
            "300 200 0 0 0");
}

TEST_F(reslice_saves, a_buffer_that_cannot_be_had_is_reported_and_writes_nothing) {
  log_capture log;
  // Past the range of a 32-bit int, and with 200 rows a picture of 600,000,000,000 pixels, more
  // than can be allocated.
  plane(0).width = 3000000000L;
  engine->reslice_file_name_chosen(chosen_pass(file("huge.png")), file("huge.png"), wxBITMAP_TYPE_PNG);
  EXPECT_TRUE(log.has(wxLOG_Error, "Error allocating buffer for saving reslice image file.\n")) << log.dump();
  // The failure has to come before the file is created, or an empty one would be left behind.
  EXPECT_FALSE(std::filesystem::exists(file("huge.png")));
  // Puts back the width that the engine was built with before the fixture is taken down.
  plane(0).width = 300;
}
