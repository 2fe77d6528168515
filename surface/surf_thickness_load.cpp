// Reading a saved set of thickness results back onto the surface they were
// measured on. Every check is made before anything changes, so a set that
// cannot be read leaves the surface's measures as they were.

#include "surface/surface_interp.h"
#include "surface/thickness_files.h"

#include "resources/res_catalogue.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr double no_error = 1e10;

// A measure of the set: its value file and, for a pair, its error file, in
// both name sets, and the arrays they fill.
struct measure_files {
  const char *dat, *dat_err, *old, *old_err; // null error names: no error file
  std::unique_ptr<double[]> surface_interp::*values;
  std::unique_ptr<double[]> surface_interp::*errors;
};

// The thickness errors with the thicknesses; with masses awaiting their blur
// correction instead; or alone beside densities.
const measure_files thickness_files = {"_thick_dat",
                                       "_thick_err",
                                       "_thickness",
                                       "_thick_err",
                                       &surface_interp::vertex_thickness,
                                       &surface_interp::vertex_thickness_error};
const measure_files mass_files = {"_mass_dat",
                                  "_thick_err",
                                  "_mass",
                                  "_thick_err",
                                  &surface_interp::vertex_thickness,
                                  &surface_interp::vertex_thickness_error};
const measure_files error_file = {nullptr,      "_thick_err", nullptr,
                                  "_thick_err", nullptr,      &surface_interp::vertex_thickness_error};

// The other measures, in the order the values of one vertex are read.
const measure_files measures[] = {
    {"_density_dat", nullptr, "_density", nullptr, &surface_interp::vertex_density, nullptr},
    {"_surface_dat", nullptr, "_surface", nullptr, &surface_interp::vertex_offset, nullptr},
    {"_seg_dat", nullptr, "_seg", nullptr, &surface_interp::vertex_extra, nullptr},
    {"_joint_dat", "_joint_err", "_joint", "_joint_err", &surface_interp::vertex_outer_gap,
     &surface_interp::vertex_outer_gap_error},
    {"_pore_dat", "_pore_err", "_pore", "_pore_err", &surface_interp::vertex_inner_gap,
     &surface_interp::vertex_inner_gap_error},
    {"_blur_dat", "_blur_err", "_gauss", "_gauss_err", &surface_interp::vertex_blur,
     &surface_interp::vertex_blur_error},
    {"_endo_dat", "_endo_err", "_endo", "_endo_err", &surface_interp::vertex_endocortical,
     &surface_interp::vertex_endocortical_error},
    {"_trab_dat", "_trab_err", "_trab_density", "_trab_density_err", &surface_interp::vertex_inner_density,
     &surface_interp::vertex_inner_density_error},
    {"_tissue_dat", nullptr, "_soft_density", nullptr, &surface_interp::vertex_outer_density, nullptr},
};

bool read_all(const wxString &path, std::string *bytes) {
  wxFFile f(path, "rb");
  if (!f.IsOpened()) return false;
  const wxFileOffset n = f.Length();
  if (n < 0) return false;
  bytes->resize(size_t(n));
  return f.Read(bytes->data(), bytes->size()) == bytes->size() && !f.Error();
}

// A measure whose files are in use, with their contents (no values for the
// errors alone).
struct loaded {
  const measure_files *m;
  std::string values, errors;
};

// The arrays a file set fills or, not in use, releases.
void release(surface_interp &s, const measure_files &m) {
  if (m.values) (s.*m.values).reset();
  if (m.errors) (s.*m.errors).reset();
}

} // namespace

