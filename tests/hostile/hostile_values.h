#pragma once
// The numbers every geometry entry is tried with: one that must be taken and
// four that must be refused (NaN, both infinities, and a finite value so large
// that its square overflows). Each entry's test runs once per value.

#include <gtest/gtest.h>

#include <string>
#include <tuple>

struct hostile_value {
  const char *key;  // the fixture files' suffix and the test name's part
  const char *text; // as it is typed or written in a file
  bool refused;
};

inline const hostile_value hostile_values[] = {
    {"fine", "0.5", false},      {"nan", "nan", true},    {"inf", "inf", true},
    {"minus_inf", "-inf", true}, {"huge", "1e300", true},
};

#define GEOMETRY_RULE "numbers from -1000000 to 1000000"

// "entry_value" names for the instances of a test over (entry, value) pairs.
template <class Entry> std::string entry_value_name(const testing::TestParamInfo<std::tuple<Entry, hostile_value>> &i) {
  return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).key;
}
