// Calibrated density in the running main window: the density chart drawn
// offscreen and in its dialog, "Estimate cortical density" over a blurred
// shell (estimate and local density map, in a script), and "Calibrate for
// BMD" over numpy's phantoms with its notices.

#include "analysis/density_estimate.h"
#include "app/control_ids.h"
#include "core/dynabuf.h"
#include "core/objects.h"
#include "modal_presser.h"
#include "shell_fixture.h"
#include "support/bmd_phantom_case.h"
#include "support/file_text.h"
#include "support/scripted_port.h"
#include "support/shell_phantom.h"
#include "support/write_passes.h"
#include "surface/surface_interp.h"
#include "ui/density_chart.h"

#include <wx/image.h>
#include <wx/notebook.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A histogram whose bins follow the blurred-layer curve: density 1600 over
// 100, blur 0.35 mm; every fifth bin rejected.
struct sample_estimate {
  // Per bin: the weight, the weighted sum of values and the weighted sum of their squares. A bin's
  // mean is S / |W| and its variance Q / |W| less that mean squared. A negative weight marks a
  // rejected bin.
  std::vector<double> W = std::vector<double>(density_bins), S = std::vector<double>(density_bins),
                      Q = std::vector<double>(density_bins);
  density_estimate_result r;
  long last = 0;
  // Bin 0 stays empty and bins 1 to 39 are filled. The seven multiples of 5 are rejected, which
  // leaves 32 in use.
  sample_estimate() {
    r.density = 1600, r.density_var = 400, r.background = 100, r.background_var = 100, r.blur = 0.35;
    r.blur_in = 0.3, r.blur_out = 0.6;
    for (long i = 1; i < 40; ++i) {
      // The positions step by 0.1, so bin 39 lies at 3.9. The added term runs through -20, 0 and
      // +20 as i % 3 goes 0, 1, 2: bins 1, 4, 7 and so on stay on the curve, their neighbours
      // beside it.
      const double x = 150.0 * i / 1500, mean = theoretical_peak(x, 1600, 100, 0.35) + (i % 3 - 1) * 20;
      const double w = i % 5 == 0 ? -2.0 : 3.0;
      // The sums take |w|, so the sign of W carries the rejection and nothing else: bin 5 has W =
      // -2 and S = 2 * mean. Adding 900 to the squared mean gives each filled bin a variance of
      // 900, a spread of 30.
      W[(size_t)i] = w, S[(size_t)i] = std::fabs(w) * mean, Q[(size_t)i] = std::fabs(w) * (mean * mean + 900);
    }
    // Has to follow the loop, as it searches the weights just written; plot() and the tests hand
    // the result on as the end of the data.
    last = last_filled_bin(W.data(), density_bins);
  }
  // Builds a fresh chart from the unchanged sums on each call, so a test may alter the one it
  // gets, as the axis label test does with the text.
  chart plot() const {
    return estimate_chart(estimate_series(W.data(), S.data(), Q.data(), last, r), "HU", density_result_text(r, "HU"));
  }
};

// An exact match of all three channels. The bounds are tested first, so a position off the image
// is a plain no and callers may search across its edges.
bool is(const wxImage &im, int x, int y, const wxColour &c) {
  return x >= 0 && y >= 0 && x < im.GetWidth() && y < im.GetHeight() && im.GetRed(x, y) == c.Red() &&
         im.GetGreen(x, y) == c.Green() && im.GetBlue(x, y) == c.Blue();
}

// Rounds to the nearest pixel and searches the 3 x 3 block around it, which allows for a marker or
// line landing one pixel off. A centre on the image's border needs no special case, since is()
// turns down what lies outside.
bool near_colour(const wxImage &im, double px, double py, const wxColour &c) {
  const int x = (int)std::lround(px), y = (int)std::lround(py);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (is(im, x + dx, y + dy, c)) return true;
  return false;
}

wxString build_tests_file(const wxString &name) { return wxGetCwd() + "/" + name; }

