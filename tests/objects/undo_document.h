#pragma once
// A document for undo and redo of the object operations: eight frames whose
// pixels carry a label block (for tracing, and above the threshold for
// growing), objects with contours, surfaces, landmarks and curves; its text
// (support/document_text.h) compares a state with an earlier one exactly.

#include "objects_fixture.h"

#include "analysis/object_deletion.h"
#include "analysis/object_surfaces.h"
#include "analysis/surface_import.h"
#include "core/dynabuf.h"
#include "core/objects.h"
#include "resources/res_objects.h"
#include "resources/undo_surfaces.h"
#include "segment/segment_support.h"
#include "support/document_text.h"
#include "support/scripted_port.h"

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The pixels of a square of side 8 at (12, 12) in every frame: a label 200
// for tracing, and above the threshold for growing.
inline int label_block(int, int x, int y) { return x >= 12 && x < 20 && y >= 12 && y < 20 ? 200 : 0; }

// The places that hold a surface: the slots of the table, and the steps of
// both lists that keep one they took out of the document.
inline std::vector<surface_interp **> surface_holders() {
  std::vector<surface_interp **> places;
  surface_interp **table = res->RES_SURFACE->read(nullptr);
  for (int i = 0; i < user_objects; ++i)
    if (table[i]) places.push_back(&table[i]);
  for (std::vector<undo_t> *list : {&base_res_t::undo_list, &base_res_t::redo_list})
    for (undo_t &step : *list)
      if (step.surfaces)
        for (surface_interp *&s : step.surfaces->owned)
          places.push_back(&s);
  return places;
}

// Whether any step still remembers s as the surface of a slot.
inline bool named_by_a_step(const surface_interp *s) {
  for (const std::vector<undo_t> *list : {&base_res_t::undo_list, &base_res_t::redo_list})
    for (const undo_t &step : *list)
      if (step.surfaces)
        for (const auto &b : step.surfaces->before)
          if (b.second == s) return true;
  return false;
}

// No surface may be held in two places: one of them would free it under the
// other.
inline bool surfaces_held_once() {
  std::set<const surface_interp *> seen;
  for (surface_interp **place : surface_holders())
    if (!seen.insert(*place).second) return false;
  return true;
}

// Lets go every second hold of a surface (a slot emptied, a step's keeping
// forgotten), so that a test that found one held twice ends with its report
// instead of freeing it twice.
inline void forget_second_copies() {
  std::set<const surface_interp *> seen;
  for (surface_interp **place : surface_holders())
    if (!seen.insert(*place).second) *place = nullptr;
  for (std::vector<undo_t> *list : {&base_res_t::undo_list, &base_res_t::redo_list})
    for (undo_t &step : *list)
      if (step.surfaces) std::erase(step.surfaces->owned, nullptr);
}

// While one lives, every surface the program frees is first looked for where
// the document or its history may still reach it: a slot, a step that keeps
// it, or a step that remembers it in a slot. One found there is not freed
// (so the test can end with the report) and is noted in `faults`.
class free_watch {
public:
  free_watch() : real(std::exchange(document_objects.free_surface, &check_and_free)) { active = this; }
  ~free_watch() {
    document_objects.free_surface = real;
    active = nullptr;
  }
  free_watch(const free_watch &) = delete;
  free_watch &operator=(const free_watch &) = delete;

  std::vector<std::string> faults;

private:
  static void check_and_free(surface_interp *s) {
    std::string where;
    if (named_by_a_step(s)) where = "remembered in a slot by a step";
    for (surface_interp **place : surface_holders())
      if (where.empty() && *place == s) where = "held by the document or a step";
    if (!where.empty()) {
      active->faults.push_back("a surface freed while " + where);
      return;
    }
    active->real(s);
  }
  static inline free_watch *active = nullptr;
  void (*real)(surface_interp *);
};

class undo_document : public objects_fixture {
protected:
  void SetUp() override {
    objects_fixture::SetUp();
    // The frames carry the label block; replace the blank ones.
    load_labels(label_block);
    set_frame_and_threshold(32, 32, 127, 255);
    res->RES_SEGMENT_FRAME->write_no_changeprocs(1);
    res->RES_SEGMENT_OBJECTS->write_no_changeprocs(1);
    res->RES_BUF_CURRENT_FRAME->write_no_changeprocs(4);
    base_res_t::make_pending_writes_happen();
    make_objects();
    port.answer = wxOK;
  }

