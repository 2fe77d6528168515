// A step that takes a surface holding thickness results no thickness file
// holds out of the document asks first, naming the surface: Cancel leaves the
// document as it was, and after OK one Undo gives back the surface whole, its
// mesh and its results. Every step that replaces or deletes a surface is
// walked; the steps that leave the surface ask nothing.

#include "undo_document.h"

#include "analysis/grassfire.h"
#include "analysis/label_objects.h"
#include "analysis/object_deletion.h"
#include "analysis/object_pack.h"
#include "analysis/object_surfaces.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

namespace {

class unsaved_results : public undo_document {
protected:
  // The questions about unsaved results asked since `from`.
  std::vector<wxString> results_questions(size_t from) const {
    std::vector<wxString> asked;
    for (size_t i = from; i < port.questions.size(); ++i)
      if (port.captions[i] == "Unsaved thickness results") asked.push_back(port.questions[i]);
    return asked;
  }
};

struct step_case {
  const char *name;
  bool takes;          // Femur's surface leaves the document
  size_t asked_before; // questions of the step's own before, answered Yes
  document_step run;
};

TEST_F(unsaved_results, a_step_that_takes_them_asks_and_its_undo_gives_them_back) {
  const auto remove = objects_deleted;
  const auto current = with_current;
  const step_case cases[] = {
      {"update current", true, 0, current(7, [](undo_document &t) { update_current_surface(t.changes); })},
      {"update all", true, 0, [](undo_document &t) { update_all_surfaces(t.changes); }},
      {"revert current", true, 0, current(7, [](undo_document &) { revert_current_surface(); })},
      {"revert all", true, 0, [](undo_document &) { revert_all_surfaces(); }},
      {"delete surface and contours", true, 0, remove({7}, "Delete surface and all contours in Femur")},
      {"revert selected objects", true, 0, remove({3, 7}, "Revert surface to contours for selected objects")},
      {"delete the current frame's contours", true, 0, remove({7}, "Delete contours in the current frame for Femur")},
      {"re-assign onto contours", true, 0, remove({7}, "Re-assign Femur to Tibia")},
      {"re-assign Tibia onto Femur", true, 0, remove({3}, "Re-assign Tibia to Femur")},
      {"delete in all objects", true, 0,
       [](undo_document &t) {
         std::vector<int> all(base_res_t::get_max_objects());
         std::iota(all.begin(), all.end(), 0);
         t.choose("Delete surface and all contours in all objects");
         delete_objects(all);
       }},
      {"label tracing with replace", true, 0, [](undo_document &) { grassfire::segment_label(200, 7, 0, 1, true); }},
      {"create from label data", true, 1, current(7, [](undo_document &) { create_objects_from_labels(); })},
      {"growing through the frames", true, 0,
       current(7, [](undo_document &) { grassfire::segment3(3, 15, 15, 0, 0.0); })},
      {"import into it", true, 0, [](undo_document &t) { t.import_into(7, "sphere.ply"); }},
      // Steps that leave Femur's surface.
      {"pack", false, 0, [](undo_document &) { pack_objects(); }},
      {"delete its landmarks", false, 0, remove({7}, "Delete all landmarks on Femur")},
      {"re-assign it whole to an empty slot", false, 0, remove({7}, "Re-assign Femur to Object 1")},
      {"update current with a compounding change", false, 0,
       current(7,
               [](undo_document &t) {
                 t.changes.compound = true;
                 update_current_surface(t.changes);
               })},
      {"update current of another object", false, 0,
       current(3, [](undo_document &t) { update_current_surface(t.changes); })},
      {"revert current of another object", false, 0, current(0, [](undo_document &) { revert_current_surface(); })},
  };
  const std::string initial = document_text();
  for (const step_case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(document_text(), initial);
    surface_interp *femur = surface(7);
    map_thickness(femur);
    ASSERT_TRUE(femur->results_unsaved());
    const uint32_t results = femur->results_fingerprint();
    const int64_t points = femur->surf.np;
    const std::string before = document_text();
    base_res_t::enable_undo();
    auto run = [&](int answer) {
      port.answers = std::deque<int>(c.asked_before, wxYES);
      port.answers.push_back(answer);
      port.choices.clear(); // the rows a deletion's earlier questions queued
      const size_t asked = port.questions.size();
      c.run(*this);
      base_res_t::make_pending_writes_happen();
      port.answers.clear();
      return results_questions(asked);
    };

    if (c.takes) {
      const std::vector<wxString> asked = run(wxCANCEL);
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_TRUE(asked[0].Contains(":\n\n - Femur\n\n")) << asked[0];
      EXPECT_EQ(document_text(), before) << "Cancel keeps the document";
      EXPECT_TRUE(base_res_t::undo_list.empty());
      EXPECT_EQ(surface(7), femur);
      EXPECT_TRUE(femur->results_unsaved());
    }
    // OK, or no question: one step, whose undo gives the surface back whole.
    const std::vector<wxString> asked = run(wxOK);
    EXPECT_EQ(asked.size(), c.takes ? 1u : 0u) << (asked.empty() ? wxString() : asked[0]);
    if (c.takes) EXPECT_NE(surface(7), femur) << "the step took the surface";
    if (!base_res_t::undo_list.empty()) ASSERT_TRUE(base_res_t::undo());
    ASSERT_EQ(surface(7), femur) << "Undo gives the surface back";
    EXPECT_EQ(femur->surf.np, points);
    EXPECT_EQ(femur->results_fingerprint(), results);
    EXPECT_TRUE(femur->results_unsaved()) << "and its results, still unsaved";
    EXPECT_EQ(document_text(), before);
    base_res_t::disable_undo();
    femur->release_measures();
    set_current(0);
  }
}

// A step that takes layer surfaces through the derived-surface guard names
// each that holds unsaved results before the guard lets it go, Cancel keeping
// it: packing the objects and a deletion of several take every layer, whatever
// surface it was derived from; a deletion of one object takes that object's
// layers, even where it keeps the object's own surface.
TEST_F(unsaved_results, a_step_that_takes_layers_asks_about_their_results) {
  give_surface(5, 7);
  object(5).name = "Femur cortex";
  map_thickness(surface(5));
  ASSERT_TRUE(surface(5)->results_unsaved());
  const struct {
    const char *name;
    document_step run;
  } steps[] = {
      {"pack", [](undo_document &) { pack_objects(); }},
      {"delete several objects", objects_deleted({0, 3}, "Delete all contours in selected objects")},
      {"delete the curves of several objects", objects_deleted({0, 3}, "Delete all curves on selected objects")},
      {"delete the landmarks of their source", objects_deleted({7}, "Delete all landmarks on Femur")},
      {"re-assign their source whole to an empty slot", objects_deleted({7}, "Re-assign Femur to Object 1")},
      {"re-assign several objects to one of them",
       objects_deleted({3, 5}, "Re-assign selected objects to Femur cortex")},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.name);
    const std::string before = document_text();
    surface_interp *layer = surface(5);
    port.answers = {wxCANCEL};
    port.choices.clear(); // the rows an earlier deletion's questions queued
    const size_t asked = port.questions.size();
    step.run(*this);
    base_res_t::make_pending_writes_happen();
    port.answers.clear();
    const std::vector<wxString> results = results_questions(asked);
    EXPECT_EQ(results.size(), 1u) << (port.questions.size() > asked ? port.questions[asked] : wxString());
    if (!results.empty()) EXPECT_TRUE(results[0].Contains(":\n\n - Femur cortex\n\n")) << results[0];
    EXPECT_EQ(port.questions.size(), asked + 1) << "nothing asked after the Cancel";
    EXPECT_EQ(surface(5), layer);
    EXPECT_EQ(document_text(), before);
  }
}

// Revert all takes the surfaces with contours behind them and leaves the
// layers derived from them: it names only those it takes.
TEST_F(unsaved_results, revert_all_names_only_the_surfaces_it_takes) {
  give_surface(5, 7);
  object(5).name = "Femur cortex";
  map_thickness(surface(5));
  surface_interp *femur = surface(7), *layer = surface(5);
  map_thickness(femur);
  port.answers = {wxCANCEL};
  revert_all_surfaces();
  base_res_t::make_pending_writes_happen();
  ASSERT_EQ(results_questions(0).size(), 1u);
  EXPECT_TRUE(results_questions(0)[0].Contains(":\n\n - Femur\n\n")) << results_questions(0)[0];
  EXPECT_EQ(surface(7), femur) << "Cancel keeps it";
  // Saved, Femur goes unasked; its layer stays, unsaved.
  femur->filed_results = femur->results_fingerprint();
  revert_all_surfaces();
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(results_questions(0).size(), 1u) << results_questions(0).back();
  EXPECT_EQ(surface(7), nullptr);
  EXPECT_EQ(surface(5), layer);
}

} // namespace
