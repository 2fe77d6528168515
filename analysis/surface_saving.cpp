// The Save buttons' writers.

#include "analysis/surface_saving.h"

#include "analysis/object_table.h"
#include "core/atomic_file.h"
#include "core/contour.h"
#include "core/file_name_part.h"
#include "core/objects.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"
#include "surface/surface_interp.h"
#include "volume/dicom_utility.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <set>
#include <vector>

const char *const save_wildcard = "VRML file|*.wrl|PLY file|*.ply|NIfTI mask|*.nii.gz|NRRD mask|*.nhdr|CSV info "
                                  "file|*.csv|Text info file|*.txt|All files|*.*";

namespace {

const char *const need_surface = "You need to update the surface before saving";

surface_interp *surface_of(long i) { return res->RES_SURFACE->read(nullptr)[i]; }

long slots_in_use() { return std::min<long>(base_res_t::get_max_objects(), user_objects); }

long current_object() {
  const long i = res->CURRENT_OBJECT->read(nullptr);
  return i >= 0 && i < user_objects ? i : -1;
}

// Writes the surfaces to one file: VRML with the header line before the first
// only, or PLY. Logs and returns false when the file could not be written.
bool write_surfaces(const write_pass &pass, const wxString &path, const std::vector<surface_interp *> &surfaces,
                    bool ply) {
  atomic_file file(pass, path);
  bool ok = file.ok();
  if (!ok) {
    log_file_error("Error opening surface file for writing", path, file.error());
    return false;
  }
  for (size_t k = 0; k < surfaces.size() && ok; ++k)
    ok = surfaces[k]->save_surface(&file.stream(), k == 0, ply, false, 0);
  if (!ok || !file.finish() || !file.commit()) {
    log_file_error("Couldn't write the surface file", "'" + path + "'", file.error());
    return false;
  }
  return true;
}

} // namespace

bool save_current_object(const wxString &path, int filter, target_naming naming) {
  const long i = current_object();
  if (i < 0) return false;
  if (filter >= save_csv) return save_surface_info(path, (int)i, naming);
  surface_interp *s = surface_of(i);
  if (!s) {
    wxLogWarning(need_surface);
    return false;
  }
  if (filter == save_nifti || filter == save_nrrd)
    return dicom_utility::create_voxel_data(wxFileName(path), filter == save_nifti ? 0 : 1, (int)i, naming);
  const write_pass pass = pass_write_gate({{file_writer::surface, path, naming}});
  return pass && write_surfaces(pass, path, {s}, filter == save_ply);
}

bool save_current_object_in_script(const wxString &path) {
  const wxString lower = path.Lower();
  int filter = save_vrml;
  if (lower.EndsWith("ply"))
    filter = save_ply;
  else if (lower.EndsWith("nii.gz"))
    filter = save_nifti;
  else if (lower.EndsWith("nhdr"))
    filter = save_nrrd;
  return save_current_object(path, filter, target_naming::made_up);
}

bool any_object_surface() {
  for (long i = 0; i < slots_in_use(); ++i)
    if (surface_of(i)) return true;
  return false;
}

wxString object_file_path(const wxString &chosen, const wxString &object_name, int copy) {
  // Separators and control characters would lead out of the folder or make
  // names the file system refuses; ".." alone would name the parent.
  wxString safe;
  for (wxUniChar c : object_name) {
    const bool bad = c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7f;
    safe += bad ? wxUniChar('_') : c;
  }
  safe.Replace("..", "__");
  // The object's part takes the room the chosen name leaves in one file name;
  // the number, which keeps two objects of one name apart, is never cut.
  wxFileName name(chosen);
  const wxString number = copy > 1 ? wxString::Format("_%d", copy) : wxString();
  const size_t fixed = ("_" + number + (name.HasExt() ? "." + name.GetExt() : wxString())).utf8_string().size();
  const size_t room = file_name_byte_limit > fixed ? file_name_byte_limit - fixed : 0;
  const wxString base = cut_to_bytes(name.GetName(), room);
  name.SetName(base + "_" + cut_to_bytes(safe, room - base.utf8_string().size()) + number);
  return name.GetFullPath();
}

void save_all_objects(const wxString &path, int filter) {
  const bool surfaces = any_object_surface();
  if (!surfaces && (filter == save_vrml || filter == save_ply || filter == save_nifti)) {
    wxLogWarning(need_surface);
    return;
  }
  const contour_object *records = res->RES_OBJECT->read(nullptr);
  switch (filter) {
  case save_ply: {
    // Two objects of one name (or of names that become one once made safe)
    // would otherwise leave only the later surface on disk.
    std::set<wxString> written;
    std::vector<std::pair<wxString, surface_interp *>> files;
    std::vector<write_target> targets;
    for (long i = 0; i < slots_in_use(); ++i)
      if (surface_interp *s = surface_of(i)) {
        wxString target = object_file_path(path, records[i].name);
        for (int k = 2; written.count(target); ++k)
          target = object_file_path(path, records[i].name, k);
        written.insert(target);
        files.emplace_back(target, s);
        targets.push_back({file_writer::surface, target, target_naming::made_up});
      }
    const write_pass pass = pass_write_gate(targets);
    for (size_t k = 0; pass && k < files.size(); ++k)
      if (!write_surfaces(pass, files[k].first, {files[k].second}, true)) return;
    return;
  }
  case save_vrml: {
    std::vector<surface_interp *> all;
    for (long i = 0; i < slots_in_use(); ++i)
      if (surface_interp *s = surface_of(i)) all.push_back(s);
    if (const write_pass pass = pass_write_gate({{file_writer::surface, path, target_naming::chosen}}))
      write_surfaces(pass, path, all, false);
    return;
  }
  case save_nifti:
  case save_nrrd:
    dicom_utility::create_voxel_data(wxFileName(path), filter == save_nifti ? 0 : 1, -1, target_naming::chosen);
    return;
  default:
    save_surface_info(path, -1);
  }
}
