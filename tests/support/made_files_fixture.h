#pragma once
// A document fixture whose test suite works on the files a fixture script
// writes as the suite starts: the suite class names the script and a tag for
// its folder (static members `script` and `tag`), and finds the files in
// `made`, which is removed when the suite ends.

#include "support/document_fixture.h"
#include "support/made_files.h"

#include <filesystem>

template <class Suite> class made_files_fixture : public document_fixture {
protected:
  static void SetUpTestSuite() { make_suite_files(Suite::script, Suite::tag, &made); }
  static void TearDownTestSuite() { std::filesystem::remove_all(made); }

  static inline std::filesystem::path made;
};
