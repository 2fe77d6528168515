// Every object operation of the Draw page, the label tracing and the growing
// through the frames is one undo step whose undo gives back the document as it
// was, surfaces included, and whose redo gives back the result; and the
// operations that replace a surface ask first about the surfaces derived from
// it.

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

class undo_surfaces : public undo_document {};

struct operation_case {
  const char *name;
  document_step run;
};

TEST_F(undo_surfaces, every_operation_is_one_step_whose_undo_and_redo_give_back_each_state) {
  const auto remove = objects_deleted;
  const auto current = with_current;
  const operation_case cases[] = {
      {"pack", [](undo_document &) { pack_objects(); }},
      {"re-assign to an empty slot", remove({7}, "Re-assign Femur to Object 1")},
      {"re-assign onto contours", remove({7}, "Re-assign Femur to Tibia")},
      {"re-assign a surface without contours", remove({9}, "Re-assign Implant to Object 2")},
      {"delete surface and contours", remove({7}, "Delete surface and all contours in Femur")},
      {"delete a surface without contours", remove({9}, "Delete surface for Implant")},
      {"delete in all objects",
       [](undo_document &t) {
         std::vector<int> all(base_res_t::get_max_objects());
         std::iota(all.begin(), all.end(), 0);
         t.choose("Delete surface and all contours in all objects");
         delete_objects(all);
       }},
      {"revert selected objects", remove({3, 7}, "Revert surface to contours for selected objects")},
      {"delete the current frame's contours", remove({7}, "Delete contours in the current frame for Femur")},
      {"delete landmarks", remove({9}, "Delete all landmarks on Implant")},
      {"delete curves", remove({3}, "Delete all curves on Tibia")},
      {"update current: a first surface", current(3, [](undo_document &t) { update_current_surface(t.changes); })},
      {"update current: a rebuilt surface", current(7, [](undo_document &t) { update_current_surface(t.changes); })},
      {"update all", [](undo_document &t) { update_all_surfaces(t.changes); }},
      {"revert current", current(7, [](undo_document &) { revert_current_surface(); })},
      {"revert all", [](undo_document &) { revert_all_surfaces(); }},
      {"label tracing with replace",
       [](undo_document &) {
         grassfire::segment_label(200, 7, 0, 1, true);
         base_res_t::make_pending_writes_happen();
       }},
      {"label tracing of a click",
       [](undo_document &) {
         grassfire::segment_label(200, 7, 2, 0, false);
         base_res_t::make_pending_writes_happen();
       }},
      // Tibia's contours of frames 2 and 3 go with the replace, and come back.
      {"label tracing of a click with replace",
       [](undo_document &) {
         grassfire::segment_label(200, 3, 4, 0, true);
         base_res_t::make_pending_writes_happen();
       }},
      {"growing through the frames", current(7,
                                             [](undo_document &) {
                                               grassfire::segment3(3, 15, 15, 0, 0.0);
                                               base_res_t::make_pending_writes_happen();
                                             })},
  };
  const std::string initial = document_text();
  base_res_t::enable_undo();
  for (const operation_case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(document_text(), initial);
    ASSERT_TRUE(base_res_t::undo_list.empty());
    expect_one_step([&] { c.run(*this); });
    // And back to the start for the next operation, through the same history.
    ASSERT_TRUE(base_res_t::undo());
    ASSERT_EQ(document_text(), initial);
    base_res_t::clear_undo_and_redo();
  }
}

