/*
 * Reads and writes PLY files through one handle type. A reader opens a FILE, parses the header
 * into elements and properties, lets the caller attach callbacks to properties, then walks the
 * elements in header order and passes the wanted values to their callbacks as doubles. A writer
 * takes the declarations first, then the header, then the values one by one in declared order,
 * while a cursor in the handle tracks which property is next. Both directions go through a 64 KiB
 * buffer in the handle. Failures show as a result of 0 or null, often with a message to the error
 * callback.
 */
#include "surface/ply_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <wx/stream.h>

// For a scalar, type is the value's own type and the other two keep their defaults; for a list,
// type is PLY_LIST and length_type and value_type describe what is stored. A null cb means the
// values are read past but not reported.
struct t_ply_property_ {
  std::string name;
  e_ply_type type = PLY_FLOAT32;
  e_ply_type length_type = PLY_UINT8;
  e_ply_type value_type = PLY_FLOAT32;
  p_ply_read_cb cb = nullptr;
  void *pdata = nullptr;
  long idata = 0;
};

struct t_ply_element_ {
  std::string name;
  int64_t ninstances = 0;
  std::vector<std::unique_ptr<t_ply_property_>> properties;
  size_t property_hint = 0;
};

// What a read callback sees. read_element keeps one of these and overwrites it for each value, so
// a callback must copy what it needs before it returns.
struct t_ply_argument_ {
  p_ply_element element = nullptr;
  long instance_index = 0;
  p_ply_property property = nullptr;
  long length = 0, value_index = 0;
  double value = 0.0;
  void *pdata = nullptr;
  long idata = 0;
};

// One handle for either direction; writing tells which half is in use. fp and out stay the
// caller's: ply_close flushes or repositions them but does not close them.
struct t_ply_ {
  bool writing = false;
  e_ply_storage_mode mode = PLY_ASCII;
  FILE *fp = nullptr;
  wxOutputStream *out = nullptr;
  p_ply_error_cb error_cb = nullptr;
  long idata = 0;
  void *pdata = nullptr;
  std::vector<std::unique_ptr<t_ply_element_>> elements;
  std::vector<std::string> comments, obj_infos;
  size_t comment_hint = 0, obj_info_hint = 0, element_hint = 0;

  // Reading: a buffer over fp; file_left is what the file held after the
  // reader's start when it is a regular file, else -1.
  std::vector<char> buf;
  size_t pos = 0, end = 0;
  int64_t file_left = -1, taken = 0;
  bool header_read = false;

  // Writing: bytes not yet handed on (a plain array, so that a value is one
  // small copy), and the place of the next value.
  std::unique_ptr<char[]> wbuf;
  size_t wlen = 0;
  bool failed = false, header_written = false;
  // welement, wproperty and winstance name the place the next value belongs to. wlist_left is -1
  // when no list is open, otherwise the number of list entries still to come.
  size_t welement = 0, wproperty = 0;
  int64_t winstance = 0, wlist_left = -1;
};

