// Whether the document still differs from its file after a save, as the
// history moves: back at the point of the save it is saved, anywhere else
// unsaved, and a change made where the saved state lay ahead in the redo list
// (which the change drops) or left unrecorded keeps it unsaved until the next
// save, whatever Undo and Redo do after it. Saves are real saves of a data
// file; Close asks exactly when the document is unsaved.

#include "undo_document.h"

#include "analysis/object_deletion.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "volume/data_file.h"
#include "volume/dicom_utility.h"
#include "volume/document_files.h"
#include "volume/volume_startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

class save_point : public undo_document {
protected:
  void SetUp() override {
    undo_document::SetUp();
    dicom_utility::dicom = dicom_t();
    install_volume_code();
    dir = fresh_test_dir("kel_save_point");
    res->RES_FRAME_SIZE->write(32 * 32);
  }
  void TearDown() override {
    dicom_utility::clear_dicom();
    undo_document::TearDown();
    std::filesystem::remove_all(dir);
  }

public:
  // Saves the document as File, Save as does the first time and File, Save
  // after it.
  void save() {
    const wxString path = (dir / "document.dq").string();
    if (!std::filesystem::exists(dir / "document.dq")) {
      const save_as_plan plan = plan_save_as(path, false, 0);
      ASSERT_TRUE(can_write_targets(plan));
      ASSERT_TRUE(save_document_as(plan));
    } else {
      ASSERT_TRUE(try_write_dorvanix_file(path));
    }
  }
  void colour(int o, unsigned char red) {
    object(o).colour = colour_t(red, 40, 50);
    updated_object(true, false, false, o, -1, -1, true);
    base_res_t::make_pending_writes_happen();
  }
  void square(int o, int frame) { draw(o, frame, {{2, 2}, {9, 2}, {9, 9}, {2, 9}}); }
  void resolution(long v) { res->RES_SURFACE_RESOLUTION->write(v); }
  // A surface landmark on Femur, as the 3D view adds one.
  void landmark(const wxString &name) {
    landmarks &marks = *res->RES_LANDMARKS->read(nullptr);
    const long at = marks.add(vertex3d(1, 1, 0.3), vertex3d(0, 0, 1), 7, name);
    res->LANDMARK->write(at, long(marks.size()), -2, -2);
  }
  void record_groups(long groups) {
    res->RES_UNDO_GROUPS->write(groups);
    base_res_t::enable_undo();
  }
  // File, Close and File, Open of the saved document.
  void close_and_reopen() {
    const wxString path = (dir / "document.dq").string();
    close_document(path, "document.dxi");
    ASSERT_TRUE(try_read_dorvanix_file(path));
  }
  static void undo() { ASSERT_TRUE(base_res_t::undo()); }
  // Undo with the group unticked, ticked again after it.
  void undo_unticked(long group) {
    const long groups = res->RES_UNDO_GROUPS->read(nullptr);
    record_groups(groups & ~group);
    undo();
    record_groups(groups);
  }
  static void redo() { ASSERT_TRUE(base_res_t::redo()); }

  std::filesystem::path dir;
};

