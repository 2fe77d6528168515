/*
 * Hands out lines from a file or from memory through one character reader, and converts whole
 * tokens to numbers. The first call of next skips a byte order mark; each call then gathers
 * characters from get up to a line end. A character read past a lone carriage return waits in
 * held_ for the following call.
 */
#include "surface/text_lines.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

text_lines::text_lines(const wxString &path) { fp_ = fopen(path.fn_str(), "rb"); }

// The bytes are not copied, so they must outlive the reader. Null data reads as an open, empty
// text.
text_lines::text_lines(const char *data, size_t size) : data_(data ? data : ""), size_(data ? size : 0) {}

text_lines::~text_lines() {
  if (fp_) fclose(fp_);
}

void text_lines::skip_bom() {
  static const char bom[] = "\xef\xbb\xbf";
  if (data_) {
    if (size_ >= 3 && std::equal(bom, bom + 3, data_)) at_ = 3;
    return;
  }
  char head[3];
  const size_t n = fread(head, 1, 3, fp_);
  if (n == 3 && std::equal(bom, bom + 3, head)) return;
  // Not a mark: read those bytes again.
  if (fseek(fp_, 0, SEEK_SET) != 0) clearerr(fp_);
}

int text_lines::get() {
  if (held_ != -2) {
    const int c = held_;
    held_ = -2;
    return c;
  }
  if (fp_) return getc_unlocked(fp_);
  return at_ < size_ ? static_cast<unsigned char>(data_[at_++]) : EOF;
}

bool text_lines::next(std::string *line) {
  line->clear();
  if (!is_open()) return false;
  if (first_) {
    first_ = false;
    skip_bom();
  }
  int c = get();
  // Only an end before any character stops the reading; a last line without a line end is still
  // returned.
  if (c == EOF) return false;
  while (c != EOF && c != '\n' && c != '\r') {
    if (line->size() < max_line) line->push_back(char(c));
    c = get();
  }
  if (c == '\r') {
    const int d = get();
    if (d != '\n') held_ = d;
  }
  return true;
}

bool read_double(const std::string &text, double *v) {
  if (text.empty() || text[0] == ' ' || text[0] == '\t' || text[0] == '\n' || text[0] == '\r') return false;
  char *end = nullptr;
  const double x = strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return false;
  *v = x;
  return true;
}

bool read_int64(const std::string &text, int64_t *v) {
  if (text.empty() || text[0] == ' ' || text[0] == '\t' || text[0] == '\n' || text[0] == '\r') return false;
  char *end = nullptr;
  // strtoll reports overflow through errno but never clears it, so an older error would refuse a
  // good number.
  errno = 0;
  const long long x = strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size()) return false;
  *v = x;
  return true;
}
