#pragma once
// The steps of the mesh readers on open input, for the file readers of
// wrl_object and for the fuzz targets, which feed them bytes from memory.

#include <cstdio>

class text_lines;
class wrl_object;

// VRML lines into w (emptied first); false, w empty, for a face that names no
// point.
bool parse_wrl_lines(wrl_object &w, text_lines &in);
// A PLY stream into w (emptied first); false, w empty, with a warning.
bool parse_ply_stream(wrl_object &w, FILE *fp);

// Companion files: whether the file counts, and the transforms.
bool read_mtx(text_lines &in, double (&m)[4][4]);
bool read_euler(text_lines &in, double (&params)[6], double (&centre)[3]);
// False, nothing moved, when a column has no length.
bool apply_mtx(wrl_object &w, const double (&m)[4][4]);
void apply_euler(wrl_object &w, const double (&params)[6], const double (&centre)[3]);