// The recipes: what is done before the save, what after it, and the groups
// the Close question lists then (empty: no question).
TEST_F(save_point, the_document_is_saved_exactly_at_the_point_of_its_save) {
  constexpr long contour_data = 4;  // "Object contour data", which object properties belong to
  constexpr long landmark_data = 2; // "Landmark and curve data"
  const auto two_colours_one_undone = [](save_point &t) {
    t.colour(3, 10);
    t.colour(5, 20);
    t.undo();
  };
  struct save_case {
    const char *name;
    std::function<void(save_point &)> before, after;
    const char *unsaved;   // the groups Close lists as changed
    const char *kept = ""; // those it lists as kept for the next document (a setting of the user's)
  };
  const save_case cases[] = {
      {"a colour undone past the save, then another colour", [](save_point &t) { t.colour(3, 10); },
       [](save_point &t) {
         t.undo();
         t.colour(5, 20);
       },
       " - Object contour data\n"},
      {"a contour undone past the save, then another contour", [](save_point &t) { t.square(3, 6); },
       [](save_point &t) {
         t.undo();
         t.square(3, 7);
       },
       " - Object contour data\n"},
      {"a setting undone past the save, then changed again", [](save_point &t) { t.resolution(7); },
       [](save_point &t) {
         t.undo();
         t.resolution(8);
       },
       "", " - Object properties\n"},
      {"a colour undone past the save, then another colour undone and redone", [](save_point &t) { t.colour(3, 10); },
       [](save_point &t) {
         t.undo();
         t.colour(5, 20);
         t.undo();
         t.redo();
       },
       " - Object contour data\n"},
      {"a colour not recorded after the save, and the colour before the save undone",
       [](save_point &t) { t.colour(3, 10); },
       [](save_point &t) {
         const long groups = res->RES_UNDO_GROUPS->read(nullptr);
         t.record_groups(groups & ~contour_data);
         t.colour(5, 20);
         t.record_groups(groups);
         t.undo();
       },
       " - Object contour data\n"},
      // A replay records the whole inverse of what it applied whatever is
      // ticked, so the redo list still leads through the save.
      {"a colour undone past the save with its group unticked, then redone to the save", two_colours_one_undone,
       [](save_point &t) {
         t.undo_unticked(contour_data);
         t.redo();
       },
       ""},
      {"a colour undone past the save with its group unticked, then redone beyond the save", two_colours_one_undone,
       [](save_point &t) {
         t.undo_unticked(contour_data);
         t.redo();
         t.redo();
       },
       " - Object contour data\n"},
      {"a landmark undone and redone with its group unticked after the save", [](save_point &t) { t.landmark("apex"); },
       [](save_point &t) {
         t.record_groups(res->RES_UNDO_GROUPS->read(nullptr) & ~landmark_data);
         t.undo();
         t.redo();
       },
       ""},
      {"a landmark undone with its group unticked after the save", [](save_point &t) { t.landmark("apex"); },
       [](save_point &t) {
         t.record_groups(res->RES_UNDO_GROUPS->read(nullptr) & ~landmark_data);
         t.undo();
       },
       " - Landmark and curve data\n"},
      {"a colour undone past the save and redone", [](save_point &t) { t.colour(3, 10); },
       [](save_point &t) {
         t.undo();
         t.redo();
       },
       ""},
      {"a colour after the save, undone", [](save_point &t) { t.colour(3, 10); },
       [](save_point &t) {
         t.colour(5, 20);
         t.undo();
       },
       ""},
      {"a setting changed and changed back after the save", [](save_point &t) { t.resolution(7); },
       [](save_point &t) {
         t.resolution(8);
         t.resolution(7);
       },
       ""},
      {"a colour undone past the save", [](save_point &t) { t.colour(3, 10); }, [](save_point &t) { t.undo(); },
       " - Object contour data\n"},
  };
  const long all_groups = res->RES_UNDO_GROUPS->read(nullptr);
  for (const save_case &c : cases) {
    SCOPED_TRACE(c.name);
    base_res_t::disable_undo();
    record_groups(all_groups);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    c.before(*this);
    save();
    ASSERT_EQ(unsaved_changes_question().utf8_string(), "") << "saved";
    c.after(*this);
    const wxString groups(c.unsaved), kept(c.kept);
    const wxString asked =
        groups.empty() && kept.empty() ? wxString() : unsaved_changes_text(groups, kept, changes_end::document);
    EXPECT_EQ(unsaved_changes_question().utf8_string(), asked.utf8_string());
  }
}

