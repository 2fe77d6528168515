// Repeated changes of one object's properties, as the object list makes them
// one control at a time, and of one reslice plane, through the sections' own
// undo writers: a repeat that brings the object or the plane back to where the
// newest step found it leaves no step, and the next Undo is the one before.

#include "undo_document.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class undo_repeats : public undo_document {
protected:
  void change(int i, const std::function<void(contour_object &)> &edit) {
    edit(object(i));
    updated_object(true, false, false, i, -1, -1, true);
    base_res_t::make_pending_writes_happen();
  }
};

TEST_F(undo_repeats, properties_changed_and_changed_back_leave_no_step) {
  struct property_case {
    const char *name;
    std::function<void(contour_object &)> there, back;
  };
  const property_case cases[] = {
      {"opacity", [](contour_object &o) { o.opacity = 0.5; }, [](contour_object &o) { o.opacity = 1.0; }},
      {"solid", [](contour_object &o) { o.solid = false; }, [](contour_object &o) { o.solid = true; }},
      {"name", [](contour_object &o) { o.name = "Shin"; }, [](contour_object &o) { o.name = "Tibia"; }},
      {"colour by way of another", [](contour_object &o) { o.colour = colour_t(10, 20, 30); },
       [](contour_object &o) {
         o.colour = colour_t(40, 50, 60);
         updated_object(true, false, false, 3, -1, -1, true);
         base_res_t::make_pending_writes_happen();
         o.colour = object_palette_colour(3);
       }},
  };
  base_res_t::enable_undo();
  change(7, [](contour_object &o) { o.opacity = 0.25; }); // the step before, which stays
  for (const property_case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(object(3).name, "Tibia");
    base_res_t::clear_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY);
    base_res_t::clear_undo_and_redo();
    change(7, [](contour_object &o) { o.opacity = o.opacity == 0.25 ? 0.75 : 0.25; });
    const std::string before = document_text();
    change(3, c.there);
    ASSERT_EQ(base_res_t::undo_list.size(), 2u);
    change(3, c.back);
    EXPECT_EQ(document_text(), before);
    EXPECT_EQ(base_res_t::undo_list.size(), 1u) << "a step that changes nothing is left";
    EXPECT_TRUE(base_res_t::redo_list.empty());
    EXPECT_EQ(res->OBJECT->needs_save, 1) << "only the step before counts";
    ASSERT_TRUE(base_res_t::undo());
    EXPECT_NE(document_text(), before) << "the next Undo is the step before";
    ASSERT_TRUE(base_res_t::redo());
    EXPECT_EQ(document_text(), before);
  }
}

TEST_F(undo_repeats, a_reslice_plane_moved_and_moved_back_leaves_no_step) {
  reslice_info &plane = res->RES_RESLICE->read(nullptr)[1];
  const vertex3d start = plane.centre;
  base_res_t::enable_undo();
  for (const vertex3d &c : {start + vertex3d(0.5, 0, 0), start + vertex3d(0.5, 0.5, 0), start})
    plane.set_reslice_plane_cent(c, true);
  EXPECT_TRUE(base_res_t::undo_list.empty());
  plane.set_reslice_plane_cent(start + vertex3d(0, 0, 0.5), true);
  ASSERT_EQ(base_res_t::undo_list.size(), 1u);
  ASSERT_TRUE(base_res_t::undo());
  EXPECT_EQ(plane.centre.z, start.z);
}

} // namespace
