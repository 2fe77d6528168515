/*
 * Checks how landmarks are given slots A, B and C, renamed there and located in a frame. A
 * landmark_selection keeps two views of one choice: entries holds list texts in the order they
 * were checked, and slots holds which letter each one has. The store changes first and refresh
 * follows, dropping what is gone and filling free slots from the end of the store; toggle and
 * rename then work on that state. frame_point_of stands apart and turns a 2D landmark's position
 * into a frame and a pixel.
 */
#include "app/logic/landmark_slots.h"

#include "support/landmark_record.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::vector<std::string> texts(const std::vector<wxString> &list) {
  std::vector<std::string> out;
  for (const wxString &s : list)
    out.push_back(s.utf8_string());
  return out;
}

// The slots' names, "-" for a free slot.
std::vector<std::string> slot_names(const landmark_selection &s) {
  std::vector<std::string> out;
  for (const landmark_slot &slot : s.slots)
    out.push_back(slot.used ? slot.name.utf8_string() : "-");
  return out;
}

landmarks numbered(int n) {
  landmarks store;
  for (int i = 1; i <= n; ++i)
    store.add(vertex3d(i, 0, 0), wxString::Format("L%d", i), LMARK_DATA);
  return store;
}

// Refreshing after each addition meets one new landmark at a time, so they take the letters in
// store order. The fourth finds no free slot, and refresh displaces nothing for it.
TEST(landmark_slots, landmarks_added_one_by_one_fill_a_b_c_and_a_fourth_stays_unchecked) {
  landmark_selection s;
  landmarks store;
  const std::vector<std::vector<std::string>> after = {
      {"L1", "-", "-"}, {"L1", "L2", "-"}, {"L1", "L2", "L3"}, {"L1", "L2", "L3"}};
  for (int i = 0; i < 4; ++i) {
    store.add(vertex3d(i, 0, 0), wxString::Format("L%d", i + 1), LMARK_DATA);
    s.refresh(store);
    EXPECT_EQ(slot_names(s), after[(size_t)i]) << i;
  }
  EXPECT_FALSE(s.selected("L4"));
  EXPECT_EQ(s.slots[1].field, "L2");
}

TEST(landmark_slots, a_file_of_five_checks_the_last_three_the_last_in_a) {
  landmark_selection s;
  // All five are new at once, and the search from the end of the store meets L5, L4 and L3 before
  // the slots are full.
  s.refresh(numbered(5));
  EXPECT_EQ(slot_names(s), (std::vector<std::string>{"L5", "L4", "L3"}));
  EXPECT_EQ(texts(s.entries), (std::vector<std::string>{"L5", "L4", "L3"}));
}

TEST(landmark_slots, a_fourth_check_drops_the_oldest_and_unchecking_frees_a_slot) {
  landmark_selection s;
  const landmarks store = numbered(5);
  s.refresh(store);
  // The oldest is the front of entries, L5. L1 takes over its slot A but joins entries at the
  // back, so slot order and check order differ from here on.
  s.toggle("L1", true);
  EXPECT_EQ(slot_names(s), (std::vector<std::string>{"L1", "L4", "L3"}));
  EXPECT_EQ(texts(s.entries), (std::vector<std::string>{"L4", "L3", "L1"}));
  // Nothing moves up when a slot is freed: A and B keep their landmarks and C stays empty.
  s.toggle("L3", false);
  EXPECT_EQ(slot_names(s), (std::vector<std::string>{"L1", "L4", "-"}));
  EXPECT_FALSE(s.selected("L3"));
  // The next change of the store checks another landmark again, from its end.
  s.refresh(store);
  EXPECT_EQ(slot_names(s), (std::vector<std::string>{"L1", "L4", "L5"}));
}

