#pragma once
// Creates and destroys the store's globals around each test so tests are
// independent: a fresh temporary ini as `config`, and on tear-down the frame
// buffer and the catalogue deleted (when made), every resource deleted and
// every static of the store back at its start-up value.
//
// store_fixture gives an empty store (tests make their own resources);
// catalogue_fixture also makes the catalogue `res`, the frame buffer `bufp`
// and the colour tables `colourmap`, in start-up order.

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
  // Makes `res`, `bufp` and `colourmap`, as start-up does.
  void make_catalogue();
  // Deletes `colourmap`, `bufp` and then `res`, as exit does; nothing when not made.
  void destroy_catalogue();

  wxString ini_path;
  wxFileConfig *file_config = nullptr;
};

class catalogue_fixture : public store_fixture {
protected:
  void SetUp() override {
    store_fixture::SetUp();
    make_catalogue();
  }
};
