#pragma once
// A document fixture whose test suite works on the files a fixture script
// writes as the suite starts: the suite class names the script and a tag for
// its folder (static members `script` and `tag`), and finds the files in
// `made`, which is removed when the suite ends. A script writes what its
// peer tool read from a file NAME beside it as NAME.truth, raw samples.

#include "support/document_fixture.h"
#include "support/made_files.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

template <class Suite> class made_files_fixture : public document_fixture {
protected:
  static void SetUpTestSuite() { make_suite_files(Suite::script, Suite::tag, &made); }
  static void TearDownTestSuite() { std::filesystem::remove_all(made); }

  static inline std::filesystem::path made;

  // The samples of made/NAME.truth, in the machine's byte order.
  template <class Sample> static std::vector<Sample> truth(const std::string &name) {
    std::ifstream in(made / (name + ".truth"), std::ios::binary);
    std::vector<Sample> v;
    Sample s;
    while (in.read(reinterpret_cast<char *>(&s), sizeof s))
      v.push_back(s);
    return v;
  }
};
