/*
 * Switches a slot's program on for drawing and off again. Starting a slot makes its program
 * current, then walks the slot's table entry to send uniforms, sampler units and attribute
 * offsets. The slot in use is remembered in current, -1 for none, so restarting the same slot
 * skips the program change. The GL context must be current and the vertex buffer bound beforehand,
 * because each attribute pointer records the buffer bound at that moment.
 */
#include "view3d/shader.h"

#include <cstdint>
#include <cstdlib>

namespace {

void set_uniform(GLuint program, const uniform_spec &u, const float *v) {
  const GLint loc = glGetUniformLocation(program, u.name);
  // A location of -1 means the linked program has no such active uniform; a null list entry leaves
  // the uniform's earlier value in place.
  if (loc < 0 || !v) return;
  switch (u.kind) {
  case uniform_kind::matrix:
    glUniformMatrix4fv(loc, 1, GL_FALSE, v);
    break;
  case uniform_kind::vec4:
    glUniform4fv(loc, 1, v);
    break;
  case uniform_kind::vec3:
    glUniform3fv(loc, 1, v);
    break;
  case uniform_kind::vec2:
    glUniform2fv(loc, 1, v);
    break;
  case uniform_kind::scalar:
    glUniform1f(loc, *v);
    break;
  case uniform_kind::flag:
    glUniform1i(loc, *v > 0 ? 1 : 0);
    break;
  case uniform_kind::rounded:
    glUniform1i(loc, (GLint)(double(*v) + 0.5)); // truncated toward zero
    break;
  case uniform_kind::flag_uint:
    glUniform1ui(loc, *v > 0 ? 1u : 0u);
    break;
  }
}

void disable_attributes() {
  for (GLuint i = 0; i < 3; ++i)
    glDisableVertexAttribArray(i);
}

} // namespace

void shader::start(int slot, long count, const std::vector<const float *> &list) {
  if (slot < 0 || slot >= shader_slot_count || !(installed >> slot & 1)) return;
  if (current != slot) {
    // The next slot may use fewer attributes, and an array left enabled would still be read by its
    // draws.
    if (current != -1) {
      disable_attributes();
      glUseProgram(0);
    }
    glUseProgram(program_id[slot]);
  }
  const slot_spec &s = shader_slot(slot);
  const GLuint p = program_id[slot];
  for (const uniform_group &g : s.groups) {
    if (list.size() < g.min_entries || (g.full_only && count < 0)) continue;
    for (const uniform_spec &u : g.uniforms)
      set_uniform(p, u, list[u.index]);
  }
  if (list.size() >= s.sampler_min_entries)
    for (const sampler_spec &t : s.samplers) {
      const GLint loc = glGetUniformLocation(p, t.name);
      if (loc >= 0) glUniform1i(loc, t.unit);
    }
  const long vertices = std::labs(count);
  for (const attribute_spec &a : s.attributes) {
    glEnableVertexAttribArray(a.location);
    // Each attribute is one block covering all vertices: 24 bytes per vertex and a count of -100
    // give offset 2400.
    const uintptr_t offset = uintptr_t(a.bytes_per_vertex * vertices);
    glVertexAttribPointer(a.location, a.components, a.normalised_bytes ? GL_UNSIGNED_BYTE : GL_FLOAT,
                          a.normalised_bytes ? GL_TRUE : GL_FALSE, 0, reinterpret_cast<const void *>(offset));
  }
  current = slot;
}

void shader::stop() {
  if (current == -1) return;
  disable_attributes();
  glUseProgram(0);
  current = -1;
}
