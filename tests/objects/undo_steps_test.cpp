// Operations whose undo once gave back less than they changed: erasures of
// several landmarks and curves, Update over contours the construction checks,
// operations that rename an object just renamed, and objects made from labels
// beyond the rows shown. Each is one step whose undo gives back the document
// exactly and whose redo gives back the result.

#include "undo_document.h"

#include "analysis/grassfire.h"
#include "analysis/label_objects.h"
#include "analysis/object_deletion.h"
#include "analysis/object_pack.h"
#include "analysis/surface_import.h"
#include "resources/object_lines.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class undo_steps : public undo_document {
protected:
  // Renames an object as the name field of its row does.
  void rename(int i, const wxString &name) {
    object(i).name = name;
    updated_object(true, false, false, i, -1, -1, true);
    base_res_t::make_pending_writes_happen();
  }
};

// Femur and Implant with one landmark and one curve each: each erasure takes
// one item at index 0 twice, and each undo gives back both.
TEST_F(undo_steps, erasing_the_landmarks_then_the_curves_of_two_objects_is_undone_whole) {
  curve arc;
  arc.name = "arc";
  arc.object = 7;
  res->RES_CURVE->read(nullptr)->insert(res->RES_CURVE->read(nullptr)->begin() + 1, arc);
  res->CURVE->write(-1, -2, -2, -2);
  ASSERT_EQ(res->RES_CURVE->read(nullptr)->size(), 3u);
  base_res_t::enable_undo();
  const std::string initial = document_text();
  choose("Delete all landmarks on selected objects");
  expect_one_step([] { delete_objects({7, 9}); });
  EXPECT_TRUE(res->RES_LANDMARKS->read(nullptr)->empty());
  const std::string without_landmarks = document_text();
  choose("Delete all curves on selected objects");
  expect_one_step([] { delete_objects({7, 9}); });
  ASSERT_EQ(res->RES_CURVE->read(nullptr)->size(), 1u);
  EXPECT_EQ(res->RES_CURVE->read(nullptr)->front().name, "ridge");
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(document_text(), without_landmarks);
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(document_text(), initial);
}

// Update of Tibia with a frame the construction checks. A fault it repairs
// is part of the step; one it cannot repair leaves the contours as drawn.
TEST_F(undo_steps, update_over_contours_the_construction_checks_is_undone_whole) {
  struct check_case {
    const char *name;
    std::function<void(undo_steps &)> draw; // onto frame 4 of Tibia
    bool repaired;
    const char *warning; // the first warning's beginning
  };
  const check_case cases[] = {
      {"two crossing squares",
       [](undo_steps &t) {
         t.give_contours(3, {4});
         t.draw(3, 4, {{16, 16}, {26, 16}, {26, 26}, {16, 26}});
       },
       true, "Contours on frame 4 changed to remove overlap"},
      {"a small square over a grown contour",
       [](undo_steps &t) {
         clear_object(false, true, false, 3, -1, -1);
         t.set_current(3);
         grassfire::segment3(4, 15, 15, 0, 0.0);
         base_res_t::make_pending_writes_happen();
         t.draw(3, 4, {{18, 18}, {22, 18}, {22, 22}, {18, 22}});
       },
       false, "Contours self-intersecting, landmark created for frame 4 at (19,17), too significant to correct."},
  };
  for (const check_case &c : cases) {
    SCOPED_TRACE(c.name);
    c.draw(*this);
    const contour_set drawn = *find_frame_set(object(3), 4);
    base_res_t::enable_undo();
    set_current(3);
    log_capture log;
    expect_one_step([this] { update_current_surface(changes); });
    ASSERT_NE(surface(3), nullptr);
    std::vector<std::string> warnings;
    for (const captured_log &e : log.entries())
      if (e.level == wxLOG_Warning) warnings.push_back(e.text);
    ASSERT_FALSE(warnings.empty());
    EXPECT_TRUE(warnings.front().starts_with(c.warning)) << warnings.front();
    const contour_set &now = *find_frame_set(object(3), 4);
    ASSERT_EQ(now.contours.size() == drawn.contours.size() && now.contours[0].vertices == drawn.contours[0].vertices,
              !c.repaired)
        << "contours are changed exactly when they are repaired";
    base_res_t::disable_undo();
    clear_object(false, true, true, 3, -1, -1);
    give_contours(3, {2, 3});
    res->RES_LANDMARKS->read(nullptr)->resize(2);
    res->LANDMARK->write(-1, -2, -2, -2);
  }
}

