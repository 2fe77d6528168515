// One toolkit start for the whole GUI test program: the application object is the real
// MainWindow (a plain one for the views' own tests, which link no main window); each
// test runs its start-up and exit through shell_fixture.

#include "core/file_names.h"
#ifdef KEL_VIEWS_ONLY
#include <wx/app.h>
#else
#include "app/kelmorant.h"
#endif

#include <gtest/gtest.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Under a shared Xvfb the first connection now and then fails while other test
// programs connect at the same moment. The program starts again, as it was called,
// a few times before it gives up; nothing has run yet, so nothing is repeated.
void start_again_or_fail() {
  const char *tries = std::getenv("KEL_GUI_START_TRIES");
  const int done = tries ? std::atoi(tries) : 0;
  if (done < 3) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300 * (done + 1)));
    setenv("KEL_GUI_START_TRIES", std::to_string(done + 1).c_str(), 1);
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> words;
    for (size_t at = 0; at < all.size();) {
      const size_t end = all.find('\0', at);
      words.push_back(all.substr(at, end - at));
      at = end == std::string::npos ? all.size() : end + 1;
    }
    std::vector<char *> args;
    for (std::string &w : words)
      args.push_back(w.data());
    args.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    if (!words.empty()) execv("/proc/self/exe", args.data());
  }
  // A failed set-up here would have every test reported as skipped, which ctest
  // counts as a clean run: no display must fail the run instead.
  std::fprintf(stderr, "The toolkit could not start (no display?): no test ran.\n");
  std::fflush(stdout);
  std::_Exit(1);
}

class gui_environment : public ::testing::Environment {
public:
  void SetUp() override {
#ifdef KEL_VIEWS_ONLY
    // The views' own tests run without the application above them.
    wxApp::SetInstance(new wxApp);
#else
    wxApp::SetInstance(new MainWindow);
#endif
    static char name[] = "test_gui";
    static char *argv[] = {name, nullptr};
    int argc = 1;
    // Counted, so that a test fixture's own wxInitialize and wxUninitialize
    // (the store's) do not end the toolkit under the tests that follow it.
    if (wxInitialize(argc, argv)) {
      // As the program's start-up does after the toolkit's.
      install_file_name_conversion();
      return;
    }
    start_again_or_fail();
  }
  void TearDown() override { wxUninitialize(); }
};

const auto *env = ::testing::AddGlobalTestEnvironment(new gui_environment);

} // namespace
