/*
 * Builds the paths of ".ini" presets, lists the presets of a folder and writes a preset's file.
 * The listing hands out names without the extension, and preset_path turns such a name back into a
 * file by way of preset_folder. Saving goes through the write gate and then a temporary file,
 * which takes the place of the old one only at the commit.
 */
#include "resources/preset_folders.h"

#include "core/atomic_file.h"
#include "resources/dq_resource.h"
#include "resources/write_gate.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

wxString preset_folder(const wxString &dir, const wxString &kind) {
  // The empty file name makes wxFileName take dir wholly as a folder, so one separator precedes
  // kind whether or not dir ends in one.
  return wxFileName(dir, "").GetPathWithSep() + kind;
}

wxArrayString preset_names_in(const wxString &folder, preset_order order) {
  wxArrayString files, names;
  if (!wxDir::Exists(folder)) return names;
  wxLogNull quiet; // an unreadable folder offers nothing
  wxDir dir(folder);
  if (!dir.IsOpened()) return names;
  wxString file;
  for (bool more = dir.GetFirst(&file, "*.ini", wxDIR_FILES); more; more = dir.GetNext(&file))
    files.Add(file);
  // This sort has to run before the extension is cut off: a blank sorts before a dot, so "Bone
  // 2.ini" precedes "Bone.ini", whereas the bare names sort with "Bone" first.
  if (order == preset_order::path) files.Sort();
  for (const wxString &f : files)
    names.Add(wxFileName(f).GetName());
  if (order == preset_order::name) names.Sort();
  return names;
}

wxString preset_path(const wxString &kind, const wxString &name, const wxString &exec_dir, const wxString &config_dir,
                     bool *found) {
  const wxString shipped = wxFileName(preset_folder(exec_dir, kind), name, "ini").GetFullPath();
  *found = true;
  if (wxFileName::FileExists(shipped)) return shipped;
  const wxString own = wxFileName(preset_folder(config_dir, kind), name, "ini").GetFullPath();
  *found = wxFileName::FileExists(own);
  return own;
}

bool save_preset_file(const wxString &path, target_naming naming, unsigned long file_mask, const wxString &open_error,
                      const wxString &write_error) {
  // A refusal by the gate returns before any file is opened, and neither open_error nor
  // write_error is logged for it.
  const write_pass pass = pass_write_gate({{file_writer::preset_file, path, naming}});
  if (!pass) return false;
  atomic_file out(pass, path);
  if (!out.ok()) {
    log_file_error(open_error, path, out.error());
    return false;
  }
  // The order matters: commit is reached only when the lines were written and finish succeeded, so
  // a partial file never replaces the old one.
  if (!base_res_t::write_out_to_file(out.stream(), file_mask, GROUP_ALL) || !out.finish() || !out.commit()) {
    log_file_error(write_error, path, out.error());
    return false;
  }
  return true;
}
