// Loading a shape model: the PLY mean mesh with its parameter comments, the
// sub-structure meshes it names and the mode file beside it. The model ends
// either loaded or empty.

#include "surface/fit_model.h"

#include "core/geometry_limits.h"
#include "core/objects.h"
#include "resources/res_catalogue.h"
#include "surface/mesh_readers.h"
#include "surface/model_files.h"
#include "surface/ply_file.h"
#include "surface/wrl_object.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

struct file_closer {
  void operator()(FILE *f) const { fclose(f); }
};
using file_ptr = std::unique_ptr<FILE, file_closer>;

struct ply_closer {
  void operator()(t_ply_ *p) const { ply_close(p); }
};
using ply_ptr = std::unique_ptr<t_ply_, ply_closer>;

// The vertex count the header declares.
long header_vertices(p_ply ply) {
  for (p_ply_element e = ply_get_next_element(ply, nullptr); e; e = ply_get_next_element(ply, e)) {
    const char *name = nullptr;
    long n = 0;
    if (ply_get_element_info(e, &name, &n) && name && std::string(name) == "vertex") return n;
  }
  return 0;
}

// Reads the body into w through the mesh callbacks: every vertex whole and
// every face a triangle of the mesh, as many as the header declares. The
// vertex count is the header's even when "x" is missing, so such a file reads
// no vertex and fails rather than loading an empty mesh its landmarks index.
bool read_mesh_body(p_ply ply, wrl_object &w) {
  w.n_points = header_vertices(ply);
  ply_set_read_cb(ply, "vertex", "x", ply_vertex_cb, &w, 0);
  ply_set_read_cb(ply, "vertex", "y", ply_vertex_cb, &w, 1);
  ply_set_read_cb(ply, "vertex", "z", ply_vertex_cb, &w, 2);
  w.n_triangles = ply_set_read_cb(ply, "face", "vertex_indices", ply_face_cb, &w, 0);
  return ply_read(ply) && int64_t(w.points.size()) == w.n_points && int64_t(w.triangles.size()) == w.n_triangles;
}

// The body of a model or sub-structure mesh did not read.
void warn_body(const wrl_object &w, const wxString &path) {
  if (w.pending.refused_value)
    wxLogWarning("Could not parse body of ply file %s: its points must be " GEOMETRY_RULE_TEXT, path);
  else
    wxLogWarning("Could not parse body of ply file");
}

ssm_triangle_t model_triangle(const wrl_triangle_t &t) { return {long(t.v[0]), long(t.v[1]), long(t.v[2])}; }

void raise_new_model() {
  res->RES_NEW_SHAPE_MODEL->write_no_changeprocs(-1, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
}

} // namespace

