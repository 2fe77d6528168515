// Pack: objects close up into the lowest slots with their appearance,
// surfaces, surface landmarks and curves, as one undo step.

#include "objects_fixture.h"

#include "analysis/object_pack.h"
#include "support/scripted_port.h"

#include <gtest/gtest.h>

namespace {

using pack = objects_fixture;

// The plan holds one destination per slot, with -1 for an empty one. Each occupied slot gets the
// number of occupied slots before it, so slots 0, 3 and 7 of eight go to 0, 1 and 2.
TEST(pack_plan, objects_keep_their_order_and_gaps_close) {
  struct plan_case {
    std::vector<bool> occupied;
    std::vector<int> to;
  };
  const plan_case cases[] = {
      {{true, false, false, true, false, false, false, true}, {0, -1, -1, 1, -1, -1, -1, 2}},
      {{true, true, false}, {0, 1, -1}},
      {{false, false}, {-1, -1}},
      {{false, true}, {-1, 0}},
  };
  for (const plan_case &c : cases)
    EXPECT_EQ(pack_plan(c.occupied), c.to);
}

TEST_F(pack, objects_in_0_3_and_7_move_to_0_1_and_2_with_what_belongs_to_them) {
  scripted_port port;
  port_guard guard(&port);
  // Each object gets a different pair of frames, so the first frame found in a slot after the pack
  // tells which object arrived there: 4 for the one from slot 7, 2 for the one from slot 3.
  give_contours(0, {1, 2});
  give_contours(3, {2, 3});
  give_contours(7, {4, 5});
  surface_interp *moved = give_surface(7);
  object(7).name = "Femur";
  object(7).colour = colour_t(10, 20, 30);
  object(7).opacity = 0.5;
  object(7).solid = false;
  landmarks &marks = *res->RES_LANDMARKS->read(nullptr);
  marks.add(vertex3d(1, 2, 3), vertex3d(0, 0, 1), 7, "tip");
  marks.add(vertex3d(0, 0, 0), LMARK_DATA);
  marks.back().object = 7; // not a surface landmark: stays as it is
  curve c;
  c.name = "ridge";
  c.object = 3;
  res->RES_CURVE->read(nullptr)->push_back(c);
  set_current(7);
  // Recording starts only after the setup, so the single undo step expected below is the pack's
  // own.
  base_res_t::enable_undo();

  pack_objects();

  EXPECT_EQ(base_res_t::undo_list.size(), 1u);
  EXPECT_EQ(res->CURRENT_OBJECT->read(nullptr), 2);
  for (int i : {0, 1, 2})
    EXPECT_EQ(object(i).sets.size(), 2u) << i;
  for (int i : {3, 7}) {
    EXPECT_TRUE(object(i).sets.empty()) << i;
    EXPECT_EQ(object(i).name, wxString::Format("Object %i", i));
    EXPECT_EQ(surface(i), nullptr);
  }
  EXPECT_EQ(object(2).sets[0].frame, 4);
  EXPECT_EQ(object(1).sets[0].frame, 2);
  // A named object keeps its appearance, a default-named one takes its new slot's.
  EXPECT_EQ(object(2).name, "Femur");
  EXPECT_EQ(object(2).colour, colour_t(10, 20, 30));
  EXPECT_EQ(object(2).opacity, 0.5);
  EXPECT_FALSE(object(2).solid);
  EXPECT_EQ(object(1).name, "Object 1");
  EXPECT_EQ(object(1).colour, object_palette_colour(1));
  // The same surface pointer changes slots, so the object number it carries has to change with it.
  EXPECT_EQ(surface(2), moved);
  EXPECT_EQ(moved->object_no, 2);
  EXPECT_EQ(marks[0].object, 2);
  EXPECT_EQ(marks[1].object, 7);
  EXPECT_EQ((*res->RES_CURVE->read(nullptr))[0].object, 1);
}

// Slots 0 and 1 are already the lowest, so nothing moves. Slot 4 has a name and an opacity but
// neither contours nor a surface, so it counts as empty and returns to its defaults.
TEST_F(pack, without_gaps_only_the_empty_slots_are_reset) {
  scripted_port port;
  port_guard guard(&port);
  give_contours(0, {1, 2});
  give_contours(1, {1, 2});
  object(1).name = "Kept";
  object(1).opacity = 0.25;
  object(4).name = "Named but empty";
  object(4).opacity = 0.5;
  set_current(1);
  pack_objects();
  EXPECT_EQ(object(1).name, "Kept");
  EXPECT_EQ(object(1).opacity, 0.25);
  EXPECT_EQ(object(1).sets.size(), 2u);
  EXPECT_EQ(object(4).name, "Object 4");
  EXPECT_EQ(object(4).opacity, 1.0);
  EXPECT_EQ(res->CURRENT_OBJECT->read(nullptr), 1);
}

// The surface in slot 5 is derived from object 3, which brings up the question. Answering no must
// leave both objects in their slots, though the gaps below them could be closed.
TEST_F(pack, a_cancelled_layer_question_packs_nothing) {
  scripted_port port;
  port_guard guard(&port);
  give_contours(3, {1, 2});
  give_surface(3);
  give_surface(5, 3);
  port.answer = wxNO;
  pack_objects();
  EXPECT_EQ(port.questions.size(), 1u);
  EXPECT_EQ(object(3).sets.size(), 2u);
  EXPECT_NE(surface(5), nullptr);
}

} // namespace
