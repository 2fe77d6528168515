#pragma once
// Helpers of the volume reader tests: fixture paths, a scratch folder, whole
// files in and out, and the .expect files the fixture scripts write.

#include <wx/string.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace vtest {

inline std::string data(const std::string &rel) { return std::string(KEL_TEST_DATA) + "/" + rel; }

inline std::vector<unsigned char> slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void spit(const std::string &path, const std::vector<unsigned char> &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
}

inline void spit(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

template <typename T> void poke(std::vector<unsigned char> &bytes, size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// A fresh folder removed with the object.
struct scratch_dir {
  std::filesystem::path path;
  scratch_dir() {
    static int n = 0;
    path = std::filesystem::temp_directory_path() /
           ("kel_volume_test_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~scratch_dir() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string &name) const { return (path / name).string(); }
};

// "key v1 v2 v3" lines.
inline std::map<std::string, std::vector<double>> read_expect(const std::string &path) {
  std::map<std::string, std::vector<double>> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string key;
    ls >> key;
    double v;
    while (ls >> v)
      out[key].push_back(v);
  }
  return out;
}

} // namespace vtest
