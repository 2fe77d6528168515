#include "volume/header_text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

std::vector<std::string> split_text(const std::string &text, const char *separators) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c != '\0' && std::strchr(separators, c)) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

bool parse_whole_int(const std::string &s, int64_t *v) {
  errno = 0;
  char *end = nullptr;
  const long long r = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || end == s.c_str() || *end != '\0') return false;
  *v = r;
  return true;
}

bool parse_whole_double(const std::string &s, double *v) {
  errno = 0;
  char *end = nullptr;
  const double r = std::strtod(s.c_str(), &end);
  if (errno == ERANGE || end == s.c_str() || *end != '\0') return false;
  *v = r;
  return true;
}

bool names_several_data_files(const std::string &value) {
  const std::vector<std::string> words = split_text(value, " \t");
  if (words.empty()) return false;
  if (words[0] == "LIST") return true;
  int64_t number = 0;
  return words[0].find('%') != std::string::npos && words.size() >= 4 && parse_whole_int(words[1], &number) &&
         parse_whole_int(words[2], &number) && parse_whole_int(words[3], &number);
}
