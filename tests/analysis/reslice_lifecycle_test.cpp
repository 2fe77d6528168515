// When builders build: public and private planes, coarse sampling while a
// plane is dragged, failures, changes that arrive during a build, and the
// same image on every number of threads.

#include "reslice_fixture.h"
#include "support/scripted_port.h"

#include "core/long_progress.h"
#include "volume/colour_tables.h"

namespace {

class reslice_lifecycle : public reslice_fixture {
protected:
  // Sixteen frames 0.1 cm apart with a pattern that differs from pixel to pixel.
  static void patterned_stack(int n = 16) {
    std::vector<float> z;
    for (int k = 0; k < n; ++k)
      z.push_back(0.1f * (float)k);
    add_stack(64, 64, 0.1, z, [](int f, int x, int y) { return 1 + (x * 7 + y * 13 + f * 29 + x * y) % 250; });
  }
  // Whether pixel pairs (2c, 2c + 1) of every row agree, as a step of 2 makes them.
  static bool pairs_agree(const std::vector<unsigned char> &im, long w) {
    for (size_t i = 0; i + 1 < im.size(); i += 2)
      if ((long)(i % (size_t)w) + 1 < w && im[i] != im[i + 1]) return false;
    return true;
  }
};

TEST_F(reslice_lifecycle, without_frames_there_is_no_image) {
  reslice_internals pub(0), priv(-1);
  EXPECT_EQ(pub.reslice(), nullptr);
  EXPECT_EQ(priv.reslice(), nullptr);
  EXPECT_EQ(pub.info->engine, &pub);
}

TEST_F(reslice_lifecycle, a_public_image_is_read_never_built_a_private_one_builds_on_demand) {
  patterned_stack();
  reslice_internals pub(0);
  ASSERT_NE(pub.reslice(), nullptr);
  pub.valid = false;
  EXPECT_EQ(pub.reslice(), nullptr);
  EXPECT_FALSE(pub.valid);

  reslice_internals priv(-1);
  EXPECT_EQ(priv.info->id, -1);
  EXPECT_TRUE(priv.info->located); // placed for the fewest voxels
  EXPECT_EQ(priv.info->width, 66); // 64 pixels and a pixel each side
  EXPECT_FALSE(priv.valid);        // nothing built yet
  const unsigned char *fine = priv.reslice();
  ASSERT_NE(fine, nullptr);
  EXPECT_FALSE(pairs_agree(image_of(priv), priv.info->width));
  priv.override_xy_res(2);
  EXPECT_FALSE(priv.valid);
  const std::vector<unsigned char> coarse = image_of(priv);
  ASSERT_EQ(coarse.size(), size_t(66 * 66));
  EXPECT_TRUE(pairs_agree(coarse, 66));
  // Moving a private plane only marks it stale.
  priv.info->set_reslice_plane_cent(priv.info->centre + vertex3d(0, 0, 0.05), true);
  EXPECT_FALSE(priv.valid);
  pub.override_xy_res(3); // public planes ignore it
  EXPECT_EQ(pub.xy_res, 1);
}

TEST_F(reslice_lifecycle, dragging_builds_coarse_and_the_release_builds_full) {
  patterned_stack();
  reslice_internals engine(0);
  plane(0).set_reslice_width(64);
  plane(0).set_reslice_height(64);
  plane(0).set_reslice_plane_position({0, 0, 1}, {3.2, 3.2, 0.75}, {0, 1, 0}, true);
  ASSERT_FALSE(pairs_agree(image_of(engine), 64));
  colourmap->override_dynamic_resolutions(2, 2);
  res->RES_DYNAMIC_UPDATE->write(true);
  EXPECT_EQ(engine.xy_res, 2);
  EXPECT_TRUE(engine.valid); // the steps wait for the next change
  plane(0).set_reslice_plane_cent({3.2, 3.2, 0.85}, true);
  EXPECT_TRUE(pairs_agree(image_of(engine), 64));
  res->RES_DYNAMIC_UPDATE->write(false);
  EXPECT_EQ(engine.xy_res, 1);
  EXPECT_FALSE(pairs_agree(image_of(engine), 64));
}

TEST_F(reslice_lifecycle, a_failed_allocation_is_logged_and_leaves_no_image) {
  patterned_stack();
  reslice_internals engine(0);
  log_capture log;
  reslice_internals::fail_frame_records = true;
  plane(0).set_reslice_width(100);
  EXPECT_TRUE(log.has(wxLOG_Error, "Failed to allocate buffer for image rasterisation information.")) << log.dump();
  EXPECT_EQ(engine.reslice(), nullptr);
  EXPECT_FALSE(engine.busy);
  reslice_internals::fail_frame_records = false;
  plane(0).set_reslice_width(101);
  EXPECT_NE(engine.reslice(), nullptr);
}

TEST_F(reslice_lifecycle, sizes_a_builder_cannot_make_give_no_image) {
  patterned_stack();
  reslice_internals engine(0);
  for (long side : {1L, 0L, -5L, 16385L}) {
    SCOPED_TRACE(side);
    plane(0).set_reslice_width(side);
    EXPECT_EQ(engine.reslice(), nullptr);
    plane(0).set_reslice_width(40);
    EXPECT_NE(engine.reslice(), nullptr);
  }
}

// A port whose progress updates let a plane change in, as a dialog's events would.
struct meddling_port final : ui_port {
  std::function<void()> during;
  int question(const wxString &, const wxString &, bool) override { return wxYES; }
  bool confirm(const wxString &, const wxString &) override { return true; }
  void message(const wxString &, const wxString &) override {}
  void progress_begin(const wxString &, const wxString &, int, bool) override {}
  bool progress_update(int, const wxString &) override {
    if (during) {
      auto f = std::move(during);
      during = nullptr;
      f();
    }
    return true;
  }
  bool progress_pulse(const wxString &message) override { return progress_update(-1, message); }
  void progress_resume() override {}
  void progress_end() override {}
  int choice(const wxString &, const wxString &, const wxArrayString &, int initial) override { return initial; }
  wxString file_chooser(const wxString &, const wxString &, const wxString &, const wxString &, bool, int *) override {
    return {};
  }
  wxString dir_chooser(const wxString &, const wxString &) override { return {}; }
};

int64_t slow_now = 0;
int64_t slow_clock() { return slow_now += 300000; }

TEST_F(reslice_lifecycle, a_change_during_a_build_is_followed_by_one_fresh_build) {
  patterned_stack();
  plane(0).set_reslice_slice_half_thickness(0.4);
  plane(0).set_reslice_width(50);
  meddling_port port;
  bool stale_seen = false;
  port.during = [&] {
    plane(0).set_reslice_width(70);
    stale_seen = !plane(0).engine->valid && plane(0).engine->reslice() == nullptr;
  };
  ui_port *old = set_ui_port(&port);
  const auto old_clock = long_progress::clock_us;
  long_progress::clock_us = slow_clock;
  reslice_internals engine(0);
  long_progress::clock_us = old_clock;
  set_ui_port(old);
  EXPECT_TRUE(stale_seen);
  EXPECT_TRUE(engine.valid);
  EXPECT_EQ(engine.built_width, 70);
  EXPECT_NE(engine.reslice(), nullptr);
}

TEST_F(reslice_lifecycle, every_thread_count_gives_the_same_image) {
  patterned_stack(24);
  struct mode {
    const char *name;
    bool linear;
    double half;
    reslice_compounding_t compound;
    int width, height;
    vertex3d normal;
  };
  // Oblique planes with ragged sizes, few rows (fewer than bands) among them.
  const mode modes[] = {
      {"thin linear", true, 0, RESLICE_MAXIMUM, 131, 97, {0.3, 0.5, 0.8}},
      {"thin nearest", false, 0, RESLICE_MAXIMUM, 77, 120, {-0.4, 0.2, 0.9}},
      {"thick average", true, 0.15, RESLICE_AVERAGE, 131, 97, {0.3, 0.5, 0.8}},
      {"thick maximum", true, 0.2, RESLICE_MAXIMUM, 64, 65, {0.1, -0.6, 0.7}},
      {"thick minimum, nearest", false, 0.1, RESLICE_MINIMUM, 90, 40, {0.5, 0.5, 0.5}},
      {"three rows", true, 0, RESLICE_MAXIMUM, 100, 3, {0.2, 0.1, 0.95}},
  };
  for (const mode &m : modes) {
    SCOPED_TRACE(m.name);
    plane(0).set_reslice_width(m.width);
    plane(0).set_reslice_height(m.height);
    plane(0).set_reslice_linear(m.linear);
    plane(0).set_reslice_slice_half_thickness(m.half);
    plane(0).set_reslice_compound(m.compound);
    plane(0).set_reslice_plane_position(m.normal, {3.2, 3.0, 1.1}, {0, 1, 0}, false);
    std::vector<std::vector<unsigned char>> images;
    for (unsigned t : {1u, 2u, 3u, 5u, 8u, 0u}) {
      reslice_internals::threads = t;
      reslice_internals engine(0);
      images.push_back(image_of(engine));
      ASSERT_EQ(images.back().size(), size_t(m.width * m.height));
    }
    EXPECT_GT(std::count_if(images[0].begin(), images[0].end(), [](unsigned char p) { return p > 0; }),
              m.width * m.height / 8);
    for (size_t k = 1; k < images.size(); ++k)
      EXPECT_EQ(images[k], images[0]) << k;
  }
  reslice_internals::threads = 0;
}

// One builder moved through planes of other sizes and modes keeps its working
// arrays between builds: each image is the one a new builder makes.
TEST_F(reslice_lifecycle, a_builder_that_builds_again_gives_what_a_new_one_gives) {
  patterned_stack(24);
  reslice_internals::threads = 4;
  reslice_internals kept(0);
  struct step {
    int width, height;
    double half;
    reslice_compounding_t compound;
  };
  const step steps[] = {{120, 90, 0.2, RESLICE_AVERAGE},
                        {60, 50, 0, RESLICE_MAXIMUM},
                        {120, 90, 0, RESLICE_MAXIMUM},
                        {140, 100, 0.1, RESLICE_MAXIMUM},
                        {60, 50, 0.2, RESLICE_AVERAGE}};
  for (const step &s : steps) {
    SCOPED_TRACE(s.width);
    // The same plane for the kept builder (plane 0) and a new one (plane 1).
    for (int k : {1, 0}) {
      plane(k).set_reslice_width(s.width);
      plane(k).set_reslice_height(s.height);
      plane(k).set_reslice_linear(true);
      plane(k).set_reslice_slice_half_thickness(s.half);
      plane(k).set_reslice_compound(s.compound);
      plane(k).set_reslice_plane_position({0.2, 0.4, 0.85}, {3.0, 3.1, 1.2}, {0, 1, 0}, false);
    }
    const std::vector<unsigned char> again = image_of(kept);
    reslice_internals fresh(1);
    ASSERT_EQ(again.size(), size_t(s.width * s.height));
    EXPECT_GT(std::count_if(again.begin(), again.end(), [](unsigned char p) { return p > 0; }), 100);
    EXPECT_EQ(again, image_of(fresh));
  }
  reslice_internals::threads = 0;
}

TEST_F(reslice_lifecycle, builders_go_in_any_order) {
  patterned_stack();
  for (int order = 0; order < 3; ++order) {
    SCOPED_TRACE(order);
    auto *a = new reslice_internals(0);
    auto *b = new reslice_internals(3);
    auto *c = new reslice_internals(-1);
    ASSERT_NE(c->reslice(), nullptr);
    if (order == 0) delete a, delete b, delete c;
    if (order == 1) delete c, delete b, delete a;
    if (order == 2) delete b, delete c; // a stays for the catalogue to free
    if (order < 2) {
      EXPECT_EQ(plane(0).engine, nullptr);
      EXPECT_EQ(plane(3).engine, nullptr);
    }
  }
  // The pages' engines: only the shown page's planes keep theirs.
  const bool ortho[4] = {false, true, true, false};
  keep_reslice_engines(ortho);
  EXPECT_EQ(plane(0).engine, nullptr);
  EXPECT_NE(plane(1).engine, nullptr);
  EXPECT_NE(plane(2).engine, nullptr);
  // Frames and windows still change under the planes that kept their builders.
  res->RES_DICOM_REDRAW->write(-1, -2, -2, -2);
  EXPECT_NE(plane(1).engine->reslice(), nullptr);
}

} // namespace

