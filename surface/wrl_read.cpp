// The VRML reader: line by line, it looks only for the point, normal and face
// lists, so it reads VRML 1.0 and 2.0 alike and the many files of other tools
// that put one value per line.

#include "core/geometry_limits.h"
#include "surface/mesh_readers.h"
#include "surface/text_lines.h"
#include "surface/wrl_object.h"

#include <cstring>
#include <wx/log.h>

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the first occurrence of word in line stands alone (no letter
// directly before or after it).
bool whole_word_at(const std::string &line, size_t at, size_t n) {
  if (at == std::string::npos) return false;
  if (at > 0 && is_letter(line[at - 1])) return false;
  return at + n >= line.size() || !is_letter(line[at + n]);
}

bool has_word(const std::string &line, const char *word) { return whole_word_at(line, line.find(word), strlen(word)); }

std::string drop_leading_blanks(const std::string &s, size_t from = 0) {
  const size_t i = s.find_first_not_of(' ', from);
  return i == std::string::npos ? std::string() : s.substr(i);
}

// "x y z" with blanks between, z ending at a comma or the line end.
bool parse_value(const std::string &line, vertex3d *v) {
  std::string rest = drop_leading_blanks(line);
  size_t b = rest.find(' ');
  const std::string x = rest.substr(0, b);
  rest = b == std::string::npos ? std::string() : drop_leading_blanks(rest, b + 1);
  b = rest.find(' ');
  const std::string y = rest.substr(0, b);
  rest = b == std::string::npos ? std::string() : drop_leading_blanks(rest, b + 1);
  const std::string z = rest.substr(0, rest.find(','));
  return read_double(x, &v->x) && read_double(y, &v->y) && read_double(z, &v->z);
}

// The first three indices of "a, b, c, ..." (a blank after each comma).
bool parse_face(const std::string &line, int64_t f[3]) {
  std::string rest = drop_leading_blanks(line);
  for (int k = 0; k < 3; ++k) {
    if (!read_int64(rest.substr(0, rest.find(',')), &f[k])) return false;
    if (k == 2) break;
    const size_t b = rest.find(' ');
    rest = b == std::string::npos ? std::string() : drop_leading_blanks(rest, b + 1);
  }
  return true;
}

} // namespace

bool parse_wrl_lines(wrl_object &w, text_lines &in, const wxString &file) {
  w.clear_wrl_object();
  int64_t face_offset = 0;
  bool fault = false, refused = false;
  std::string line;
  bool have = in.next(&line);
  while (have) {
    const bool point = line.find("point") != std::string::npos;
    if (point || line.find("vector") != std::string::npos) {
      const char *word = point ? "point" : "vector";
      if (!has_word(line, word)) {
        have = in.next(&line);
        continue;
      }
      std::vector<vertex3d> &to = point ? w.points : w.normals;
      int64_t &count = point ? w.n_points : w.n_normals;
      vertex3d v;
      while ((have = in.next(&line)) && line.find(']') == std::string::npos && parse_value(line, &v)) {
        refused = refused || !geometry_value_ok(v);
        to.push_back(v);
        ++count;
      }
      if (!have || refused) break;
    }
    if (has_word(line, "coordIndex")) {
      int64_t f[3];
      while ((have = in.next(&line)) && line.find(']') == std::string::npos && parse_face(line, f)) {
        wrl_triangle_t t;
        for (int k = 0; k < 3; ++k)
          fault = fault || __builtin_add_overflow(f[k], face_offset, &t.v[k]);
        w.triangles.push_back(t);
        ++w.n_triangles;
      }
      face_offset = w.n_points;
      if (!have) break;
    }
    have = in.next(&line);
  }
  // A face that names no point must not reach the surface builder.
  for (const wrl_triangle_t &t : w.triangles)
    for (int64_t v : t.v)
      fault = fault || v < 0 || v >= w.n_points;
  if (refused) wxLogWarning("Could not parse VRML file %s: its points and normals must be " GEOMETRY_RULE_TEXT, file);
  if (fault || refused) w.clear_wrl_object();
  return !fault && !refused;
}

bool wrl_object::parse_wrl_file(const wxString &name) {
  text_lines in(name);
  if (!in.is_open()) return false;
  if (!parse_wrl_lines(*this, in, name)) return false;
  return check_file_and_mtx(name);
}
