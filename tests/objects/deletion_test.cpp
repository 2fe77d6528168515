// The "Object deletion" choice: its rows for one, selected, all and empty
// objects, and what the rows do, each choice one undo step.

#include "objects_fixture.h"

#include "analysis/object_deletion.h"
#include "support/scripted_port.h"

#include <gtest/gtest.h>

namespace {

std::vector<wxString> texts(const std::vector<deletion_row> &rows) {
  std::vector<wxString> out;
  for (const deletion_row &r : rows)
    out.push_back(r.text);
  return out;
}

TEST(deletion_rows, texts_and_order_for_one_selected_all_and_an_empty_object) {
  const std::vector<wxString> slots = {"Object 0", "Femur"};
  struct rows_case {
    const char *name;
    size_t listed;
    deletion_facts facts;
    std::vector<wxString> rows;
  };
  const rows_case cases[] = {
      {"one object",
       1,
       {true, true, true, false, false},
       {"Delete surface and all contours in Femur", "Delete contours in the current frame for Femur",
        "Re-assign Femur to Object 0", "Re-assign Femur to Femur"}},
      {"two selected",
       2,
       {true, true, false, true, true},
       {"Delete surface and all contours in selected objects", "Revert surface to contours for selected objects",
        "Delete all landmarks on selected objects", "Delete all curves on selected objects",
        "Re-assign selected objects to Object 0", "Re-assign selected objects to Femur"}},
      {"all",
       6,
       {true, true, false, false, false},
       {"Delete surface and all contours in all objects", "Re-assign all objects to Object 0",
        "Re-assign all objects to Femur"}},
      {"contours alone",
       2,
       {true, false, false, false, false},
       {"Delete all contours in selected objects", "Re-assign selected objects to Object 0",
        "Re-assign selected objects to Femur"}},
      {"a surface alone",
       1,
       {false, true, false, false, false},
       {"Delete surface for Femur", "Re-assign Femur to Object 0", "Re-assign Femur to Femur"}},
      {"an empty object", 1, {}, {""}},
  };
  for (const rows_case &c : cases) {
    SCOPED_TRACE(c.name);
    const wxString name = deletion_name(c.listed, 6, "Femur");
    const std::vector<deletion_row> rows = deletion_rows(c.facts, name, slots);
    EXPECT_EQ(texts(rows), c.rows);
    EXPECT_EQ(rows.back().action == deletion_action::reassign, c.facts.contours || c.facts.surface);
    if (rows.back().action == deletion_action::reassign) {
      EXPECT_EQ(rows.back().target, 1);
    }
  }
}

class deletion : public objects_fixture {
protected:
  scripted_port port;
  void SetUp() override {
    objects_fixture::SetUp();
    set_ui_port(&port);
  }
  void TearDown() override {
    set_ui_port(nullptr);
    objects_fixture::TearDown();
  }
  // Chooses the row with this text and deletes.
  void choose(const std::vector<int> &objects, const wxString &row) {
    const std::vector<deletion_row> rows = deletion_rows(
        gather_deletion_facts(objects),
        deletion_name(objects.size(), base_res_t::get_max_objects(), object(objects.front()).name), slot_names());
    const std::vector<wxString> t = texts(rows);
    const auto at = std::find(t.begin(), t.end(), row);
    ASSERT_NE(at, t.end()) << row;
    port.choices = {int(at - t.begin())};
    delete_objects(objects);
  }
  std::vector<wxString> slot_names() {
    std::vector<wxString> out;
    for (long t = 0; t < base_res_t::get_max_objects(); ++t)
      out.push_back(object(int(t)).name);
    return out;
  }
};

TEST_F(deletion, the_dialog_shows_the_rows_and_cancel_changes_nothing) {
  give_contours(1, {1, 2});
  give_surface(1);
  give_contours(2, {1});
  give_surface(2);
  port.choices = {-1};
  delete_objects({1, 2, 250, -3});
  ASSERT_EQ(port.choice_items.size(), 1u);
  EXPECT_EQ(port.chooser_messages[0], "What do you want to do with selected objects?");
  EXPECT_EQ(port.choice_captions[0], "Object deletion");
  EXPECT_EQ(port.choice_items[0][1], "Revert surface to contours for selected objects");
  EXPECT_EQ(object(1).sets.size(), 2u);
  EXPECT_NE(surface(1), nullptr);

  // Numbers outside the objects alone: nothing is asked.
  delete_objects({200, -1});
  EXPECT_EQ(port.choice_items.size(), 1u);
}

TEST_F(deletion, rows_act_on_each_listed_object_in_one_undo_step) {
  give_contours(1, {1, 2});
  give_surface(1);
  give_contours(2, {1, 2});
  give_surface(2);
  res->RES_BUF_CURRENT_FRAME->write(2L);
  base_res_t::enable_undo();
  choose({1, 2}, "Delete contours in the current frame for selected objects");
  EXPECT_EQ(base_res_t::undo_list.size(), 1u);
  for (int i : {1, 2}) {
    ASSERT_EQ(object(i).sets.size(), 1u);
    EXPECT_EQ(object(i).sets[0].frame, 1);
    EXPECT_EQ(surface(i), nullptr) << "its contours changed";
  }
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(object(1).sets.size(), 2u);
  EXPECT_EQ(object(2).sets.size(), 2u);

  give_surface(1);
  give_surface(2);
  choose({1, 2}, "Revert surface to contours for selected objects");
  EXPECT_EQ(surface(1), nullptr);
  EXPECT_EQ(surface(2), nullptr);
  EXPECT_EQ(object(1).sets.size(), 2u);
}

TEST_F(deletion, only_surface_landmarks_and_the_objects_curves_go) {
  give_surface(1);
  landmarks &marks = *res->RES_LANDMARKS->read(nullptr);
  marks.add(vertex3d(0, 0, 0), vertex3d(0, 0, 1), 1, "a");
  marks.add(vertex3d(1, 0, 0), LMARK_FIDUCIAL);
  marks.add(vertex3d(2, 0, 0), vertex3d(0, 0, 1), 1, "b");
  marks.add(vertex3d(3, 0, 0), vertex3d(0, 0, 1), 4, "c");
  choose({1}, "Delete all landmarks on Object 1");
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].kind, LMARK_FIDUCIAL);
  EXPECT_EQ(marks[1].name, "c");
  EXPECT_NE(surface(1), nullptr);

  curve_set &curves = *res->RES_CURVE->read(nullptr);
  curves.resize(3);
  curves[0].object = 1;
  curves[1].object = 4;
  curves[2].object = 1;
  choose({1}, "Delete all curves on Object 1");
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(curves[0].object, 4);
}