namespace {

// The resliced export's walk: a plane placed for the fewest voxels is moved
// slice by slice between its extent offsets at the stack's spacing, without
// announcing, and each slice's image read. Nearest sampling gives the
// frames back inside the one-pixel margin.
TEST_F(reslice_lifecycle, a_plane_walked_through_a_regular_stack_gives_its_frames_back) {
  const int w = 32, h = 24, n = 12;
  std::vector<float> z;
  for (int k = 0; k < n; ++k)
    z.push_back(0.1f * (float)k);
  auto value = [](int f, int x, int y) { return 1 + (x * 5 + y * 11 + f * 37) % 250; };
  add_stack(w, h, 0.1, z, value);
  plane(0).set_reslice_linear(false);
  reslice_internals engine(0);
  reslice_info &p = plane(0);
  p.set_reslice_for_min_voxels(true);
  ASSERT_EQ(p.width, w + 2);
  ASSERT_EQ(p.height, h + 2);
  const double spacing = 0.1;
  const long slices = (long)(std::fabs(p.upper_offset - p.lower_offset) / spacing) + 1;
  ASSERT_EQ(slices, n);
  const long raised = res->RESLICE->write_count;
  const vertex3d start = p.centre;
  for (long s = 0; s < slices; ++s) {
    SCOPED_TRACE(s);
    const double target = p.lower_offset + (double)s * spacing;
    p.set_reslice_plane_cent(p.centre + p.normal * (p.offset - target), false);
    const unsigned char *im = engine.reslice();
    ASSERT_NE(im, nullptr);
    // The frame nearest to this slice.
    const int f = (int)std::lround(-target / 0.1);
    ASSERT_GE(f, 0);
    ASSERT_LT(f, n);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(im[(y + 1) * p.width + x + 1], value(f, x, y)) << x << ", " << y;
  }
  EXPECT_EQ(res->RESLICE->write_count, raised); // nothing announced on the way
  p.set_reslice_plane_cent(start, true);
  EXPECT_EQ(res->RESLICE->write_count, raised + 1);
}

} // namespace