void surface_interp::load_thickness(const wxFileName &name) {
  if (!res) return;
  const bool dat = name.GetName().EndsWith("_dat");
  const wxString stub = thickness_stub(name.GetName(), dat ? dat_value_suffixes : old_set_suffixes);
  auto path_of = [&](const char *suffix) { return wxFileName(name.GetPath(), stub + suffix, "bin").GetFullPath(); };
  auto there = [&](const measure_files &m) { return wxFileExists(path_of(dat ? m.dat : m.old)); };

  const wxString thick = path_of(dat ? thickness_files.dat : thickness_files.old);
  const wxString thick_err = path_of(dat ? thickness_files.dat_err : thickness_files.old_err);
  auto not_found = [&] {
    wxLogWarning("%s",
                 "Could not find binary thickness or error files\n\n" + thick + "\n" + thick_err + "\n\nfor reading.");
  };
  // A set of masses, or of densities alone, has no thickness file: older
  // readers do not take it for thicknesses.
  const bool masses = !there(thickness_files) && there(mass_files);
  const measure_files &first_files = there(thickness_files) ? thickness_files : masses ? mass_files : error_file;
  const measure_files &density_files = measures[0];
  if (!wxFileExists(thick_err) || (!first_files.values && !there(density_files))) return not_found();

  std::vector<const measure_files *> rows = {&first_files};
  for (const measure_files &m : measures)
    rows.push_back(&m);
  std::vector<loaded> in_use;
  for (const measure_files *m : rows) {
    const char *value_suffix = dat ? m->dat : m->old;
    const char *error_suffix = dat ? m->dat_err : m->old_err;
    if (value_suffix && !wxFileExists(path_of(value_suffix))) continue;
    if (error_suffix && !wxFileExists(path_of(error_suffix))) continue;
    loaded l{m, {}, {}};
    if ((value_suffix && !read_all(path_of(value_suffix), &l.values)) ||
        (error_suffix && !read_all(path_of(error_suffix), &l.errors))) {
      wxLogError("Error opening binary thickness files for reading.\n");
      return;
    }
    in_use.push_back(std::move(l));
  }

  const int64_t n = non_cap_vertices(surf);
  const size_t header = dat ? thickness_header_size : 0;
  const size_t expected = size_t(n) * 8 + header;
  // The first value file: the thicknesses, the masses or the densities. A
  // file gone since it was looked for leaves none.
  const auto first_values = std::find_if(in_use.begin(), in_use.end(), [](const loaded &l) { return l.m->values; });
  if (first_values == in_use.end()) return not_found();
  const std::string &first = first_values->values;
  // A file too short to hold the mark is not marked reversed.
  const bool marked_reversed = dat && first.size() > 19 && first[19] == 'R';
  for (const loaded &l : in_use)
    if (l.m->values && l.values.size() != expected) {
      // The count of the file that does not fit; none short of its header.
      const long count = std::max(0L, (long(l.values.size()) - long(header)) / 8);
      wxLogError("Binary thickness files contain %li values, whereas surface contains %li values.\n", count, long(n));
      return;
    }

  for (const measure_files *m : rows)
    release(*this, *m);
  release(*this, thickness_files);
  const size_t np = size_t(std::max<int64_t>(surf.np, 0));
  vertex_shown_value.reset(new double[np]());
  for (loaded &l : in_use) {
    if (l.m->values) (this->*l.m->values).reset(new double[np]);
    if (l.m->errors) (this->*l.m->errors).reset(new double[np]);
  }
  fwhm_pending = masses;
  reversed = marked_reversed;

  size_t k = 0; // the value's place among the non-cap vertices
  for (int64_t i = 0; i < surf.np; ++i) {
    const bool cap = surf.points[i].state == state_cap;
    for (loaded &l : in_use) {
      const size_t at = k * 8;
      if (l.m->values) (this->*l.m->values)[i] = cap ? 0.0 : le_double_at(l.values.data() + header + at);
      // An error file has no length of its own to check: what it cannot
      // supply reads as no measurement.
      if (l.m->errors)
        (this->*l.m->errors)[i] = cap || at + 8 > l.errors.size() ? no_error : le_double_at(l.errors.data() + at);
    }
    if (!cap) ++k;
  }
  filed_results = results_fingerprint(); // the files hold them as they are now

  thickness *fitter = res->RES_THICKNESS->read(nullptr);
  if (fitter && document_objects.reset_thickness) document_objects.reset_thickness(fitter);
  res->RES_REDISPLAY_THICKNESS->write_no_changeprocs(-1, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
}
