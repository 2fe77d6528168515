// Steps that hold several groups (objects with the landmarks and curves that
// follow them), undone and redone after some of their groups were unticked in
// the Undo settings (support/undo_walk.h): every operation of the objects that
// records them together.

#include "undo_document.h"

#include "analysis/grassfire.h"
#include "analysis/object_deletion.h"
#include "analysis/object_pack.h"
#include "analysis/object_surfaces.h"
#include "analysis/surface_import.h"
#include "support/log_capture.h"
#include "support/undo_walk.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr long landmarks_and_curves = 2; // "Landmark and curve data"
constexpr long contours = 4;             // "Object contour data"

class undo_unticked_groups : public undo_document {
protected:
  void SetUp() override {
    undo_document::SetUp();
    all_groups = res->RES_UNDO_GROUPS->read(nullptr);
    base_res_t::enable_undo();
  }

public:
  long all_groups = 0;
};

// The reduced sequence of a randomized run: a Pack moves Tibia 3 -> 1, Femur
// 7 -> 2 and Implant 9 -> 3 with their landmarks and curves; with "Landmark
// and curve data" unticked, Undo and Redo.
TEST_F(undo_unticked_groups, a_pack_redone_with_landmarks_unticked_moves_the_landmarks_and_curves_again) {
  const std::string before = document_text();
  pack_objects();
  const std::string packed = document_text();
  ASSERT_EQ(object(2).name, "Femur");
  record_undo_groups(all_groups & ~landmarks_and_curves);
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(document_text(), before);
  ASSERT_TRUE(base_res_t::redo());
  EXPECT_EQ(document_text(), packed);
  const landmarks &marks = *res->RES_LANDMARKS->read(nullptr);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].object, 2) << "'tip' follows Femur";
  EXPECT_EQ(marks[1].object, 3) << "'pin' follows Implant";
  EXPECT_EQ(res->RES_CURVE->read(nullptr)->front().object, 1) << "'ridge' follows Tibia";
}

struct multi_group_operation {
  const char *name;
  std::function<void(undo_unticked_groups &)> run;
  long groups; // of the object document, that its step holds
  // Steps of its own that make what the operation works on, run once first.
  std::function<void(undo_unticked_groups &)> prepare = nullptr;
};

// Every operation that records objects together with landmarks or curves,
// from the fixture's document: objects 0, Tibia 3, Femur 7 (with a surface)
// and Implant 9 (a surface alone); landmarks on Femur and Implant, curves on
// Tibia and Implant.
const std::vector<multi_group_operation> &multi_group_operations() {
  static const std::vector<multi_group_operation> list = {
      {"pack", [](undo_unticked_groups &) { pack_objects(); }, contours | landmarks_and_curves},
      {"re-assign Femur to an empty slot",
       [](undo_unticked_groups &t) {
         t.choose("Re-assign Femur to Object 1");
         delete_objects({7});
       },
       contours | landmarks_and_curves},
      {"re-assign Tibia to Femur",
       [](undo_unticked_groups &t) {
         t.choose("Re-assign Tibia to Femur");
         delete_objects({3});
       },
       contours | landmarks_and_curves},
      {"re-assign Femur and Implant to Object 1",
       [](undo_unticked_groups &t) {
         t.choose("Re-assign selected objects to Object 1");
         delete_objects({7, 9});
       },
       contours | landmarks_and_curves},
      {"import a surface",
       [](undo_unticked_groups &t) { ASSERT_EQ(t.import_into(1, "sphere.ply"), surface_import_end::imported); },
       contours | landmarks_and_curves},
      // A contour the construction cannot repair leaves a landmark where it
      // crosses itself, in the step of the update.
      {"update over a contour that cannot be repaired",
       [](undo_unticked_groups &t) {
         t.set_current(0);
         t.changes = {false, false};
         update_current_surface(t.changes);
       },
       contours | landmarks_and_curves,
       [](undo_unticked_groups &t) {
         clear_object(false, true, false, 0, -1, -1);
         t.set_current(0);
         grassfire::segment3(4, 15, 15, 0, 0.0);
         base_res_t::make_pending_writes_happen();
         t.draw(0, 4, {{18, 18}, {22, 18}, {22, 22}, {18, 22}});
       }},
  };
  return list;
}

// Each operation walked through Undo, Redo and Undo with each combination of
// its groups unticked.
TEST_F(undo_unticked_groups, undo_redo_undo_give_back_each_point_whatever_groups_are_unticked) {
  log_capture log; // the construction's warnings, kept off the output
  for (const multi_group_operation &op : multi_group_operations()) {
    SCOPED_TRACE(op.name);
    if (op.prepare) op.prepare(*this);
    walk_unticked_groups([&] { op.run(*this); }, op.groups, all_groups);
    if (HasFailure()) return;
  }
}

// Femur renamed while a contour on slot 20 needs rows up to 30; with "Object
// contour data" unticked that contour is erased, unrecorded. Undo of the
// rename shows the rows the objects need now, not the 30 of the step's time,
// which the next notice of the objects would take away again with no step.
TEST_F(undo_unticked_groups, an_undo_after_a_change_left_unrecorded_shows_the_rows_the_objects_need) {
  draw(20, 2, {{2, 2}, {9, 2}, {9, 9}, {2, 9}});
  ASSERT_EQ(base_res_t::get_max_objects(), 30);
  object(7).name = "Thigh bone";
  updated_object(true, false, false, 7, -1, -1, true);
  base_res_t::make_pending_writes_happen();
  record_undo_groups(all_groups & ~contours);
  clear_object(false, true, false, 20, -1, -1);
  base_res_t::make_pending_writes_happen();
  ASSERT_EQ(base_res_t::get_max_objects(), 18);
  record_undo_groups(all_groups);
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(object(7).name, "Femur");
  EXPECT_EQ(base_res_t::get_max_objects(), 18);
  updated_object(false, false, true, 9, -1, -1, false);
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(base_res_t::get_max_objects(), 18);
}

} // namespace
