// Thickness mapping over a surface on a blurred shell of known thickness:
// accuracy, stacking order, the Offset technique, the cases that change
// nothing, a cancel, all cores against one thread, and the density estimate.

#include "analysis/density_estimate.h"
#include "analysis/surface_mapping.h"
#include "analysis/thickness.h"
#include "core/dynabuf.h"
#include "core/long_progress.h"
#include "core/no_value.h"
#include "mapping_fixture.h"
#include "resources/res_catalogue.h"
#include "support/log_capture.h"
#include "support/scripted_port.h"
#include "support/shell_phantom.h"
#include "support/store_fixture.h"
#include "surface/surface_interp.h"
#include "volume/dicom_utility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using stored_values::none;

// Shared helpers for the tests below: map() runs a plain mapping, and summarise() reduces the
// per-vertex results to medians that can be checked against the phantom's known thickness. Tests
// set up the phantom and the settings first, then map, then summarise.
class surface_mapping_test : public mapping_fixture {
protected:
  // Fifteen null pointers ask for a plain mapping. estimate_cells::run passes real cells in the
  // same places and gets a density estimate instead, which leaves vertex_offset unset.
  void map(surface_interp &s) {
    s.calc_thickness(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr);
  }
  // Medians of |thickness - want| and |offset| over the valid vertices, and their count.
  struct summary {
    double thickness, offset;
    long valid;
  };
  // Needs a mapped surface: the thickness, error and offset arrays must all exist. A vertex whose
  // error is none has no fit and is skipped, since the 0 stored as its thickness would count as 2
  // mm off when want is 2.0. The medians say nothing about how many vertices were fitted, so
  // callers check valid as well.
  summary summarise(const surface_interp &s, double want) {
    std::vector<double> t, o;
    for (int64_t i = 0; i < s.surf.np; ++i)
      if (s.vertex_thickness_error[i] != none)
        t.push_back(std::fabs(s.vertex_thickness[i] - want)), o.push_back(std::fabs(s.vertex_offset[i]));
    return {median(t), median(o), (long)t.size()};
  }
};

TEST_F(surface_mapping_test, a_sphere_shell_maps_to_its_thickness_with_the_density_known) {
  shell_phantom p;
  p.load();
  res->RES_THICKNESS_B->write(1200.0);
  auto s = p.surface(5); // 10242 vertices
  map(*s);
  ASSERT_TRUE(s->vertex_offset && s->vertex_blur && s->vertex_outer_gap && s->vertex_inner_gap);
  const summary r = summarise(*s, 2.0);
  // The integer division gives 9 * 10242 / 10 = 9217, so at least 9218 vertices must have a fit.
  EXPECT_GT(r.valid, 9 * s->surf.np / 10);
  EXPECT_LT(r.thickness, 0.05);
  EXPECT_LT(r.offset, 0.1);
  // A plain mapping leaves this flag down; an estimation run raises it.
  EXPECT_FALSE(s->fwhm_pending);
  // The ending steps: the averages of the inner and outer densities.
  EXPECT_NEAR(res->RES_THICKNESS_C_AVERAGE->read(nullptr), 250, 25);
  EXPECT_NEAR(res->RES_THICKNESS_A_AVERAGE->read(nullptr), 50, 25);
}

TEST_F(surface_mapping_test, frames_stacked_the_other_way_measure_the_same) {
  for (bool reversed : {false, true}) {
    shell_phantom p;
    p.reversed_stack = reversed;
    p.load();
    res->RES_THICKNESS_B->write(1200.0);
    auto s = p.surface(3);
    map(*s);
    const summary r = summarise(*s, 2.0);
    EXPECT_GT(r.valid, 9 * s->surf.np / 10) << reversed;
    EXPECT_LT(r.thickness, 0.05) << reversed;
    EXPECT_LT(r.offset, 0.1) << reversed;
    // Each pass loads its own phantom, so the frames of this one are dropped before the next stack
    // goes in.
    bufp->clear(0, 0);
  }
}

