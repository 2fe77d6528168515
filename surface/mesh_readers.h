#pragma once
// The steps of the mesh readers on open input, for the file readers of
// wrl_object and for the fuzz targets, which feed them bytes from memory.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <wx/log.h>
#include <wx/string.h>

class text_lines;
class wrl_object;
struct t_ply_;

// VRML lines into w (emptied first); false, w empty, for a face that names no
// point, or (with a warning naming `file`) a point or normal number that is
// not finite or beyond the geometry bound.
bool parse_wrl_lines(wrl_object &w, text_lines &in, const wxString &file);
// A PLY stream into w (emptied first); false, w empty, with a warning (naming
// `file` when a point or normal number breaks the geometry rule).
bool parse_ply_stream(wrl_object &w, FILE *fp, const wxString &file);

// The name a landmark or curve of a mesh file is read under: `held`, the name
// as a data file will read it back, with a warning when that is not the name
// as it is; when a data file cannot hold it at all (`held` empty), the first
// "<kind> n" that no earlier item of the list bears, with a warning. `where`
// places the item in the warning ("in ply file x.ply").
template <class List>
wxString name_to_keep(const wxString &name, const wxString &held, const List &list, const char *kind,
                      const wxString &where) {
  if (!held.empty()) {
    if (held != name)
      wxLogWarning("%s \"%s\" %s is read as \"%s\": a data file cannot hold its name as it is.", kind, name, where,
                   held);
    return held;
  }
  wxString given;
  for (int n = 1;; ++n) {
    given = wxString::Format("%s %i", kind, n);
    if (std::none_of(list.begin(), list.end(), [&](const auto &item) { return item.name == given; })) break;
  }
  wxLogWarning("%s \"%s\" %s is read as \"%s\": a data file cannot hold its name.", kind, name, where, given);
  return given;
}

// A header comment as text: UTF-8, or Latin-1 when it is not.
wxString ply_comment_text(const char *comment);
// The landmark and curve comments of a read PLY header into w (positions
// divided by 10). A comment that opens no curve and that `other` takes (true)
// is read no further. strip_cr drops a carriage return ending a comment. A
// landmark or curve with a number outside the geometry rule is left out with
// a warning naming `file`.
void read_ply_comments(t_ply_ *ply, wrl_object &w, bool strip_cr, const wxString &file,
                       const std::function<bool(const wxString &)> &other);

// Companion files: whether the file counts (skipped when it does not, refused
// when it does but a value is not finite or beyond the geometry bound), and
// the transforms.
enum class companion_read { skipped, usable, refused };
companion_read read_mtx(text_lines &in, double (&m)[4][4]);
companion_read read_euler(text_lines &in, double (&params)[6], double (&centre)[3]);
// False, nothing moved, when a column has no length.
bool apply_mtx(wrl_object &w, const double (&m)[4][4]);
void apply_euler(wrl_object &w, const double (&params)[6], const double (&centre)[3]);