// Pack moves Femur's surface to slot 2 and Implant's to slot 3; with
// "Object contour data" no longer recorded, deleting the moved surface is no
// step, so the surface is freed. Undo of the pack then leaves its old slot alone
// instead of writing the freed surface back; the rest of it still goes back.
TEST_F(undo_surfaces, a_surface_freed_unrecorded_is_never_put_back) {
  constexpr long contour_group = 4;
  surface_interp *const implant = surface(9);
  base_res_t::enable_undo();
  pack_objects();
  ASSERT_EQ(surface(2)->get_assoc_object_no(), -1);
  ASSERT_EQ(surface(3), implant);
  res->RES_UNDO_GROUPS->write(res->RES_UNDO_GROUPS->read(nullptr) & ~contour_group);
  base_res_t::enable_undo();
  set_current(2);
  revert_current_surface();
  ASSERT_EQ(surface(2), nullptr);
  ASSERT_EQ(base_res_t::undo_list.size(), 1u) << "the deletion is not recorded";

  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(surface(7), nullptr) << "the freed surface is not put back";
  EXPECT_EQ(surface(2), nullptr);
  EXPECT_EQ(surface(3), nullptr);
  EXPECT_EQ(surface(9), implant);
  EXPECT_EQ(object(7).sets.size(), 2u);
  EXPECT_EQ(object(7).name, "Femur");
  // Redone without contours recorded: whatever it moves, only the surface
  // still in the document is in a slot.
  ASSERT_TRUE(base_res_t::redo());
  for (int i = 0; i < user_objects; ++i)
    EXPECT_TRUE(surface(i) == nullptr || surface(i) == implant) << i;
}

// The same with Implant's surface moved on to slot 5 by a re-assignment that
// records only its landmarks and curves: undo of the pack leaves it there
// rather than put it in slot 9 as well.
TEST_F(undo_surfaces, a_surface_moved_unrecorded_is_never_put_back_twice) {
  constexpr long contour_group = 4;
  surface_interp *const implant = surface(9);
  base_res_t::enable_undo();
  pack_objects();
  ASSERT_EQ(surface(3), implant);
  res->RES_UNDO_GROUPS->write(res->RES_UNDO_GROUPS->read(nullptr) & ~contour_group);
  base_res_t::enable_undo();
  choose("Re-assign Implant to Object 5");
  delete_objects({3});
  ASSERT_EQ(surface(5), implant);
  ASSERT_TRUE(base_res_t::undo());
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(surface(5), implant);
  EXPECT_EQ(surface(9), nullptr) << "one surface in two slots";
  EXPECT_EQ(surface(3), nullptr);
  EXPECT_EQ(object(7).sets.size(), 2u) << "the rest of the pack is undone";
}

// Surfaces without contours in slots 1 to 3, moved down one slot each by a
// pack. With "Object contour data" no longer recorded, the surface packed into
// slot 0 leaves the document or moves on unrecorded, and the pack forgets the
// slot it came from: the others cannot go back to their slots either, since
// each would still be in the slot the next one came from.
TEST_F(undo_surfaces, undo_of_a_pack_after_an_unrecorded_surface_change_keeps_each_surface_in_one_slot) {
  constexpr long contour_group = 4;
  struct unrecorded_case {
    const char *name;
    document_step run;
  };
  const unrecorded_case cases[] = {
      {"a contour drawn throws the surface away",
       [](undo_document &t) {
         t.draw(0, 1, {{2, 2}, {8, 2}, {8, 8}, {2, 8}});
       }},
      {"a re-assignment moves it on",
       [](undo_document &t) {
         t.choose(wxString::Format("Re-assign %s to %s", t.object(0).name, t.object(5).name));
         delete_objects({0});
       }},
  };
  for (const unrecorded_case &c : cases) {
    SCOPED_TRACE(c.name);
    base_res_t::disable_undo();
    res->RES_UNDO_GROUPS->write(res->RES_UNDO_GROUPS->read(nullptr) | contour_group);
    clear_object(false, true, true, -1, -1, -1);
    clear_object(true, false, false, -1, -1, -1);
    base_res_t::make_pending_writes_happen();
    surface_interp *const moved[] = {give_surface(1), give_surface(2), give_surface(3)};
    base_res_t::enable_undo();
    pack_objects();
    ASSERT_EQ(surface(0), moved[0]);
    ASSERT_EQ(surface(1), moved[1]);
    ASSERT_EQ(surface(2), moved[2]);
    res->RES_UNDO_GROUPS->write(res->RES_UNDO_GROUPS->read(nullptr) & ~contour_group);
    base_res_t::enable_undo();
    c.run(*this);
    ASSERT_EQ(surface(0), nullptr);

    auto held_once = [](const char *after) {
      if (surfaces_held_once()) return;
      ADD_FAILURE() << "a surface in two slots after " << after;
      forget_second_copies();
    };
    while (!base_res_t::undo_list.empty()) {
      ASSERT_TRUE(base_res_t::undo());
      held_once("an undo");
    }
    EXPECT_EQ(surface(1), moved[1]) << "left where the surface before it would have gone";
    EXPECT_EQ(surface(2), moved[2]);
    EXPECT_EQ(surface(3), nullptr);
    while (!base_res_t::redo_list.empty()) {
      ASSERT_TRUE(base_res_t::redo());
      held_once("a redo");
    }
  }
}