TEST_F(surface_mapping_test, all_cores_store_what_one_thread_stores_bit_for_bit) {
  shell_phantom p;
  p.load();
  // This setting and the next one are switched on so that the endocortical arrays and
  // mapping_direction, both required below, are filled as well.
  res->RES_THICKNESS_ENDO_MODEL->write(true);
  res->RES_THICKNESS_MAP_DIRECTION->write(1L);
  auto one = p.surface(3), all = p.surface(3);
  mapping_threads = 1;
  map(*one);
  mapping_threads = 8;
  // The first run has written both averages. They go back to none so that the second run starts
  // from the same state as the first.
  res->RES_THICKNESS_C_AVERAGE->write(none);
  res->RES_THICKNESS_A_AVERAGE->write(none);
  map(*all);
  const size_t bytes = sizeof(double) * (size_t)one->surf.np;
  // Pointers to members let one loop compare the same array of both surfaces.
  for (auto m :
       {&surface_interp::vertex_thickness, &surface_interp::vertex_thickness_error, &surface_interp::vertex_density,
        &surface_interp::vertex_offset, &surface_interp::vertex_blur, &surface_interp::vertex_blur_error,
        &surface_interp::vertex_endocortical, &surface_interp::vertex_endocortical_error,
        &surface_interp::vertex_outer_gap, &surface_interp::vertex_inner_gap, &surface_interp::vertex_inner_density,
        &surface_interp::vertex_outer_density}) {
    ASSERT_TRUE((*one).*m && (*all).*m);
    // Comparing bytes is stricter than comparing values: 0.0 and -0.0 would differ here. The
    // number of threads may not change even the last bit of a result.
    EXPECT_EQ(std::memcmp(((*one).*m).get(), ((*all).*m).get(), bytes), 0);
  }
  ASSERT_TRUE(one->mapping_direction && all->mapping_direction);
  // Arrays without fits would also compare equal, so more than 321 of the 642 vertices must hold a
  // real one.
  EXPECT_GT(summarise(*one, 2.0).valid, one->surf.np / 2);
}

TEST_F(surface_mapping_test, the_offset_technique_gives_a_sixth_of_the_line) {
  shell_phantom p;
  p.load();
  // Type 8 selects the Offset technique.
  res->RES_THICKNESS_TYPE->write(8L);
  auto s = p.surface(1);
  map(*s);
  for (int64_t i = 0; i < s->surf.np; ++i) {
    // 3 mm is a sixth of an 18 mm line. The technique fits nothing, so the phantom's 2 mm plays no
    // part in the result.
    EXPECT_DOUBLE_EQ(s->vertex_thickness[i], 3.0);
    // A fixed error stored at each vertex, not a fitted one, hence the exact comparison.
    EXPECT_EQ(s->vertex_thickness_error[i], 0.0001);
  }
}

TEST_F(surface_mapping_test, a_known_density_array_made_here_holds_none_and_the_fit_takes_the_setting) {
  shell_phantom p;
  p.load();
  res->RES_THICKNESS_B->write(1200.0);
  // The surface has no density array yet, so the mapping has to make one. Its entries of none give
  // no local density, and the fit falls back on the 1200 set above.
  res->RES_THICKNESS_LOCAL_DENSITY->write(true);
  auto s = p.surface(2);
  s->surf.points[0].state = state_cap; // keeps what the new array holds
  map(*s);
  ASSERT_TRUE(s->vertex_density);
  // Vertex 0 is a cap and is not measured, so it still shows what the new array was filled with.
  EXPECT_EQ(s->vertex_density[0], none);
  const summary r = summarise(*s, 2.0);
  EXPECT_GT(r.valid, 9 * s->surf.np / 10);
  EXPECT_LT(r.thickness, 0.05);
}

