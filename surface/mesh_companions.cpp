// The companion files that move an imported mesh into the data's frame: a
// 4 x 4 matrix (".mtx") applied first, then a rotation about a centre with a
// translation (".euler").

#include "core/geometry_limits.h"
#include "surface/mesh_readers.h"
#include "surface/text_lines.h"
#include "surface/wrl_object.h"

#include <cmath>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

// Moves a loaded mesh by the transform files that share its base name. check_file_and_mtx first
// turns down a mesh without triangles or points, then reads and applies the matrix, and after it
// the rotation, which therefore acts on points the matrix has already moved. Each reader splits
// its lines into tokens and reports whether the file is skipped, usable or refused; a skipped file
// leaves the mesh as it stands, a refused one empties it.
std::vector<std::string> tokens(const std::string &line, const char *separators) {
  std::vector<std::string> t;
  size_t i = 0;
  while ((i = line.find_first_not_of(separators, i)) != std::string::npos) {
    const size_t e = line.find_first_of(separators, i);
    t.push_back(line.substr(i, e == std::string::npos ? std::string::npos : e - i));
    // After a token that reaches the end of the line this is npos, from which the next search
    // finds nothing, ending the loop.
    i = e;
  }
  return t;
}

vertex3d normalised(vertex3d v) { return v.norm(); }

} // namespace

companion_read read_mtx(text_lines &in, double (&m)[4][4]) {
  int rows = 0;
  std::string line;
  while (rows < 4 && in.next(&line)) {
    const auto t = tokens(line, " \t\r\n");
    if (t.size() != 4 || t[0][0] == '#') continue;
    double row[4];
    bool numbers = true;
    for (int k = 0; k < 4 && numbers; ++k)
      numbers = read_double(t[k], &row[k]);
    if (!numbers) continue;
    // Rows are copied only once all four numbers have parsed, so headings and malformed lines
    // never leave part of a row in m.
    std::copy(row, row + 4, m[rows++]);
  }
  if (rows < 4) return companion_read::skipped;
  for (const auto &r : m)
    if (!geometry_values_ok(r, 4)) return companion_read::refused;
  return companion_read::usable;
}

// Lines may come in either order, and a repeated keyword overwrites the earlier values and their
// count. Numbers are taken up to the first token that is not one, so a line with too few makes the
// whole file skipped.
companion_read read_euler(text_lines &in, double (&params)[6], double (&centre)[3]) {
  int n_params = 0, n_centre = 0;
  std::string line;
  while (in.next(&line)) {
    const auto t = tokens(line, " \t\r\n()");
    if (t.empty()) continue;
    const bool p = t[0] == "TransformParameters", c = t[0] == "CenterOfRotationPoint";
    if (!p && !c) continue;
    double *to = p ? params : centre;
    const int most = p ? 6 : 3;
    int n = 0;
    double v;
    while (n < most && n + 1 < int(t.size()) && read_double(t[n + 1], &v))
      to[n++] = v;
    (p ? n_params : n_centre) = n;
  }
  if (n_params < 6 || n_centre < 3) return companion_read::skipped;
  if (!geometry_values_ok(params, 6) || !geometry_values_ok(centre, 3)) return companion_read::refused;
  return companion_read::usable;
}

