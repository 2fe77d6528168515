#pragma once
// Creates and destroys the store's globals around each test so tests are
// independent: a fresh temporary ini as `config`, and on tear-down every resource
// deleted and every static of the store back at its start-up value.
//
// Add the catalogue (`res`) and further globals here, in start-up order in SetUp
// and exit order in TearDown.

#include <gtest/gtest.h>
#include <wx/string.h>

class wxFileConfig;

class store_fixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the configuration to its file and reads the file back as text.
  wxString ini_text();
  // Replaces `config` with a new one read from the same file (a restart).
  void reopen_config();

  wxString ini_path;
  wxFileConfig *file_config = nullptr;
};