namespace {

constexpr size_t buffer_size = 1 << 16;
const bool host_little = std::endian::native == std::endian::little;

void ply_error(p_ply ply, const char *fmt, ...) {
  if (!ply->error_cb) return;
  char text[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  ply->error_cb(ply, text);
}

// Both name tables, and those in size_of and limits_of, are indexed by e_ply_type, so their order
// must follow the enum: the six integer types first, then the two floating ones.
const char *const type_names[] = {"int8", "uint8", "int16", "uint16", "int32", "uint32", "float32", "float64"};
// Written in headers: the names every PLY tool knows.
const char *const old_type_names[] = {"char", "uchar", "short", "ushort", "int", "uint", "float", "double"};

bool type_of(const std::string &word, e_ply_type *t) {
  for (int i = 0; i < 8; ++i)
    if (word == type_names[i] || word == old_type_names[i]) {
      *t = e_ply_type(i);
      return true;
    }
  return false;
}

size_t size_of(e_ply_type t) {
  static const size_t sizes[] = {1, 1, 2, 2, 4, 4, 4, 8};
  return sizes[t];
}

bool is_integer(e_ply_type t) { return t <= PLY_UINT32; }

// Inclusive limits of an integer type.
void limits_of(e_ply_type t, double *lo, double *hi) {
  static const double l[] = {-128.0, 0.0, -32768.0, 0.0, -2147483648.0, 0.0};
  static const double h[] = {127.0, 255.0, 32767.0, 65535.0, 2147483647.0, 4294967295.0};
  *lo = l[t];
  *hi = h[t];
}

std::vector<std::string> words_of(const std::string &line) {
  std::vector<std::string> w;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    const size_t s = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t')
      ++i;
    if (i > s) w.push_back(line.substr(s, i - s));
  }
  return w;
}

// Names go into header lines that are split at blanks, so a blank or line end inside one would
// change the number of words and make the header unreadable.
bool plain_name(const char *name) {
  if (!name || !*name) return false;
  for (const char *c = name; *c; ++c)
    if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r') return false;
  return true;
}

// ---- reading ----

bool refill(p_ply ply) {
  if (ply->pos < ply->end) return true;
  if (!ply->fp) return false;
  ply->pos = 0;
  ply->end = fread(ply->buf.data(), 1, ply->buf.size(), ply->fp);
  ply->taken += int64_t(ply->end);
  return ply->end > 0;
}

int next_char(p_ply ply) {
  if (!refill(ply)) return EOF;
  // The cast keeps byte 0xFF apart from EOF where char is signed.
  return static_cast<unsigned char>(ply->buf[ply->pos++]);
}

int64_t bytes_left(p_ply ply) {
  if (ply->file_left < 0) return std::numeric_limits<int64_t>::max();
  // File bytes not yet fetched plus those waiting in the buffer. With file_left 100000, one fetch
  // of 65536 and 1000 bytes used, that is 34464 + 64536 = 99000.
  return ply->file_left - ply->taken + int64_t(ply->end - ply->pos);
}

// Loops because a value can straddle two fills: with one byte left in the buffer, a 4-byte value
// takes that byte, refills and takes three more.
bool read_bytes(p_ply ply, unsigned char *dst, size_t n) {
  while (n > 0) {
    if (!refill(ply)) return false;
    const size_t k = std::min(n, ply->end - ply->pos);
    memcpy(dst, ply->buf.data() + ply->pos, k);
    ply->pos += k;
    dst += k;
    n -= k;
  }
  return true;
}

// A header line without its line feed; false at the end of the file or for a
// line longer than the library takes. A carriage return before the line feed
// is dropped unless keep_cr: comments keep it, as the common C PLY library
// hands them over.
bool read_line(p_ply ply, std::string *line, bool keep_cr = false) {
  line->clear();
  for (;;) {
    const int c = next_char(ply);
    if (c == EOF) {
      ply_error(ply, "Unexpected end of file in header");
      return false;
    }
    if (c == '\n') break;
    // One character over the limit is let in, as it may be the carriage return of a line of
    // exactly ply_max_line characters; the check after the loop settles it. Stopping here also
    // bounds the memory used for a file without line feeds.
    if (line->size() >= size_t(ply_max_line) + 1) {
      ply_error(ply, "Header line too long");
      return false;
    }
    line->push_back(char(c));
  }
  const bool cr = !line->empty() && line->back() == '\r';
  if (cr) line->pop_back();
  if (line->size() > size_t(ply_max_line)) {
    ply_error(ply, "Header line too long");
    return false;
  }
  if (cr && keep_cr) line->push_back('\r');
  return true;
}

// The text after a header keyword, leading blanks dropped.
std::string rest_after(const std::string &line, size_t keyword) {
  size_t i = keyword;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
    ++i;
  return line.substr(i);
}

// The keyword must end at a blank, a carriage return or the end of the line, so "comment" and
// "comment x" match and "comments" does not. The carriage return counts because ply_read_header
// tests for comments before dropping it.
bool starts_word(const std::string &line, const char *word) {
  const size_t n = strlen(word);
  return line.compare(0, n, word) == 0 && (line.size() == n || line[n] == ' ' || line[n] == '\t' || line[n] == '\r');
}

// strtoll would accept a sign, hence the first test; *end catches trailing characters as in "12a",
// and errno catches overflow.
bool parse_count(const std::string &word, int64_t *count) {
  if (word.empty() || word[0] == '-' || word[0] == '+') return false;
  errno = 0;
  char *end = nullptr;
  const long long v = strtoll(word.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < 0) return false;
  *count = v;
  return true;
}

// Puts the bytes into host order in x, then reads them with memcpy, which needs no alignment. On a
// little-endian host the big-endian int16 bytes 01 00 become 00 01, which is 256.
bool decode_binary(const unsigned char *b, e_ply_type t, bool little, double *v) {
  unsigned char x[8];
  const size_t n = size_of(t);
  if (little == host_little)
    memcpy(x, b, n);
  else
    for (size_t i = 0; i < n; ++i)
      x[i] = b[n - 1 - i];
  switch (t) {
  case PLY_INT8:
    *v = double(int8_t(x[0]));
    break;
  case PLY_UINT8:
    *v = double(x[0]);
    break;
  case PLY_INT16: {
    int16_t a;
    memcpy(&a, x, 2);
    *v = a;
    break;
  }
  case PLY_UINT16: {
    uint16_t a;
    memcpy(&a, x, 2);
    *v = a;
    break;
  }
  case PLY_INT32: {
    int32_t a;
    memcpy(&a, x, 4);
    *v = a;
    break;
  }
  case PLY_UINT32: {
    uint32_t a;
    memcpy(&a, x, 4);
    *v = a;
    break;
  }
  case PLY_FLOAT32: {
    float a;
    memcpy(&a, x, 4);
    *v = a;
    break;
  }
  case PLY_FLOAT64: {
    double a;
    memcpy(&a, x, 8);
    *v = a;
    break;
  }
  default:
    return false;
  }
  return true;
}

bool read_ascii(p_ply ply, e_ply_type t, double *v) {
  int c = next_char(ply);
  while (c == ' ' || c == '\t' || c == '\r' || c == '\n')
    c = next_char(ply);
  if (c == EOF) return false;
  char token[128];
  size_t n = 0;
  while (c != EOF && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
    if (n + 1 >= sizeof token) return false;
    token[n++] = char(c);
    c = next_char(ply);
  }
  token[n] = '\0';
  char *end = nullptr;
  errno = 0;
  if (is_integer(t)) {
    const long long i = strtoll(token, &end, 10);
    double lo, hi;
    limits_of(t, &lo, &hi);
    // The whole token must be a number within the range of its type: for uint8, "300", "-1" and
    // "1.5" all fail.
    if (*end != '\0' || errno != 0 || double(i) < lo || double(i) > hi) return false;
    *v = double(i);
  } else {
    *v = strtod(token, &end);
    if (*end != '\0') return false;
  }
  return true;
}

bool read_value(p_ply ply, e_ply_type t, double *v) {
  if (ply->mode == PLY_ASCII) return read_ascii(ply, t, v);
  unsigned char b[8];
  return read_bytes(ply, b, size_of(t)) && decode_binary(b, t, ply->mode == PLY_LITTLE_ENDIAN, v);
}

// The fewest bytes one value of type t can take in this file.
int64_t least_bytes(p_ply ply, e_ply_type t) { return ply->mode == PLY_ASCII ? 1 : int64_t(size_of(t)); }

bool call(p_ply ply, p_ply_property p, t_ply_argument_ &arg) {
  if (!p->cb) return true;
  arg.pdata = p->pdata;
  arg.idata = p->idata;
  if (p->cb(&arg)) return true;
  ply_error(ply, "Aborted by user");
  return false;
}

// Reads the instances in order. A scalar gives one call with length 1 and value_index 0. A list
// gives length + 1 calls: first value_index -1 with the length as the value, then 0 to length - 1
// with the entries. Properties without a callback are still read, to advance the file.
bool read_element(p_ply ply, p_ply_element e) {
  if (e->properties.empty()) return true;
  int64_t per_instance = 0;
  for (const auto &p : e->properties)
    per_instance += least_bytes(ply, p->type == PLY_LIST ? p->length_type : p->type);
  // Rejects impossible counts before any callback runs. Three float32 in a binary file take 12
  // bytes, so 1200 remaining bytes allow 100 instances. A list counts with its length field alone,
  // since it may be empty. Dividing avoids the overflow a product could have.
  if (e->ninstances > bytes_left(ply) / per_instance) {
    ply_error(ply, "Element '%s' has more instances than the file has bytes for", e->name.c_str());
    return false;
  }
  t_ply_argument_ arg;
  arg.element = e;
  for (int64_t i = 0; i < e->ninstances; ++i) {
    arg.instance_index = long(i);
    for (const auto &pp : e->properties) {
      t_ply_property_ *p = pp.get();
      arg.property = p;
      double v = 0.0;
      if (p->type != PLY_LIST) {
        if (!read_value(ply, p->type, &v)) {
          ply_error(ply, "Error reading '%s' of '%s' number %lld", p->name.c_str(), e->name.c_str(), (long long)i);
          return false;
        }
        arg.length = 1;
        arg.value_index = 0;
        arg.value = v;
        if (!call(ply, p, arg)) return false;
        continue;
      }
      if (!read_value(ply, p->length_type, &v) || v < 0.0 || v != std::floor(v)) {
        ply_error(ply, "Error reading the length of '%s' of '%s' number %lld", p->name.c_str(), e->name.c_str(),
                  (long long)i);
        return false;
      }
      const int64_t length = int64_t(v);
      if (length > bytes_left(ply) / least_bytes(ply, p->value_type)) {
        ply_error(ply, "List '%s' is longer than the rest of the file", p->name.c_str());
        return false;
      }
      arg.length = long(length);
      arg.value_index = -1;
      arg.value = v;
      if (!call(ply, p, arg)) return false;
      for (int64_t k = 0; k < length; ++k) {
        if (!read_value(ply, p->value_type, &v)) {
          ply_error(ply, "Error reading '%s' of '%s' number %lld", p->name.c_str(), e->name.c_str(), (long long)i);
          return false;
        }
        arg.value_index = long(k);
        arg.value = v;
        if (!call(ply, p, arg)) return false;
      }
    }
  }
  return true;
}

// ---- writing ----

bool flush_out(p_ply ply) {
  // The buffer counts as empty from here on, even if the write fails. failed stays set, so later
  // flushes write nothing and return false.
  const size_t n = ply->wlen;
  ply->wlen = 0;
  if (n == 0 || ply->failed) return !ply->failed;
  bool ok;
  if (ply->out) {
    ply->out->Write(ply->wbuf.get(), n);
    ok = ply->out->LastWrite() == n && ply->out->IsOk();
  } else {
    ok = fwrite(ply->wbuf.get(), 1, n, ply->fp) == n;
  }
  if (!ok) {
    ply->failed = true;
    ply_error(ply, "Error writing to file");
  }
  return ok;
}

bool put(p_ply ply, const char *data, size_t n) {
  while (n > 0) {
    if (ply->wlen == buffer_size && !flush_out(ply)) return false;
    const size_t k = std::min(n, buffer_size - ply->wlen);
    memcpy(ply->wbuf.get() + ply->wlen, data, k);
    ply->wlen += k;
    data += k;
    n -= k;
  }
  return true;
}

bool put_text(p_ply ply, const std::string &s) { return put(ply, s.data(), s.size()); }

p_ply create(FILE *fp, wxOutputStream *out, e_ply_storage_mode mode, p_ply_error_cb error_cb, long idata, void *pdata) {
  if (!fp && !out) return nullptr;
  auto *ply = new t_ply_;
  ply->writing = true;
  ply->fp = fp;
  ply->out = out;
  // PLY_DEFAULT is replaced by the host's byte order here, so ply_write_header can index its mode
  // names by ply->mode.
  ply->mode = mode == PLY_DEFAULT ? (host_little ? PLY_LITTLE_ENDIAN : PLY_BIG_ENDIAN) : mode;
  ply->error_cb = error_cb;
  ply->idata = idata;
  ply->pdata = pdata;
  ply->wbuf.reset(new char[buffer_size]);
  return ply;
}

bool can_declare(p_ply ply) {
  if (!ply || !ply->writing) return false;
  if (ply->header_written) {
    ply_error(ply, "The header has already been written");
    return false;
  }
  return true;
}

// Adds to the element declared last. The returned pointer is owned by that element; the caller
// fills in the types.
t_ply_property_ *add_property(p_ply ply, const char *name) {
  if (!can_declare(ply)) return nullptr;
  if (ply->elements.empty() || !plain_name(name)) {
    ply_error(ply, "Property without an element or with an unusable name");
    return nullptr;
  }
  auto &props = ply->elements.back()->properties;
  props.push_back(std::make_unique<t_ply_property_>());
  props.back()->name = name;
  return props.back().get();
}

// Skips elements that take no values.
void settle(p_ply ply) {
  // ply_write relies on this: afterwards welement is either past the end or at an element with at
  // least one instance and one property, so indexing its properties is valid.
  while (ply->welement < ply->elements.size() &&
         (ply->elements[ply->welement]->ninstances == 0 || ply->elements[ply->welement]->properties.empty()))
    ++ply->welement;
}

template <class T> void store(char *to, T value) { memcpy(to, &value, sizeof value); }

bool encode(p_ply ply, double v, e_ply_type t) {
  if (is_integer(t)) {
    double lo, hi;
    limits_of(t, &lo, &hi);
    // The casts below cut fractions toward zero, so uint8 takes -0.5 as 0 and 255.9 as 255 but
    // refuses -1 and 256. The test is written as a negation so that NaN is refused too.
    if (!(v > lo - 1.0 && v < hi + 1.0)) {
      ply_error(ply, "Value %g does not fit its type", v);
      return false;
    }
  } else if (t == PLY_FLOAT32 && std::isfinite(v) && std::fabs(v) > double(std::numeric_limits<float>::max())) {
    // Infinities and NaN do not end up here, as a float can hold them.
    ply_error(ply, "Value %g does not fit a float", v);
    return false;
  }
  if (ply->mode == PLY_ASCII) {
    char text[40];
    int n;
    // 9 and 17 significant digits are enough to read the same float or double back.
    if (is_integer(t))
      n = snprintf(text, sizeof text, "%lld", (long long)v);
    else if (t == PLY_FLOAT32)
      n = snprintf(text, sizeof text, "%.9g", double(float(v)));
    else
      n = snprintf(text, sizeof text, "%.17g", v);
    return put(ply, text, size_t(n));
  }
  // Straight into the buffer: a copy of constant size per type.
  if (buffer_size - ply->wlen < 8 && !flush_out(ply)) return false;
  // At least 8 bytes are free here, the size of the largest type, so no store runs past the
  // buffer.
  char *b = ply->wbuf.get() + ply->wlen;
  switch (t) {
  case PLY_INT8:
    store(b, int8_t(v));
    break;
  case PLY_UINT8:
    store(b, uint8_t(v));
    break;
  case PLY_INT16:
    store(b, int16_t(v));
    break;
  case PLY_UINT16:
    store(b, uint16_t(v));
    break;
  case PLY_INT32:
    store(b, int32_t(v));
    break;
  case PLY_UINT32:
    store(b, uint32_t(v));
    break;
  case PLY_FLOAT32:
    store(b, float(v));
    break;
  default:
    store(b, v);
    break;
  }
  const size_t n = size_of(t);
  // Swaps in place when file and host order differ: on a little-endian host, int32 1 for a
  // big-endian file goes from 01 00 00 00 to 00 00 00 01.
  if ((ply->mode == PLY_LITTLE_ENDIAN) != host_little) std::reverse(b, b + n);
  ply->wlen += n;
  return true;
}

} // namespace

