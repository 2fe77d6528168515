// Undo records of the sections through the undo engine: the record a step
// writes, and the replay that restores the old state.

#include "resources/landmark_lines.h"
#include "resources/object_bookkeeping.h"
#include "resources/object_lines.h"
#include "resources/res_catalogue.h"
#include "resources/undo_snapshots.h"
#include "support/contour_shapes.h"
#include "support/log_capture.h"
#include "support/store_fixture.h"

#include <functional>

namespace {

// Fixture for the tests below. Each edits the live data behind `res`, reports the change, lets the
// pending write happen, then checks `undo_list` or replays with `undo()` and `redo()`.
class undo_records : public catalogue_fixture {
protected:
  void TearDown() override {
    // Undo is static state of `base_res_t` and would outlast the test, so it goes off first,
    // before the base fixture's own teardown runs.
    base_res_t::disable_undo();
    catalogue_fixture::TearDown();
  }
  contour_object *objects() { return res->RES_OBJECT->value; }
};

TEST_F(undo_records, third_contour_on_frame_12_of_object_3_is_undone) {
  objects()[3].insert_at_frame(12, square(0, 0, 4));
  objects()[3].insert_at_frame(12, square(10, 0, 4));
  // The -1 names no single contour, so this covers both squares just inserted. The later call
  // passes 2, the index of the contour it adds.
  updated_object(false, true, false, 3, 12, -1, true);
  base_res_t::make_pending_writes_happen();
  // Undo goes on only once the first two contours are written, so they are the starting state and
  // not a step. The count of one record below relies on this order.
  base_res_t::enable_undo();
  // A copy, not a reference: the insertion and the undo both change the live set, and the old
  // vertices are needed for comparison afterwards.
  const std::vector<contour> before = find_frame_set(objects()[3], 12)->contours;

  objects()[3].insert_at_frame(12, square(20, 0, 4));
  updated_object(false, true, false, 3, 12, 2, true);
  base_res_t::make_pending_writes_happen();
  ASSERT_EQ(find_frame_set(objects()[3], 12)->contours.size(), 3u);
  ASSERT_EQ(base_res_t::undo_list.size(), 1u);
  // The step adds the contour, so undoing it deletes one.
  EXPECT_EQ(res->CONT->undo_kind, 1);

  log_capture log;
  ASSERT_TRUE(base_res_t::undo()) << log.dump();
  const contour_set *set = find_frame_set(objects()[3], 12);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->contours.size(), 2u);
  EXPECT_EQ(set->contours[0].vertices, before[0].vertices);
  EXPECT_EQ(set->contours[1].vertices, before[1].vertices);
  // Redo brings the third contour back, its vertices to two decimals.
  ASSERT_TRUE(base_res_t::redo()) << log.dump();
  ASSERT_EQ(find_frame_set(objects()[3], 12)->contours.size(), 3u);
  EXPECT_EQ(find_frame_set(objects()[3], 12)->contours[2].vertices, square(20, 0, 4).vertices);
}

// Calls the record builder directly on local arrays, without the undo engine, so the exact text
// can be compared.
TEST_F(undo_records, adding_a_third_contour_records_two_marker_lines) {
  contour_object current[object_slots];
  contour_object saved[object_slots];
  current[3].insert_at_frame(12, square(0, 0, 4));
  current[3].insert_at_frame(12, square(10, 0, 4));
  // The snapshot is taken between the second and third insertion, so it differs from `current` by
  // exactly the one contour the first call has to find.
  for (int i = 0; i < object_slots; ++i)
    saved[i] = current[i];
  current[3].insert_at_frame(12, square(20, 0, 4));
  long saved_contours = 12, saved_objects = 12, kind = -1;
  std::string record;
  ASSERT_TRUE(
      append_contour_undo(record, current, 12, {saved, &saved_contours, &saved_objects}, 3, 12, 2, 3, true, &kind));
  // Object 3, frame 12, contour 2, and the 2 contours the set had before. Nothing stands between
  // the two markers because an added contour has no old line to restore.
  EXPECT_EQ(record, "CONT DAT 3 12 2 2\nCONT DAT 3 12 2 2\n");
  EXPECT_EQ(kind, 1);
  // The snapshot follows the step by one inserted contour.
  EXPECT_EQ(find_frame_set(saved[3], 12)->contours.size(), 3u);
  // Changing contour 1 writes its old line between the markers.
  current[3].sets[0].contours[1].vertices[0] = {99, 99};
  // Emptied so that the comparison below sees the second call's lines alone.
  record.clear();
  ASSERT_TRUE(
      append_contour_undo(record, current, 12, {saved, &saved_contours, &saved_objects}, 3, 12, 1, 3, true, &kind));
  // The old line comes from the snapshot, so it holds the square's corner 10 0 and not the new 99
  // 99. The last number is now 3, because the first call brought the snapshot up to three
  // contours.
  EXPECT_EQ(record, "CONT DAT 3 12 1 3\nCONT 3 12 1 10 0 14 0 14 4 10 4\nCONT DAT 3 12 1 3\n");
  EXPECT_EQ(kind, 0);
  // An object number of 200 is turned down by returning false.
  EXPECT_FALSE(
      append_contour_undo(record, current, 12, {saved, &saved_contours, &saved_objects}, 200, 1, 1, 1, true, &kind));
}