TEST(landmark_slots, a_landmark_gone_from_the_store_frees_its_slot) {
  landmark_selection s;
  landmarks store = numbered(3);
  s.refresh(store);
  store.erase(store.begin() + 1); // L2, in slot B
  s.refresh(store);
  // L2 was in B. The two that remain are checked already, so B has no candidate and stays free.
  EXPECT_EQ(slot_names(s), (std::vector<std::string>{"L3", "-", "L1"}));
  store.clear();
  s.refresh(store);
  EXPECT_EQ(slot_names(s), (std::vector<std::string>{"-", "-", "-"}));
  EXPECT_TRUE(s.entries.empty());
  EXPECT_EQ(s.landmark_of(store, 0), -1);
}

TEST(landmark_slots, list_texts_and_the_names_shown_for_them) {
  landmarks store;
  store.add({0, 0, 0}, {0, 0, 1}, 3, "Tip");
  store.add({0, 0, 0}, "Tip", LMARK_DATA);
  EXPECT_EQ(landmark_list_text(store[0]), "3:Tip");
  EXPECT_EQ(landmark_list_text(store[1]), "Tip");
  // Only a leading number with its colon is taken off: "x:Tip" stays whole, "3:a:b" keeps its
  // second colon, and "12", a number with nothing after it, shows nothing.
  const struct {
    const char *text, *shown;
  } cases[] = {{"3:Tip", "Tip"}, {"Tip", "Tip"}, {"x:Tip", "x:Tip"}, {"12", ""}, {"3:a:b", "a:b"}, {"", ""}};
  for (const auto &c : cases)
    EXPECT_EQ(name_shown_for(c.text), c.shown) << c.text;
}

// A rename of the landmark in slot A.
struct rename_case {
  const char *why;
  landmark_t start;
  const char *value;
  landmark_selection::rename_outcome outcome;
  lmark_t kind;
  // Compared only where kind is LMARK_SPINE; otherwise side and vertebra must still be those of
  // start.
  int side, vertebra;
  const char *warning;        // logged, or empty
  const char *kept = nullptr; // the name stored when it is not the value
};

landmark_t mark(lmark_t kind, const char *name, int object = 0) {
  landmark_t l = landmark_record(kind, name, {}, object);
  if (kind == LMARK_SPINE) l.side = 2, l.vertebra = 4; // "C7 Right Lamina"
  return l;
}

