// Every object operation of the Draw page, the label tracing and the growing
// through the frames is one undo step whose undo gives back the document as it
// was, surfaces included, and whose redo gives back the result; and the
// operations that replace a surface ask first about the surfaces derived from
// it.

#include "objects_fixture.h"

#include "analysis/grassfire.h"
#include "analysis/label_objects.h"
#include "analysis/object_deletion.h"
#include "analysis/object_pack.h"
#include "analysis/object_surfaces.h"
#include "core/dynabuf.h"
#include "segment/segment_support.h"
#include "support/scripted_port.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

namespace {

// The pixels of a square of side 8 at (12, 12) in every frame: a label 200
// for tracing, and above the threshold for growing.
int block(int, int x, int y) { return x >= 12 && x < 20 && y >= 12 && y < 20 ? 200 : 0; }

// The document as text: every slot that holds anything, its contours, its
// surface's points, and the landmarks and curves with their objects.
std::string document_text() {
  wxString s;
  const contour_object *objects = res->RES_OBJECT->read(nullptr);
  surface_interp *const *surfaces = res->RES_SURFACE->read(nullptr);
  for (int i = 0; i < user_objects; ++i) {
    const contour_object &o = objects[i];
    if (o.sets.empty() && !surfaces[i]) continue;
    s << wxString::Format("slot %d '%s' colour %d,%d,%d\n", i, o.name, o.colour.r, o.colour.g, o.colour.b);
    for (const contour_set &set : o.sets) {
      s << wxString::Format("  frame %d:", set.frame);
      for (const contour &c : set.contours)
        for (const vertex2d &v : c.vertices)
          s << wxString::Format(" %g,%g", v.x, v.y);
      s << "\n";
    }
    if (surface_interp *sf = surfaces[i]) {
      const surf_t &m = *sf->get_surf();
      double sum = 0, weighted = 0;
      for (int64_t k = 0; k < m.np; ++k) {
        const vertex3d &p = m.points[k].pos;
        sum += p.x + p.y + p.z;
        weighted += double(k + 1) * (p.x - 2 * p.y + 3 * p.z);
      }
      s << wxString::Format("  surface of %lld points, %lld triangles, sums %.9g %.9g, from %d\n", (long long)m.np,
                            (long long)m.nt, sum, weighted, sf->get_assoc_object_no());
    }
  }
  for (const landmark_t &l : *res->RES_LANDMARKS->read(nullptr))
    s << wxString::Format("landmark '%s' on %d\n", l.name, l.object);
  for (const curve &c : *res->RES_CURVE->read(nullptr))
    s << wxString::Format("curve '%s' on %d\n", c.name, c.object);
  return s.ToStdString();
}

class undo_surfaces : public objects_fixture {
protected:
  void SetUp() override {
    objects_fixture::SetUp();
    // The frames carry the label block; replace the blank ones.
    bufp->images.clear();
    bufp->positions.clear();
    std::vector<std::vector<float>> poses;
    for (int f = 0; f < 8; ++f)
      poses.push_back({0, 0, 0.1f * f, 0, 0, 0});
    load_posed_frames(32, 32, poses, block);
    set_frame_and_threshold(32, 32, 127, 255);
    res->RES_SEGMENT_FRAME->write_no_changeprocs(1);
    res->RES_SEGMENT_OBJECTS->write_no_changeprocs(1);
    res->RES_BUF_CURRENT_FRAME->write_no_changeprocs(4);
    base_res_t::make_pending_writes_happen();

    // Objects 0, 3 and 7 with contours, a surface on 7 and one without
    // contours in 9, as an imported mesh that cut no frame gives.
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
    port.answer = wxOK;
  }

public:
  using objects_fixture::set_current;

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

struct operation_case {
  const char *name;
  std::function<void(undo_surfaces &)> run;
};

TEST_F(undo_surfaces, every_operation_is_one_step_whose_undo_and_redo_give_back_each_state) {
  auto remove = [](std::vector<int> objects, const char *row) {
    return [objects, row](undo_surfaces &t) {
      t.choose(row);
      delete_objects(objects);
    };
  };
  auto current = [](long object, std::function<void(undo_surfaces &)> then) {
    return [object, then](undo_surfaces &t) {
      t.set_current(object);
      then(t);
    };
  };
  const operation_case cases[] = {
      {"pack", [](undo_surfaces &) { pack_objects(); }},
      {"re-assign to an empty slot", remove({7}, "Re-assign Femur to Object 1")},
      {"re-assign onto contours", remove({7}, "Re-assign Femur to Tibia")},
      {"re-assign a surface without contours", remove({9}, "Re-assign Implant to Object 2")},
      {"delete surface and contours", remove({7}, "Delete surface and all contours in Femur")},
      {"delete a surface without contours", remove({9}, "Delete surface for Implant")},
      {"delete in all objects",
       [](undo_surfaces &t) {
         std::vector<int> all(base_res_t::get_max_objects());
         std::iota(all.begin(), all.end(), 0);
         t.choose("Delete surface and all contours in all objects");
         delete_objects(all);
       }},
      {"revert selected objects", remove({3, 7}, "Revert surface to contours for selected objects")},
      {"delete the current frame's contours", remove({7}, "Delete contours in the current frame for Femur")},
      {"delete landmarks", remove({9}, "Delete all landmarks on Implant")},
      {"delete curves", remove({3}, "Delete all curves on Tibia")},
      {"update current: a first surface", current(3, [](undo_surfaces &t) { update_current_surface(t.changes); })},
      {"update current: a rebuilt surface", current(7, [](undo_surfaces &t) { update_current_surface(t.changes); })},
      {"update all", [](undo_surfaces &t) { update_all_surfaces(t.changes); }},
      {"revert current", current(7, [](undo_surfaces &) { revert_current_surface(); })},
      {"revert all", [](undo_surfaces &) { revert_all_surfaces(); }},
      {"label tracing with replace",
       [](undo_surfaces &) {
         grassfire::segment_label(200, 7, 0, 1, true);
         base_res_t::make_pending_writes_happen();
       }},
      {"label tracing of a click",
       [](undo_surfaces &) {
         grassfire::segment_label(200, 7, 2, 0, false);
         base_res_t::make_pending_writes_happen();
       }},
      {"growing through the frames", current(7,
                                             [](undo_surfaces &) {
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
    c.run(*this);
    const std::string after = document_text();
    EXPECT_NE(after, initial) << "the operation changed nothing";
    EXPECT_EQ(base_res_t::undo_list.size(), 1u);
    ASSERT_TRUE(base_res_t::undo());
    EXPECT_EQ(document_text(), initial);
    ASSERT_TRUE(base_res_t::redo());
    EXPECT_EQ(document_text(), after);
    // And back to the start for the next operation, through the same history.
    ASSERT_TRUE(base_res_t::undo());
    ASSERT_EQ(document_text(), initial);
    base_res_t::clear_undo_and_redo();
  }
}

TEST_F(undo_surfaces, a_step_of_surfaces_alone_is_named_after_them) {
  base_res_t::enable_undo();
  choose("Delete surface for Implant");
  delete_objects({9});
  ASSERT_EQ(base_res_t::undo_list.size(), 1u);
  EXPECT_EQ(base_res_t::undo_list.back().description, "Insert surface of Implant");
  base_res_t::undo();
  ASSERT_EQ(base_res_t::redo_list.size(), 1u);
  EXPECT_EQ(base_res_t::redo_list.back().description, "Delete surface of Implant");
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
    std::function<void(undo_surfaces &)> run;
  };
  const guard_case cases[] = {
      {"label tracing with replace", 0, [](undo_surfaces &) { grassfire::segment_label(200, 7, 0, 1, true); }},
      {"label tracing of a click", 0, [](undo_surfaces &) { grassfire::segment_label(200, 7, 2, 0, false); }},
      {"create from label data", 1,
       [](undo_surfaces &t) {
         t.set_current(7);
         create_objects_from_labels();
       }},
      {"growing through the frames", 0,
       [](undo_surfaces &t) {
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
