#pragma once
// Files a fixture script under tests/data/make writes at test time with the
// peer tools (/usr/bin/python3 with nibabel, pydicom, tifffile), into a folder
// of their own that a test suite makes once and removes at its end.

#include "support/command_output.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

// Runs tests/data/make/<script> with a fresh folder named after `tag` as its
// argument; the folder, or an empty path with the script's output in *out
// when the script failed.
inline std::filesystem::path make_files(const std::string &script, const std::string &tag, std::string *out) {
  const std::filesystem::path made =
      std::filesystem::temp_directory_path() / ("kel_" + tag + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(made);
  int status = 0;
  *out = command_output("/usr/bin/python3 " KEL_TEST_DATA "/make/" + script + " '" + made.string() + "' 2>&1", &status);
  return status == 0 ? made : std::filesystem::path();
}

// A test suite's files, made as it starts (SetUpTestSuite) into *made; the
// suite fails with the script's output when they cannot be made.
inline void make_suite_files(const std::string &script, const std::string &tag, std::filesystem::path *made) {
  std::string out;
  *made = make_files(script, tag, &out);
  ASSERT_FALSE(made->empty()) << out;
}
