// Mapped thickness results are not lost unasked in the running program: the
// tube's CT (made by an independent script) opened, its outer surface built
// and mapped. Draw > Update, Revert and Delete of that surface ask first,
// Cancel keeps it, and Edit > Undo after each gives back the mesh and the
// results. What the density estimate leaves on a surface, masses awaiting
// their blur correction or densities alone, is saved by "Save results for
// current" and read back by "Load results to current" as it was.

#include "app/control_ids.h"
#include "shell_fixture.h"
#include "support/scripted_port.h"
#include "surface/surf_results.h"
#include "surface/surface_interp.h"
#include "tube_document.h"
#include "ui/thickness_task_page.h"
#include "volume/document_files.h"

#include <wx/button.h>
#include <wx/choice.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace {

namespace fs = std::filesystem;

class thickness_kept : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    open_tube_folder(home, [] { settle(30); });
    build_tube_surface(2);
    command(ID_TASK_THICKNESS);
    settle(10);
  }
  static surface_interp *surface() { return res->RES_SURFACE->read(nullptr)[2]; }
  // "Map over current" over the surface, which building it made current.
  void map() {
    ASSERT_TRUE(main_win->thick->map->IsEnabled());
    button(ID_THICKNESS_SURF_FIT);
    settle(5);
    ASSERT_TRUE(surface()->results_unsaved()) << log.dump();
  }
  // Every measure of the surface at its non-cap vertices, in the order of the
  // measure list (an empty entry for a measure not held).
  static std::vector<std::vector<double>> measures(const surface_interp &s) {
    std::vector<std::vector<double>> out;
    for (auto measure : measure_arrays) {
      out.emplace_back();
      if (const double *v = (s.*measure).get())
        for (int64_t i = 0; i < s.surf.np; ++i)
          if (s.surf.points[i].state != state_cap) out.back().push_back(v[i]);
    }
    return out;
  }
};

TEST_F(thickness_kept, update_revert_and_delete_ask_and_undo_gives_the_results_back) {
  map();
  surface_interp *const mapped = surface();
  const uint32_t results = mapped->results_fingerprint();
  const int64_t points = mapped->surf.np;
  res->CURRENT_OBJECT->write(2L);
  const struct {
    const char *what;
    int id;
  } steps[] = {
      {"Update", ID_SURFACE_CURRENT}, {"Revert", ID_REVERT_CURRENT_SURFACE}, {"Delete", ID_DELETE_CURRENT_SURFACE}};
  for (const auto &step : steps) {
    SCOPED_TRACE(step.what);
    for (const int answer : {wxCANCEL, wxOK}) {
      scripted_port port;
      port_guard guard(&port);
      port.choices = {0}; // Delete: "Delete surface and all contours in ..."
      port.answers = {answer};
      button(step.id);
      settle(5);
      ASSERT_EQ(port.captions.size(), 1u);
      EXPECT_EQ(port.captions[0], "Unsaved thickness results");
      EXPECT_EQ(port.questions[0], wxString(unsaved_results_heading) + ":\n\n - " +
                                       res->RES_OBJECT->read(nullptr)[2].name +
                                       "\n\nThis step takes them out of the document; Undo gives them back until "
                                       "the document is closed.\nSelect OK to go on without saving them");
      if (answer == wxCANCEL) {
        EXPECT_EQ(surface(), mapped) << "Cancel keeps the surface";
        EXPECT_TRUE(mapped->results_unsaved());
      } else {
        EXPECT_NE(surface(), mapped);
      }
    }
    boxes.clear();
    command(ID_UNDO_FIRST);
    settle(5);
    ASSERT_EQ(surface(), mapped) << "Undo gives the surface back";
    EXPECT_EQ(mapped->surf.np, points);
    EXPECT_EQ(mapped->results_fingerprint(), results);
    EXPECT_TRUE(mapped->results_unsaved());
    EXPECT_EQ(main_win->thick->current_surface->GetStringSelection(), res->RES_OBJECT->read(nullptr)[2].name);
  }
}

// The estimate leaves masses awaiting their blur correction (with the
// background density); the local density map leaves densities alone. Each is
// saved without a thickness file, so that no reader takes it for thicknesses,
// and read back as it was, whatever the surface held in between.
TEST_F(thickness_kept, what_the_density_estimate_leaves_is_saved_and_read_back) {
  res->RES_THICKNESS_SURF->write(2L);
  const struct {
    const char *what;
    bool local_density;
    bool masses; // the form of masses awaiting the correction
    const char *chosen;
  } forms[] = {{"the estimate", false, true, "estimate_mass_dat.bin"},
               {"the local density map", true, false, "local_density_dat.bin"}};
  for (const auto &f : forms) {
    SCOPED_TRACE(f.what);
    map();
    res->RES_THICKNESS_LOCAL_DENSITY->write(f.local_density);
    {
      scripted_port port;
      port_guard guard(&port);
      port.answer = wxNO; // no chart
      button(ID_THICKNESS_EST_DENSITY);
      settle(5);
    }
    surface_interp *s = surface();
    ASSERT_EQ(s->fwhm_pending, f.masses) << log.dump();
    ASSERT_EQ(s->vertex_thickness != nullptr, f.masses);
    ASSERT_TRUE(s->vertex_density);
    const auto kept = measures(*s);
    const fs::path stub = fs::path(home.utf8_string()) / wxString(f.chosen).BeforeFirst('_').utf8_string();
    {
      scripted_port port;
      port_guard guard(&port);
      port.files = {wxString::FromUTF8(stub.string() + "_thick_dat.bin")};
      button(ID_THICKNESS_SURF_SAVE);
    }
    EXPECT_FALSE(s->results_unsaved()) << log.dump();
    EXPECT_FALSE(fs::exists(stub.string() + "_thick_dat.bin"));
    EXPECT_EQ(fs::exists(stub.string() + "_mass_dat.bin"), f.masses);
    EXPECT_TRUE(fs::exists(stub.string() + "_density_dat.bin"));
    EXPECT_TRUE(fs::exists(stub.string() + "_thick_err.bin"));

    map(); // the surface holds other results now
    {
      scripted_port port;
      port_guard guard(&port);
      port.files = {wxString::FromUTF8((fs::path(home.utf8_string()) / f.chosen).string())};
      button(ID_THICKNESS_SURF_LOAD);
    }
    EXPECT_EQ(s->fwhm_pending, f.masses) << log.dump();
    EXPECT_EQ(main_win->thick->convert_fwhm->IsEnabled(), f.masses) << "masses read back can be converted";
    EXPECT_EQ(measures(*s), kept);
    EXPECT_FALSE(s->results_unsaved());
  }

  // Without results there is nothing to save, and the page says so.
  surface()->release_measures();
  scripted_port port;
  port_guard guard(&port);
  button(ID_THICKNESS_SURF_SAVE);
  EXPECT_TRUE(port.chooser_messages.empty());
  EXPECT_TRUE(log.contains("There are no thickness or density results to save for " +
                           res->RES_OBJECT->read(nullptr)[2].name.utf8_string() + "."))
      << log.dump();
}

} // namespace