// A run without a valid fit, because every vertex is a cap point or because
// the Offset technique fits nothing, takes no average and says so.
TEST_F(surface_mapping_test, with_no_valid_vertex_the_averages_stay_unset) {
  struct no_fit_case {
    const char *what;
    bool caps;
    long type;
  } cases[] = {{"all cap points", true, 0}, {"the Offset technique", false, 8}};
  for (const no_fit_case &c : cases) {
    SCOPED_TRACE(c.what);
    shell_phantom p;
    p.load();
    res->RES_OBJECT->read(nullptr)[0].name = "Bone";
    res->RES_THICKNESS_TYPE->write(c.type);
    auto s = p.surface(1);
    // The test of c.caps sits in the loop condition, so in the Offset case no vertex is marked.
    for (int64_t i = 0; i < s->surf.np && c.caps; ++i)
      s->surf.points[i].state = state_cap;
    res->RES_THICKNESS_C_AVERAGE->write(none);
    res->RES_THICKNESS_A_AVERAGE->write(none);
    log_capture log;
    map(*s);
    ASSERT_TRUE(s->vertex_thickness_error);
    // The Offset technique stores an error other than none, yet these vertices must not count
    // towards the averages either.
    EXPECT_EQ(s->vertex_thickness_error[0], c.caps ? none : 0.0001);
    EXPECT_EQ(res->RES_THICKNESS_C_AVERAGE->read(nullptr), none);
    EXPECT_EQ(res->RES_THICKNESS_A_AVERAGE->read(nullptr), none);
    EXPECT_TRUE(log.has(wxLOG_Warning, "No valid thickness fit over Bone - no averages were taken.")) << log.dump();
    bufp->clear(0, 0);
  }
}

// Each says why, in the words the Thickness page shows.
TEST_F(surface_mapping_test, one_frame_or_no_positions_change_nothing) {
  shell_phantom p;
  p.load();
  auto s = p.surface(1);
  // Zeroed by the trailing parentheses, this array stands for results already present. A refused
  // mapping must leave it alone, while the arrays that were absent must stay absent.
  s->vertex_thickness.reset(new double[s->surf.np]());
  // An empty string means that mapping is allowed. It is checked first, so that each refusal below
  // comes from the one condition its case changes.
  EXPECT_EQ(mapping_refusal(), "");
  struct nothing_case {
    long frames;
    bool positions, image_data;
    const char *why;
  } cases[] = {
      {1, true, true, "Thickness is mapped over two frames or more; this document holds 1."},
      {p.side, false, true, "Thickness is mapped over frames at known places; the frames of this document have none."},
      {p.side, true, false,
       "Thickness is mapped over image data read from its own files; the frames of this document are 8-bit grey "
       "levels."},
  };
  for (const nothing_case &c : cases) {
    SCOPED_TRACE(c.why);
    // All three settings are written in each pass, so nothing carries over from the case before.
    res->RES_BUF_FRAMES->write(c.frames);
    res->RES_POS_REC->write(c.positions);
    res->RES_BUF_DICOM->write(c.image_data);
    EXPECT_EQ(mapping_refusal(), c.why);
    scripted_port port;
    port_guard guard(&port);
    map(*s);
    EXPECT_FALSE(s->vertex_thickness_error);
    EXPECT_FALSE(s->vertex_offset);
    EXPECT_EQ(s->vertex_thickness[0], 0);
    EXPECT_TRUE(port.progress_titles.empty());
  }
}

