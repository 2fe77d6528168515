// The landmark store: automatic names, spine meanings of names, placing
// spine landmarks, the lookups, clearing, and the checks of a new name.

#include "core/landmark.h"
#include "support/case_names.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

const vertex3d p(1, 2, 3), q(4, 5, 6), up(0, 0, 1);

std::vector<wxString> names(const landmarks &l) {
  std::vector<wxString> out;
  for (const landmark_t &m : l)
    out.push_back(m.name);
  return out;
}

// One step on a store, and the name (and kind, side, vertebra) of the
// landmark it leaves last, or the size it leaves when it should add nothing.
struct add_case {
  const char *what;
  void (*before)(landmarks &);
  // Hands on what add returned: the index of the landmark, or -1 for a refusal.
  long (*step)(landmarks &);
  const char *name; // null: nothing added
  lmark_t kind;
  // Side and vertebra are compared for spine landmarks only. Side 0 is Left Lamina, 1 Spinous
  // Process, 2 Right Lamina; vertebra 0 is C3, 5 is T1, 21 is L5, and -1 stands for a reference
  // such as Spine Central Upper.
  int side, vertebra;
};

// A spine name is known by its first word and its ending, so "C3 left Right Lamina" is C3 with
// side 2, while "C3 Left" lacks a full ending and stays data. A given name together with
// LMARK_SPINE or LMARK_SURFACE is refused; those landmarks come from the name itself, from
// indices, or from a normal and an object.
const add_case add_cases[] = {
    {"first data landmark", [](landmarks &) {}, [](landmarks &l) { return l.add(p, LMARK_DATA); }, "Landmark 1",
     LMARK_DATA, 0, 0},
    {"gap refilled",
     [](landmarks &l) {
       // Numbering takes the lowest free number, not the count plus one: 1 and 3 are held, so 2 is
       // next.
       l.add(p, "Landmark 1", LMARK_DATA);
       l.add(p, "Landmark 3", LMARK_DATA);
     },
     [](landmarks &l) { return l.add(p, LMARK_DATA); }, "Landmark 2", LMARK_DATA, 0, 0},
    {"a fiducial bearing the name blocks it",
     [](landmarks &l) {
       // A data landmark's automatic name must be free among fiducials too: 1, 2 and 3 are all
       // held here, which leaves 4.
       l.add(p, "Landmark 1", LMARK_DATA);
       l.add(p, "Landmark 3", LMARK_DATA);
       l.add(p, "Landmark 2", LMARK_FIDUCIAL);
     },
     [](landmarks &l) { return l.add(p, LMARK_DATA); }, "Landmark 4", LMARK_DATA, 0, 0},
    {"fiducials numbered apart", [](landmarks &l) { l.add(p, LMARK_DATA); },
     [](landmarks &l) { return l.add(p, LMARK_FIDUCIAL); }, "Fiducial 1", LMARK_FIDUCIAL, 0, 0},
    {"a spine kind gives a data landmark", [](landmarks &) {}, [](landmarks &l) { return l.add(p, LMARK_SPINE); },
     "Landmark 1", LMARK_DATA, 0, 0},
    {"2D named automatically", [](landmarks &l) { l.add(p, LMARK_DATA); },
     [](landmarks &l) { return l.add(p, LMARK_2D); }, "Landmark 2", LMARK_2D, 0, 0},
    {"second surface landmark of object 5", [](landmarks &l) { l.add(p, up, 5); },
     [](landmarks &l) { return l.add(p, up, 5); }, "Surface 2", LMARK_SURFACE, 0, 0},
    {"first surface landmark of object 6",
     [](landmarks &l) {
       // Surface numbers run per object, so two held by object 5 do not stop object 6 from
       // starting at 1.
       l.add(p, up, 5);
       l.add(p, up, 5);
     },
     [](landmarks &l) { return l.add(p, up, 6); }, "Surface 1", LMARK_SURFACE, 0, 0},
    {"C3 anything Right Lamina", [](landmarks &) {},
     [](landmarks &l) { return l.add(p, "C3 left Right Lamina", LMARK_DATA); }, "C3 left Right Lamina", LMARK_SPINE, 2,
     0},
    {"C3 Left Lamina", [](landmarks &) {}, [](landmarks &l) { return l.add(p, "C3 Left Lamina", LMARK_DATA); },
     "C3 Left Lamina", LMARK_SPINE, 0, 0},
    {"T10 is not T1", [](landmarks &) {}, [](landmarks &l) { return l.add(p, "T10 Right Lamina", LMARK_DATA); },
     "T10 Right Lamina", LMARK_SPINE, 2, 14},
    {"T1", [](landmarks &) {}, [](landmarks &l) { return l.add(p, "T1 Left Lamina", LMARK_DATA); }, "T1 Left Lamina",
     LMARK_SPINE, 0, 5},
    {"a vertebra without a side", [](landmarks &) {}, [](landmarks &l) { return l.add(p, "C3 Left", LMARK_DATA); },
     "C3 Left", LMARK_DATA, 0, 0},
    {"reference", [](landmarks &) {}, [](landmarks &l) { return l.add(p, "Spine Central Upper", LMARK_DATA); },
     "Spine Central Upper", LMARK_SPINE, 1, -1},
    {"reference with a trailing blank", [](landmarks &) {},
     [](landmarks &l) { return l.add(p, "Spine Central Upper ", LMARK_DATA); }, "Spine Central Upper ", LMARK_DATA, 0,
     0},
    {"a 2D name stays 2D", [](landmarks &) {}, [](landmarks &l) { return l.add(p, "C3 Left Lamina", LMARK_2D); },
     "C3 Left Lamina", LMARK_2D, 0, 0},
    {"a spine landmark by its indices", [](landmarks &) {}, [](landmarks &l) { return l.add(p, 1, 21); },
     "L5 Spinous Process", LMARK_SPINE, 1, 21},
    {"a reference by its indices", [](landmarks &) {}, [](landmarks &l) { return l.add(p, 2, -1); },
     "Spine Right Lower", LMARK_SPINE, 2, -1},
    {"side 3", [](landmarks &) {}, [](landmarks &l) { return l.add(p, 3, 0); }, nullptr, LMARK_DATA, 0, 0},
    {"vertebra 22", [](landmarks &) {}, [](landmarks &l) { return l.add(p, 0, 22); }, nullptr, LMARK_DATA, 0, 0},
    {"vertebra -2", [](landmarks &) {}, [](landmarks &l) { return l.add(p, 0, -2); }, nullptr, LMARK_DATA, 0, 0},
    {"a named surface kind", [](landmarks &) {}, [](landmarks &l) { return l.add(p, "Tip", LMARK_SURFACE); }, nullptr,
     LMARK_DATA, 0, 0},
    {"a named spine kind", [](landmarks &) {}, [](landmarks &l) { return l.add(p, "T1 Left Lamina", LMARK_SPINE); },
     nullptr, LMARK_DATA, 0, 0},
};

