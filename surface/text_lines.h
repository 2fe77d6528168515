#pragma once
// Reads a text file line by line for the mesh readers, whose keywords and
// numbers are plain ASCII: a line ends at a line feed, a carriage return and
// line feed, or a lone carriage return; a UTF-8 byte order mark is skipped.
// A line longer than max_line keeps its first max_line bytes, so a file
// without line ends never needs more memory than that.

#include <cstdint>
#include <cstdio>
#include <string>
#include <wx/string.h>

class text_lines {
public:
  static constexpr size_t max_line = 1 << 16;

  explicit text_lines(const wxString &path);
  // Over bytes in memory (the fuzz targets).
  text_lines(const char *data, size_t size);
  ~text_lines();
  text_lines(const text_lines &) = delete;
  text_lines &operator=(const text_lines &) = delete;

  bool is_open() const { return fp_ != nullptr || data_ != nullptr; }
  // The next line without its end; false at the end of the file.
  bool next(std::string *line);

private:
  int get();
  void skip_bom();
  FILE *fp_ = nullptr;
  const char *data_ = nullptr;
  size_t size_ = 0, at_ = 0;
  int held_ = -2; // a character read ahead, -2 for none
  bool first_ = true;
};

// Whole-token numbers: the text must read completely (no blanks around it).
bool read_double(const std::string &text, double *v);
bool read_int64(const std::string &text, int64_t *v);
