#pragma once
// The steps of the mesh readers on open input, for the file readers of
// wrl_object and for the fuzz targets, which feed them bytes from memory.

#include <cstdio>
#include <functional>
#include <wx/string.h>

class text_lines;
class wrl_object;
struct t_ply_;

// VRML lines into w (emptied first); false, w empty, for a face that names no
// point.
bool parse_wrl_lines(wrl_object &w, text_lines &in);
// A PLY stream into w (emptied first); false, w empty, with a warning.
bool parse_ply_stream(wrl_object &w, FILE *fp);

// A header comment as text: UTF-8, or Latin-1 when it is not.
wxString ply_comment_text(const char *comment);
// The landmark and curve comments of a read PLY header into w (positions
// divided by 10). A comment that opens no curve and that `other` takes (true)
// is read no further. strip_cr drops a carriage return ending a comment.
void read_ply_comments(t_ply_ *ply, wrl_object &w, bool strip_cr, const std::function<bool(const wxString &)> &other);

// Companion files: whether the file counts, and the transforms.
bool read_mtx(text_lines &in, double (&m)[4][4]);
bool read_euler(text_lines &in, double (&params)[6], double (&centre)[3]);
// False, nothing moved, when a column has no length.
bool apply_mtx(wrl_object &w, const double (&m)[4][4]);
void apply_euler(wrl_object &w, const double (&params)[6], const double (&centre)[3]);
