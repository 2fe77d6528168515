// Saving a surface's thickness and density results as a file set: one file of
// doubles per measure, the surface itself and its cortical layer surfaces.
// The set goes in place as a whole through temporary files, so a failure on
// any file leaves every earlier result file as it was.

#include "surface/surface_interp.h"
#include "surface/thickness_files.h"

#include "core/atomic_file.h"
#include "core/version.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

enum unit_t { no_header, unit_mm, unit_hu };

// One value file: its suffix in the new ("_dat") and old name sets, its header
// unit and the array it takes its values from.
struct value_file {
  const char *dat, *old;
  unit_t unit;
  const std::unique_ptr<double[]> *values; // read when written: colouring may replace it
  bool written;
};

// Range, unit and text of a "_dat" file's 256-byte header.
std::string header_bytes(unit_t unit, const std::string &text) {
  double low = 0, high = res->RES_THICKNESS_SCALE_MM->read(nullptr) * 0.1;
  if (unit == unit_hu) {
    const double k = res->RES_DICOM_UNITS->read(nullptr) == "GY" ? 1 : 100;
    low = res->RES_THICKNESS_ZERO_HU->read(nullptr) * k;
    high = low + res->RES_THICKNESS_SCALE_HU->read(nullptr) * k;
  }
  std::string h;
  append_le_double(h, low);
  append_le_double(h, high);
  h += unit == unit_hu ? "HU" : "mm";
  h += '\0';
  h += text.substr(0, thickness_text_size);
  h.resize(thickness_header_size, '\0');
  return h;
}

// A layer surface exists only for the layers 1 to 4, and the gap layers need
// their gap.
bool layer_buildable(const surface_interp &s, long layer) {
  return layer >= 1 && layer <= 4 && (layer != 1 || s.vertex_outer_gap) && (layer != 4 || s.vertex_inner_gap);
}

} // namespace

bool surface_interp::results_savable() const { return vertex_thickness_error && (vertex_thickness || vertex_density); }

