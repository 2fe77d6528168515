/*
 * Checks that ui() answers from a built-in default until set_ui_port() swaps in a scripted port,
 * and that log_capture keeps formatted wxWidgets messages with their levels.
 */
#include "core/ui_port.h"
#include "support/log_capture.h"
#include "support/scripted_port.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

TEST(ui_port, default_answers_and_installation) {
  EXPECT_EQ(ui().question("q", "c", false), wxYES);
  EXPECT_EQ(ui().choice("m", "c", wxArrayString(), 2), 2);
  EXPECT_TRUE(ui().progress_update(1, ""));

  scripted_port port;
  port.answer = wxNO;
  port.keep_going = false;
  ui_port *old = set_ui_port(&port);
  EXPECT_EQ(ui().question("q", "c", true), wxNO);
  EXPECT_EQ(port.questions.size(), 1u);
  EXPECT_FALSE(ui().progress_update(1, ""));
  // Null brings the default back and returns the port it replaces; this has to happen before the
  // local port is destroyed, or later ui() calls would reach a dead object.
  EXPECT_EQ(set_ui_port(nullptr), &port);
  EXPECT_EQ(&ui(), &default_ui_port());
  EXPECT_EQ(old, &default_ui_port());
  EXPECT_EQ(ui().question("q", "c", false), wxYES);
}

TEST(log_capture, records_exact_text_and_level) {
  log_capture log;
  wxLogWarning("Failed when reading %s", "x");
  wxLogDebug("debug %d", 3);
  EXPECT_TRUE(log.has(wxLOG_Warning, "Failed when reading x")) << log.dump();
  EXPECT_TRUE(log.contains("debug 3")) << log.dump();
  // The text was logged, but as a warning, so has() must compare the level too.
  EXPECT_FALSE(log.has(wxLOG_Error, "Failed when reading x"));
}
