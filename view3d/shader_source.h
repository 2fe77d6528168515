#pragma once
// Reading a GLSL source file and preparing its text for the compiler; no GL needed.

#include <wx/arrstr.h>
#include <wx/string.h>

#include <string>

// Largest source file read; anything bigger is not one of ours.
inline constexpr long shader_source_limit = 256 * 1024;

// Reads `path` as text (its encoding detected) into `text`. Only a regular file of
// at most shader_source_limit bytes is read; false for anything else.
bool read_shader_file(const wxString &path, wxString &text);

// The text the compiler gets: every line followed by a newline, and after each line
// that begins with "#version" one "#define NAME" line per symbol, in order; after
// the first such line's symbols, the text of `prelude` (code the source shares with
// other sources), line by line.
wxString shader_source_text(const wxString &file_text, const wxArrayString &defines,
                            const wxString &prelude = wxString());

// The compile-error message for `path` built with symbols `defines` and the driver's
// log, which enters verbatim.
wxString shader_compile_message(const wxString &path, const wxArrayString &defines, const wxString &log);

// The driver's info log as text: UTF-8 where valid, else byte for byte.
wxString shader_driver_log(const std::string &bytes);

// Warns that `path` could not be read, the first time in a run only.
void warn_unreadable_shader(const wxString &path);
// Lets the next unreadable file be reported again (for tests, which share one run).
void reset_unreadable_shader_warning();
