// Hostile numbers typed into the 3D view's dialogs for its centre, scroll
// point and view vectors (the "C", "S" and "V" keys) change nothing, and the
// dialog says why.

#include "hostile_values.h"

#include "view3d/interaction_fixture.h"

#include <functional>

namespace {

struct dialog_entry {
  const char *name;
  int key;
  const char *caption;
  const char *text; // typed, with the value at "@"
  std::function<bool(const outline_model &)> kept;
};

const dialog_entry dialog_entries[] = {
    {"centre", 'C', "Centre of gravity in 3D window", "1 @ 2",
     [](const outline_model &v) { return v.cg == vertex3d(1, 0.5, 2); }},
    {"scroll_point", 'S', "Scroll point in 3D window", "@ 0.25",
     [](const outline_model &v) { return v.focus_y == 0.25; }}, // the untouched focus is (0.5, 0.5)
    {"view_vectors", 'V', "Orientation in 3D window", "1 0 0 0 @ 1",
     [](const outline_model &) { return res->RES_OUTLINE_VIEWZ_Y->value != 0; }},
};

std::string dialog_with_value(std::string text, const char *value) {
  const size_t at = text.find('@');
  return text.replace(at, 1, value);
}

class dialog_values : public interaction_fixture,
                      public testing::WithParamInterface<std::tuple<dialog_entry, hostile_value>> {};

TEST_P(dialog_values, a_hostile_number_changes_nothing_and_says_so) {
  const dialog_entry &e = std::get<0>(GetParam());
  const hostile_value &v = std::get<1>(GetParam());
  look();
  host.texts = {dialog_with_value(e.text, v.text)};
  mouse->on_key(e.key, false, false);
  ASSERT_EQ(host.text_captions, std::vector<wxString>{e.caption});
  EXPECT_EQ(e.kept(*view), !v.refused);
  if (v.refused) {
    EXPECT_EQ(dialogs.messages, std::vector<wxString>{"Nothing was changed: the values must be " GEOMETRY_RULE "."});
    EXPECT_EQ(dialogs.message_captions, std::vector<wxString>{e.caption});
  } else {
    EXPECT_TRUE(dialogs.messages.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(entries, dialog_values,
                         testing::Combine(testing::ValuesIn(dialog_entries), testing::ValuesIn(hostile_values)),
                         entry_value_name<dialog_entry>);

} // namespace
