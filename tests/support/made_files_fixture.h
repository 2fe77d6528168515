#pragma once
// A document fixture whose test suite works on the files a fixture script
// writes as the suite starts: the suite class names the script and a tag for
// its folder (static members `script` and `tag`), and finds the files in
// `made`, which is removed when the suite ends. A script writes what its
// peer tool read from a file NAME beside it as NAME.truth, raw samples.

#include "support/document_fixture.h"
#include "support/made_files.h"

#include "resources/res_catalogue.h"
#include "volume/document_reset.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

template <class Suite> class made_files_fixture : public document_fixture {
protected:
  static void SetUpTestSuite() { make_suite_files(Suite::script, Suite::tag, &made); }
  static void TearDownTestSuite() { std::filesystem::remove_all(made); }

  static inline std::filesystem::path made;

  // Empties the document as File, Close does and copies the made files and
  // folders into the test's folder, where a data file saved beside one goes
  // too (none saved before is kept); the copy of `name`.
  std::string copy_made(const std::string &name) {
    namespace fs = std::filesystem;
    clear_static_resources();
    base_res_t::make_pending_writes_happen();
    fs::copy(made, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(dir))
      if (e.path().extension() == ".dq") fs::remove(e.path());
    return (dir / name).string();
  }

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
