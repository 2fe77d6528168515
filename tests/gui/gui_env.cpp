// One toolkit start for the whole GUI test program: the application object is the real
// MainWindow; each test runs its start-up and exit through shell_fixture.

#include "app/kelmorant.h"

#include <gtest/gtest.h>

namespace {

class gui_environment : public ::testing::Environment {
public:
  void SetUp() override {
    wxApp::SetInstance(new MainWindow);
    static char name[] = "test_gui";
    static char *argv[] = {name, nullptr};
    int argc = 1;
    ASSERT_TRUE(wxEntryStart(argc, argv));
  }
  void TearDown() override { wxEntryCleanup(); }
};

const auto *env = ::testing::AddGlobalTestEnvironment(new gui_environment);

} // namespace
