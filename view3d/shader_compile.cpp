/*
 * Compiles one shader of a slot from its file and fetches the driver's log when that fails. The
 * file's text, the slot's defines and, for a fragment shader, the slot's prelude are joined into
 * one source for the shader object that install_program() has already created; on failure that
 * caller deletes it.
 */
#include "view3d/shader.h"

#include "view3d/shader_source.h"

#include <wx/log.h>

#include <string>

bool shader::compile_shader(int slot, bool vertex) {
  source[slot].SetExt(vertex ? "vert" : "frag");
  const wxString path = source[slot].GetFullPath();
  wxString file_text;
  if (!read_shader_file(path, file_text)) {
    warn_unreadable_shader(path);
    return false;
  }
  wxString prelude;
  if (const char *name = shader_slot(slot).prelude; name && !vertex) {
    // A copy, so that source[slot] keeps its own name for the link message and the next compile.
    wxFileName shared(source[slot]);
    shared.SetName(name);
    shared.SetExt("glsl");
    if (!read_shader_file(shared.GetFullPath(), prelude)) {
      warn_unreadable_shader(shared.GetFullPath());
      return false;
    }
  }
  // Text the C library's encoding cannot hold becomes an empty source, which fails.
  const wxCharBuffer bytes = shader_source_text(file_text, defines[slot], prelude).mb_str(wxConvLibc);
  const char *text = bytes.data() ? bytes.data() : "";
  const GLuint id = vertex ? vertex_id[slot] : fragment_id[slot];
  glShaderSource(id, 1, &text, nullptr);
  glCompileShader(id);
  GLint compiled = GL_FALSE;
  glGetShaderiv(id, GL_COMPILE_STATUS, &compiled);
  if (compiled) return true;

  const wxString log = info_log(id, false);
  if (!log.empty()) {
    const wxString msg = shader_compile_message(path, defines[slot], log);
    wxLogger(wxLOG_Warning, "shader", __LINE__, "compile_shader", wxLOG_COMPONENT).Log("%s", msg);
  }
  return false;
}

wxString shader::info_log(GLuint id, bool program) {
  GLint length = 0;
  (program ? glGetProgramiv : glGetShaderiv)(id, GL_INFO_LOG_LENGTH, &length);
  if (length <= 0) return wxString();
  std::string log(length, '\0');
  (program ? glGetProgramInfoLog : glGetShaderInfoLog)(id, length, nullptr, log.data());
  // GL counts the closing NUL in the length, so the text is cut at the first NUL: a log of three
  // letters is reported as 4 and ends as 3.
  log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
  return shader_driver_log(log);
}