// One batch that edits contour 0 on several frames, or on one frame of several
// objects, names no single set: undoing it must give back every contour of the
// sets it touched, not only contour 0.
TEST_F(undo_records, contour_0_edited_on_several_sets_in_one_step_is_undone_whole) {
  // Two pairs of object and frame. The first case edits object 1 on frames 3 and 5, the second
  // edits objects 1 and 2 on frame 5.
  struct edit {
    long o1, f1, o2, f2;
  } cases[] = {{1, 3, 1, 5}, {1, 5, 2, 5}};
  for (const edit &e : cases) {
    SCOPED_TRACE(testing::Message() << e.o1 << " " << e.f1 << " " << e.o2 << " " << e.f2);
    for (const auto &[o, f] : {std::pair{e.o1, e.f1}, std::pair{e.o2, e.f2}}) {
      objects()[o].insert_at_frame((int)f, square(0, 0, 4));
      objects()[o].insert_at_frame((int)f, square(10, 0, 4));
      updated_object(false, true, false, o, f, -1, true);
    }
    base_res_t::make_pending_writes_happen();
    base_res_t::enable_undo();

    // Both sets are edited and reported before the one call that writes them, which is what makes
    // them a single step. A write inside the loop would part the two edits.
    for (const auto &[o, f] : {std::pair{e.o1, e.f1}, std::pair{e.o2, e.f2}}) {
      contour_set *set = find_frame_set(objects()[o], (int)f);
      set->contours[0].vertices[0] = {50, 50};
      set->area = -1; // as the editor leaves a set it changed
      updated_object(false, true, false, o, f, 0, true);
    }
    base_res_t::make_pending_writes_happen();
    ASSERT_EQ(base_res_t::undo_list.size(), 1u);

    log_capture log;
    ASSERT_TRUE(base_res_t::undo()) << log.dump();
    for (const auto &[o, f] : {std::pair{e.o1, e.f1}, std::pair{e.o2, e.f2}}) {
      const contour_set *set = find_frame_set(objects()[o], (int)f);
      ASSERT_NE(set, nullptr);
      ASSERT_EQ(set->contours.size(), 2u);
      EXPECT_EQ(set->contours[0].vertices, square(0, 0, 4).vertices);
      // Contour 1 was never edited, but it is part of the set that the replay puts back, so a
      // record holding contour 0 alone would show here.
      EXPECT_EQ(set->contours[1].vertices, square(10, 0, 4).vertices);
    }
    // Redo gives the edit back and keeps both contours.
    ASSERT_TRUE(base_res_t::redo()) << log.dump();
    for (const auto &[o, f] : {std::pair{e.o1, e.f1}, std::pair{e.o2, e.f2}}) {
      const contour_set *set = find_frame_set(objects()[o], (int)f);
      ASSERT_NE(set, nullptr);
      ASSERT_EQ(set->contours.size(), 2u);
      EXPECT_EQ(set->contours[0].vertices[0], vertex2d(50, 50));
      EXPECT_EQ(set->contours[1].vertices, square(10, 0, 4).vertices);
    }
    // Both cases use the same live objects, so the contours are cleared with undo off. The next
    // case then starts without them and again expects exactly one step in the list.
    base_res_t::disable_undo();
    for (long o : {e.o1, e.o2})
      objects()[o].sets.clear();
    updated_object(false, true, false, -1, -1, -1, true);
    base_res_t::make_pending_writes_happen();
  }
}

