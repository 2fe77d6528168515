#pragma once
// Names for the cases of a table-driven test, from a description in words:
// every character that may not stand in a test name becomes "_".

#include <cctype>
#include <string>

// For INSTANTIATE_TEST_SUITE_P: names each case by its `what` member.
struct case_name_from_what {
  template <class Info> std::string operator()(const Info &info) const {
    std::string s = info.param.what;
    for (char &ch : s)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
  }
};