// Works from data to pixels: the scale's geometry is pinned first, then each series is looked for
// where pixel_x and pixel_y put it. A failure in the first checks therefore explains those that
// follow.
TEST(density_chart, drawn_offscreen_each_layer_lies_where_the_mapping_puts_it) {
  const sample_estimate e;
  const chart c = e.plot();
  ASSERT_EQ(c.scale.width, 800);
  ASSERT_EQ(c.scale.height, 400);
  EXPECT_EQ(c.scale.plot_left(), 80);
  EXPECT_EQ(c.scale.plot_top(), 30);
  EXPECT_EQ(c.scale.plot_right(), 770);
  EXPECT_EQ(c.scale.plot_bottom(), 350);
  const wxImage im = c.render().ConvertToImage();
  ASSERT_EQ(im.GetWidth(), 800);
  ASSERT_EQ(im.GetHeight(), 400);
  const density_plot_series s = estimate_series(e.W.data(), e.S.data(), e.Q.data(), e.last, e.r);
  // Without this floor an empty series would meet the share asked of the used points below, 0
  // being at least 0.
  ASSERT_GT(s.used.x.size(), 20u);
  // Each point in its colour at its pixel, unless the curve, drawn last,
  // runs over it (a third of the bins lie on the curve).
  auto points_seen = [&](const plot_series &p, const wxColour &colour) {
    // Counts the points still showing their own colour. A point the curve covers passes the check
    // in the loop but is not counted, so the callers can demand a minimum share of uncovered ones.
    size_t own = 0;
    for (size_t i = 0; i < p.x.size(); ++i) {
      const double px = c.scale.pixel_x(p.x[i]), py = c.scale.pixel_y(p.y[i]);
      own += near_colour(im, px, py, colour);
      EXPECT_TRUE(near_colour(im, px, py, colour) || near_colour(im, px, py, *wxRED)) << i;
    }
    return own;
  };
  // With 32 points, 21 must show blue.
  EXPECT_GE(points_seen(s.used, *wxBLUE), s.used.x.size() * 2 / 3);
  // Half is asked here because the group is small: of the seven rejected bins, 10 and 25 have no
  // offset and lie on the curve, and one more covered point weighs heavily in so few.
  EXPECT_GE(points_seen(s.outlier, *wxLIGHT_GREY), s.outlier.x.size() / 2);
  // The presumed density: a light grey row at 1600 over the data's width,
  // where the curve has reached it drawn over in red.
  const int row = (int)std::lround(c.scale.pixel_y(1600));
  const int x0 = (int)std::lround(c.scale.pixel_x(s.presumed.x.front())),
            x1 = (int)std::lround(c.scale.pixel_x(s.presumed.x.back()));
  int grey = 0, grey_or_red = 0;
  for (int x = x0; x <= x1; ++x) {
    grey += near_colour(im, x, row, *wxLIGHT_GREY);
    grey_or_red += near_colour(im, x, row, *wxLIGHT_GREY) || near_colour(im, x, row, *wxRED);
  }
  EXPECT_GT(grey, 20);
  // Nine tenths of the width must be grey or red, which leaves room for other layers crossing the
  // row; the check before it makes sure that the grey itself is there and not just the curve.
  EXPECT_GT(grey_or_red, (x1 - x0) * 9 / 10);
  // The theoretical curve: red, climbing (rows falling) from left to right.
  int previous = 1 << 20, columns = 0;
  // Takes the topmost red pixel of each column. The start value of previous is a row below any in
  // the image, so the first column found cannot fail; a column without pure red is passed over and
  // the next is compared with the last one found.
  for (int x = x0 + 2; x <= x1 - 2; ++x) {
    int top = -1;
    for (int y = c.scale.plot_top(); y <= c.scale.plot_bottom() && top < 0; ++y)
      if (is(im, x, y, *wxRED)) top = y;
    if (top < 0) continue;
    ++columns;
    // Rows count downwards, so a climbing curve has falling rows. One row of slack allows for the
    // rounding of a nearly flat stretch.
    EXPECT_LE(top, previous + 1) << x;
    previous = top;
  }
  // The climb is checked only in columns where red was found; more than half of them must have it,
  // or a missing curve would pass.
  EXPECT_GT(columns, (x1 - x0) / 2);
  // The legend's box at (600, 100) lists the six series; the text at 15 %, 2 %.
  // Its frame's corner is dark (a thin line may be drawn across two pixels).
  EXPECT_LT(im.GetRed(600, 100) + im.GetGreen(600, 100) + im.GetBlue(600, 100), 3 * 160);
  // Ten pixels up and left of the corner is still background, so the box begins at its stated
  // place and not before it.
  EXPECT_TRUE(is(im, 590, 90, *wxWHITE));
  int legend_blue = 0, text_dark = 0;
  for (int y = 100; y < 200; ++y)
    for (int x = 600; x < 660; ++x)
      legend_blue += is(im, x, y, *wxBLUE);
  // The window starts at the text's corner, 15 % of 800 being 120 and 2 % of 400 being 8, and ends
  // above row 30, where the plot begins, so that the plot's frame is not counted as text.
  for (int y = 8; y < 30; ++y)
    for (int x = 120; x < 400; ++x)
      text_dark += im.GetRed(x, y) < 100 && im.GetGreen(x, y) < 100 && im.GetBlue(x, y) < 100;
  EXPECT_GT(legend_blue, 10);
  EXPECT_GT(text_dark, 50);

  const wxString file = build_tests_file("density_chart.png");
  ASSERT_TRUE(c.save_png(chosen_pass(file), file));
  const wxImage saved(file, wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(saved.IsOk());
  EXPECT_EQ(saved.GetWidth(), 800);
  EXPECT_EQ(saved.GetHeight(), 400);
  // PNG loses nothing, so the file must give back the drawn picture byte for byte: 800 x 400
  // pixels of 3 bytes, 960000 in all.
  EXPECT_EQ(memcmp(saved.GetData(), im.GetData(), 800 * 400 * 3), 0);
}

// The result text sits in the top margin from 15 % of the width: the axis
// labels keep out of its way, the y axis's running upright in the left margin.
TEST(density_chart, the_axis_labels_leave_the_top_margin_to_the_result_text) {
  const sample_estimate e;
  chart c = e.plot();
  // With the result text gone, anything still marked in its place must come from another layer.
  c.text.clear();
  const wxImage im = c.render().ConvertToImage();
  int marked = 0;
  // Stops at row 28, short of the plot's top at 30, so a frame line that spreads one pixel upwards
  // is not taken for a label.
  for (int y = 0; y < c.scale.plot_top() - 1; ++y)
    for (int x = (int)(0.15 * c.scale.width); x < c.scale.plot_right(); ++x)
      marked += !is(im, x, y, *wxWHITE);
  EXPECT_EQ(marked, 0);
  // An empty top margin would also result from labels not drawn at all; the dark pixels in the
  // leftmost 24 columns show that the y axis still has its own.
  int label = 0;
  for (int y = c.scale.plot_top(); y < c.scale.plot_bottom(); ++y)
    for (int x = 0; x < 24; ++x)
      label += im.GetRed(x, y) < 100 && im.GetGreen(x, y) < 100 && im.GetBlue(x, y) < 100;
  EXPECT_GT(label, 100);
}

// The running main window with a scripted port in place of the program's own, so that a question
// is recorded and answered by the test instead of waiting for a user.
class calibrated_density : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    ASSERT_NE(main_win, nullptr);
    old_port = set_ui_port(&port);
  }
  // The old port goes back before the fixture is destroyed: the scripted one is a member, and the
  // program would be left holding a pointer to a dead object. The script flag is cleared while the
  // resources are still there, as many tests set it.
  void TearDown() override {
    set_ui_port(old_port);
    res->RES_IN_SCRIPT->write(false);
    shell_fixture::TearDown();
  }
  // The cast leaves out the main window, and IsShown leaves out a dialog that is hidden but not
  // yet deleted, as wxWidgets may destroy top-level windows with a delay.
  static int shown_dialogs() {
    int n = 0;
    for (wxWindow *w : wxTopLevelWindows)
      n += dynamic_cast<wxDialog *>(w) && w->IsShown();
    return n;
  }
  scripted_port port;
  ui_port *old_port = nullptr;
};