// A batch that moves an object's contours on several frames keeps every area,
// yet the sets changed: undoing it must move them back.
TEST_F(undo_records, contours_moved_on_several_frames_are_moved_back) {
  for (int f : {3, 5}) {
    objects()[1].insert_at_frame(f, square(0, 0, 4));
    objects()[1].insert_at_frame(f, square(10, 0, 4));
  }
  // Frame -1 reports the object's frames together, while the edits below are reported frame by
  // frame.
  updated_object(false, true, false, 1, -1, -1, true);
  base_res_t::make_pending_writes_happen();
  base_res_t::enable_undo();

  // Adding 8 to every y takes a square from 0..4 to 8..12 and leaves its area at 16, so comparing
  // areas could not tell the old set from the new.
  for (int f : {3, 5}) {
    contour_set *set = find_frame_set(objects()[1], f);
    for (contour &c : set->contours)
      for (vertex2d &v : c.vertices)
        v.y += 8;
    set->area = -1;
    updated_object(false, true, false, 1, f, -1, true);
  }
  base_res_t::make_pending_writes_happen();
  ASSERT_EQ(base_res_t::undo_list.size(), 1u);

  log_capture log;
  ASSERT_TRUE(base_res_t::undo()) << log.dump();
  for (int f : {3, 5}) {
    const contour_set *set = find_frame_set(objects()[1], f);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->contours.size(), 2u);
    EXPECT_EQ(set->contours[0].vertices, square(0, 0, 4).vertices);
    EXPECT_EQ(set->contours[1].vertices, square(10, 0, 4).vertices);
  }
}

TEST_F(undo_records, deleted_landmark_4_of_6_is_restored) {
  landmarks &list = *res->RES_LANDMARKS->value;
  for (int i = 0; i < 6; ++i) {
    landmark_t l;
    l.position = vertex3d(i, 2.0 * i, 0.5);
    l.name = wxString::Format("Point %d", i);
    // One landmark of another kind, away from the deleted one, shows whether undo keeps the kinds
    // of the rest.
    l.kind = i == 2 ? LMARK_FIDUCIAL : LMARK_DATA;
    list.push_back(l);
  }
  base_res_t::enable_undo();

  // The record names the deleted landmark and the old count, and holds its line.
  landmarks saved = list;
  // The record is first built from copies, so the live list still has its six landmarks when the
  // same deletion is made through the resource further down.
  landmarks current = list;
  current.erase(current.begin() + 4);
  std::string record;
  long kind = -1;
  // Takes the index of the deleted landmark and the count left after it, 5. The old count of 6 in
  // the record comes from the snapshot, which then shrinks to 5 as well.
  append_landmark_undo(record, current, saved, 4, 5, true, &kind);
  EXPECT_EQ(record, "LANDMARK DAT 4 6\nLANDMARK 4 8 0.5 Point 4\n");
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(saved.size(), 5u);

  list.erase(list.begin() + 4);
  // The write follows the erase and passes the new count of five, as the direct call above did.
  res->LANDMARK->write(4, 5, -2, -2);
  ASSERT_EQ(base_res_t::undo_list.size(), 1u);
  log_capture log;
  ASSERT_TRUE(base_res_t::undo()) << log.dump();
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[4].name, "Point 4");
  EXPECT_EQ(list[4].position, vertex3d(4, 8, 0.5));
  EXPECT_EQ(list[2].kind, LMARK_FIDUCIAL);
  // The erase had moved Point 5 down to index 4. Finding it at 5 again shows that Point 4 was
  // inserted in its place and not appended.
  EXPECT_EQ(list[5].name, "Point 5");
}

TEST_F(undo_records, object_properties_and_volume_rows_come_back) {
  base_res_t::enable_undo();
  objects()[1].opacity = 0.25;
  objects()[1].name = "Spleen";
  updated_object(true, false, false, 1, -1, -1, false);
  // The object's change is written out before the volume row is touched, so the two become
  // separate steps.
  base_res_t::make_pending_writes_happen();
  res->RES_VOLUME->value[5].level = 77;
  res->VOLUME->write(5, -2, -2, -2);
  ASSERT_EQ(base_res_t::undo_list.size(), 2u);
  log_capture log;
  ASSERT_TRUE(base_res_t::undo()) << log.dump();
  // Steps come back newest first: the volume row returns while the object still has its edit, and
  // the second undo restores the object.
  EXPECT_EQ(res->RES_VOLUME->value[5].level, 0);
  ASSERT_TRUE(base_res_t::undo()) << log.dump();
  EXPECT_DOUBLE_EQ(objects()[1].opacity, 1.0);
  EXPECT_NE(objects()[1].name, "Spleen");
}

} // namespace