// Vertebrae count from C3 as 0, so C7 is 4, and a reference name such as "Spine Central Upper" has
// none and gives -1. Sides are 0 for left, 1 for central and 2 for right.
TEST(landmark_slots, names_follow_the_naming_rules_as_one_table) {
  using r = landmark_selection::rename_outcome;
  const rename_case cases[] = {
      {"a spine name makes a spine landmark", mark(LMARK_DATA, "P"), "C3 Left Lamina", r::renamed, LMARK_SPINE, 0, 0,
       ""},
      {"a reference name", mark(LMARK_DATA, "P"), "Spine Central Upper", r::renamed, LMARK_SPINE, 1, -1, ""},
      // A landmark of another kind keeps its kind, which its line holds
      // whatever its name: a spine name makes no spine landmark of it.
      {"a 2D landmark keeps its kind under a spine name", mark(LMARK_2D, "P"), "T12 Spinous Process", r::renamed,
       LMARK_2D, 0, 0, ""},
      {"a surface landmark keeps its kind under a spine name", mark(LMARK_SURFACE, "Tip", 7), "T1 Left Lamina",
       r::renamed, LMARK_SURFACE, 0, 0, ""},
      {"a surface landmark keeps its kind under a reference name", mark(LMARK_SURFACE, "Tip", 7), "Spine Central Upper",
       r::renamed, LMARK_SURFACE, 0, 0, ""},
      {"a spine landmark keeps to spine names", mark(LMARK_SPINE, "C7 Right Lamina"), "foo", r::refused, LMARK_SPINE, 2,
       4, "In-appropriate name for a spine landmark."},
      {"a plain rename", mark(LMARK_DATA, "P"), "Q", r::renamed, LMARK_DATA, 0, 0, ""},
      {"a fiducial keeps its word", mark(LMARK_FIDUCIAL, "Fiducial 1"), "Marker", r::refused, LMARK_FIDUCIAL, 0, 0,
       "Fiducial landmark names must begin with the word Fiducial"},
      {"a fiducial renamed within its word", mark(LMARK_FIDUCIAL, "Fiducial 1"), "Fiducial top", r::renamed,
       LMARK_FIDUCIAL, 0, 0, ""},
      {"data names avoid the word", mark(LMARK_DATA, "P"), "Fiducial 2", r::refused, LMARK_DATA, 0, 0,
       "Data landmark names must not begin with the word Fiducial"},
      {"no leading blank", mark(LMARK_DATA, "P"), " Q", r::refused, LMARK_DATA, 0, 0,
       "Landmark name must not begin with white space"},
      {"no empty name", mark(LMARK_DATA, "P"), "", r::refused, LMARK_DATA, 0, 0, "Landmark name must not be empty!"},
      {"a name another landmark bears", mark(LMARK_DATA, "P"), "Other", r::refused, LMARK_DATA, 0, 0,
       "Landmark name must not be the same as another landmark name"},
      {"the same name again", mark(LMARK_DATA, "P"), "P", r::nothing, LMARK_DATA, 0, 0, ""},
      {"a surface name taken in another object", mark(LMARK_SURFACE, "Tip", 1), "Peak", r::renamed, LMARK_SURFACE, 0, 0,
       ""},
      {"a surface name taken in its own object", mark(LMARK_SURFACE, "Tip", 2), "Peak", r::refused, LMARK_SURFACE, 0, 0,
       "Landmark name must not be the same as another landmark name"},
      // A surface landmark's name is held to the same rules as any other,
      // though its list text begins with the object.
      {"no empty surface name", mark(LMARK_SURFACE, "Tip", 7), "", r::refused, LMARK_SURFACE, 0, 0,
       "Landmark name must not be empty!"},
      {"no leading blank on a surface", mark(LMARK_SURFACE, "Tip", 7), " lead", r::refused, LMARK_SURFACE, 0, 0,
       "Landmark name must not begin with white space"},
      // Names are kept as a landmark line reads them back.
      {"a blank at the end goes", mark(LMARK_DATA, "P"), "trail ", r::renamed, LMARK_DATA, 0, 0,
       "The landmark name \"trail \" is kept as \"trail\", the form a data file reads back.", "trail"},
      {"a run of blanks is one", mark(LMARK_SURFACE, "Tip", 7), "a  b", r::renamed, LMARK_SURFACE, 0, 0,
       "The landmark name \"a  b\" is kept as \"a b\", the form a data file reads back.", "a b"},
      {"a tab is a blank", mark(LMARK_DATA, "P"), "tab\tx", r::renamed, LMARK_DATA, 0, 0,
       "The landmark name \"tab\tx\" is kept as \"tab x\", the form a data file reads back.", "tab x"},
      {"a name another landmark bears once kept", mark(LMARK_DATA, "P"), "Other ", r::refused, LMARK_DATA, 0, 0,
       "Landmark name must not be the same as another landmark name"},
      {"a surface name its object bears once kept", mark(LMARK_SURFACE, "Tip", 2), "Peak\t", r::refused, LMARK_SURFACE,
       0, 0, "Landmark name must not be the same as another landmark name"},
  };
  for (const rename_case &c : cases) {
    SCOPED_TRACE(c.why);
    landmarks store;
    // The landmark to rename goes in last, at index 2, because refresh checks from the end and so
    // puts it in slot A. Other and Peak are there to clash with, Peak for a surface landmark of
    // object 2 but not for one of object 1.
    store.add({0, 0, 0}, "Other", LMARK_DATA);
    store.add({0, 0, 0}, {0, 0, 1}, 2, "Peak");
    store.push_back(c.start);
    landmark_selection s;
    s.refresh(store);
    ASSERT_EQ(s.slots[0].name, landmark_list_text(c.start));
    // Opened after the refresh, so that only messages of the rename count.
    log_capture log;
    long index = -1;
    EXPECT_EQ(s.rename(store, 0, c.value, &index), c.outcome);
    const landmark_t &l = store[2];
    EXPECT_EQ(l.kind, c.kind);
    EXPECT_EQ(l.side, c.kind == LMARK_SPINE ? c.side : c.start.side);
    EXPECT_EQ(l.vertebra, c.kind == LMARK_SPINE ? c.vertebra : c.start.vertebra);
    EXPECT_EQ(l.object, c.start.object);
    if (*c.warning)
      EXPECT_TRUE(log.has(wxLOG_Warning, c.warning)) << log.dump();
    else
      EXPECT_TRUE(log.entries().empty()) << log.dump();
    if (c.outcome == r::renamed) {
      EXPECT_EQ(index, 2);
      const wxString kept = c.kept ? c.kept : c.value;
      EXPECT_EQ(l.name, kept);
      // Slot and entry both identify the landmark by its list text, so a rename has to change
      // both. field leaves the object out: renaming "7:Tip" to "a b" gives "7:a b" in name and "a
      // b" in field.
      EXPECT_EQ(s.slots[0].name, landmark_list_text(l));
      EXPECT_EQ(s.entries.front(), landmark_list_text(l));
      EXPECT_EQ(s.slots[0].field, kept);
    } else {
      // Covers the outcomes refused and nothing alike: the store is unchanged, and field gets the
      // old name back in place of what was typed.
      EXPECT_EQ(l.name, c.start.name);
      EXPECT_EQ(s.slots[0].name, landmark_list_text(c.start));
      EXPECT_EQ(s.slots[0].field, c.start.name); // the old name again
    }
  }
}