TEST_F(calibrated_density, the_dialog_shows_the_chart_and_is_gone_once_closed) {
  const sample_estimate e;
  wxImage seen;
  wxSize window_size;
  wxString title;
  // Set up before the dialog opens, because show_density_dialog does not return until it is
  // closed. The callback runs while the dialog exists and copies out what the checks below need;
  // its windows must not be touched afterwards.
  modal_presser closer(wxID_CANCEL, [&](wxDialog &d) {
    title = d.GetTitle();
    screen_picture("density_dialog.png"); // to look at; other tests' windows may share the screen
    // What the dialog's chart window paints, taken from the window itself so
    // that nothing else on the display can cover it.
    for (wxWindow *child : d.GetChildren())
      if (auto *w = dynamic_cast<chart_window *>(child)) {
        window_size = w->GetSize();
        seen = w->plot.render().ConvertToImage();
      }
  });
  const chart after = show_density_dialog(e.plot());
  // Guards the checks after it: had the callback not run, title and picture would be empty for
  // that reason alone.
  EXPECT_TRUE(closer.seen);
  EXPECT_EQ(title, "Density distribution");
  ASSERT_TRUE(seen.IsOk());
  EXPECT_GE(window_size.x, 800);
  // The chart must have taken on the window's size, or the picture rendered from it would differ
  // from the window.
  EXPECT_EQ(seen.GetSize(), window_size);
  EXPECT_EQ(after.series.size(), 6u);
  int blue = 0;
  for (int y = 0; y < seen.GetHeight(); ++y)
    for (int x = 0; x < seen.GetWidth(); ++x)
      blue += is(seen, x, y, *wxBLUE);
  EXPECT_GT(blue, 100);
  settle();
  EXPECT_EQ(shown_dialogs(), 0);
}