class landmark_add : public ::testing::TestWithParam<add_case> {};

TEST_P(landmark_add, names_and_kinds) {
  const add_case &c = GetParam();
  landmarks l;
  c.before(l);
  // New landmarks go to the end, so the size before the step is the index a successful add must
  // return.
  const size_t before = l.size();
  const long index = c.step(l);
  if (!c.name) {
    EXPECT_EQ(index, -1);
    EXPECT_EQ(l.size(), before);
    return;
  }
  ASSERT_EQ(l.size(), before + 1);
  EXPECT_EQ(index, long(before));
  const landmark_t &m = l.back();
  EXPECT_EQ(m.name, c.name);
  EXPECT_EQ(m.kind, c.kind);
  EXPECT_EQ(m.position, p);
  if (c.kind == LMARK_SPINE) {
    EXPECT_EQ(m.side, c.side);
    EXPECT_EQ(m.vertebra, c.vertebra);
  }
  if (c.kind != LMARK_SURFACE) EXPECT_EQ(m.normal, vertex3d());
}

INSTANTIATE_TEST_SUITE_P(table, landmark_add, ::testing::ValuesIn(add_cases), case_name_from_what());

// Adding by side and vertebra first looks for a landmark that already has that pair. If there is
// one, it gets the new position and its old index is returned, so repeated placing neither grows
// the store nor shifts the indices of others.
TEST(landmark_store, a_spine_landmark_placed_again_only_moves) {
  landmarks l;
  l.add(q, LMARK_DATA);
  EXPECT_EQ(l.add(p, 1, 21), 1);
  EXPECT_EQ(l.add(q, 1, 21), 1);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1].name, "L5 Spinous Process");
  EXPECT_EQ(l[1].position, q);
  // A data landmark named as that spine landmark became one, and is moved.
  l.add(p, "T3 Right Lamina", LMARK_DATA);
  // Vertebrae count from C3 = 0, so T1 is 5 and T3 is 7. The indices were read from the name when
  // it was added, which is how this call finds the landmark.
  EXPECT_EQ(l.add(q, 2, 7), 2);
  EXPECT_EQ(l.size(), 3u);
  EXPECT_EQ(l[2].position, q);
}

