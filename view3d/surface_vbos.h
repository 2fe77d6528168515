#pragma once
// Upload of a surface's vertex and index buffers (their contents are built by
// surface/surf_vertex_arrays.h). The four GL calls go through a table, so a
// test can make the error read report what a driver would.

#include <GL/gl.h>

class surface_interp;

struct gl_buffer_calls {
  void (*bind_buffer)(GLenum target, GLuint buffer);
  void (*buffer_data)(GLenum target, GLsizeiptr size, const void *data, GLenum usage);
  void (*buffer_sub_data)(GLenum target, GLintptr offset, GLsizeiptr size, const void *data);
  GLenum (*get_error)();
};

// The context's own entry points.
const gl_buffer_calls &context_buffer_calls();

// Fills `vbo` and `ibo` (names the caller made) from the surface drawn as
// object `object`. Full: positions, normals and colours as one 28 x np byte
// buffer in three blocks, and the indices with the sides before the caps;
// *n_side and *n_caps receive the two counts. Otherwise only the colour block
// of a buffer that already has its full size is rewritten and the counts are
// left alone. *n_vertices receives np either way. When the graphics memory ran
// out, both buffers are emptied and the surface's vbo_valid is cleared;
// otherwise a full upload sets it. No buffer is left bound. The context must be
// current. A full upload also tells, when `closed` is given, whether the sides
// alone (closed[0]) and the sides with the caps (closed[1]) close the surface, and
// when `single` is given, whether each of those closed surfaces is one piece.
void generate_surface_vbos(surface_interp &surface, unsigned vbo, unsigned ibo, int object, bool full, long *n_vertices,
                           long *n_side, long *n_caps, const gl_buffer_calls &gl = context_buffer_calls(),
                           bool *closed = nullptr, bool *single = nullptr);
