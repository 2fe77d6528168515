#pragma once
// Reading the DICOM fixtures and their reference pixels in tests.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string dicom_fixture(const std::string &name) { return std::string(KEL_TEST_DATA) + "/dicom/" + name; }

inline std::vector<unsigned char> file_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reference pixels (little endian as stored) of tests/data/dicom/ref/<name>.raw.
inline std::vector<unsigned char> ref_bytes(const std::string &name) {
  return file_bytes(dicom_fixture("ref/" + name + ".raw"));
}
inline std::vector<uint16_t> ref16(const std::string &name) {
  auto b = ref_bytes(name);
  std::vector<uint16_t> v(b.size() / 2);
  for (size_t i = 0; i < v.size(); i++)
    v[i] = (uint16_t)(b[2 * i] | b[2 * i + 1] << 8);
  return v;
}
// The same in offset form: signed values + 32768.
inline std::vector<uint16_t> ref16_offset(const std::string &name) {
  auto v = ref16(name);
  for (auto &x : v)
    x ^= 0x8000;
  return v;
}