TEST(landmark_store, lookups_by_name_object_spine_and_order) {
  landmarks l;
  l.add(p, up, 2, "Tip");           // 0
  l.add(p, "Apex", LMARK_DATA);     // 1
  l.add(q, up, 7, "Tip");           // 2
  l.add(p, 1, -1);                  // 3: Spine Central Upper
  l.add(q, up, 2, "Base");          // 4
  l.add(p, "Apex", LMARK_FIDUCIAL); // 5: a second Apex
  // A bare name finds the first landmark that bears it, so "Tip" gives 0 and not 2; an object
  // number and a colon in front pick that object's own. When the object is a separate argument the
  // name must be bare, so "2:Tip" with 2 finds nothing, and a data landmark such as Apex is not
  // matched.
  struct {
    const char *name;
    int object; // -1: by name alone
    long index; // -1: none
  } cases[] = {{"2:Tip", -1, 0},
               {"Tip", -1, 0},
               {"7:Tip", -1, 2},
               {"3:Tip", -1, -1},
               {"Apex", -1, 1},
               {"apex", -1, -1},
               {"Tip", 7, 2},
               {"Tip", 3, -1},
               {"2:Tip", 2, -1},
               {"Apex", 0, -1},
               {"Base", 2, 4},
               {"", -1, -1},
               {"Spine Central Upper", -1, 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.object));
    landmarks::iterator at = l.begin();
    const bool found = c.object < 0 ? l.find(c.name, &at) : l.find(c.name, c.object, &at);
    EXPECT_EQ(found, c.index >= 0);
    // A failed lookup moves the iterator to the end instead of leaving it at the begin it was
    // given.
    EXPECT_EQ(at - l.begin(), c.index >= 0 ? c.index : long(l.size()));
    const landmarks &cl = l;
    landmarks::const_iterator cat = cl.begin();
    EXPECT_EQ(c.object < 0 ? cl.find(c.name, &cat) : cl.find(c.name, c.object, &cat), c.index >= 0);
  }
  landmarks::iterator at;
  ASSERT_TRUE(l.find(1, -1, &at));
  EXPECT_EQ(at - l.begin(), 3);
  EXPECT_FALSE(l.find(0, -1, &at));
  EXPECT_EQ(at, l.end());
  // The n-th surface landmark of an object.
  std::vector<long> on2;
  // n counts only the surface landmarks of object 2, in store order: n = 0 gives index 0, n = 1
  // gives 4, passing over object 7's at 2, and n = 2 fails, which ends the loop with the iterator
  // at the end.
  for (int n = 0; l.find_surf(n, 2, &at); ++n)
    on2.push_back(at - l.begin());
  EXPECT_EQ(on2, (std::vector<long>{0, 4}));
  EXPECT_EQ(at, l.end());
  // Takes the old object number, then the new one. The prefix used in lookups follows the number,
  // so "9:Base" is found below without any renaming.
  l.change_object(2, 9);
  EXPECT_EQ(l[0].object, 9);
  EXPECT_EQ(l[4].object, 9);
  EXPECT_EQ(l[2].object, 7);
  EXPECT_TRUE(l.find("9:Base", &at));
  landmarks::iterator made;
  // Adding may move the store's elements, so at must not be used after this; made points into the
  // store as it is after the addition.
  EXPECT_EQ(l.add(q, LMARK_DATA, &made), 6);
  EXPECT_EQ(made - l.begin(), 6);
  EXPECT_STREQ(spine_vertebrae[spine_vertebra_count - 1], "L5");
}

TEST(landmark_store, clearing_keeps_the_other_kind_in_order) {
  landmarks l;
  l.add(p, "d1", LMARK_DATA);
  l.add(p, "Fiducial A", LMARK_FIDUCIAL);
  l.add(p, up, 3, "s1");
  l.add(p, 0, 4);
  l.add(p, "2d", LMARK_2D);
  l.add(p, "Fiducial B", LMARK_FIDUCIAL);
  landmarks data = l;
  // Everything but the fiducials goes, surface, spine and 2D landmarks included, and the storage
  // shrinks to the two that are left.
  data.clear_data_landmarks();
  EXPECT_EQ(names(data), (std::vector<wxString>{"Fiducial A", "Fiducial B"}));
  EXPECT_EQ(data.capacity(), 2u);
  l.clear_fiducial_landmarks();
  EXPECT_EQ(names(l), (std::vector<wxString>{"d1", "s1", "C7 Left Lamina", "2d"}));
}

// check_name: its rules in order, each refusal with its own warning.
struct name_case {
  const char *name;
  lmark_t kind;
  bool allow_existing;
  bool accepted;
  const char *warning; // null: none
  // The index of the landmark the iterator is left at, which is the existing bearer of the name
  // even when the name is accepted.
  long designated;     // -1: the end
};

