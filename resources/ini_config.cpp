#include "resources/ini_config.h"

#include "core/atomic_file.h"

#include <fstream>
#include <iterator>
#include <string>
#include <wx/log.h>
#include <wx/mstream.h>

ini_config::ini_config(const wxString &path, long style, const wxMBConv &conv)
    : wxFileConfig(wxEmptyString, wxEmptyString, path, wxEmptyString, style, conv), path_(path), conv_(conv.Clone()) {}

ini_config::~ini_config() { Flush(); }

bool ini_config::Flush(bool) {
  if (path_.empty()) return true;
  // Saving marks the configuration clean, so the base class never writes it.
  wxMemoryOutputStream memory;
  if (!Save(memory, *conv_)) return false;
  std::string text(memory.GetLength(), '\0');
  memory.CopyTo(text.data(), text.size());
  std::ifstream old(std::string(path_.fn_str()), std::ios::binary);
  if (std::string((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>()) == text) return true;

  atomic_file file(path_);
  file.stream().Write(text.data(), text.size());
  if (file.finish() && file.commit()) return true;
  wxLogError("Failed to update user configuration file.");
  return false;
}