TEST_F(deletion, re_assigning_to_an_empty_slot_hands_the_surface_over) {
  give_contours(1, {1, 2});
  surface_interp *s = give_surface(1);
  object(1).name = "Femur";
  res->RES_LANDMARKS->read(nullptr)->add(vertex3d(0, 0, 0), vertex3d(0, 0, 1), 1, "tip");
  choose({1}, "Re-assign Femur to Object 3");
  EXPECT_EQ(surface(3), s);
  EXPECT_EQ(s->object_no, 3);
  EXPECT_EQ(surface(1), nullptr);
  EXPECT_EQ(object(3).sets.size(), 2u);
  EXPECT_TRUE(object(1).sets.empty());
  EXPECT_EQ(object(1).name, "Femur") << "names stay where they were";
  EXPECT_EQ(object(3).name, "Object 3");
  EXPECT_EQ((*res->RES_LANDMARKS->read(nullptr))[0].object, 3);
}

TEST_F(deletion, re_assigning_to_an_object_with_contours_merges_frames_and_both_lose_their_surfaces) {
  give_contours(1, {1, 2});
  give_surface(1);
  give_contours(3, {2, 4});
  give_surface(3);
  choose({1}, "Re-assign Object 1 to Object 3");
  EXPECT_EQ(surface(1), nullptr);
  EXPECT_EQ(surface(3), nullptr);
  EXPECT_TRUE(object(1).sets.empty());
  std::vector<int> frames;
  for (const contour_set &set : object(3).sets)
    frames.push_back(set.frame);
  EXPECT_EQ(frames, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(object(3).sets[1].contours.size(), 2u) << "frame 2 holds both";
  EXPECT_GT(object(3).sets[1].area, 0) << "measured again";

  // To itself: nothing changes.
  choose({3}, "Re-assign Object 3 to Object 3");
  EXPECT_EQ(object(3).sets.size(), 3u);
}

TEST_F(deletion, the_first_row_asks_about_layers_and_skips_an_object_kept) {
  give_contours(2, {1, 2});
  give_surface(2);
  give_surface(5, 2);
  port.answer = wxNO;
  choose({2}, "Delete surface and all contours in Object 2");
  EXPECT_EQ(port.questions.size(), 1u);
  EXPECT_NE(surface(2), nullptr);
  port.answer = wxYES;
  choose({2}, "Delete surface and all contours in Object 2");
  EXPECT_EQ(surface(2), nullptr);
  EXPECT_EQ(surface(5), nullptr);
  EXPECT_TRUE(object(2).sets.empty());
}

} // namespace