TEST(landmark_slots, a_2d_landmark_is_found_in_the_frame_its_z_rounds_to) {
  // With 10 frames the valid ones are 0 to 9. z is rounded, so 2.5 is frame 3 and -0.4 is frame 0,
  // while 9.5 gives 10 and -0.6 gives -1, both out of range.
  const struct {
    double z;
    long frame; // -1: not found
  } cases[] = {{2.5, 3}, {-0.4, 0}, {-0.6, -1}, {9.4, 9}, {9.5, -1}};
  for (const auto &c : cases) {
    landmark_t l;
    l.kind = LMARK_2D;
    l.position = {0.57, 0.33, c.z};
    // x and y are cut to the pixel they lie in, not rounded: 0.57 / 0.1 = 5.7 gives 5, and 0.33 /
    // 0.02 = 16.5 gives 16.
    const auto at = frame_point_of(l, 10, 0.1, 0.02);
    ASSERT_EQ(at.has_value(), c.frame >= 0) << c.z;
    if (!at) continue;
    EXPECT_EQ(at->frame, c.frame) << c.z;
    EXPECT_EQ(at->x, 5);
    EXPECT_EQ(at->y, 16);
  }
  landmark_t data;
  data.position = {0, 0, 1};
  // A z of 1 would be a valid frame, so it is the kind alone that rules this landmark out.
  EXPECT_FALSE(frame_point_of(data, 10, 0.1, 0.1));
}

TEST(landmark_slots, a_2d_landmark_with_coordinates_beyond_any_pixel_is_not_found) {
  const double far = 1e300, nan = std::nan("");
  // Converting NaN, or a double beyond the integer type's range, is undefined in C++, so the range
  // has to be settled while the value is still a double. The first four rows break the frame, the
  // last four a pixel coordinate; 1e19 / 0.1 = 1e20 is past even 64 bits.
  const vertex3d cases[] = {{0, 0, far}, {0, 0, -far}, {0, 0, nan}, {0, 0, INFINITY},
                            {far, 0, 1}, {0, -far, 1}, {nan, 0, 1}, {0, 1e19, 1}};
  for (const vertex3d &p : cases) {
    landmark_t l;
    l.kind = LMARK_2D;
    l.position = p;
    EXPECT_FALSE(frame_point_of(l, 10, 0.1, 0.1)) << p.x << " " << p.y << " " << p.z;
    EXPECT_NE(landmark_frame_tag(l), -1) << p.z; // never shares the data landmarks' tag
  }
}

} // namespace
