// Names of undo steps for each section, kind and extents.

#include "resources/dq_resource.h"
#include "resources/res_catalogue.h"
#include "support/store_fixture.h"

namespace {

struct name_case {
  const wchar_t *keyword;
  // In the rows below, 0 reads as Change, 1 as Delete and 2 as Insert.
  long kind;
  // The meaning depends on the section. For CONT these are object, frame, zero-based contour index
  // and contour count, so {0, 3, 1, 2} reads "frame 3, number 2 of 2". An object of -1 stands for
  // all objects, and a count of -1 leaves out the "of" part.
  int64_t e[4];
  int64_t count;
  // Bit mask of the groups touched. It matters once count exceeds 1: a single group such as 8 adds
  // its own name after the plus sign, while 4 | 8 adds "other operations".
  uint64_t groups;
  const char *expected;
};

} // namespace

using undo_names = catalogue_fixture;

TEST_F(undo_names, every_section_kind_and_extent_form) {
  res->RES_OBJECT->value[0].name = "Liver";
  res->RES_OBJECT->value[7].name = "Femur";
  landmark_t l;
  l.name = "Nasion";
  res->RES_LANDMARKS->value->push_back(l);
  curve c;
  c.name = "Rim";
  // The lists now hold one landmark and one curve. Change and Delete rows look up the name at
  // index 0, but Insert rows print numbers only, so index 2 with a count of 1 gives "Insert curve
  // 3 of 1" although no such element exists.
  res->RES_CURVE->value->push_back(c);

  const name_case cases[] = {
      {L"CONT", 1, {0, 3, 1, 2}, 1, 4, "Delete contours of Liver, frame 3, number 2 of 2"},
      {L"CONT", 2, {7, 3, 0, -1}, 1, 4, "Insert contours of Femur, frame 3, number 1"},
      {L"CONT", 0, {0, -1, -2, -2}, 1, 4, "Change contours of Liver"},
      {L"CONT", 0, {-1, 5, 2, 4}, 1, 4, "Change contours of objects at frame 5, number 3 of 4"},
      {L"CONT", 1, {-1, -1, -2, -2}, 1, 4, "Delete contours of objects"},
      {L"OBJECT", 0, {7, -2, -2, -2}, 1, 4, "Change properties of Femur"},
      {L"OBJECT", 0, {-1, -2, -2, -2}, 1, 4, "Change properties of objects"},
      {L"LANDMARK", 0, {-1, -2, -2, -2}, 1, 2, "Change landmarks"},
      {L"LANDMARK", 2, {4, 3, -2, -2}, 1, 2, "Insert landmark 5 of 3"},
      {L"LANDMARK", 2, {4, -1, -2, -2}, 1, 2, "Insert landmark 5"},
      {L"LANDMARK", 1, {0, 1, -2, -2}, 1, 2, "Delete landmark 'Nasion'"},
      {L"CURVE", 0, {0, 1, -2, -2}, 1, 2, "Change curve 'Rim'"},
      {L"CURVE", 2, {2, 1, -2, -2}, 1, 2, "Insert curve 3 of 1"},
      {L"CURVE", 0, {-1, 1, -2, -2}, 1, 2, "Change curves"},
      {L"VOLUME", 0, {-1, -2, -2, -2}, 1, 2048, "Change volume colours"},
      {L"VOLUME", 0, {6, -2, -2, -2}, 1, 2048, "Change volume colour 6"},
      {L"RESLICE", 0, {-1, -2, -2, -2}, 1, 512, "Change reslice settings"},
      {L"RESLICE", 0, {0, -2, -2, -2}, 1, 512, "Change settings of generic reslice"},
      {L"RESLICE", 0, {1, -2, -2, -2}, 1, 512, "Change settings of right ortho reslice"},
      {L"RESLICE", 0, {2, -2, -2, -2}, 1, 512, "Change settings of left ortho reslice"},
      {L"RESLICE", 0, {3, -2, -2, -2}, 1, 512, "Change settings of reslice 3"},
      // Only the sections read their kind.
      {L"RES_SURFACE_RESOLUTION", 1, {-2, -2, -2, -2}, 1, 8, "Change RES_SURFACE_RESOLUTION"},
      {L"RES_SURFACE_RESOLUTION", 0, {-2, -2, -2, -2}, 3, 8, "Change RES_SURFACE_RESOLUTION + object properties"},
      {L"CONT", 1, {0, 3, 1, 2}, 2, 4 | 8, "Delete contours of Liver, frame 3, number 2 of 2 + other operations"},
      // Group bits above 12 are no group of their own.
      {L"VOLUME", 0, {6, -2, -2, -2}, 2, 2048 | 8192, "Change volume colour 6 + volume display settings"},
  };
  for (const name_case &k : cases) {
    const base_res_t *first = base_res_t::find_named_resource(k.keyword);
    // Stops the test on an unknown keyword, before the null pointer reaches describe_undo_step.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(describe_undo_step(first, k.kind, k.e, k.count, k.groups), k.expected);
  }
}

TEST_F(undo_names, indices_outside_the_lists_give_empty_names) {
  // Index 500 lies past the end of the objects, and no landmark or curve was added here. The
  // wording around the name must survive, hence the trailing space after "of" and the empty
  // quotes.
  const int64_t far[4] = {500, -1, -2, -2};
  EXPECT_EQ(describe_undo_step(res->CONT, 0, far, 1, 4), "Change contours of ");
  EXPECT_EQ(describe_undo_step(res->LANDMARK, 0, far, 1, 2), "Change landmark ''");
  EXPECT_EQ(describe_undo_step(res->CURVE, 1, far, 1, 2), "Delete curve ''");
}
