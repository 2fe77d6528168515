/*
 * Builds, swaps and deletes the GLSL programs of the slots. install() compiles and links the slots
 * of a mask and sets their bits in `installed`, which the other methods go by. A slot can have
 * several builds, one for each list of symbols: the three id arrays hold the one in use and
 * `parked` the rest, so a build is in one place at a time. Deleting a slot deletes both kinds,
 * whereas forget() only clears the records.
 */
#include "view3d/shader.h"

#include "resources/res_catalogue.h"
#include "view3d/shader_source.h"

#include <wx/log.h>

#include <algorithm>
#include <iterator>

shader::shader() {
  const wxString dir = res ? res->RES_EXEC_DIR->read(nullptr) : wxString(".");
  for (int k = 0; k < shader_slot_count; ++k) {
    source[k].Clear();
    source[k].AssignDir(dir);
    source[k].AppendDir("shaders");
    const slot_spec &s = shader_slot(k);
    source[k].SetName(s.base_name);
    for (const char *d : s.defines)
      defines[k].Add(d);
  }
}

shader::~shader() { remove(); }

bool shader::install(unsigned long mask) {
  remove();
  for (int k = 0; k < shader_slot_count; ++k) {
    if (!(mask >> k & 1)) continue;
    if (!install_program(k)) {
      // install_program() has cleaned up after the slot that failed; this takes back the slots
      // before it, leaving `installed` at 0.
      remove();
      break;
    }
    installed |= uint64_t(1) << k;
  }
  return installed == mask;
}

bool shader::install_program(int slot) {
  vertex_id[slot] = glCreateShader(GL_VERTEX_SHADER);
  if (!compile_shader(slot, true)) {
    glDeleteShader(vertex_id[slot]);
    vertex_id[slot] = 0;
    return false;
  }
  fragment_id[slot] = glCreateShader(GL_FRAGMENT_SHADER);
  if (!compile_shader(slot, false)) {
    glDeleteShader(vertex_id[slot]);
    glDeleteShader(fragment_id[slot]);
    vertex_id[slot] = fragment_id[slot] = 0;
    return false;
  }
  const GLuint p = program_id[slot] = glCreateProgram();
  glAttachShader(p, vertex_id[slot]);
  glAttachShader(p, fragment_id[slot]);
  // Locations take effect at link time, so both loops must run before glLinkProgram.
  for (GLuint i = 0; i < 3; ++i)
    glBindAttribLocation(p, i, shader_attribute_names[i]);
  for (GLuint i = 0; i < 5; ++i)
    glBindFragDataLocation(p, i, shader_output_names[i]);
  glLinkProgram(p);
  GLint linked = GL_FALSE;
  glGetProgramiv(p, GL_LINK_STATUS, &linked);
  if (linked) return true;

  const wxString log = info_log(p, true);
  if (!log.empty()) {
    const wxString msg = wxString::Format("Error linking GLSL files for \"%s\":\n\n%s", source[slot].GetName(), log);
    wxLogger(wxLOG_Warning, "shader", __LINE__, "install_program", wxLOG_COMPONENT).Log("%s", msg);
  }
  glDeleteShader(vertex_id[slot]);
  glDeleteShader(fragment_id[slot]);
  glDeleteProgram(p);
  vertex_id[slot] = fragment_id[slot] = program_id[slot] = 0;
  return false;
}

void shader::delete_built(const built_program &b) {
  if (!glIsProgram(b.program)) return;
  GLsizei n = 0;
  GLuint attached[2] = {0, 0};
  // The shaders are asked of the program itself; each stays alive while attached and goes with the
  // program below.
  glGetAttachedShaders(b.program, 2, &n, attached);
  for (GLsizei i = 0; i < n; ++i)
    glDeleteShader(attached[i]);
  glDeleteProgram(b.program);
}

void shader::delete_program(int slot) {
  delete_built({program_id[slot], vertex_id[slot], fragment_id[slot]});
  for (auto p = parked.begin(); p != parked.end();) {
    if (p->first.first != slot) {
      ++p;
      continue;
    }
    delete_built(p->second);
    p = parked.erase(p);
  }
  symbols_in_use[slot].clear();
  vertex_id[slot] = fragment_id[slot] = program_id[slot] = 0;
  installed &= ~(uint64_t(1) << slot);
}

bool shader::use_symbols(int slot, const std::vector<std::string> &symbols) {
  if (slot < 0 || slot >= shader_slot_count || !(installed >> slot & 1)) return false;
  // Lists compare in order: the same symbols in another order count as another build.
  if (symbols == symbols_in_use[slot]) return true;
  // start() binds only when another slot was current, so without this stop the swapped program
  // would not be bound.
  if (current == slot) stop();
  const built_program in_use{program_id[slot], vertex_id[slot], fragment_id[slot]};
  const auto found = parked.find({slot, symbols});
  if (found != parked.end()) {
    program_id[slot] = found->second.program;
    vertex_id[slot] = found->second.vertex;
    fragment_id[slot] = found->second.fragment;
    parked.erase(found);
  } else {
    // compile_shader() reads `defines`, so the extra symbols are added for the build and taken out
    // again whether or not it works.
    const wxArrayString own = defines[slot];
    for (const std::string &d : symbols)
      defines[slot].Add(wxString::FromUTF8(d));
    const bool built = install_program(slot);
    defines[slot] = own;
    if (!built) {
      // install_program() has overwritten the ids, so the program in use is put back.
      program_id[slot] = in_use.program;
      vertex_id[slot] = in_use.vertex;
      fragment_id[slot] = in_use.fragment;
      return false;
    }
  }
  // The old build is parked under its own symbols, so this comes before symbols_in_use changes.
  parked[{slot, symbols_in_use[slot]}] = in_use;
  symbols_in_use[slot] = symbols;
  return true;
}

void shader::use_built_for(int slot, const std::vector<std::string> &symbols) {
  // The general program, built with the empty list, is either in use or parked once the slot is
  // installed, so falling back needs no new build.
  if (!use_symbols(slot, symbols)) use_symbols(slot, {});
}

void shader::remove() {
  if (current != -1) stop();
  for (int k = 0; k < shader_slot_count; ++k)
    if (installed >> k & 1) delete_program(k);
}

void shader::forget() {
  installed = 0;
  parked.clear();
  for (std::vector<std::string> &s : symbols_in_use)
    s.clear();
  current = -1;
  std::fill(std::begin(program_id), std::end(program_id), 0);
  std::fill(std::begin(vertex_id), std::end(vertex_id), 0);
  std::fill(std::begin(fragment_id), std::end(fragment_id), 0);
}

void shader::remove_program(int slot) {
  if (slot < 0 || slot >= shader_slot_count || !(installed >> slot & 1)) return;
  if (current == slot) stop();
  delete_program(slot);
}
