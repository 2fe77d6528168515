#pragma once
// The GLSL programs of one OpenGL canvas: 23 slots compiled from the sources in
// "shaders" beside the executable, installed all or none, and started around each
// draw with the caller's uniform values. Every GL call needs the canvas's context.

#include "view3d/shader_slots.h"

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/glcanvas.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class shader {
public:
  // Describes the slots; creates no GL object and needs no context.
  shader();
  // Removes the programs: the canvas's context must be current.
  ~shader();
  shader(const shader &) = delete;
  shader &operator=(const shader &) = delete;

  // Removes every program, then installs slot k for each bit k of `mask` (bits 23 and
  // above are not slots). Stops at the first failure with nothing installed. True
  // when `installed` equals `mask`.
  bool install(unsigned long mask);
  bool install_program(int slot);
  bool compile_shader(int slot, bool vertex);
  void remove();
  void remove_program(int slot);
  // Drops every name without a GL call, for a context that is destroyed with them
  // (a canvas closed while hidden cannot make its context current).
  void forget();

  // Makes the slot's program current (binding it only when another was) and sets its
  // uniforms from `list`, its samplers and its attributes; `count` is the number of
  // vertices in the bound vertex buffer. Nothing happens for a slot not installed.
  void start(int slot, long count, const std::vector<const float *> &list);
  void stop();

  // Makes the slot's program the one built with `symbols` added to the slot's own
  // (each "NAME" or "NAME VALUE"), building it at the first use of those symbols;
  // programs built for other symbols are kept for their next use. False, with
  // the slot's program as it was, when the build fails or the slot is not installed.
  bool use_symbols(int slot, const std::vector<std::string> &symbols);
  // The same, but the general program is used when the build fails.
  void use_built_for(int slot, const std::vector<std::string> &symbols);

  int shading_program[4] = {0, 2, 6, 4};
  int shading_program_coloured[4] = {1, 3, 7, 5};
  wxString shading_name[4] = {"Diffuse Gouraud", "Standard Phong", "Cook Torrance", "Clear Phong"};
  uint64_t installed = 0;
  GLuint program_id[shader_slot_count] = {};
  GLuint vertex_id[shader_slot_count] = {};
  GLuint fragment_id[shader_slot_count] = {};
  wxFileName source[shader_slot_count];
  wxArrayString defines[shader_slot_count];
  int current = -1;

private:
  // A slot's program with its shaders, parked while another set of symbols is in use.
  struct built_program {
    GLuint program = 0, vertex = 0, fragment = 0;
  };
  std::vector<std::string> symbols_in_use[shader_slot_count];
  std::map<std::pair<int, std::vector<std::string>>, built_program> parked;
  void delete_program(int slot);
  static void delete_built(const built_program &b);
  // The driver's log of a shader or program; empty when it has none.
  static wxString info_log(GLuint id, bool program);
};