TEST_F(surface_mapping_test, a_cancel_keeps_finished_vertices_and_runs_the_ending_steps) {
  shell_phantom p;
  p.load();
  res->RES_THICKNESS_B->write(1200.0);
  res->RES_OBJECT->read(nullptr)[0].name = "Bone";
  long_progress::clock_us = &fake_clock; // a renewal at every vertex
  scripted_port port;
  port.cancel_after = 4;
  std::vector<long> frames_shown;
  // Records the current frame whenever the port handles events, to show that the views moved
  // during the run.
  port.while_events = [&] { frames_shown.push_back(res->RES_BUF_CURRENT_FRAME->read(nullptr)); };
  port_guard guard(&port);
  const long redisplays = res->RES_REDISPLAY_THICKNESS->write_count;
  auto s = p.surface(3);
  map(*s);
  ASSERT_EQ(port.progress_titles.size(), 1u);
  EXPECT_EQ(port.progress_titles[0], "Mapping thickness over Bone");
  EXPECT_EQ(port.progress_ended, 1);
  ASSERT_GE(port.progress_messages.size(), 2u);
  // The messages count from point 0, so the second one names point 1.
  EXPECT_EQ(port.progress_messages[1], "Calculating thickness values close to point 1 of 642.\n");
  long stored = 0;
  for (int64_t i = 0; i < s->surf.np; ++i) {
    // The cancel comes after four vertices. Vertices 0 to 3 may or may not have a fit, so only
    // their total is checked below; the later ones must hold the starting values.
    if (i >= 4) {
      EXPECT_EQ(s->vertex_thickness_error[i], none) << i;
      EXPECT_EQ(s->vertex_thickness[i], 0) << i;
    }
    stored += s->vertex_thickness_error[i] != none;
  }
  EXPECT_GT(stored, 0);
  // The views followed the first vertex, and the ending steps ran.
  ASSERT_FALSE(frames_shown.empty());
  EXPECT_NE(res->RES_THICKNESS_C_AVERAGE->read(nullptr), none);
  EXPECT_GE(res->RES_REDISPLAY_THICKNESS->write_count, redisplays + 2);
  EXPECT_FALSE(res->RES_THICKNESS->read(nullptr)->sampled);
}

// Caps are not measured: the progress counts the vertices the result counts,
// and the mapped results are marked as saved in no thickness file.
TEST_F(surface_mapping_test, the_progress_counts_the_vertices_that_are_measured) {
  shell_phantom p;
  p.load();
  res->RES_THICKNESS_B->write(1200.0);
  long_progress::clock_us = &fake_clock; // a renewal at every vertex
  scripted_port port;
  port_guard guard(&port);
  auto s = p.surface(3);
  long caps = 0;
  // Every third vertex from 0 becomes a cap: 214 of 642, which leaves 428 to measure. The last
  // message therefore names point 427 of 428.
  for (int64_t i = 0; i < s->surf.np; i += 3, ++caps)
    s->surf.points[i].state = state_cap;
  const long measured = long(s->surf.np) - caps;
  map(*s);
  ASSERT_FALSE(port.progress_messages.empty());
  EXPECT_EQ(port.progress_messages.front(),
            wxString::Format("Calculating thickness values close to point 0 of %ld.\n", measured));
  EXPECT_EQ(port.progress_messages.back(),
            wxString::Format("Calculating thickness values close to point %ld of %ld.\n", measured - 1, measured));
  long stored = 0;
  for (int64_t i = 0; i < s->surf.np; ++i)
    stored += s->vertex_thickness_error[i] != none;
  // At most, not equal: a measured vertex can still end without a fit.
  EXPECT_LE(stored, measured);
  EXPECT_TRUE(s->results_unsaved());
}

TEST_F(surface_mapping_test, the_line_data_file_is_opened_once_and_needs_a_data_file_name) {
  shell_phantom p;
  p.load();
  res->RES_THICKNESS_OUTPUT_DATA->write(60L);
  auto s = p.surface(1);
  log_capture log;
  map(*s); // no data file: nothing written
  EXPECT_FALSE(log.contains("Writing data to")) << log.dump();
  // The call creates a file to claim a unique name. The file is removed so that a directory can
  // take that name.
  const wxString dir = wxFileName::CreateTempFileName("kel_line_data");
  wxRemoveFile(dir);
  wxMkdir(dir);
  res->RES_ASCII_FILENAME->write(wxFileName(dir, "scan.dat"));
  map(*s);
  const wxString file = dir + "/scan_line_data.bin";
  const std::string said = "Writing data to '" + (dir + "/scan").ToStdString() + "_line_data.bin'.";
  // One message for the whole run, although each of the 42 vertices writes a line.
  EXPECT_EQ(std::count_if(log.entries().begin(), log.entries().end(),
                          [&](const captured_log &e) { return e.level == wxLOG_Message && e.text == said; }),
            1)
      << log.dump();
  ASSERT_TRUE(wxFileExists(file));
  // Each vertex writes 60 doubles: 8 * 60 * 42 = 20160 bytes, and twice that after the second run.
  EXPECT_EQ(wxFileName::GetSize(file), (wxULongLong)(sizeof(double) * 60 * s->surf.np));
  map(*s); // appended
  EXPECT_EQ(wxFileName::GetSize(file), (wxULongLong)(2 * sizeof(double) * 60 * s->surf.np));
  wxRemoveFile(file);
  wxRmdir(dir);
}

