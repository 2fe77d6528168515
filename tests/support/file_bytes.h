#pragma once
// The whole content of a file, for tests that compare what was written.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string read_bytes(const std::filesystem::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
