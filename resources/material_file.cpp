/*
 * Lists, finds, reads and saves material presets kept in two folders. Folder handling and saving
 * are left to the preset helpers, while reading passes each line to the resource store's parser.
 * Reading and saving use the same MASK_MATERIAL_FILE, so both deal with the same set of resources.
 */
#include "resources/material_file.h"

#include "resources/preset_folders.h"
#include "resources/res_catalogue.h"

#include <wx/convauto.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/txtstrm.h>
#include <wx/wfstream.h>

wxString materials_folder(const wxString &dir) { return preset_folder(dir, "materials"); }

wxArrayString material_names(const wxString &exec_dir, const wxString &config_dir) {
  wxArrayString names = preset_names_in(materials_folder(exec_dir), preset_order::name);
  for (const wxString &n : preset_names_in(materials_folder(config_dir), preset_order::name))
    names.Add(n);
  return names;
}

wxString material_path(const wxString &name, const wxString &exec_dir, const wxString &config_dir, bool *found) {
  return preset_path("materials", name, exec_dir, config_dir, found);
}

bool read_material_file(const wxString &path) {
  wxFileInputStream in(path);
  if (!in.IsOk()) {
    wxLogError("Error opening material settings file '%s' for reading in.\n", path);
    return false;
  }
  wxTextInputStream text(in, " \t", wxConvAuto());
  // Must come before the lines are parsed, so that an anisotropy line in the file replaces this
  // default.
  res->RES_MATERIAL_ANISOTROPY->write_no_changeprocs(0.0);
  base_res_t::set_postpone_writes(true);
  while (true) {
    const wxString line = text.ReadLine();
    // An empty line alone does not end the file, since blank lines may stand between others; the
    // stream must also be finished or failed. A last line without a line break is still parsed.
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

bool save_material_file(const wxString &path, target_naming naming) {
  return save_preset_file(path, naming, MASK_MATERIAL_FILE, "Error opening material settings file for writing",
                          "Error writing material settings file");
}
