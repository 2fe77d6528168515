// Names given to landmarks come back as they were given, or are refused or
// kept in the form a landmark line reads back: the undo of a later step, its
// redo and a save and reopen give back what the document held after the
// rename.

#include "undo_document.h"

#include "analysis/object_deletion.h"
#include "analysis/object_pack.h"
#include "app/logic/landmark_slots.h"
#include "resources/curve_names.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "volume/data_file.h"
#include "volume/document_files.h"
#include "volume/document_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

namespace {

class names_test : public undo_document {
protected:
  landmarks &marks() { return *res->RES_LANDMARKS->read(nullptr); }

  // Renames the landmark of that list text through its slot, as the name
  // field of the Landmarks page does.
  landmark_selection::rename_outcome rename_landmark(const wxString &text, const wxString &value) {
    landmark_selection s;
    s.refresh(marks());
    int slot = 0;
    while (slot < 3 && s.slots[slot].name != text)
      ++slot;
    EXPECT_LT(slot, 3) << text;
    long index = -1;
    const auto outcome = s.rename(marks(), slot, value, &index);
    if (outcome == landmark_selection::rename_outcome::renamed) {
      res->LANDMARK->write(index, (long)marks().size(), -2, -2);
      base_res_t::make_pending_writes_happen();
    }
    return outcome;
  }
  void move_landmark(long i, vertex3d to) {
    marks()[(size_t)i].position = to;
    res->LANDMARK->write(i, (long)marks().size(), -2, -2);
    base_res_t::make_pending_writes_happen();
  }
  // Saves the document as a new data file, empties it and opens the file again.
  void save_and_reopen(const std::string &name) {
    res->RES_FRAME_SIZE->write(32L * 32);
    res->RES_POS_REC->write(true);
    bufp->timestamps.clear();
    for (size_t k = 0; k < bufp->images.size(); ++k)
      bufp->timestamps.push_back(1000 * k);
    const std::filesystem::path dir = fresh_test_dir("kel_names");
    const std::filesystem::path file = dir / name;
    log_capture log;
    ASSERT_TRUE(save_document_as(plan_save_as(file.string(), false, 0))) << log.dump();
    clear_static_resources();
    base_res_t::make_pending_writes_happen();
    ASSERT_TRUE(try_read_dorvanix_file(file.string())) << log.dump();
    std::filesystem::remove_all(dir);
  }
  static long warnings(const log_capture &log) {
    return std::count_if(log.entries().begin(), log.entries().end(),
                         [](const captured_log &e) { return e.level == wxLOG_Warning; });
  }
  static std::string landmark_lines(const std::string &document) {
    return document.substr(document.find("landmark '"));
  }
};

// The surface landmark of Femur renamed through its slot, then moved as one
// step: the step's undo and redo work and leave the name as the rename left
// it, and so does a save and reopen. A name no
// landmark line holds is refused and the old one stays.
TEST_F(names_test, a_surface_landmark_name_survives_undo_redo_and_reopening) {
  using r = landmark_selection::rename_outcome;
  const struct {
    const char *value;
    r outcome;
    const char *name;    // the name held after the rename
    const char *warning; // logged by the rename
  } cases[] = {
      {"", r::refused, "tip", "Landmark name must not be empty!"},
      {" lead", r::refused, "tip", "Landmark name must not begin with white space"},
      {"trail ", r::renamed, "trail",
       "The landmark name \"trail \" is kept as \"trail\", the form a data file reads back."},
      {"a  b", r::renamed, "a b", "The landmark name \"a  b\" is kept as \"a b\", the form a data file reads back."},
      {"tab\tx", r::renamed, "tab x",
       "The landmark name \"tab\tx\" is kept as \"tab x\", the form a data file reads back."},
      {"Tip top", r::renamed, "Tip top", ""},
      // A surface landmark keeps its kind, object and normal under a name of
      // the spine scheme.
      {"T1 Left Lamina", r::renamed, "T1 Left Lamina", ""},
      {"Spine Central Upper", r::renamed, "Spine Central Upper", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    base_res_t::enable_undo();
    marks().clear();
    marks().add(vertex3d(1, 2, 3), vertex3d(0, 0, 1), 7, "tip");
    marks().add(vertex3d(0, 1, 0), vertex3d(0, 0, 1), 9, "pin");
    res->LANDMARK->write(-1, -2, -2, -2);
    base_res_t::make_pending_writes_happen();
    {
      log_capture log;
      EXPECT_EQ(rename_landmark("7:tip", c.value), c.outcome);
      EXPECT_EQ(marks()[0].name, c.name);
      if (*c.warning)
        EXPECT_TRUE(log.has(wxLOG_Warning, c.warning)) << log.dump();
      else
        EXPECT_TRUE(log.entries().empty()) << log.dump();
    }
    EXPECT_EQ(marks()[0].kind, LMARK_SURFACE);
    EXPECT_EQ(marks()[0].object, 7);
    const std::string renamed = document_text();
    if (c.outcome == r::renamed) {
      ASSERT_TRUE(base_res_t::undo());
      EXPECT_EQ(marks()[0].name, "tip");
      ASSERT_TRUE(base_res_t::redo());
      EXPECT_EQ(document_text(), renamed);
    }
    expect_one_step([this] { move_landmark(0, vertex3d(4, 5, 6)); });
    const std::string moved = document_text();
    ASSERT_TRUE(base_res_t::undo());
    EXPECT_EQ(document_text(), renamed);
    ASSERT_TRUE(base_res_t::redo());
    save_and_reopen("renamed.dq");
    EXPECT_EQ(landmark_lines(document_text()), landmark_lines(moved));
  }
}

// Femur (slot 7) and another object each with a surface landmark "Surface 1"
// placed by the Mark tool and a curve "Curve 0" drawn in the 3D view. Moving
// one's onto the other (Re-assign of Tibia to Femur, or a Pack that moves
// Femur down onto slot 0, which holds marks but no contours) names each moved
// one anew, with one warning, as reading a data file does, so that no object
// holds two of one list text; undo and redo give each state back, and a save
// and reopen reads every name back without a word.
TEST_F(names_test, landmarks_and_curves_moved_onto_an_object_keep_their_list_texts_apart) {
  struct move_case {
    const char *name;
    int from, to;
    std::function<void(names_test &)> move;
    bool empty_first = false; // objects 0 and 3 without contours or surfaces
  };
  const move_case cases[] = {
      {"Re-assign", 3, 7,
       [](names_test &t) {
         t.choose("Re-assign Tibia to Femur");
         delete_objects({3});
       }},
      {"a pack", 7, 0, [](names_test &) { pack_objects(); }, true},
  };
  for (const move_case &c : cases) {
    SCOPED_TRACE(c.name);
    base_res_t::disable_undo();
    if (c.empty_first) {
      clear_object(false, true, true, 0, -1, -1);
      clear_object(false, true, true, 3, -1, -1);
    }
    marks().clear();
    res->RES_CURVE->read(nullptr)->clear();
    // In the pack, Femur moves down to slot 0, whose contours are gone but
    // whose marks are left.
    const int other = c.to == 0 ? 0 : 3;
    for (int o : {7, other}) {
      marks().add(vertex3d(o, 0, 0), vertex3d(0, 0, 1), o);
      curve arc;
      arc.object = o;
      arc.name = next_curve_name(*res->RES_CURVE->read(nullptr), o);
      res->RES_CURVE->read(nullptr)->push_back(arc);
    }
    ASSERT_EQ(marks()[0].name, "Surface 1");
    ASSERT_EQ(marks()[1].name, "Surface 1");
    res->LANDMARK->write(-1, -2, -2, -2);
    res->CURVE->write(-1, -2, -2, -2);
    base_res_t::enable_undo();
    const std::string before = document_text();
    const int landed = c.from == 7 ? c.to : 7;
    {
      log_capture log;
      c.move(*this);
      std::set<wxString> texts;
      for (const landmark_t &l : marks())
        EXPECT_TRUE(texts.insert(landmark_list_text(l)).second) << landmark_list_text(l);
      for (const curve &k : *res->RES_CURVE->read(nullptr))
        EXPECT_TRUE(texts.insert(curve_list_text(k)).second) << curve_list_text(k);
      const wxString at = wxString::Format("%i:", landed);
      EXPECT_EQ(texts, (std::set<wxString>{at + "Surface 1", at + "Surface 1 2", at + "Curve 0", at + "Curve 0 2"}));
      const wxString to = wxString::Format("%i", c.to);
      EXPECT_EQ(warnings(log), 2) << log.dump();
      // The names as the user gave them, without the list texts' object.
      EXPECT_TRUE(log.has(wxLOG_Warning, ("Landmark \"Surface 1\" moved to object " + to +
                                          " is named \"Surface 1 2\": another landmark bears its name.")
                                             .utf8_string()))
          << log.dump();
      EXPECT_TRUE(log.has(wxLOG_Warning, ("Curve \"Curve 0\" moved to object " + to +
                                          " is named \"Curve 0 2\": another curve of its object bears its name.")
                                             .utf8_string()))
          << log.dump();
    }
    const std::string moved = document_text();
    ASSERT_TRUE(base_res_t::undo());
    EXPECT_EQ(document_text(), before);
    ASSERT_TRUE(base_res_t::redo());
    EXPECT_EQ(document_text(), moved);
    log_capture log;
    save_and_reopen("moved.dq");
    EXPECT_EQ(landmark_lines(document_text()), landmark_lines(moved));
    EXPECT_EQ(warnings(log), 0) << log.dump();
  }
}

} // namespace