// The check for an existing name comes first and settles the matter either way: refused, or
// accepted at once with allow_existing. White space, emptiness and the Fiducial prefix follow for
// new names. The prefix is case-sensitive, so "fiducial 7" may name a data landmark, and a 2D
// landmark such as "Knee" does not need it.
const name_case name_cases[] = {
    {"Apex", LMARK_DATA, false, false, "Landmark name must not be the same as another landmark name", 0},
    {" A", LMARK_DATA, false, false, "Landmark name must not begin with white space", -1},
    {"\tA", LMARK_DATA, false, false, "Landmark name must not begin with white space", -1},
    {"", LMARK_DATA, false, false, "Landmark name must not be empty!", -1},
    {"Knee", LMARK_FIDUCIAL, false, false, "Fiducial landmark names must begin with the word Fiducial", -1},
    {"Fiducial 7", LMARK_DATA, false, false, "Data landmark names must not begin with the word Fiducial", -1},
    {"Fiducial 7", LMARK_FIDUCIAL, false, true, nullptr, -1},
    {"fiducial 7", LMARK_DATA, false, true, nullptr, -1},
    {"Apex", LMARK_DATA, true, true, nullptr, 0},
    {"Fiducial X", LMARK_DATA, true, true, nullptr, 2}, // an existing name skips the later rules
    {"Tip", LMARK_DATA, false, true, nullptr, -1},      // a surface landmark conflicts only as 2:Tip
    {"2:Tip", LMARK_DATA, false, false, "Landmark name must not be the same as another landmark name", 1},
    {"Knee", LMARK_2D, false, true, nullptr, -1},
};

class check_name : public ::testing::TestWithParam<name_case> {};

TEST_P(check_name, rules_in_order) {
  const name_case &c = GetParam();
  landmarks l;
  // The order of these three fixes the table's designated indices: Apex 0, 2:Tip 1, Fiducial X 2.
  l.add(p, "Apex", LMARK_DATA);
  l.add(p, up, 2, "Tip");
  l.add(p, "Fiducial X", LMARK_FIDUCIAL);
  log_capture log;
  landmarks::iterator at = l.begin();
  EXPECT_EQ(l.check_name(c.name, c.kind, c.allow_existing, &at), c.accepted);
  EXPECT_EQ(at - l.begin(), c.designated >= 0 ? c.designated : long(l.size()));
  if (c.warning) {
    // Exactly one entry, because the check stops at the first rule broken.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, wxLOG_Warning);
    EXPECT_EQ(log.entries()[0].text, c.warning);
  } else {
    EXPECT_TRUE(log.entries().empty()) << log.dump();
  }
}

INSTANTIATE_TEST_SUITE_P(table, check_name, ::testing::ValuesIn(name_cases));

TEST(landmark_store, an_empty_name_already_held_is_a_conflict_first) {
  landmarks l;
  landmark_t blank;
  // push_back goes past the name checks, which is how an empty name gets into the store. The name
  // "" then breaks two rules, and the conflict is reported because existing names are compared
  // before emptiness is tested.
  l.push_back(blank);
  log_capture log;
  landmarks::iterator at;
  EXPECT_FALSE(l.check_name("", LMARK_DATA, false, &at));
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].text, "Landmark name must not be the same as another landmark name");
  EXPECT_EQ(at, l.begin());
}

TEST(landmark_store, a_renamed_copy_tells_whether_its_name_is_a_spine_name) {
  const struct {
    const char *name;
    bool spine;
  } cases[] = {{"L1 Spinous Process", true}, {"L1Spinous Process", false}, {"Spine Left Lower", true},
               {"Spine left lower", false},  {"X Right Lamina", false},    {"C7 Right Lamina", true}};
  for (const auto &c : cases) {
    landmark_t m;
    m.name = c.name;
    // Each copy starts as a spine landmark, so the result shows whether the call took that kind
    // away. A missing blank, a lower-case word or an unknown vertebra is enough to lose it.
    m.kind = LMARK_SPINE;
    landmarks::create_indices_from_name(m);
    EXPECT_EQ(m.kind == LMARK_SPINE, c.spine) << c.name;
  }
  landmark_t fid;
  // Only the kind protects this one: as a data landmark the same name would have made it a spine
  // landmark.
  fid.name = "T1 Left Lamina";
  fid.kind = LMARK_FIDUCIAL;
  landmarks::create_indices_from_name(fid);
  EXPECT_EQ(fid.kind, LMARK_FIDUCIAL);
}

} // namespace
