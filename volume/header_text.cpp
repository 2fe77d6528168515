/*
 * Breaks header values into words and turns words into numbers, length units or a yes or no about
 * data files. The parsers work on a single value and hold no state between calls. On failure they
 * return false and leave the caller's output as it was, so a default set beforehand survives.
 */
#include "volume/header_text.h"

#include "volume/volume_limits.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

std::vector<std::string> split_text(const std::string &text, const char *separators) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    // strchr also finds the null that ends its string, so without the first test a null byte in
    // the text would act as a separator.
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
  // Leading blanks and a sign pass, as strtoll takes them, but "12a" and "12 " fail on what
  // follows, and a number beyond the range of long long fails through errno.
  if (errno != 0 || end == s.c_str() || *end != '\0') return false;
  *v = r;
  return true;
}

bool parse_whole_double(const std::string &s, double *v) {
  errno = 0;
  char *end = nullptr;
  const double r = std::strtod(s.c_str(), &end);
  // "1e999" fails as out of range, while "nan" and "inf" pass: a caller that needs a finite number
  // has to test for it.
  if (errno == ERANGE || end == s.c_str() || *end != '\0') return false;
  *v = r;
  return true;
}

bool names_several_data_files(const std::string &value) {
  const std::vector<std::string> words = split_text(value, " \t");
  if (words.empty()) return false;
  if (words[0] == "LIST") return true;
  int64_t number = 0;
  // The three numbers are required because a single file's name may hold '%': "img%03d.raw 1 20 1"
  // is a pattern, "50%.raw" is one file.
  return words[0].find('%') != std::string::npos && words.size() >= 4 && parse_whole_int(words[1], &number) &&
         parse_whole_int(words[2], &number) && parse_whole_int(words[3], &number);
}

std::string lower_text(std::string text) {
  // The explicit range keeps the result independent of the locale and leaves the bytes of UTF-8
  // characters alone, which the micrometre spellings in length_unit_mm rely on.
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return text;
}

std::vector<std::string> quoted_words(const std::string &value) {
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = value.find_first_not_of(" \t", at)) != std::string::npos) {
    if (value[at] != '"') {
      const size_t end = std::min(value.find_first_of(" \t", at), value.size());
      out.push_back(value.substr(at, end - at));
      at = end;
      continue;
    }
    // A quote within the string stands escaped by a backslash.
    std::string word;
    for (++at; at < value.size() && value[at] != '"'; ++at) {
      // The escaped character is taken without its backslash, so an escaped quote does not end the
      // string; a backslash at the very end of the value stands for itself.
      if (value[at] == '\\' && at + 1 < value.size()) ++at;
      word.push_back(value[at]);
    }
    // An empty pair of quotes still adds a word, so later words keep their positions. A string
    // without a closing quote runs to the end of the value.
    out.push_back(word);
    ++at;
  }
  return out;
}

bool length_unit_mm(const std::string &unit, double *mm) {
  struct named {
    const char *name;
    double mm;
  };
  // The micro sign and the Greek mu both begin a micrometre.
  static const named units[] = {
      {"mm", 1},
      {"millimeter", 1},
      {"millimeters", 1},
      {"millimetre", 1},
      {"millimetres", 1},
      {"cm", 10},
      {"centimeter", 10},
      {"centimeters", 10},
      {"centimetre", 10},
      {"centimetres", 10},
      {"m", 1000},
      {"meter", 1000},
      {"meters", 1000},
      {"metre", 1000},
      {"metres", 1000},
      {"um", 1e-3},
      {"\xc2\xb5m", 1e-3},
      {"\xce\xbcm", 1e-3},
      {"micron", 1e-3},
      {"microns", 1e-3},
      {"micrometer", 1e-3},
      {"micrometers", 1e-3},
      {"micrometre", 1e-3},
      {"micrometres", 1e-3},
      {"nm", 1e-6},
      {"nanometer", 1e-6},
      {"nanometers", 1e-6},
      {"nanometre", 1e-6},
      {"nanometres", 1e-6},
  };
  const std::string key = lower_text(unit);
  for (const named &n : units)
    if (key == n.name) {
      *mm = n.mm;
      return true;
    }
  return false;
}

std::string sizes_rule_text() {
  return "Kelmorant reads three sizes of whole numbers from 1, at most " + std::to_string(volume_limits::max_side) +
         " a row or column, " + std::to_string(volume_limits::max_frame_pixels) + " samples a slice and " +
         std::to_string(volume_limits::max_frames) + " slices.";
}
