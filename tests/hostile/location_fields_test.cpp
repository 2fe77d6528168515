// Hostile numbers typed into the image location dialog's frame spacing and
// pixel size fields (mm), judged by the dialog's decision function: out of
// range, with the warning the dialog shows.

#include "hostile_values.h"

#include "app/logic/config_dialog_rules.h"

namespace {

// The location dialog's two length fields, in mm.
struct field_entry {
  const char *name;
  bool pixel_size;
};

const field_entry field_entries[] = {{"frame_spacing", false}, {"pixel_size", true}};

class location_field_values : public testing::TestWithParam<std::tuple<field_entry, hostile_value>> {};

TEST_P(location_field_values, a_hostile_number_is_out_of_range) {
  const field_entry &e = std::get<0>(GetParam());
  const hostile_value &v = std::get<1>(GetParam());
  double value = -7;
  const location_entry r = check_location_field(v.text, e.pixel_size, &value);
  EXPECT_EQ(r, v.refused ? location_entry::out_of_range : location_entry::accepted);
  EXPECT_EQ(value, v.refused ? -7 : 0.5);
  EXPECT_EQ(location_range_warning(), "Nothing was changed: the values must be " GEOMETRY_RULE ".");
}

INSTANTIATE_TEST_SUITE_P(entries, location_field_values,
                         testing::Combine(testing::ValuesIn(field_entries), testing::ValuesIn(hostile_values)),
                         entry_value_name<field_entry>);

} // namespace
