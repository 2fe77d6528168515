#include "resources/ini_config.h"

#include "core/atomic_file.h"
#include "resources/write_gate.h"

#include <fstream>
#include <iterator>
#include <string>
#include <wx/log.h>
#include <wx/mstream.h>

ini_config::ini_config(const wxString &path, long style, const wxMBConv &conv)
    : wxFileConfig(wxEmptyString, wxEmptyString, path, wxEmptyString, style, conv), path_(path), conv_(conv.Clone()) {
  std::ifstream old(std::string(path_.fn_str()), std::ios::binary);
  written_.assign(std::istreambuf_iterator<char>(old), std::istreambuf_iterator<char>());
}

ini_config::~ini_config() {
  held_ = false;
  Flush();
}

void ini_config::hold_flushes(bool hold) {
  held_ = hold;
  if (!hold && due_) Flush();
}

bool ini_config::Flush(bool) {
  if (path_.empty()) return true;
  if (held_) {
    due_ = true;
    return true;
  }
  due_ = false;
  // Saving marks the configuration clean, so the base class never writes it.
  wxMemoryOutputStream memory;
  if (!Save(memory, *conv_)) return false;
  // Kept for the session only once the gate refused the file.
  if (refused_) return false;
  std::string text(memory.GetLength(), '\0');
  memory.CopyTo(text.data(), text.size());
  if (text == written_) return true;

  const write_pass pass = pass_write_gate({{file_writer::preferences, path_, target_naming::own}});
  if (!pass) {
    // Said once: every change of a preference would say it again.
    refused_ = true;
    return false;
  }
  atomic_file file(pass, path_);
  file.stream().Write(text.data(), text.size());
  if (file.finish() && file.commit()) {
    written_ = std::move(text);
    return true;
  }
  log_file_error("Failed to update user configuration file", path_, file.error());
  return false;
}