// The blurred ellipsoidal shell as object 0's surface, named "Tibia", with a
// data file in a folder of its own; the kept settings are recognisable.
class density_estimate_run : public calibrated_density {
protected:
  // Just the name phantom.dq is set and no such file is written here: chart names are derived from
  // it, and tests that expect nothing saved check that the folder is empty.
  void SetUp() override {
    calibrated_density::SetUp();
    dir = fs::path(home.utf8_string()) / "data";
    fs::create_directories(dir);
    res->RES_ASCII_FILENAME->write(wxFileName((dir / "phantom.dq").string()));
    phantom.load();
    res->RES_OBJECT->read(nullptr)[0].name = "Tibia";
    // release() gives the surface up to the resource slot, so this fixture has to delete it in
    // TearDown.
    res->RES_SURFACE->read(nullptr)[0] = phantom.surface(4).release();
    resource_t &r = *res;
    r.RES_THICKNESS_A->write(77.0);
    r.RES_THICKNESS_C->write(55.0);
    r.RES_THICKNESS_B->write(1234.0);
    r.RES_THICKNESS_A_AVERAGE->write(12.0);
    r.RES_THICKNESS_C_AVERAGE->write(13.0);
    r.RES_THICKNESS_GAUSS->write(0.07);
    r.RES_THICKNESS_RECT->write(0.09);
    r.RES_THICKNESS_SMOOTH->write(3L);
    r.RES_THICKNESS_SMOOTH_FILL->write(40L);
    r.RES_THICKNESS_THRESHOLD->write(true);
    r.RES_IN_SCRIPT->write(true);
  }
  // The reference is to the slot itself, so setting it to nullptr clears the resource. This comes
  // before the base teardown, which then finds no dangling surface.
  void TearDown() override {
    surface_interp *&s = res->RES_SURFACE->read(nullptr)[0];
    delete s;
    s = nullptr;
    calibrated_density::TearDown();
  }
  surface_interp &surface() { return *res->RES_SURFACE->read(nullptr)[0]; }
  // Calls the handler directly with an empty event, then lets the window work through what the run
  // left pending before a test looks at the results.
  void press() {
    wxCommandEvent none;
    main_win->OnThicknessEstDensity(none);
    settle(5);
  }
  shell_phantom phantom = ellipsoid_shell();
  fs::path dir;
};

