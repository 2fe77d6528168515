// One toolkit start for the whole GUI test program: the application object is the real
// MainWindow; each test runs its start-up and exit through shell_fixture.

#include "app/kelmorant.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

class gui_environment : public ::testing::Environment {
public:
  void SetUp() override {
    wxApp::SetInstance(new MainWindow);
    static char name[] = "test_gui";
    static char *argv[] = {name, nullptr};
    int argc = 1;
    if (wxEntryStart(argc, argv)) return;
    // A failed set-up here would have every test reported as skipped, which ctest
    // counts as a clean run: no display must fail the run instead.
    std::fprintf(stderr, "The toolkit could not start (no display?): no test ran.\n");
    std::fflush(stdout);
    std::_Exit(1);
  }
  void TearDown() override { wxEntryCleanup(); }
};

const auto *env = ::testing::AddGlobalTestEnvironment(new gui_environment);

} // namespace
