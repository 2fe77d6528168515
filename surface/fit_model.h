#pragma once
// The statistical shape model held by RES_FIT_MODEL, one for the whole run,
// with the state of fitting it to one data set: the model mesh (rigid and
// warped), its shape modes, its fitting landmarks and sub-structures, the
// implant electrode parameters, the target points with their search grid, and
// the model-to-data registration. Everything here is in millimetres except
// the sub-structures, held in centimetres. The model is shown as object 200.

#include "core/geometry.h"

#include <array>
#include <cstdint>
#include <vector>
#include <wx/string.h>

// Three vertex indices from 0, in the order of the file.
using ssm_triangle_t = std::array<long, 3>;

// One point set with its geometry: the model mesh or the target points.
struct ssm_object_t {
  vertex3d centroid;
  matrix16d centroid_forward; // translation by the centroid
  matrix16d centroid_inverse; // translation by minus the centroid
  vertex3d bbox_min, bbox_max;
  float radius = 0; // largest distance of a point from the centroid
  // What the geometry and the searches use: the model's warped_points, the
  // target's rigid_points. Whoever resizes those lists points these again.
  vertex3d *points = nullptr;
  vertex3d *normals = nullptr;

  std::vector<vertex3d> warped_points;    // model: the current, deformed positions
  std::vector<vertex3d> rigid_points;     // model: without local deformation; target: the target points
  std::vector<vertex3d> warped_normals;   // model: unit normals of warped_points; target: the points' normals
  std::vector<vertex3d> rigid_normals;    // model: normals of the rigid shape
  std::vector<vertex3d> landmark_targets; // per vertex, the placed landmark matched to it
  std::vector<bool> has_landmark_target;  // per vertex, whether landmark_targets holds one
  std::vector<ssm_triangle_t> triangles;

  // Model: per vertex, its closest target point and the squared distance to it
  // (mm², 1e10 when none lies within the search range).
  std::vector<long> closest_index;
  std::vector<double> closest_dist_sq;
  // Model: the squared range of the last closest-point search; -1 while none has run.
  double closest_range_sq = -1;

  long n_points = 0;
  long n_normals = 0;
  long n_triangles = 0;
};

// A model fitting landmark: the model vertex that carries it, and the placed
// landmark of the same name once matched.
struct ssm_landmark_t {
  wxString name;
  long index = 0;
  vertex3d model_position; // mm
  vertex3d data_position;  // mm
  bool found = false;
};

struct ssm_substructure_curve_t {
  std::vector<vertex3d> points; // cm
  std::vector<vertex3d> normals;
  int64_t closed = 0; // 1 closed, 0 open
  wxString name;
};

struct ssm_substructure_landmark_t {
  vertex3d position; // cm
  vertex3d normal;
  wxString name;
};

// A mesh carried along with the model and warped with the fit (cm).
struct ssm_substructure_t {
  std::vector<vertex3d> points;
  std::vector<bool> is_rbf_node; // per vertex: a node of the radial-basis warp
  std::vector<ssm_triangle_t> triangles;
  std::vector<ssm_substructure_curve_t> curves;
  std::vector<ssm_substructure_landmark_t> landmarks;
  wxString name;
  wxString file_name; // full path of its mesh file
};

class fit_model {
public:
  fit_model();
  fit_model(const fit_model &) = delete;
  fit_model &operator=(const fit_model &) = delete;

  ssm_object_t model_object;
  ssm_object_t target_object;
  // The closest-point search grid over the target points: grid_size³ cells of
  // grid_cell mm, each the indices of the target points inside it.
  static constexpr int grid_size = 100;
  double grid_cell = 0;
  std::vector<std::vector<long>> grid;
  // Per model vertex, its local rigid transform (x, y, z mm, azimuth,
  // elevation, roll degrees) and the vertices within lad_radius; empty until
  // a local fit has run.
  std::vector<std::array<double, 6>> lad_params;
  std::vector<std::vector<int>> lad_neighbours;
  bool rigid_only = true; // the warped positions equal the rigid ones

  // The cochlear implant electrode array (mm).
  int n_electrodes = 0;
  double electrode_radius = 0;
  double lead_radius = 0;
  double insertion_length = 0; // of the first electrode; the implant's one shape parameter
  std::vector<double> electrode_lengths;
  std::vector<double> electrode_separations;

  unsigned int n_landmarks_found = 0;
  ssm_object_t *target = &target_object;
  ssm_object_t *model = &model_object;
  int n_fit_modes = 0;    // modes a surface fit adjusts (0: pose and scale only)
  int n_modes = 0;        // modes loaded
  matrix16d registration; // model mm to data mm
  int lad_vertex = 0;
  bool mirrored = false;  // the registration includes a reflection
  bool reflected = false; // the model file declares its sub-structures mirrored
  bool implant = false;

  // The mode file: the mean shape (x, y, z of each vertex in turn), one
  // eigenvalue per mode, and one basis row per variable of n_modes values.
  std::vector<float> ssm_mean;
  std::vector<float> ssm_eigenvalues;
  std::vector<std::vector<float>> ssm_basis;

  double lad_radius_hint = 1.0;
  double lad_radius = 0;
  // Search-range slider units per millimetre of the closest-point search.
  double search_range_scale = 10.0;
  double landmark_weight = 0;