TEST_F(density_estimate_run, a_script_estimate_saves_the_chart_and_fixes_the_density) {
  // Choice 0 estimates for the object named Tibia and puts that name in the chart's; -1 gives a
  // chart named after the data file alone.
  for (long choice : {0L, -1L}) {
    SCOPED_TRACE(choice);
    res->RES_THICKNESS_SURF->write(choice);
    // Put back on each pass, or the second would find the density the first one stored and pass
    // without an estimate of its own.
    res->RES_THICKNESS_B->write(1234.0);
    res->RES_THICKNESS_POST_BLUR->write(false);
    const fs::path png = dir / (choice == 0 ? "phantom_Tibia_density.png" : "phantom_density.png");
    press();
    EXPECT_EQ(shown_dialogs(), 0);
    EXPECT_TRUE(port.questions.empty());
    ASSERT_TRUE(fs::exists(png)) << log.dump();
    const wxImage saved(png.string(), wxBITMAP_TYPE_PNG);
    EXPECT_EQ(saved.GetWidth(), 800);
    EXPECT_EQ(saved.GetHeight(), 400);
    resource_t &r = *res;
    // Within 90 of the shell's 1800, so 1710 to 1890; the 1234 set beforehand lies well outside.
    EXPECT_NEAR(r.RES_THICKNESS_B->read(nullptr), 1800, 0.05 * 1800);
    EXPECT_EQ(r.RES_THICKNESS_A->read(nullptr), 77.0);
    EXPECT_EQ(r.RES_THICKNESS_C->read(nullptr), 55.0);
    // Unlike the settings around them, the two averages are not kept: the run replaces their 12
    // and 13.
    EXPECT_EQ(r.RES_THICKNESS_A_AVERAGE->read(nullptr), 1e10);
    EXPECT_EQ(r.RES_THICKNESS_C_AVERAGE->read(nullptr), 1e10);
    EXPECT_EQ(r.RES_THICKNESS_GAUSS->read(nullptr), 0.07);
    EXPECT_EQ(r.RES_THICKNESS_RECT->read(nullptr), 0.09);
    EXPECT_TRUE(r.RES_THICKNESS_THRESHOLD->read(nullptr));
    EXPECT_FALSE(r.RES_THICKNESS_FWHM->read(nullptr));
    fs::remove(png);
  }
  EXPECT_EQ(main_win->task_notebook->GetPageText((size_t)main_win->task_notebook->GetSelection()), "Thickness");
}

// The chart's name is made from the data file's and the object's: a chart of
// that name already there is left as it was, the script naming it.
TEST_F(density_estimate_run, a_script_estimate_leaves_a_chart_already_there_as_it_was) {
  res->RES_THICKNESS_SURF->write(0L);
  const fs::path png = dir / "phantom_Tibia_density.png";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // estimate looks for the file.
  std::ofstream(png, std::ios::binary) << "an older chart";
  log.clear();
  press();
  EXPECT_EQ(slurp(png), "an older chart");
  EXPECT_TRUE(log.has(wxLOG_Error, png.string() +
                                       " already exists, and a script does not replace a file whose name the program "
                                       "made up.\nNothing was saved."))
      << log.dump();
}

TEST_F(density_estimate_run, with_post_blur_the_blur_settings_take_the_estimated_widths) {
  res->RES_THICKNESS_SURF->write(0L);
  // This flag decides whether the blur settings are written: with it off, the script estimate
  // above leaves them at 0.07 and 0.09.
  res->RES_THICKNESS_POST_BLUR->write(true);
  press();
  const double gauss = res->RES_THICKNESS_GAUSS->read(nullptr), rect = res->RES_THICKNESS_RECT->read(nullptr);
  EXPECT_NEAR(gauss, 0.06, 0.25 * 0.06) << "cm";
  EXPECT_GT(rect, 0);
  EXPECT_TRUE(res->RES_THICKNESS_POST_BLUR->read(nullptr));
}

TEST_F(density_estimate_run, a_failed_estimate_replies_its_notice_and_keeps_every_setting) {
  // An object without a surface: the engine never runs.
  res->RES_THICKNESS_SURF->write(4L);
  // Post blur is on so that a successful run would write the blur settings too; the failure must
  // leave them alone even then.
  res->RES_THICKNESS_POST_BLUR->write(true);
  press();
  EXPECT_TRUE(log.has(wxLOG_Error, "Cortical density estimation failed.")) << log.dump();
  EXPECT_EQ(res->RES_THICKNESS_B->read(nullptr), 1234.0);
  EXPECT_EQ(res->RES_THICKNESS_GAUSS->read(nullptr), 0.07);
  EXPECT_EQ(res->RES_THICKNESS_RECT->read(nullptr), 0.09);
  EXPECT_TRUE(fs::is_empty(dir));
  // Interactively the failure asks whether to show the raw data.
  res->RES_IN_SCRIPT->write(false);
  port.answer = wxNO;
  press();
  // One question in all also shows that the script run before it asked none. It is an ASSERT
  // because the lines below index the list.
  ASSERT_EQ(port.questions.size(), 1u);
  EXPECT_EQ(port.questions[0], "Cortical density estimation failed.\n\nShow raw data?");
  EXPECT_EQ(port.captions[0], "Cortical density");
}