namespace {

// A step of one collection or setting, undone with its group unticked since
// it was made: the undo records the redo step whole, and Redo and Undo again
// give back each value.
TEST_F(undo_records, a_step_whose_group_was_unticked_is_undone_redone_and_undone_again) {
  // `change` makes one step and `value` gives the state as text, so one loop can compare a number,
  // a point, a setting and a count alike.
  struct step_case {
    const char *name;
    base_res_t *resource; // whose group is unticked
    std::function<void()> change;
    std::function<wxString()> value;
  };
  const step_case cases[] = {
      {"a volume row", res->VOLUME,
       [] {
         res->RES_VOLUME->value[5].level = 77;
         res->VOLUME->write(5, -2, -2, -2);
       },
       [] { return wxString::Format("%d", int(res->RES_VOLUME->value[5].level)); }},
      {"a reslice plane", res->RESLICE,
       [] {
         // A failed assertion here leaves only this lambda, not the test. The check that the value
         // changed then stops the test.
         ASSERT_TRUE(base_res_t::parse_no_changeprocs("RESLICE 1 1.5 2.5 3.5", MASK_SETTINGS));
         base_res_t::make_pending_writes_happen();
       },
       [] {
         const vertex3d c = res->RES_RESLICE->value[1].centre;
         return wxString::Format("%g %g %g", c.x, c.y, c.z);
       }},
      {"a setting", res->RES_SURFACE_RESOLUTION, [] { res->RES_SURFACE_RESOLUTION->write(2); },
       [] { return res->RES_SURFACE_RESOLUTION->get_value_as_string(); }},
      {"a landmark", res->LANDMARK,
       [] {
         res->RES_LANDMARKS->value->add(vertex3d(1, 2, 3), "Apex", LMARK_DATA);
         res->LANDMARK->write(0, 1, -2, -2);
       },
       [] { return wxString::Format("%zu", res->RES_LANDMARKS->value->size()); }},
  };
  const long all = res->RES_UNDO_GROUPS->read(nullptr);
  log_capture log;
  for (const step_case &c : cases) {
    SCOPED_TRACE(c.name);
    // The case before left its group unticked, so every group is restored before the next step is
    // recorded.
    res->RES_UNDO_GROUPS->write(all);
    base_res_t::enable_undo();
    const wxString before = c.value();
    c.change();
    const wxString after = c.value();
    // Without a real change the comparisons after undo and redo would hold even if neither did
    // anything.
    ASSERT_NE(after, before);
    // Clears only this resource's group bits: with groups 7 and a mask of 2, 5 is left. The step
    // already recorded has to survive the second `enable_undo()`, since the undo below replays it.
    res->RES_UNDO_GROUPS->write(all & ~long(c.resource->group_mask));
    base_res_t::enable_undo();
    ASSERT_TRUE(base_res_t::undo()) << log.dump();
    EXPECT_EQ(c.value(), before);
    ASSERT_TRUE(base_res_t::redo()) << log.dump();
    EXPECT_EQ(c.value(), after);
    ASSERT_TRUE(base_res_t::undo()) << log.dump();
    EXPECT_EQ(c.value(), before);
  }
}

TEST_F(undo_records, reslice_plane_change_is_undone_and_redone) {
  base_res_t::enable_undo();
  // The pointer is kept across undo and redo, so the checks count on the replay changing the
  // planes in place.
  reslice_info *planes = res->RES_RESLICE->value;
  ASSERT_TRUE(base_res_t::parse_no_changeprocs("RESLICE 1 1.5 2.5 3.5", MASK_SETTINGS));
  base_res_t::make_pending_writes_happen();
  ASSERT_EQ(base_res_t::undo_list.size(), 1u);
  log_capture log;
  ASSERT_TRUE(base_res_t::undo()) << log.dump();
  EXPECT_EQ(planes[1].centre, vertex3d(0, 0, 0));
  ASSERT_TRUE(base_res_t::redo()) << log.dump();
  EXPECT_EQ(planes[1].centre, vertex3d(1.5, 2.5, 3.5));
}

} // namespace