// A surface X packed from slot 2 to slot 1; Femur's deletion in slot 0; then,
// with "Object contour data" and "Landmark and curve data" no longer
// recorded, a pack that moves X on into slot 0. Undo of the deletion puts Femur's surface back in slot 0, and the
// redo step this records keeps X, which it displaced. The undo of the first
// pack must not put X back in slot 2 as well: either the slot or the redo
// step would free it while the other holds it. Whether a new operation drops
// the redo step before or after that undo, X is freed only once nothing
// holds it.
TEST_F(undo_surfaces, a_surface_a_redo_step_keeps_is_never_put_back_by_an_earlier_step) {
  constexpr long contour_group = 4, landmark_group = 2;
  for (const bool drop_redo_first : {false, true}) {
    SCOPED_TRACE(drop_redo_first ? "the redo step dropped before the undo of the pack"
                                 : "the redo step dropped after the undo of the pack");
    base_res_t::disable_undo();
    res->RES_UNDO_GROUPS->write(res->RES_UNDO_GROUPS->read(nullptr) | contour_group);
    clear_object(false, true, true, -1, -1, -1);
    clear_object(true, false, false, -1, -1, -1);
    base_res_t::make_pending_writes_happen();
    give_contours(0, {1, 2});
    surface_interp *const femur = give_surface(0);
    surface_interp *const x = give_surface(2);
    free_watch frees;
    base_res_t::enable_undo();
    pack_objects();
    ASSERT_EQ(surface(1), x);
    choose("Delete surface and all contours in Object 0");
    delete_objects({0});
    ASSERT_EQ(surface(0), nullptr);
    const long groups = res->RES_UNDO_GROUPS->read(nullptr);
    res->RES_UNDO_GROUPS->write(groups & ~(contour_group | landmark_group));
    base_res_t::enable_undo();
    const size_t steps = base_res_t::undo_list.size();
    pack_objects();
    ASSERT_EQ(surface(0), x);
    ASSERT_EQ(base_res_t::undo_list.size(), steps) << "moved on unrecorded";
    res->RES_UNDO_GROUPS->write(groups);
    base_res_t::enable_undo();

    ASSERT_TRUE(base_res_t::undo());
    EXPECT_EQ(surface(0), femur);
    ASSERT_TRUE(surfaces_held_once());
    auto new_operation = [this] {
      object(5).opacity /= 2;
      updated_object(true, false, false, 5, -1, -1, true);
      base_res_t::make_pending_writes_happen();
    };
    if (drop_redo_first) new_operation();
    ASSERT_TRUE(base_res_t::undo());
    EXPECT_EQ(surface(1), nullptr);
    if (!drop_redo_first) {
      EXPECT_EQ(surface(2), nullptr) << "kept by the redo step";
      EXPECT_TRUE(surfaces_held_once());
      forget_second_copies();
      new_operation();
    }
    EXPECT_EQ(surface(0), femur);
    EXPECT_TRUE(frees.faults.empty()) << frees.faults.front();
    for (int i = 1; i < user_objects; ++i)
      EXPECT_EQ(surface(i), nullptr) << i;
  }
}