TEST_F(density_estimate_run, the_local_density_map_keeps_only_the_smoothed_density) {
  res->RES_THICKNESS_SURF->write(0L);
  res->RES_THICKNESS_LOCAL_DENSITY->write(true);
  press();
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_EQ(res->RES_THICKNESS_B->read(nullptr), 1234.0);
  EXPECT_EQ(res->RES_THICKNESS_SMOOTH->read(nullptr), 3);
  EXPECT_EQ(res->RES_THICKNESS_SMOOTH_FILL->read(nullptr), 40);
  EXPECT_TRUE(res->RES_THICKNESS_LOCAL_DENSITY->read(nullptr));
  surface_interp &s = surface();
  // The loop below reads both arrays, so the test must end here if either is missing.
  ASSERT_TRUE(s.vertex_density);
  ASSERT_TRUE(s.vertex_thickness_error);
  long near_cortex = 0;
  for (int64_t i = 0; i < s.surf.np; ++i) {
    EXPECT_EQ(s.vertex_thickness_error[i], 1);
    // A quarter of 1800 is 450, so densities from 1350 to 2250 count as near the cortex. More than
    // a quarter of the vertices must reach that, which leaves room for places where the local
    // estimate strays.
    near_cortex += std::fabs(s.vertex_density[i] - 1800) < 0.25 * 1800;
  }
  EXPECT_GT(near_cortex, s.surf.np / 4);
  EXPECT_FALSE(s.vertex_thickness);
  EXPECT_FALSE(s.vertex_offset);
  EXPECT_FALSE(s.vertex_extra);
  EXPECT_FALSE(s.vertex_blur || s.vertex_blur_error || s.vertex_endocortical || s.vertex_endocortical_error);
  EXPECT_FALSE(s.vertex_outer_gap || s.vertex_outer_gap_error || s.vertex_inner_gap || s.vertex_inner_gap_error);
  EXPECT_FALSE(s.vertex_inner_density || s.vertex_outer_density || s.vertex_inner_density_error);
}

// Putting the smoothing back recolours by the page's map choice: with the map
// on density, the surface goes on showing the density it now holds.
TEST_F(density_estimate_run, with_the_map_on_density_the_local_density_stays_shown) {
  res->RES_THICKNESS_DISP_MAP->write(2L);
  res->RES_THICKNESS_SURF->write(0L);
  res->RES_THICKNESS_LOCAL_DENSITY->write(true);
  press();
  surface_interp &s = surface();
  // Asserted before the shown values are read. They are a separate array from vertex_density, so
  // this test covers what the map displays and the one above what is stored.
  ASSERT_TRUE(s.measure_shown());
  EXPECT_EQ(s.shown_kind, 2);
  long near_cortex = 0;
  for (int64_t i = 0; i < s.surf.np; ++i)
    near_cortex += std::fabs(s.vertex_shown_value[i] - 1800) < 0.25 * 1800;
  EXPECT_GT(near_cortex, s.surf.np / 4);
}

// numpy's phantoms loaded as the frame buffer.
class bmd_calibrate : public calibrated_density {
protected:
  // Fills the frame buffer by hand and then writes the resources describing it, whose width,
  // height and frame count must agree with the images pushed.
  void load(const bmd_phantom_case &c) {
    for (long f = 0; f < c.frame_count; ++f) {
      auto *p16 = new unsigned short[(size_t)(c.width * c.height)];
      std::copy(c.frame(f), c.frame(f) + c.width * c.height, p16);
      bufp->images.push_back(cip_t(nullptr, p16, c.width * c.height));
      // Positions are added one a frame, so they keep the images' indices; the third value places
      // frame f at f * dz. A case that is not posed gets none.
      if (c.posed) bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, (float)(f * c.dz), 0, 0, 0}));
    }
    resource_t &r = *res;
    r.RES_BUF_WIDTH->write(c.width);
    r.RES_BUF_HEIGHT->write(c.height);
    r.RES_BUF_FRAMES->write(c.frame_count);
    r.RES_XSCALE->write(c.pixel_x);
    r.RES_YSCALE->write(c.pixel_y);
    r.RES_DICOM_HUM->write(1.0);
    r.RES_DICOM_HUB->write(-1024.0);
    r.RES_BUF_DICOM->write(true);
    // The density for which the calibration's notice gives an equivalent, hence the 1000 in the
    // expected message.
    r.RES_THICKNESS_B->write(1000.0);
    mark(c.marks);
  }
  // Replaces the landmarks and does not add to them, so that each case starts with just its own
  // marks.
  static void mark(const std::vector<landmark_t> &marks) {
    landmarks *store = res->RES_LANDMARKS->read(nullptr);
    store->clear();
    store->insert(store->end(), marks.begin(), marks.end());
  }
  void calibrate() {
    wxCommandEvent none;
    main_win->OnDICOMCalibrate(none);
  }
  // The calibration is a line, CT value = scale * density + offset, so a density is (value -
  // offset) / scale. Uncalibrated, the three read 1, 0 and "No".
  static double scale() { return res->RES_DICOM_BMD_SCALE->read(nullptr); }
  static double offset() { return res->RES_DICOM_BMD_OFFSET->read(nullptr); }
  static wxString phantom() { return res->RES_DICOM_BMD_PHANTOM->read(nullptr); }
};