// ---- reading interface ----

p_ply ply_open_from_file(FILE *fp, p_ply_error_cb error_cb, long idata, void *pdata) {
  if (!fp) return nullptr;
  auto *ply = new t_ply_;
  ply->fp = fp;
  ply->error_cb = error_cb;
  ply->idata = idata;
  ply->pdata = pdata;
  ply->buf.resize(buffer_size);
  struct stat st;
  // Reading starts at the stream's current position: a 5000-byte file at offset 200 leaves 4800
  // bytes. A pipe fails the test below and keeps file_left at -1, which turns the size checks off.
  const off_t at = ftello(fp);
  if (fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode) && at >= 0 && st.st_size >= at)
    ply->file_left = int64_t(st.st_size - at);
  return ply;
}

// Succeeds at most once per handle, and ply_read refuses to run before that. Reading stops right
// after the line feed of end_header, which matters for binary data, as it starts at the next byte.
int ply_read_header(p_ply ply) {
  if (!ply || ply->writing || ply->header_read) return 0;
  std::string line;
  if (!read_line(ply, &line) || line != "ply") {
    ply_error(ply, "Not a PLY file");
    return 0;
  }
  if (!read_line(ply, &line)) return 0;
  const auto f = words_of(line);
  if (f.size() != 3 || f[0] != "format" || f[2] != "1.0") {
    ply_error(ply, "Bad format line");
    return 0;
  }
  if (f[1] == "ascii")
    ply->mode = PLY_ASCII;
  else if (f[1] == "binary_little_endian")
    ply->mode = PLY_LITTLE_ENDIAN;
  else if (f[1] == "binary_big_endian")
    ply->mode = PLY_BIG_ENDIAN;
  else {
    ply_error(ply, "Unknown storage mode");
    return 0;
  }
  for (;;) {
    if (!read_line(ply, &line, true)) return 0;
    if (starts_word(line, "comment")) {
      ply->comments.push_back(rest_after(line, 7));
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (starts_word(line, "obj_info")) {
      ply->obj_infos.push_back(rest_after(line, 8));
      continue;
    }
    const auto w = words_of(line);
    if (w.empty()) continue;
    if (w[0] == "end_header" && w.size() == 1) break;
    if (w[0] == "element" && w.size() == 3) {
      auto e = std::make_unique<t_ply_element_>();
      e->name = w[1];
      if (!parse_count(w[2], &e->ninstances)) {
        ply_error(ply, "Bad element count");
        return 0;
      }
      ply->elements.push_back(std::move(e));
      continue;
    }
    if (w[0] == "property" && !ply->elements.empty()) {
      auto p = std::make_unique<t_ply_property_>();
      // Three words make a scalar, five a list: "property float x" or "property list uchar int
      // vertex_indices". The length must have an integer type, and "property list x" fails because
      // list is no type name.
      if (w.size() == 3 && type_of(w[1], &p->type)) {
        p->name = w[2];
      } else if (w.size() == 5 && w[1] == "list" && type_of(w[2], &p->length_type) && is_integer(p->length_type) &&
                 type_of(w[3], &p->value_type)) {
        p->type = PLY_LIST;
        p->name = w[4];
      } else {
        ply_error(ply, "Bad property line");
        return 0;
      }
      ply->elements.back()->properties.push_back(std::move(p));
      continue;
    }
    ply_error(ply, "Unknown header line");
    return 0;
  }
  ply->header_read = true;
  return 1;
}

// Call between ply_read_header, which creates the elements, and ply_read. Returns the element's
// instance count, so 0 means either no such property or an element without instances. A later call
// for the same property replaces the callback.
long ply_set_read_cb(p_ply ply, const char *element_name, const char *property_name, p_ply_read_cb read_cb, void *pdata,
                     long idata) {
  if (!ply || !element_name || !property_name) return 0;
  for (auto &e : ply->elements) {
    if (e->name != element_name) continue;
    for (auto &p : e->properties)
      if (p->name == property_name) {
        p->cb = read_cb;
        p->pdata = pdata;
        p->idata = idata;
        return long(e->ninstances);
      }
    return 0;
  }
  return 0;
}

// Elements come in header order, which is their order in the data. The first failure ends the
// read; callbacks made up to then are not undone.
int ply_read(p_ply ply) {
  if (!ply || ply->writing || !ply->header_read) return 0;
  for (auto &e : ply->elements)
    if (!read_element(ply, e.get())) return 0;
  return 1;
}

namespace {
// The index after `last` in the list (the first for null, the size when none
// follows). Callers walk lists in order, so the hint (the index returned the
// time before) usually finds `last` at once and a walk stays linear.
template <class List, class Key> size_t next_index(const List &list, const void *last, Key key, size_t &hint) {
  size_t next = list.size();
  if (!last)
    next = 0;
  else if (hint < list.size() && key(list[hint]) == last)
    next = hint + 1;
  else
    for (size_t i = 0; i < list.size(); ++i)
      if (key(list[i]) == last) {
        next = i + 1;
        break;
      }
  hint = next;
  return next;
}

// Texts are identified by the address of their characters, not by content, so two equal comments
// stay distinct. Callers must pass back the pointer they were given; a copy is not found and ends
// the walk.
const void *text_key(const std::string &s) { return s.c_str(); }
template <class T> const void *owned_key(const std::unique_ptr<T> &p) { return p.get(); }

const char *next_text(const std::vector<std::string> &list, const char *last, size_t &hint) {
  const size_t i = next_index(list, last, text_key, hint);
  return i < list.size() ? list[i].c_str() : nullptr;
}
} // namespace

const char *ply_get_next_comment(p_ply ply, const char *last) {
  return ply ? next_text(ply->comments, last, ply->comment_hint) : nullptr;
}

const char *ply_get_next_obj_info(p_ply ply, const char *last) {
  return ply ? next_text(ply->obj_infos, last, ply->obj_info_hint) : nullptr;
}

// Start with null and pass back the last result until null comes. Interleaved walks still work,
// but a hint that misses costs a search from the start.
p_ply_element ply_get_next_element(p_ply ply, p_ply_element last) {
  if (!ply) return nullptr;
  const size_t i = next_index(ply->elements, last, owned_key<t_ply_element_>, ply->element_hint);
  return i < ply->elements.size() ? ply->elements[i].get() : nullptr;
}

int ply_get_element_info(p_ply_element element, const char **name, long *ninstances) {
  if (!element) return 0;
  if (name) *name = element->name.c_str();
  if (ninstances) *ninstances = long(element->ninstances);
  return 1;
}

p_ply_property ply_get_next_property(p_ply_element element, p_ply_property last) {
  if (!element) return nullptr;
  const size_t i = next_index(element->properties, last, owned_key<t_ply_property_>, element->property_hint);
  return i < element->properties.size() ? element->properties[i].get() : nullptr;
}

int ply_get_property_info(p_ply_property property, const char **name, e_ply_type *type, e_ply_type *length_type,
                          e_ply_type *value_type) {
  if (!property) return 0;
  if (name) *name = property->name.c_str();
  if (type) *type = property->type;
  if (length_type) *length_type = property->length_type;
  if (value_type) *value_type = property->value_type;
  return 1;
}

e_ply_storage_mode ply_get_storage_mode(p_ply ply) { return ply ? ply->mode : PLY_DEFAULT; }

int ply_get_argument_element(p_ply_argument argument, p_ply_element *element, long *instance_index) {
  if (!argument) return 0;
  if (element) *element = argument->element;
  if (instance_index) *instance_index = argument->instance_index;
  return 1;
}

int ply_get_argument_property(p_ply_argument argument, p_ply_property *property, long *length, long *value_index) {
  if (!argument) return 0;
  if (property) *property = argument->property;
  if (length) *length = argument->length;
  if (value_index) *value_index = argument->value_index;
  return 1;
}

int ply_get_argument_user_data(p_ply_argument argument, void **pdata, long *idata) {
  if (!argument) return 0;
  if (pdata) *pdata = argument->pdata;
  if (idata) *idata = argument->idata;
  return 1;
}

double ply_get_argument_value(p_ply_argument argument) { return argument ? argument->value : 0.0; }

int ply_get_ply_user_data(p_ply ply, void **pdata, long *idata) {
  if (!ply) return 0;
  if (pdata) *pdata = ply->pdata;
  if (idata) *idata = ply->idata;
  return 1;
}

// ---- writing interface ----

p_ply ply_create_to_file(FILE *fp, e_ply_storage_mode storage_mode, p_ply_error_cb error_cb, long idata, void *pdata) {
  return create(fp, nullptr, storage_mode, error_cb, idata, pdata);
}

p_ply ply_create_to_stream(wxOutputStream *out, e_ply_storage_mode storage_mode, p_ply_error_cb error_cb, long idata,
                           void *pdata) {
  return create(nullptr, out, storage_mode, error_cb, idata, pdata);
}

int ply_add_element(p_ply ply, const char *name, long ninstances) {
  if (!can_declare(ply)) return 0;
  if (!plain_name(name) || ninstances < 0) {
    ply_error(ply, "Bad element name or count");
    return 0;
  }
  auto e = std::make_unique<t_ply_element_>();
  e->name = name;
  e->ninstances = ninstances;
  ply->elements.push_back(std::move(e));
  return 1;
}

int ply_add_scalar_property(p_ply ply, const char *name, e_ply_type type) {
  // Refused before add_property, so a bad type leaves no half-declared property behind.
  if (type < PLY_INT8 || type >= PLY_LIST) return 0;
  t_ply_property_ *p = add_property(ply, name);
  if (!p) return 0;
  p->type = type;
  return 1;
}

int ply_add_list_property(p_ply ply, const char *name, e_ply_type length_type, e_ply_type value_type) {
  if (!is_integer(length_type) || length_type < PLY_INT8 || value_type < PLY_INT8 || value_type >= PLY_LIST) return 0;
  t_ply_property_ *p = add_property(ply, name);
  if (!p) return 0;
  p->type = PLY_LIST;
  p->length_type = length_type;
  p->value_type = value_type;
  return 1;
}

namespace {
bool add_text_line(p_ply ply, std::vector<std::string> &list, const char *text, size_t keyword) {
  if (!can_declare(ply) || !text) return false;
  const size_t n = strlen(text);
  // Counts the keyword and the blank after it, so the whole line stays within what read_line
  // takes. A line end in the text would start a new header line.
  if (n + keyword + 1 > size_t(ply_max_line) || strpbrk(text, "\r\n")) {
    ply_error(ply, "Header line too long or holding a line end");
    return false;
  }
  list.emplace_back(text, n);
  return true;
}
} // namespace

int ply_add_comment(p_ply ply, const char *comment) {
  // The null test must come first, as ply->comments is evaluated before can_declare can look at
  // ply.
  return ply && add_text_line(ply, ply->comments, comment, strlen("comment"));
}

int ply_add_obj_info(p_ply ply, const char *obj_info) {
  return ply && add_text_line(ply, ply->obj_infos, obj_info, strlen("obj_info"));
}

// Ends the declarations. Comments come first, then obj_info lines, then the elements, whatever
// order the calls came in.
int ply_write_header(p_ply ply) {
  if (!can_declare(ply)) return 0;
  static const char *const modes[] = {"binary_big_endian", "binary_little_endian", "ascii"};
  std::string h = "ply\nformat " + std::string(modes[ply->mode]) + " 1.0\n";
  for (const auto &c : ply->comments)
    h += "comment " + c + "\n";
  for (const auto &o : ply->obj_infos)
    h += "obj_info " + o + "\n";
  for (const auto &e : ply->elements) {
    h += "element " + e->name + " " + std::to_string(e->ninstances) + "\n";
    for (const auto &p : e->properties)
      if (p->type == PLY_LIST)
        h += "property list " + std::string(old_type_names[p->length_type]) + " " + old_type_names[p->value_type] +
             " " + p->name + "\n";
      else
        h += "property " + std::string(old_type_names[p->type]) + " " + p->name + "\n";
  }
  h += "end_header\n";
  ply->header_written = true;
  settle(ply);
  return put_text(ply, h) ? 1 : 0;
}

// Takes values instance by instance, property by property, a list as its length followed by its
// entries. For a list of three, the calls 3, 4, 5, 6 move wlist_left from -1 to 3, 2, 1 and 0, and
// the 0 closes the property.
int ply_write(p_ply ply, double value) {
  if (!ply || !ply->writing || !ply->header_written || ply->failed) return 0;
  if (ply->welement >= ply->elements.size()) {
    ply_error(ply, "More values than the header declares");
    return 0;
  }
  const t_ply_element_ &e = *ply->elements[ply->welement];
  const t_ply_property_ &p = *e.properties[ply->wproperty];
  // In ASCII a blank goes before each value but the first of a row, the one place where wproperty
  // is 0 and no list is open.
  if (ply->mode == PLY_ASCII && (ply->wproperty > 0 || ply->wlist_left >= 0) && !put(ply, " ", 1)) return 0;
  bool done_property = true;
  if (p.type != PLY_LIST) {
    if (!encode(ply, value, p.type)) return 0;
  } else if (ply->wlist_left < 0) {
    // The negated test also catches NaN. The fraction test is needed because encode would write
    // 2.5 as 2 without complaint.
    if (!(value >= 0.0) || value != std::floor(value) || !encode(ply, value, p.length_type)) {
      ply_error(ply, "Bad list length");
      return 0;
    }
    ply->wlist_left = int64_t(value);
    // An empty list has no entries to wait for, so its length alone completes the property.
    done_property = ply->wlist_left == 0;
  } else {
    if (!encode(ply, value, p.value_type)) return 0;
    done_property = --ply->wlist_left == 0;
  }
  if (!done_property) return 1;
  ply->wlist_left = -1;
  if (++ply->wproperty < e.properties.size()) return 1;
  ply->wproperty = 0;
  if (ply->mode == PLY_ASCII && !put(ply, "\n", 1)) return 0;
  if (++ply->winstance == e.ninstances) {
    ply->winstance = 0;
    ++ply->welement;
    settle(ply);
  }
  return 1;
}

// Needed to get the last buffered bytes out. Returns 0 if a write failed, earlier ones included,
// as failed is kept. The handle is freed either way, and with it the names, texts and element
// handles given out.
int ply_close(p_ply ply) {
  if (!ply) return 0;
  bool ok = true;
  if (ply->writing) {
    ok = flush_out(ply);
    if (ply->fp && fflush(ply->fp) != 0) ok = false;
    if (ply->out && !ply->out->IsOk()) ok = false;
    ok = ok && !ply->failed;
  } else if (ply->fp && ply->pos < ply->end) {
    // Hand back what was read ahead, so the caller's stream stands just
    // after the data the reader used.
    fseeko(ply->fp, -off_t(ply->end - ply->pos), SEEK_CUR);
  }
  delete ply;
  return ok ? 1 : 0;
}
