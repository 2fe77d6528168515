#include "resources/material_file.h"

#include "core/atomic_file.h"
#include "resources/res_catalogue.h"

#include <wx/convauto.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/txtstrm.h>
#include <wx/wfstream.h>

namespace {

// The ".ini" files of one folder, by name without the extension, sorted.
wxArrayString names_in(const wxString &folder) {
  wxArrayString names;
  if (!wxDir::Exists(folder)) return names;
  wxLogNull quiet; // an unreadable folder offers nothing
  wxDir dir(folder);
  if (!dir.IsOpened()) return names;
  wxString file;
  for (bool more = dir.GetFirst(&file, "*.ini", wxDIR_FILES); more; more = dir.GetNext(&file))
    names.Add(wxFileName(file).GetName());
  names.Sort();
  return names;
}

} // namespace

wxString materials_folder(const wxString &dir) { return wxFileName(dir, "").GetPathWithSep() + "materials"; }

wxArrayString material_names(const wxString &exec_dir, const wxString &config_dir) {
  wxArrayString names = names_in(materials_folder(exec_dir));
  for (const wxString &n : names_in(materials_folder(config_dir)))
    names.Add(n);
  return names;
}

wxString material_path(const wxString &name, const wxString &exec_dir, const wxString &config_dir, bool *found) {
  const wxString shipped = wxFileName(materials_folder(exec_dir), name, "ini").GetFullPath();
  *found = true;
  if (wxFileName::FileExists(shipped)) return shipped;
  const wxString own = wxFileName(materials_folder(config_dir), name, "ini").GetFullPath();
  *found = wxFileName::FileExists(own);
  return own;
}

bool read_material_file(const wxString &path) {
  wxFileInputStream in(path);
  if (!in.IsOk()) {
    wxLogError("Error opening material settings file '%s' for reading in.\n", path);
    return false;
  }
  wxTextInputStream text(in, " \t", wxConvAuto());
  res->RES_MATERIAL_ANISOTROPY->write_no_changeprocs(0.0);
  base_res_t::set_postpone_writes(true);
  while (true) {
    const wxString line = text.ReadLine();
    if (line.empty() && (in.Eof() || !in.IsOk())) break;
    if (!base_res_t::parse_no_changeprocs(line, MASK_MATERIAL_FILE)) {
      wxLogError("Failed when reading '%s' from file '%s'", line, path);
      base_res_t::set_postpone_writes(false);
      base_res_t::cancel_all_pending_changes();
      return false;
    }
  }
  base_res_t::set_postpone_writes(false);
  return true;
}

bool save_material_file(const wxString &path) {
  atomic_file out(path);
  if (!out.ok()) {
    wxLogError("Error opening material settings file for writing.\n");
    return false;
  }
  if (!base_res_t::write_out_to_file(out.stream(), MASK_MATERIAL_FILE, GROUP_ALL) || !out.finish() || !out.commit()) {
    wxLogError("Error writing material settings file.\n");
    return false;
  }
  return true;
}