TEST_F(bmd_calibrate, the_six_insert_phantom_is_stored_after_its_notices) {
  const bmd_phantom_case c = read_bmd_phantom("six");
  load(c);
  calibrate();
  EXPECT_EQ(phantom(), "QRM-BDC 6 insert HA");
  EXPECT_NEAR(scale(), c.lstsq_scale, 1e-9 * c.lstsq_scale);
  // fabs keeps the tolerance positive when the offset is below zero; EXPECT_NEAR would fail with a
  // negative one.
  EXPECT_NEAR(offset(), c.lstsq_offset, 1e-9 * std::fabs(c.lstsq_offset));
  EXPECT_TRUE(log.has(wxLOG_Message, std::string(wxString::Format("HA-equivalent density for 1000.00 HU is %.2f mg/cc",
                                                                  (1000 - c.lstsq_offset) / c.lstsq_scale)
                                                     .utf8_string())))
      << log.dump();
  EXPECT_TRUE(log.contains("Mean CT value for 800 mg HA is "));
  // In a script nothing but failures is said.
  log.clear();
  // Cleared so that the name found after the script run must have been stored by that run.
  res->RES_DICOM_BMD_PHANTOM->write("No");
  res->RES_IN_SCRIPT->write(true);
  calibrate();
  EXPECT_EQ(phantom(), "QRM-BDC 6 insert HA");
  EXPECT_FALSE(log.contains("Mean CT value")) << log.dump();
  EXPECT_FALSE(log.contains("equivalent density")) << log.dump();
}

TEST_F(bmd_calibrate, a_refused_calibration_changes_nothing_and_in_a_script_is_an_error) {
  const bmd_phantom_case c = read_bmd_phantom("six");
  load(c);
  landmark_t a = c.marks[0], b = c.marks[1];
  b.position.x = 40; // off the image
  const struct {
    std::vector<landmark_t> marks;
    const char *notice;
  } cases[] = {
      {{a},
       "To calibrate for BMD, you need to position two landmarks in the phantom rods / compartments, one at each "
       "end of the phantom, in the same frame. Ideally you should also locate two further landmarks at the same "
       "ends of the phantom in another frame."},
      {{a, b}, "Calibration is not possible: one of the landmarks is outside the CT data"},
  };
  // The notice has the same words both ways; what the script changes is its level, an error in
  // place of a message. The data need no reloading between cases, since a refusal leaves them as
  // they were.
  for (bool script : {false, true}) {
    res->RES_IN_SCRIPT->write(script);
    for (const auto &k : cases) {
      log.clear();
      mark(k.marks);
      calibrate();
      EXPECT_TRUE(log.has(script ? wxLOG_Error : wxLOG_Message, k.notice)) << log.dump();
      EXPECT_EQ(phantom(), "No");
      EXPECT_EQ(scale(), 1.0);
      EXPECT_EQ(offset(), 0.0);
    }
  }
}

TEST_F(bmd_calibrate, data_that_is_not_sixteen_bit_ends_it_silently) {
  const bmd_phantom_case c = read_bmd_phantom("two");
  load(c);
  res->RES_BUF_DICOM->write(false);
  log.clear();
  calibrate();
  EXPECT_EQ(phantom(), "No");
  // Left without its first letter to match "Calibration" and "calibrate" alike.
  EXPECT_FALSE(log.contains("alibrat")) << log.dump();
  // The same data and landmarks now calibrate, so the flag alone held back the first attempt.
  res->RES_BUF_DICOM->write(true);
  calibrate();
  EXPECT_EQ(phantom(), "Siemens Osteo HA");
  EXPECT_NEAR(scale(), c.lstsq_scale, 1e-9 * c.lstsq_scale);
}

} // namespace