// The caller's side of an estimation: the bins and sums that calc_thickness adds to. They must
// start at zero and outlive each run, because a second run on the same object continues the first.
// The order of r follows the parameters of calc_thickness, and the accessors and the calc_blur
// call rely on it.
struct estimate_cells {
  std::vector<double> wd = std::vector<double>(density_bins), w = std::vector<double>(density_bins),
                      wdd = std::vector<double>(density_bins);
  double r[12] = {};
  void run(surface_interp &s) {
    s.calc_thickness(wd.data(), w.data(), wdd.data(), &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8],
                     &r[9], &r[10], &r[11]);
  }
  double density() const { return r[0]; }
  double blur() const { return r[4]; }
  double quality() const { return r[11]; }
};

TEST_F(surface_mapping_test, estimation_finds_density_and_blur_and_accumulates_over_surfaces) {
  const shell_phantom p = ellipsoid_shell();
  p.load();
  estimate_cells e;
  auto s = p.surface(4);
  e.run(*s);
  EXPECT_TRUE(s->fwhm_pending);
  EXPECT_FALSE(s->vertex_offset);
  EXPECT_GT(e.quality(), 0);
  EXPECT_NEAR(e.density(), 1800, 0.05 * 1800);
  // The blur from the vertices' fitted widths (the blur sums).
  double in_plane = 0, out_of_plane = 0;
  // r[6] to r[10] are the running blur sums, turned here into the two widths.
  thickness::calc_blur(e.r[6], e.r[7], e.r[8], e.r[9], e.r[10], &in_plane, &out_of_plane);
  EXPECT_NEAR(in_plane, 0.6, 0.15 * 0.6) << out_of_plane << " modelled " << e.blur();
  double first = 0;
  for (double w : e.w)
    first += std::fabs(w);
  // Copied now, because the next run adds to the same cell.
  const double sum_w = e.r[8];
  auto again = p.surface(4);
  e.run(*again);
  double second = 0;
  for (double w : e.w)
    second += std::fabs(w);
  // An identical surface adds the same weights again, so the total doubles while the density stays
  // put. The tolerance is relative and leaves room only for rounding.
  EXPECT_NEAR(second, 2 * first, 1e-9 * first);
  EXPECT_NEAR(e.r[8], 2 * sum_w, 1e-9 * sum_w);
  EXPECT_NEAR(e.density(), 1800, 0.05 * 1800);
}

TEST_F(surface_mapping_test, estimation_without_enough_bins_says_so) {
  const shell_phantom p = ellipsoid_shell();
  p.load();
  res->RES_THICKNESS_B->write(1800.0); // a given density: no vertex enters the estimate
  scripted_port port;
  port_guard guard(&port);
  estimate_cells e;
  // An arbitrary value that must survive: a failed estimate leaves the density as it was and
  // reports a quality of 0.
  e.r[0] = 7;
  auto s = p.surface(1);
  e.run(*s);
  EXPECT_EQ(e.quality(), 0);
  EXPECT_EQ(e.density(), 7);
  ASSERT_FALSE(port.progress_messages.empty());
  EXPECT_NE(port.progress_messages.back().Find("Not enough information to determine density."), wxNOT_FOUND);
  EXPECT_EQ(port.progress_titles[0], "Estimating density for ");
}

} // namespace
