#pragma once
// Whole files and folders as tests look at them after a save.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

// The bytes of a file; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The file's stat record (zeros when it has none), links followed.
inline struct stat stat_of(const std::filesystem::path &p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st;
}

// The number of names in a folder.
inline size_t entries_in(const std::filesystem::path &dir) {
  return (size_t)std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator());
}

// An empty folder for the running test, named after it; the test removes it.
// A parameterised test's name holds a slash, which would make the folder one
// level down and leave its parent behind.
inline std::filesystem::path fresh_test_dir(const std::string &prefix) {
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '_');
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / (prefix + "_" + std::to_string(::getpid()) + "_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Every regular file under the folder, subfolders included, with its bytes:
// what a step that must change no file is compared by.
inline std::map<std::string, std::string> files_under(const std::filesystem::path &root) {
  std::map<std::string, std::string> files;
  for (const auto &e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[e.path().string()] = slurp(e.path());
  return files;
}

// Every entry under the folder as it lies: a link by where it leads, a regular
// file by its bytes, any other node by its kind. What a step that must leave
// every file, link and node in place is compared by.
inline std::map<std::string, std::string> entries_under(const std::filesystem::path &root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const auto &e : fs::recursive_directory_iterator(root)) {
    const fs::file_status s = fs::symlink_status(e.path());
    if (fs::is_symlink(s))
      entries[e.path().string()] = "link to " + fs::read_symlink(e.path()).string();
    else if (fs::is_regular_file(s))
      entries[e.path().string()] = slurp(e.path());
    else if (!fs::is_directory(s))
      entries[e.path().string()] = "node";
  }
  return entries;
}

// The four ways a path reaches a file that a test aims a writer at: its own
// name, a symbolic link and a hard link beside it (stem_link.txt,
// stem_hard.txt), and a path through a linked folder ("linked", beside it,
// leads to the file's folder).
inline std::vector<std::filesystem::path> ways_to(const std::filesystem::path &file, const std::string &stem) {
  namespace fs = std::filesystem;
  const fs::path folder = file.parent_path();
  fs::create_symlink(file, folder / (stem + "_link.txt"));
  fs::create_hard_link(file, folder / (stem + "_hard.txt"));
  if (!fs::exists(fs::symlink_status(folder / "linked"))) fs::create_directory_symlink(folder, folder / "linked");
  return {file, folder / (stem + "_link.txt"), folder / (stem + "_hard.txt"), folder / "linked" / file.filename()};
}