// Something of the user's own given to an empty row beyond the rows the
// objects need keeps its row: after the objects that needed the rows are
// deleted, the row is still shown and saved, and it comes back on reopening,
// through a second save too.
TEST_F(save_point, a_row_given_something_of_the_users_own_stays_in_the_file) {
  struct own_case {
    const char *name;
    std::function<void(contour_object &)> give;
  };
  const own_case cases[] = {
      {"colour and opacity",
       [](contour_object &o) {
         o.colour = colour_t(10, 200, 30);
         o.opacity = 0.35;
       }},
      {"a name", [](contour_object &o) { o.name = "Spare"; }},
      {"a material", [](contour_object &o) { o.roughness = 0.9; }},
      {"an open surface", [](contour_object &o) { o.solid = false; }},
      // A name that begins as the default names do, another slot's.
      {"another slot's name", [](contour_object &o) { o.name = "Object 5"; }},
  };
  // A row shown, and one beyond the rows shown, which the change shows.
  for (const int row : {16, 40})
    for (const own_case &c : cases) {
      SCOPED_TRACE(wxString::Format("%s on slot %d", c.name, row).utf8_string());
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      c.give(object(row));
      updated_object(true, false, false, row, -1, -1, true);
      base_res_t::make_pending_writes_happen();
      const contour_object given = object(row);
      EXPECT_GT(base_res_t::get_max_objects(), row) << "the row is shown";
      save();
      choose("Delete surface and all contours in selected objects");
      delete_objects({7, 9});
      ASSERT_TRUE(object(9).sets.empty() && !surface(9));
      EXPECT_GT(base_res_t::get_max_objects(), row) << "the row is still shown";
      EXPECT_NE(unsaved_changes_question(), "");
      save();
      for (int reopened = 0; reopened < 2; ++reopened) {
        SCOPED_TRACE(reopened ? "reopened after a second save" : "reopened");
        close_and_reopen();
        EXPECT_GT(base_res_t::get_max_objects(), row) << "the row is shown";
        const contour_object &o = object(row);
        EXPECT_EQ(o.name, given.name);
        EXPECT_EQ(o.colour, given.colour);
        EXPECT_DOUBLE_EQ(o.opacity, given.opacity);
        EXPECT_DOUBLE_EQ(o.roughness, given.roughness);
        EXPECT_EQ(o.solid, given.solid);
        EXPECT_EQ(unsaved_changes_question(), "");
        save();
      }
      // The next case starts from the fixture's objects again.
      clear_object(true, true, true, -1, -1, -1);
      base_res_t::make_pending_writes_happen();
      res->RES_LANDMARKS->read(nullptr)->clear();
      res->RES_CURVE->read(nullptr)->clear();
      make_objects();
    }
}

// A surface given to a slot beyond the rows the objects need, a cortical
// layer built on Femur's surface or a mesh alone, shows its row; no data file
// holds a surface, so the file written next is the one saved, and the
// document stays saved.
TEST_F(save_point, a_surface_beyond_the_rows_changes_nothing_of_the_file) {
  save();
  const std::string saved = slurp(dir / "document.dq");
  struct surface_case {
    const char *name;
    int slot, source;
  };
  const surface_case cases[] = {{"a layer built on Femur's surface", 20, 7}, {"a surface alone", 30, -1}};
  for (const surface_case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LE(base_res_t::get_max_objects(), c.slot);
    give_surface(c.slot, c.source);
    EXPECT_GT(base_res_t::get_max_objects(), c.slot) << "its row is shown";
    EXPECT_EQ(unsaved_changes_question(), "");
    save();
    const std::string written = slurp(dir / "document.dq");
    EXPECT_TRUE(written == saved) << difference(saved, written);
  }
}

// A curve whose line the reader would refuse, refusing the whole file with
// it, is not written: the save fails naming it, the file saved before stays
// whole and opens, and the document stays unsaved.
TEST_F(save_point, a_save_refuses_a_curve_its_reader_would_refuse) {
  save();
  const std::string saved = slurp(dir / "document.dq");
  curve nameless;
  nameless.object = 3;
  res->RES_CURVE->read(nullptr)->push_back(nameless);
  res->CURVE->write(-1, -2, -2, -2);
  log_capture log;
  EXPECT_FALSE(try_write_dorvanix_file((dir / "document.dq").string()));
  EXPECT_TRUE(log.has(wxLOG_Error,
                      "Curve 3 of object 3, named \"\", cannot be written: its CURVE line could not be read back."))
      << log.dump();
  EXPECT_EQ(slurp(dir / "document.dq"), saved);
  EXPECT_NE(unsaved_changes_question(), "");
  res->RES_CURVE->read(nullptr)->pop_back();
  res->CURVE->write(-1, -2, -2, -2);
  close_and_reopen();
  EXPECT_EQ(res->RES_CURVE->read(nullptr)->size(), 2u);
}

} // namespace