// The matrix without shear: its columns made orthogonal in order, each kept
// at its length. False when a column has no length left to keep.
bool apply_mtx(wrl_object &w, const double (&m)[4][4]) {
  vertex3d c[3], u[3];
  double l[3];
  for (int k = 0; k < 3; ++k) {
    c[k] = vertex3d(m[0][k], m[1][k], m[2][k]);
    l[k] = c[k].length();
  }
  u[0] = c[0] / l[0];
  // Takes out the part of the second column that lies along the first. With columns (2,0,0) and
  // (1,1,0) this leaves (0,1,0), which is later scaled back to the column's own length, the square
  // root of 2.
  const vertex3d r1 = c[1] - u[0] * u[0].dot(c[1]);
  u[1] = r1 / r1.length();
  vertex3d r2 = c[2] - u[0] * u[0].dot(c[2]);
  r2 = r2 - u[1] * u[1].dot(r2);
  u[2] = r2 / r2.length();
  for (int k = 0; k < 3; ++k)
    if (!(l[k] > 0.0) || !std::isfinite(u[k].x + u[k].y + u[k].z)) return false;
  const vertex3d a = u[0] * l[0], b = u[1] * l[1], d = u[2] * l[2], t(m[0][3], m[1][3], m[2][3]);
  for (vertex3d &p : w.points)
    p = a * p.x + b * p.y + d * p.z + t;
  // Normals are divided by the column lengths where points are multiplied, which keeps them
  // perpendicular to the stretched surface: with lengths 2, 1, 1 and no rotation, (1,1,0) becomes
  // (0.5,1,0) before normalising.
  const vertex3d na = u[0] / l[0], nb = u[1] / l[1], nd = u[2] / l[2];
  for (vertex3d &n : w.normals)
    n = normalised(na * n.x + nb * n.y + nd * n.z);
  return true;
}

// The angles q[0], q[1], q[2] are radians about x, y and z; R turns about y first, then x, then z.
// A point at the centre only shifts by the translation q[3] to q[5], and normals take the rotation
// alone.
void apply_euler(wrl_object &w, const double (&q)[6], const double (&centre)[3]) {
  const double sa = std::sin(q[0]), ca = std::cos(q[0]), sb = std::sin(q[1]), cb = std::cos(q[1]);
  const double sc = std::sin(q[2]), cc = std::cos(q[2]);
  const double R[3][3] = {{cb * cc - sa * sb * sc, -ca * sc, sa * cb * sc + sb * cc},
                          {cb * sc + sa * sb * cc, ca * cc, sb * sc - sa * cb * cc},
                          {-ca * sb, sa, ca * cb}};
  auto rotate = [&](vertex3d v) {
    return vertex3d(R[0][0] * v.x + R[0][1] * v.y + R[0][2] * v.z, R[1][0] * v.x + R[1][1] * v.y + R[1][2] * v.z,
                    R[2][0] * v.x + R[2][1] * v.y + R[2][2] * v.z);
  };
  const vertex3d C(centre[0], centre[1], centre[2]), t(q[3], q[4], q[5]);
  for (vertex3d &p : w.points)
    p = rotate(p - C) + C + t;
  for (vertex3d &n : w.normals)
    n = normalised(rotate(n));
}

bool wrl_object::check_file_and_mtx(const wxString &name) {
  if (n_triangles == 0) {
    wxLogWarning("No triangles found in file");
    return false;
  }
  if (n_points == 0) {
    wxLogWarning("Triangles but no points found in file");
    return false;
  }
  // A companion that counts but holds a hostile number refuses the mesh: placed
  // without it, the mesh would sit somewhere the file never meant.
  const auto refuse = [this](const wxFileName &companion) {
    wxLogWarning("Could not use transform file %s: its values must be " GEOMETRY_RULE_TEXT, companion.GetFullPath());
    // Clearing matters most for the second companion, when the matrix may already have moved the
    // points.
    clear_wrl_object();
    return false;
  };
  wxFileName companion(name);
  companion.SetExt("mtx");
  {
    text_lines in(companion.GetFullPath());
    double m[4][4];
    const companion_read r = in.is_open() ? read_mtx(in, m) : companion_read::skipped;
    if (r == companion_read::refused) return refuse(companion);
    if (r == companion_read::usable) apply_mtx(*this, m);
  }
  companion.SetExt("euler");
  text_lines in(companion.GetFullPath());
  double params[6], centre[3];
  const companion_read r = in.is_open() ? read_euler(in, params, centre) : companion_read::skipped;
  if (r == companion_read::refused) return refuse(companion);
  if (r == companion_read::usable) apply_euler(*this, params, centre);
  return true;
}