// A step of surfaces alone is named after what it did, in Undo and, once
// undone, in Redo: a surface built is "Build", one taken away "Delete", one
// replaced "Change".
TEST_F(undo_surfaces, a_step_of_surfaces_alone_is_named_after_what_it_did) {
  base_res_t::enable_undo();
  const struct {
    const char *name;
    document_step run;
  } steps[] = {
      {"Build surface of Tibia",
       [](undo_document &t) {
         t.set_current(3);
         update_current_surface(t.changes);
       }},
      {"Change surface of Femur",
       [](undo_document &t) {
         t.set_current(7);
         update_current_surface(t.changes);
       }},
      {"Delete surface of Implant",
       [](undo_document &t) {
         t.choose("Delete surface for Implant");
         delete_objects({9});
       }},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.name);
    base_res_t::clear_undo_and_redo();
    s.run(*this);
    ASSERT_EQ(base_res_t::undo_list.size(), 1u);
    EXPECT_EQ(base_res_t::undo_list.back().description, s.name);
    base_res_t::undo();
    ASSERT_EQ(base_res_t::redo_list.size(), 1u);
    EXPECT_EQ(base_res_t::redo_list.back().description, s.name);
    base_res_t::redo();
    ASSERT_EQ(base_res_t::undo_list.size(), 1u);
    EXPECT_EQ(base_res_t::undo_list.back().description, s.name);
  }
}

TEST_F(undo_surfaces, kept_surfaces_count_against_the_memory_limit) {
  base_res_t::enable_undo();
  choose("Delete surface for Implant");
  delete_objects({9});
  ASSERT_EQ(base_res_t::undo_list.size(), 1u);
  const undo_t &step = base_res_t::undo_list.back();
  EXPECT_GT(step.kept, 0);
  EXPECT_EQ(base_res_t::undo_list_size, step.size + undo_record_charge + step.kept);
  base_res_t::undo();
  EXPECT_EQ(base_res_t::undo_list_size, 0);
}

// A derived surface of Femur's in slot 5: tracing or growing into Femur asks
// first, and a Cancel leaves everything as it was.
TEST_F(undo_surfaces, tracing_and_growing_ask_before_a_derived_surface_loses_its_source) {
  struct guard_case {
    const char *name;
    size_t asked_before; // questions of the operation's own, answered Yes
    document_step run;
  };
  const guard_case cases[] = {
      {"label tracing with replace", 0, [](undo_document &) { grassfire::segment_label(200, 7, 0, 1, true); }},
      {"label tracing of a click", 0, [](undo_document &) { grassfire::segment_label(200, 7, 2, 0, false); }},
      {"create from label data", 1,
       [](undo_document &t) {
         t.set_current(7);
         create_objects_from_labels();
       }},
      {"growing through the frames", 0,
       [](undo_document &t) {
         t.set_current(7);
         grassfire::segment3(3, 15, 15, 0, 0.0);
       }},
  };
  auto answers = [](size_t yes, int last) {
    std::deque<int> a(yes, wxYES);
    a.push_back(last);
    return a;
  };
  for (const guard_case &c : cases) {
    SCOPED_TRACE(c.name);
    give_surface(5, 7);
    const std::string before = document_text();
    const size_t asked = port.questions.size();
    port.answers = answers(c.asked_before, wxCANCEL);
    c.run(*this);
    base_res_t::make_pending_writes_happen();
    ASSERT_EQ(port.questions.size(), asked + c.asked_before + 1);
    EXPECT_EQ(port.captions.back(), "Cortical Surface Found");
    EXPECT_TRUE(port.questions.back().Contains("will delete the derived cortical surface 'Object 5'"))
        << port.questions.back();
    EXPECT_EQ(document_text(), before) << "a Cancel changes nothing";

    port.answers = answers(c.asked_before, wxOK);
    c.run(*this);
    base_res_t::make_pending_writes_happen();
    EXPECT_EQ(surface(5), nullptr) << "the derived surface goes with its source's";
    EXPECT_EQ(surface(7), nullptr);
    EXPECT_NE(document_text(), before);
    set_current(0);
  }
}

} // namespace