  // Objects 0, 3 and 7 with contours, a surface on 7 and one without
  // contours in 9, as an imported mesh that cut no frame gives; landmarks on
  // 7 and 9, curves on 3 and 9.
  void make_objects() {
    give_contours(0, {1, 2});
    give_contours(3, {2, 3});
    give_contours(7, {4, 5});
    object(3).name = "Tibia";
    object(7).name = "Femur";
    give_surface(7);
    give_surface(9);
    object(9).name = "Implant";
    landmarks &marks = *res->RES_LANDMARKS->read(nullptr);
    marks.add(vertex3d(1, 2, 3), vertex3d(0, 0, 1), 7, "tip");
    marks.add(vertex3d(0, 1, 0), vertex3d(0, 0, 1), 9, "pin");
    for (auto [name, on] : {std::pair{"ridge", 3}, std::pair{"rim", 9}}) {
      curve c;
      c.name = name;
      c.object = on;
      res->RES_CURVE->read(nullptr)->push_back(c);
    }
    updated_object(true, false, false, -1, -1, -1, false);
    res->LANDMARK->write_no_changeprocs(-1, -2, -2, -2);
    res->CURVE->write_no_changeprocs(-1, -2, -2, -2);
    base_res_t::make_pending_writes_happen();
  }

public:
  using objects_fixture::give_contours;
  using objects_fixture::object;
  using objects_fixture::set_current;
  using objects_fixture::surface;

  // Eight frames of 32 x 32 pixels, 0.1 cm apart, of value value(f, x, y),
  // in place of those loaded.
  void load_labels(const std::function<int(int f, int x, int y)> &value) {
    bufp->images.clear();
    bufp->positions.clear();
    std::vector<std::vector<float>> poses;
    for (int f = 0; f < 8; ++f)
      poses.push_back({0, 0, 0.1f * f, 0, 0, 0});
    load_posed_frames(32, 32, poses, value);
  }

  // A closed contour drawn onto a frame of an object, as the frame view adds one.
  void draw(int o, int frame, std::vector<vertex2d> vertices) {
    contour c;
    c.closed = true;
    c.vertices = std::move(vertices);
    const long index = long(object(o).insert_at_frame(frame, c)->contours.size()) - 1;
    updated_object(false, true, false, o, frame, index, true);
    base_res_t::make_pending_writes_happen();
  }

  // Runs the operation as one new step: undo gives the document before it
  // back, redo the one after it, twice over. Leaves the document as the
  // operation left it, with the step undone and redone.
  void expect_one_step(const std::function<void()> &operation) {
    const std::string before = document_text();
    const size_t steps = base_res_t::undo_list.size();
    operation();
    const std::string after = document_text();
    ASSERT_NE(after, before) << "the operation changed nothing";
    ASSERT_EQ(base_res_t::undo_list.size(), steps + 1);
    for (int twice = 0; twice < 2; ++twice) {
      ASSERT_TRUE(base_res_t::undo());
      EXPECT_EQ(document_text(), before);
      ASSERT_TRUE(base_res_t::redo());
      EXPECT_EQ(document_text(), after);
    }
  }

  // Imports the file of tests/data/import into the object, as a script does
  // (nothing asked).
  surface_import_end import_into(int o, const char *file) {
    set_current(o);
    surface_import_request r;
    r.script = true;
    r.path = wxString(KEL_TEST_DATA "/import/") + file;
    return import_surface(r);
  }

  // Answers the deletion dialog with the row of that text.
  void choose(const wxString &row) {
    port.while_asked = [this, row] {
      if (!port.choice_items.empty()) port.choices.push_back(port.choice_items.back().Index(row));
    };
  }

  scripted_port port;
  port_guard guard{&port};
  surface_changes changes;
};

// An operation on the document, as a test's table names it.
using document_step = std::function<void(undo_document &)>;
// The objects deleted, the deletion dialog answered with the row of that text.
inline document_step objects_deleted(std::vector<int> objects, const char *row) {
  return [objects, row](undo_document &t) {
    t.choose(row);
    delete_objects(objects);
  };
}
// `then` run with `object` the current object.
inline document_step with_current(long object, document_step then) {
  return [object, then](undo_document &t) {
    t.set_current(object);
    then(t);
  };
}