void surface_interp::save_thickness(const wxFileName &name, bool layers) {
  if (!res || !results_savable()) return;
  // Masses still awaiting their blur correction are no thicknesses: they go
  // in a file of their own, which older readers do not take for thicknesses.
  const bool masses = vertex_thickness && fwhm_pending;
  const bool thicknesses = vertex_thickness && !fwhm_pending;
  const bool with_offset = layers && vertex_offset;
  const bool granted = with_offset && thicknesses;
  const bool dat = res->RES_DAT_THICKNESS_FILES->read(nullptr);
  std::vector<const char *> suffixes = dat ? dat_value_suffixes : old_set_suffixes;
  if (dat) suffixes.insert(suffixes.end(), dat_error_suffixes.begin(), dat_error_suffixes.end());
  // The displayed values and the density error are written but never give
  // the stub: such a name keeps its whole suffix.
  const wxString stub =
      thickness_stub(name.GetName(), suffixes, {dat ? "_smthick_dat" : "_smoothed_thickness", "_density_err"});
  auto path_of = [&](const wxString &suffix, const wxString &ext) {
    return wxFileName(name.GetPath(), stub + suffix, ext).GetFullPath();
  };

  auto pair = [](const std::unique_ptr<double[]> &v, const std::unique_ptr<double[]> &e) { return v && e; };
  const bool outer_gap = pair(vertex_outer_gap, vertex_outer_gap_error);
  const bool inner_gap = pair(vertex_inner_gap, vertex_inner_gap_error);
  const bool blur = pair(vertex_blur, vertex_blur_error);
  const bool endo = pair(vertex_endocortical, vertex_endocortical_error);
  const bool inner_density = pair(vertex_inner_density, vertex_inner_density_error);
  // In the order the overwrite question lists them; the surface file comes
  // after the offset.
  const std::vector<value_file> values = {
      {"_thick_dat", "_thickness", unit_mm, &vertex_thickness, thicknesses},
      {"_smthick_dat", "_smoothed_thickness", unit_mm, &vertex_shown_value, true},
      {"_thick_err", "_thick_err", no_header, &vertex_thickness_error, true},
      {"_surface_dat", "_surface", unit_mm, &vertex_offset, with_offset},
      {"_seg_dat", "_seg", unit_mm, &vertex_extra, bool(vertex_extra)},
      {"_density_dat", "_density", unit_hu, &vertex_density, bool(vertex_density)},
      {"_density_err", "_density_err", no_header, &vertex_thickness_error, bool(vertex_density)},
      {"_joint_dat", "_joint", unit_mm, &vertex_outer_gap, outer_gap},
      {"_joint_err", "_joint_err", no_header, &vertex_outer_gap_error, outer_gap},
      {"_pore_dat", "_pore", unit_mm, &vertex_inner_gap, inner_gap},
      {"_pore_err", "_pore_err", no_header, &vertex_inner_gap_error, inner_gap},
      {"_blur_dat", "_gauss", unit_mm, &vertex_blur, blur},
      {"_blur_err", "_gauss_err", no_header, &vertex_blur_error, blur},
      {"_endo_dat", "_endo", unit_mm, &vertex_endocortical, endo},
      {"_endo_err", "_endo_err", no_header, &vertex_endocortical_error, endo},
      {"_trab_dat", "_trab_density", unit_hu, &vertex_inner_density, inner_density},
      {"_trab_err", "_trab_density_err", no_header, &vertex_inner_density_error, inner_density},
      {"_tissue_dat", "_soft_density", unit_hu, &vertex_outer_density, bool(vertex_outer_density)},
      {"_mass_dat", "_mass", unit_mm, &vertex_thickness, masses},
  };
  constexpr size_t before_surface = 4;
  const wxString surface_path = path_of("", dat ? "ply" : "wrl");

  const long outer = res->RES_THICKNESS_CREATE_OUTER->read(nullptr);
  const long inner = res->RES_THICKNESS_CREATE_INNER->read(nullptr);
  const bool with_outer = granted && layer_buildable(*this, outer);
  const bool with_inner = granted && layer_buildable(*this, inner);
  wxString outer_path, inner_path;
  if (dat) {
    if (with_outer) outer_path = path_of("_outer", "ply");
    if (with_inner) inner_path = path_of("_inner", "ply");
  } else if (with_outer || with_inner) {
    outer_path = inner_path = path_of("_cortex", "wrl");
  }

  // Every name of the set is made from the one chosen: the gate asks one
  // question for those that are there (a script replaces none of them).
  std::vector<write_target> targets;
  auto target = [&](const wxString &path) {
    targets.push_back({file_writer::thickness_files, path, target_naming::made_up});
  };
  // A file of the set these results do not hold is removed with the old set,
  // so that a load never mixes it with them: it is asked about as replaced.
  std::vector<wxString> stale;
  for (size_t i = 0; i < values.size(); ++i) {
    const wxString path = path_of(dat ? values[i].dat : values[i].old, "bin");
    const bool left = !values[i].written && wxFileName::Exists(path, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW);
    if (left) stale.push_back(path);
    if (values[i].written || i < before_surface || left) target(path);
    if (i + 1 == before_surface) target(surface_path);
  }
  if (!outer_path.empty()) target(outer_path);
  if (!inner_path.empty() && inner_path != outer_path) target(inner_path);
  const write_pass pass = pass_write_gate(targets);
  if (!pass) return;

  std::vector<std::unique_ptr<atomic_file>> files;
  auto open = [&](const wxString &path) {
    files.push_back(std::make_unique<atomic_file>(pass, path));
    // The rename would replace a file the user has made read-only.
    if (wxFileName::FileExists(path) && !wxFileName::IsFileWritable(path)) files.back()->discard(EACCES);
    return files.back().get();
  };
  std::vector<std::pair<atomic_file *, const value_file *>> value_out;
  for (const value_file &v : values)
    if (v.written) value_out.emplace_back(open(path_of(dat ? v.dat : v.old, "bin")), &v);
  atomic_file *surface_out = open(surface_path);
  atomic_file *outer_out = outer_path.empty() ? nullptr : open(outer_path);
  atomic_file *inner_out = inner_path.empty() ? nullptr : inner_path == outer_path ? outer_out : open(inner_path);
  // The first file of the set that failed, and why.
  auto fail = [&](const char *start) {
    for (const auto &f : files)
      if (!f->ok()) {
        log_file_error(start, f->target(), f->error());
        return;
      }
    wxLogError("%s.\n", start);
  };
  for (const auto &f : files)
    if (!f->ok()) return fail("Error opening binary thickness files for writing");

  bool ok = save_surface(&surface_out->stream(), true, dat, true, 0);
  if (with_outer) ok = save_surface(&outer_out->stream(), true, dat, true, int(outer)) && ok;
  if (with_inner) ok = save_surface(&inner_out->stream(), dat || !with_outer, dat, true, int(inner)) && ok;

  // The layers may have recoloured the surface on the way; the displayed
  // values they leave are the ones saved (zeros when nothing was coloured).
  const std::vector<double> zeros(size_t(std::max<int64_t>(surf.np, 0)), 0.0);
  std::string text = reversed ? "Reversed\n" : "";
  text += std::string("Created by Kelmorant v") + SVERSION + " on " + wxNow().ToStdString();
  std::string bytes;
  for (const auto &[file, v] : value_out) {
    bytes.clear();
    if (dat && v->unit != no_header) bytes = header_bytes(v->unit, text);
    const double *a = *v->values ? v->values->get() : zeros.data();
    for (int64_t i = 0; i < surf.np; ++i)
      if (surf.points[i].state != state_cap) append_le_double(bytes, a[i]);
    file->stream().Write(bytes.data(), bytes.size());
  }

  std::vector<atomic_file *> set;
  for (const auto &f : files) {
    ok = f->finish() && ok;
    set.push_back(f.get());
  }
  // Every file opened: what fails now is the writing (a full disk, say).
  if (!ok || !commit_together(set)) return fail("Error writing binary thickness files");
  for (const wxString &path : stale)
    if (::unlink(path.fn_str()) != 0 && errno != ENOENT)
      return log_file_error("Error removing a thickness file these results do not hold", path, errno);
  filed_results = results_fingerprint();
}
