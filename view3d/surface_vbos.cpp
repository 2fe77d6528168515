/*
 * Copies a surface's vertex data and indices into GL buffers through a table of calls. A full
 * upload sizes the vertex buffer, fills its blocks, then sends the indices and answers the closure
 * questions; a colour refresh rewrites just the last block and relies on the size set by an
 * earlier full upload. Errors are drained at the start and read once at the end, and that result
 * decides whether the surface's buffers count as valid.
 */
#include "view3d/surface_vbos.h"

#include "surface/surf_vertex_arrays.h"
#include "surface/surface_interp.h"

#include <wx/log.h>

const gl_buffer_calls &context_buffer_calls() {
  // The lambdas capture nothing, so they convert to plain function pointers. The static table
  // outlives every call that takes it as a default argument.
  static const gl_buffer_calls calls = {
      [](GLenum target, GLuint buffer) { glBindBuffer(target, buffer); },
      [](GLenum target, GLsizeiptr size, const void *data, GLenum usage) { glBufferData(target, size, data, usage); },
      [](GLenum target, GLintptr offset, GLsizeiptr size, const void *data) {
        glBufferSubData(target, offset, size, data);
      },
      [] { return glGetError(); },
  };
  return calls;
}

namespace {

// Errors left by earlier drawing are not this upload's. The bound keeps a
// context that answers every read with an error from stalling the view.
void discard_pending_errors(const gl_buffer_calls &gl) {
  // Each read returns and clears one error flag, so a single read could leave others set.
  for (int i = 0; i < 64 && gl.get_error() != GL_NO_ERROR; ++i) {
  }
}

} // namespace

void generate_surface_vbos(surface_interp &surface, unsigned vbo, unsigned ibo, int object, bool full, long *n_vertices,
                           long *n_side, long *n_caps, const gl_buffer_calls &gl, bool *closed, bool *single) {
  discard_pending_errors(gl);
  const surf_t &surf = *surface.get_surf();
  const int64_t np = surf.np;
  *n_vertices = static_cast<long>(np);
  const vertex_colour_rule rule = surface_colour_rule(surface, object);
  {
    const std::vector<unsigned char> blocks = full ? vertex_blocks(surf, rule) : colour_block(surf, rule);
    // A full build holds all three blocks, so its colours start at their offset; a refresh builds
    // the colours alone, starting at 0.
    const unsigned char *colours = full ? blocks.data() + colour_block_offset(np) : blocks.data();
    gl.bind_buffer(GL_ARRAY_BUFFER, vbo);
    if (full) {
      // Null data only reserves storage, here 28,000 bytes for 1000 vertices; the blocks are
      // written into it afterwards.
      gl.buffer_data(GL_ARRAY_BUFFER, GLsizeiptr(vertex_bytes * np), nullptr, GL_STATIC_DRAW);
      gl.buffer_sub_data(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertex_position_bytes * np), blocks.data());
      gl.buffer_sub_data(GL_ARRAY_BUFFER, GLintptr(normal_block_offset(np)), GLsizeiptr(vertex_normal_bytes * np),
                         blocks.data() + normal_block_offset(np));
    }
    gl.buffer_sub_data(GL_ARRAY_BUFFER, GLintptr(colour_block_offset(np)), GLsizeiptr(vertex_colour_bytes * np),
                       colours);
    gl.bind_buffer(GL_ARRAY_BUFFER, 0);
  }
  if (full) {
    const surface_indices ix = index_array(surf);
    gl.bind_buffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    gl.buffer_data(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sizeof(uint32_t) * ix.indices.size()), ix.indices.data(),
                   GL_STATIC_DRAW);
    gl.bind_buffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    *n_side = ix.n_side;
    *n_caps = ix.n_caps;
    if (closed) {
      // The sides come first in the index array, so its first n_side entries are the sides alone.
      // Without caps both answers are the same and the check is not repeated.
      closed[0] = closes_surface(surf, ix.indices.data(), size_t(ix.n_side));
      closed[1] = ix.n_caps > 0 ? closes_surface(surf, ix.indices.data(), size_t(ix.n_side + ix.n_caps)) : closed[0];
      if (single) {
        // Connectedness is tested only for a closed surface, and single is filled only when closed
        // is given too.
        single[0] = closed[0] && one_piece(ix.indices.data(), size_t(ix.n_side));
        single[1] =
            ix.n_caps > 0 ? closed[1] && one_piece(ix.indices.data(), size_t(ix.n_side + ix.n_caps)) : single[0];
      }
    }
  }
  // GL keeps an error until it is read, so a check here covers both the vertex and the index
  // upload.
  if (gl.get_error() == GL_OUT_OF_MEMORY) {
    for (auto [target, name] : {std::pair{GLenum(GL_ARRAY_BUFFER), vbo}, {GLenum(GL_ELEMENT_ARRAY_BUFFER), ibo}}) {
      gl.bind_buffer(target, name);
      // Size zero gives the storage back but keeps the buffer names, which belong to the caller.
      gl.buffer_data(target, 0, nullptr, GL_STATIC_DRAW);
      gl.bind_buffer(target, 0);
    }
    wxLogError("GL_OUT_OF_MEMORY: insufficient graphics card memory for surface VBO");
    surface.vbo_valid = false;
    return;
  }
  // A colour refresh of buffers that an earlier upload could not fill leaves
  // them empty: it must not make them drawable.
  surface.vbo_valid = full || surface.vbo_valid;
}