int fit_model::parse_ply_and_ssm_files(const wxString &path) {
  reset_model();
  file_ptr file(fopen(path.fn_str(), "rb"));
  ply_ptr ply(file ? ply_open_from_file(file.get(), nullptr, 0, nullptr) : nullptr);
  if (!ply) {
    wxLogWarning("Could not open ply file");
    return 1;
  }
  if (!ply_read_header(ply.get())) {
    wxLogWarning("Could not parse ply header");
    return 1;
  }

  model_header h;
  h.n_electrodes = n_electrodes;
  h.electrode_radius = electrode_radius;
  h.lead_radius = lead_radius;
  h.insertion_length = insertion_length;
  h.electrode_lengths = electrode_lengths;
  h.electrode_separations = electrode_separations;
  const wxString folder = wxFileName(path).GetPath();
  for (const char *c = ply_get_next_comment(ply.get(), nullptr); c; c = ply_get_next_comment(ply.get(), c))
    read_model_comment(h, ply_comment_text(c), folder);
  n_electrodes = h.n_electrodes;
  electrode_radius = h.electrode_radius;
  lead_radius = h.lead_radius;
  insertion_length = h.insertion_length;
  electrode_lengths = h.electrode_lengths;
  electrode_separations = h.electrode_separations;
  lad_radius_hint = h.lad_radius_hint;
  implant = h.implant;
  reflected = h.reflected;
  substructures = std::move(h.substructures);

  if (!implant) {
    drop_landmarks_outside(h, header_vertices(ply.get()));
    if (h.landmarks.size() < 2) {
      wxLogWarning("Insufficient model fitting landmarks\n");
      reset_model();
      return 1;
    }
    landmarks = std::move(h.landmarks);
  } else if (!implant_parameters_valid(h)) {
    wxLogWarning("Insufficient electrode parameters\n");
    reset_model();
    return 1;
  }
  // An implant's fitting landmarks are those of its generated tube.

  wrl_object w;
  const bool body = read_mesh_body(ply.get(), w);
  ply.reset();
  file.reset();
  if (!body) {
    warn_body(w, path);
    reset_model();
    return 1;
  }

  ssm_object_t &m = model_object;
  if (implant) {
    generate_electrode_array(insertion_length, true, false);
  } else {
    m.n_points = long(w.n_points);
    m.n_triangles = long(w.n_triangles);
    m.closest_index.assign(size_t(m.n_points), 0);
    m.closest_dist_sq.assign(size_t(m.n_points), 1e10);
    m.closest_range_sq = -1;
    m.rigid_points = w.points;
    m.warped_points = std::move(w.points);
    for (const wrl_triangle_t &t : w.triangles)
      m.triangles.push_back(model_triangle(t));
  }
  const size_t n = size_t(m.n_points);
  m.has_landmark_target.assign(n, false);
  m.landmark_targets.assign(n, vertex3d());
  m.n_normals = m.n_points;
  set_warped_normals(&m);
  m.rigid_normals = m.warped_normals;

  rigid_only = true;
  m.points = m.warped_points.data();
  m.normals = m.warped_normals.data();
  find_surface_geometry(&m);
  registration.identity();
  mirrored = false;

  std::erase_if(substructures, [this](ssm_substructure_t &s) { return parse_substructure_file(&s) != 0; });

  show_model_surface();
  lad_neighbours.assign(n, {});
  lad_params.assign(n, {0, 0, 0, 0, 0, 0});

  // The mode file is the model file with ".ply" (written just so, once) as ".ssm".
  wxString modes_path = path;
  if (modes_path.Replace(".ply", ".ssm") != 1) {
    wxLogWarning("Surface file suffix is not .ply");
    reset_model();
    return 1;
  }
  file_ptr modes(access(modes_path.fn_str(), R_OK) == 0 ? fopen(modes_path.fn_str(), "rb") : nullptr);
  if (!modes) {
    n_modes = 0;
    raise_new_model();
    return 0;
  }
  int count = 0;
  if (read_mode_file(modes.get(), 3 * int64_t(m.n_points), &ssm_mean, &ssm_eigenvalues, &ssm_basis, &count) != 0) {
    modes.reset();
    reset_model();
    return 2;
  }
  // The mean and the modes are mesh coordinates and their steps.
  bool usable = true;
  for (float v : ssm_mean)
    usable = usable && geometry_value_ok(v);
  for (const std::vector<float> &row : ssm_basis)
    for (float v : row)
      usable = usable && geometry_value_ok(v);
  if (!usable) {
    wxLogWarning("Could not use SSM file %s: its mean and basis values must be " GEOMETRY_RULE_TEXT, modes_path);
    reset_model();
    return 2;
  }
  n_modes = count;
  raise_new_model();
  return 0;
}

int fit_model::parse_substructure_file(ssm_substructure_t *sub) {
  file_ptr file(fopen(sub->file_name.fn_str(), "rb"));
  ply_ptr ply(file ? ply_open_from_file(file.get(), nullptr, 0, nullptr) : nullptr);
  if (!ply) {
    wxLogWarning("Could not open ply file");
    return -1;
  }
  if (!ply_read_header(ply.get())) {
    wxLogWarning("Could not parse ply header");
    return -1;
  }
  wxString mask;
  read_substructure_comments(ply.get(), *sub, &mask);
  wrl_object w;
  if (!read_mesh_body(ply.get(), w)) {
    warn_body(w, sub->file_name);
    return -1;
  }
  if (w.n_points < 3 || w.n_triangles < 1) {
    wxLogWarning("Insufficient points or triangles in ply file");
    return -1;
  }
  for (const vertex3d &p : w.points)
    sub->points.push_back(p / 10.0);
  sub->is_rbf_node.assign(sub->points.size(), true);
  if (int64_t(mask.length()) == w.n_points)
    for (size_t i = 0; i < mask.length(); ++i)
      if (mask[i] == '0') sub->is_rbf_node[i] = false;
  for (const wrl_triangle_t &t : w.triangles)
    sub->triangles.push_back(model_triangle(t));
  return 0;
}