  std::vector<ssm_landmark_t> landmarks;
  std::vector<ssm_substructure_t> substructures;
  // The sub-structure being turned into a surface: its points warped onto the
  // current fit (cm), their count and its triangles.
  ssm_object_t substructure;

  // Back to the empty model; the model surface (entry 200) goes with a
  // SURFACE change. Target points, grid and implant parameters stay.
  void reset_model();
  // Centroid, its translations, bounding box and radius of the record's points.
  void find_surface_geometry(ssm_object_t *o);
  // Unit vertex normals of the record's warped points from its triangles.
  void set_warped_normals(ssm_object_t *o);

  // Loads a model: the PLY mean mesh with its parameter comments, the mode
  // file beside it (".ssm" for ".ply") and the sub-structure meshes it names.
  // 0 loaded (with or without modes), 1 the mesh file or its parameters
  // failed, 2 the mode file failed; after 1 or 2 the model is empty.
  int parse_ply_and_ssm_files(const wxString &path);
  // Reads the sub-structure's mesh file (named by its file_name) into it;
  // -1 when the file fails.
  int parse_substructure_file(ssm_substructure_t *sub);

  // The implant electrode array: a tube of 12-vertex rings along a fixed
  // cochlear spiral. The spiral step from angle theta (degrees) whose chord
  // is `chord` mm, and the ring frame there (z along the chord).
  static void cochlear_spiral(double theta, double chord, double *step, matrix16d *frame);
  // One ring's step to the next ring and radius, for that insertion length.
  void get_local_implant_geometry(int ring, double insertion, double *step, double *radius) const;
  // Makes the tube and its landmarks (rebuild), moves the tube to the spiral
  // for a new insertion length (neither flag), or sets only the landmarks'
  // vertex numbers again.
  void generate_electrode_array(double insertion, bool rebuild, bool landmarks_only);
  // Lays the tube again along its deformed centre line with the nominal ring
  // spacing and radii, in warped_points.
  void sanitize_electrode_array();
  int implant_rings() const { return 6 * n_electrodes + 20; }

  // Target points and the closest-point search.
  // Replaces the target points by the contour points of the object in every
  // posed frame, with in-plane normals, and restarts the correspondences.
  void points_from_object(int object);
  // Restarts the correspondences after the target points changed: geometry,
  // grid, search range (to its maximum when asked), closest points, redraw.
  void new_icp_points(bool range_to_max);
  // Cell size, search range scale, the slider's range and label, and the grid.
  void populate_hash_grid();
  // The closest target point of every model vertex within the search range.
  void find_closest_hr_points();
  // After the search range slider moved: searches again when it grew.
  void new_search_range();
  // The search range in mm that the slider sets.
  double search_range_mm() const;

  // Fitting to landmarks.
  // Matches the fitting landmarks to the placed landmarks by name; true when
  // at least two are found. With report false a shortage is silent.
  bool check_for_landmarks(bool report);
  // The fitting landmark to place next, or "none".
  wxString next_unidentified_landmark() const;
  // Pose and scale (implant: insertion length) from the placed landmarks.
  void fit_to_landmarks();
  // The registration becomes m scaled by the factor about the model centroid
  // (the implant changes its insertion length instead).
  void set_scaled_registration_matrix(matrix16d m, double scale);
  // Mirrors the model in its x direction through its centroid.
  void reflect_registration_matrix();
  // Rebuilds the model surface (entry 200) and raises SURFACE for it.
  void refresh_model_surface();

  // Fitting to surfaces.
  // Back to the rigid shape unless the settings keep the warp.
  void reset_nonrigid();
  // One iteration of the surface fit: pose and scale, modes, or local.
  void DoICP();
  // What the residual functions read, copied in before each minimisation:
  // the squared search range (mm²), the registration type and the modes a
  // global fit adjusts (n_fit_modes, never more than were loaded).
  double fit_range_sq = 0;
  int fit_type = 0;
  int fit_modes = 0;

  // Output to objects.
  // Warps every sub-structure into objects first, first + 1, ...; the index
  // of the node sub-structure, or -1 when nothing was done.
  int interpolate_substructure(int first);
  // Replaces the object's contours by cross-sections of the fitted surface.
  void contours_to_object(int object);
  // Makes the object a copy of the fitted model with its landmarks.
  void map_surface(int object);

private:
  // Empties the record's per-vertex lists and triangles.
  static void clear_mesh(ssm_object_t &m);
  // Replaces entry 200 of RES_SURFACE by the model's surface (red, opaque)
  // and raises SURFACE for it.
  void show_model_surface();
};

// The residual functions handed to dq_lmdif: the landmark fit, the global
// surface fit and the local fit of one neighbourhood. They reach the model
// through RES_FIT_MODEL and always return 0.
int ssm_error_fit_lm(long *m, long *n, double *x, double *fvec, long *iflag);
int ssm_error_reg(long *m, long *n, double *x, double *fvec, long *iflag);
int ssm_error_lad_reg(long *m, long *n, double *x, double *fvec, long *iflag);

// The closest-point walk: every cell offset within 8 cells whose smallest
// possible distance (in cell edges, rounded to six decimals) is at most 7,
// nearest first, ties by dx, dy, dz.
struct hash_lut_t {
  int64_t dx, dy, dz;
  double min_dist;
};
constexpr size_t hash_lut_size = 2501;
extern const hash_lut_t *const hash_lut;

// Lets the catalogue make and free the record (before the catalogue is made).
void install_fit_model_record();