// An object renamed, then an operation that renames it too: undo of the
// operation gives back the user's name with everything else.
TEST_F(undo_steps, an_operation_that_renames_an_object_just_renamed_is_undone_whole) {
  struct rename_case {
    const char *name;
    std::function<void(undo_steps &)> run;
    const char *operation_name;
  };
  const rename_case cases[] = {
      {"label tracing with replace",
       [](undo_steps &) {
         grassfire::segment_label(200, 3, 4, 0, true);
         base_res_t::make_pending_writes_happen();
       },
       "From label 200"},
      {"a surface import named after its file",
       [](undo_steps &t) { ASSERT_EQ(t.import_into(3, "sphere.ply"), surface_import_end::imported); }, "sphere"},
  };
  base_res_t::enable_undo();
  for (const rename_case &c : cases) {
    SCOPED_TRACE(c.name);
    rename(3, "Shin bone");
    rename(3, "Shin");
    expect_one_step([&] { c.run(*this); });
    EXPECT_EQ(object(3).name, c.operation_name);
    ASSERT_TRUE(base_res_t::undo());
    EXPECT_EQ(object(3).name, "Shin");
    ASSERT_TRUE(base_res_t::undo());
    EXPECT_EQ(object(3).name, "Tibia") << "the two renames are one step";
  }
}

// Labels 100 and 200 with Object 0 current go to objects 99 and 199, far
// beyond the rows shown: undo gives back their names and the rows.
TEST_F(undo_steps, objects_made_from_labels_beyond_the_rows_shown_are_undone_whole) {
  load_labels([](int f, int x, int y) { return label_block(f, x, y) ? 200 : x < 8 && y < 8 ? 100 : 0; });
  set_current(0);
  base_res_t::enable_undo();
  const long rows = base_res_t::get_max_objects();
  ASSERT_LT(rows, 99);
  expect_one_step(create_objects_from_labels);
  EXPECT_EQ(object(99).name, "From label 100");
  EXPECT_EQ(object(199).name, "From label 200");
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(object(99).name, "Object 99");
  EXPECT_EQ(base_res_t::get_max_objects(), rows);
}

} // namespace

// A second contour drawn on Femur's frame 5 (a step whose undo deletes it);
// then, with "Object contour data" and "Landmark and curve data" no longer
// recorded, a pack that moves Femur from slot 7 to slot 2, and a contour
// deleted the other way round on Tibia's frame 3. Undo of each finds the
// frame it names in slot 7 gone: the one takes away nothing, the other gives
// back the contour it holds, and neither leaves an empty contour behind.
TEST_F(undo_steps, undo_after_an_unrecorded_pack_gives_back_no_contour_that_was_not_there) {
  constexpr long unrecorded = 2 | 4;
  give_contours(3, {3});
  draw(3, 3, {{2, 2}, {9, 2}, {9, 9}, {2, 9}});
  base_res_t::enable_undo();
  const contour deleted = object(3).sets[1].contours[1];
  clear_object(false, true, false, 3, 3, 1);
  base_res_t::make_pending_writes_happen();
  ASSERT_EQ(base_res_t::undo_list.back().description.utf8_string(), "Insert contours of Tibia, frame 3, number 2 of 2");
  draw(7, 5, {{2, 2}, {9, 2}, {9, 9}, {2, 9}});
  // Femur's surface goes with the drawn contour, in the same step.
  ASSERT_TRUE(base_res_t::undo_list.back().description.StartsWith("Delete contours of Femur, frame 5, number 2 of 2"));
  const long groups = res->RES_UNDO_GROUPS->read(nullptr);
  res->RES_UNDO_GROUPS->write(groups & ~unrecorded);
  base_res_t::enable_undo();
  const size_t steps = base_res_t::undo_list.size();
  clear_object(false, true, false, 0, -1, -1);
  pack_objects();
  ASSERT_EQ(object(0).name, "Tibia");
  ASSERT_EQ(object(1).name, "Femur");
  ASSERT_EQ(base_res_t::undo_list.size(), steps);
  res->RES_UNDO_GROUPS->write(groups);
  base_res_t::enable_undo();

  auto no_empty_contour = [this](const char *after) {
    for (int i = 0; i < user_objects; ++i)
      for (const contour_set &set : object(i).sets)
        for (const contour &c : set.contours)
          EXPECT_FALSE(c.vertices.empty())
              << "an empty contour in slot " << i << ", frame " << set.frame << " after " << after;
  };
  ASSERT_TRUE(base_res_t::undo());
  no_empty_contour("the undo of the drawn contour");
  EXPECT_TRUE(object(7).sets.empty());
  ASSERT_TRUE(base_res_t::undo());
  no_empty_contour("the undo of the deletion");
  ASSERT_EQ(object(3).sets.size(), 1u);
  EXPECT_EQ(object(3).sets[0].frame, 3);
  ASSERT_EQ(object(3).sets[0].contours.size(), 1u);
  EXPECT_EQ(object(3).sets[0].contours[0].vertices, deleted.vertices);
}
