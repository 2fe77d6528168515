#pragma once
// One object's triangulated surface: the mesh with its volume, centroid and
// bounding sphere, and while it is built from contours the construction state
// (slices, grid, block storage). Construction runs entirely in the
// constructor; a cancelled or failed one leaves volume -1 and the creator
// discards the surface.

#include "core/band_workers.h"
#include "core/contour.h"
#include "core/geometry.h"
#include "core/surf_intersection.h"
#include "surface/contour_check.h"
#include "surface/lattice_grid.h"
#include "surface/slice_records.h"
#include "surface/surf_mesh.h"

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class wxFileName;
class wxOutputStream;
struct reslice_info;
struct ui_port;

class surface_interp {
public:
  // Builds the surface of object `object`. From contours (type 0): grid step
  // `step` pixels (at least 1), smoothing level `smooth` (0-5), peak priority
  // `prioritise` (bit 0 the body, bit 1 the holes), `cover` closes the object
  // at the frames beyond its first and last contoured ones. `progress` reports
  // progress and may cancel (null: neither). The other types copy the fitted
  // model, the import object, a cortical layer of object assoc's surface or
  // a model sub-structure; tests fill a surface with fill_direct.
  surface_interp(int step, int smooth, int prioritise, bool cover, int object, ui_port *progress, surface_type_t type,
                 int assoc);
  ~surface_interp();
  surface_interp(const surface_interp &) = delete;
  surface_interp &operator=(const surface_interp &) = delete;
  // A copy of the finished surface (mesh, measures, curve paths, settings),
  // for a step that edits a surface: the step stores the edited copy, so that
  // the surface as it was stays whole for Undo. Null when memory ran out.
  std::unique_ptr<surface_interp> copy() const;

  surf_t *get_surf() { return &surf; }
  int get_assoc_object_no() const { return assoc_object_no; }

  // A mesh that did not come from contours: points become ordinary (state 3),
  // triangles side triangles of type 0, then the volume is measured.
  void fill_direct(std::vector<point_t> points, std::vector<triangle_t> triangles);

  // Mesh record and block storage (surf_storage.cpp).
  void new_point(const point_t &p);
  // Stores t as it is (add_triangle orients and checks it).
  void store_triangle(const triangle_t &t);
  void set_block_sizes(int64_t nodes);
  void compact_storage();
  void tidy_surface_interp();

  // Normals, smoothing and volume (surf_normals.cpp, surf_volume.cpp).
  void recalc_normals();
  void laplacian_smooth_normals(int passes);
  void old_smooth();
  void old_smooth_const_normals();
  void triangle_volume();
  // Smoothing along the normals (surf_smooth.cpp): each vertex moves along its
  // own normal by the mean offset of its neighbours along their edges' mean
  // normals. Cap points stay, and so do the contour points of a surface from
  // contours (a derived layer's move only within their frame). With thickness
  // errors the vertices are weighted by them, missing values are filled in
  // from their neighbours first, and the errors are rewritten from the weights.
  void standard_smooth(int iterations);

  // Curve paths (surf_curves.cpp). Rebuilds curve_paths, one per curve of this
  // object in RES_CURVE: each point is bound again to the mesh along its
  // normal (the curve in RES_CURVE takes the new vertex) and the points are
  // joined over the mesh. reset clears the curves' split marks first (a new
  // surface); a curve the surface was split along keeps an empty path.
  // True when the object has a curve.
  bool update_intersections(bool reset);
  // The surface now belongs to `object`; its paths follow.
  void update_object(int object);
  // Replaces c's points by a path over the mesh from each point to the next
  // (and back to the first when closed), every vertex at most once. False
  // when c has fewer than three points, all on one vertex, a vertex out of
  // range, or a segment with no way over the mesh: c then keeps its points,
  // with the ends of the failing segment marked (vertex negated).
  bool cut_curve(curve *c) const;

  // Plane cuts of the finished mesh (surf_cut_rows.cpp, surf_cut_contours.cpp),
  // on the reslice plane when one is given, else on frame `frame` (-1 the
  // current frame). Neither changes the surface.
  // The sorted crossing columns of every sampled row (in units of step
  // pixels; consecutive pairs bound the inside spans): plane height / step + 1
  // rows, or (frame height - 1) / step + 1; offset moves a reslice plane along
  // its normal. Null when the plane is not available.
  std::unique_ptr<std::vector<std::vector<int32_t>>> intersection(int frame, reslice_info *plane, int step,
                                                                  double offset) const;
  // The cut as chained contours in plane pixels divided by step, simplified to
  // tolerance; plane_constant stands for a reslice plane's own. Empty when the
  // plane is not available.
  std::unique_ptr<contour_set> intersection_contour(int frame, reslice_info *plane, int step, double plane_constant,
                                                    double tolerance) const;

  // Slices, bounds and chamfer maps (surf_slices.cpp, surf_chamfer.cpp).
  void initialise_interp_sequence();
  void prepare_aligned_bound();
  void first_aligned_bound(image_slice_t *slice);
  void aligned_bounding_box(image_slice_t *prev, image_slice_t *cur);
  void plane_intersection(image_slice_t *prev, image_slice_t *cur);
  int near_intersection(double x, double y, double *ox, double *oy, const image_slice_t *slice) const;
  void chamfer_code(image_slice_t *slice);
  // The next slice's map: rasterised here, its chamfer transform started on
  // another thread (prepare), waited for and installed (take), or waited for
  // and dropped when construction ends early (drop).
  void prepare_next_map(image_slice_t &s);
  void take_next_map(image_slice_t &s);
  void drop_next_map();
  // The region map of a slice further on, rasterised on another thread
  // (start), and taken when its slice's turn comes, its failure logged then
  // (take: false when none was started for s).
  void start_region_ahead(image_slice_t &s);
  bool take_region_ahead(const image_slice_t &s, std::unique_ptr<int16_t[]> *map);

  // Peaks (surf_peaks.cpp) and the distance lookup (surf_distance.cpp).
  void extract_peaks(image_slice_t *slice);
  void peak_overlap(image_slice_t *prev, image_slice_t *cur);
  double peak_vector_avg(const image_slice_t *slice, double x, double y, double *vx, double *vy, int d16) const;
  int distance_field(const image_slice_t *slice, double &x, double &y, double rx, double ry) const;

  // Triangulation (surf_triangulate.cpp, surf_close_points.cpp, surf_tetrahedra.cpp).
  void triangulate_peak_distance_field(int a);
  void process_last_plane();
  // Points made apart from the mesh, numbered from 0, and the links to set
  // to their numbers once they are stored.
  struct made_points {
    std::vector<point_t> points;
    std::vector<std::pair<int64_t *, int64_t>> links;
  };
  void close_points(int64_t node, short j, short c, int_plane_t plane, short nx, vertex3d n, made_points &out) const;
  // The triangles go to out, in the order they are made.
  void form_tetrahedra(short j, short c, short nx, short ny, std::vector<triangle_t> &out) const;
  void form_tetrahedra_side(short j, short c, short nx, int_plane_t plane, std::vector<triangle_t> &out) const;
  static void tri_tetrahedra(short a, short b, short c, short d, int64_t e, int64_t f, int64_t g, int64_t h, int64_t i,
                             int64_t j, int o, std::vector<triangle_t> &out);
  static void tri_tetrahedra_side(short a, short b, short c, int64_t e, int64_t f, int64_t g, int64_t h, int64_t l,
                                  int64_t m, int o, std::vector<triangle_t> &out);

  // Built from other meshes (surf_from_mesh.cpp, surf_cortical.cpp).
  void build_from_model();
  void build_from_mesh();
  void build_substructure();
  void build_cortical_layer(ui_port *progress);
  void build_from_other(surface_type_t type, ui_port *progress);

  // Open edges and pieces (surf_edges.cpp, surf_patch.cpp). Vertices of an
  // imported mesh on an edge of an odd number of triangles get state 4.
  void label_edges();
  // The closed loops of boundary edges between vertices of state 1 and 4, each
  // from its smallest index along the triangles' own order; with half only
  // the first half of the points and triangles (one layer of a shell).
  // The old lists in loops are released; the caller owns the new ones.
  void find_edges(std::vector<std::vector<int64_t> *> &loops, bool half) const;
  // Moves the connected piece round hit.vertex into RES_WRL_OBJECT (mm); the
  // surface keeps the rest and loses its measures. False, nothing changed,
  // for no valid vertex or a piece whose contour vertices lack cap twins.
  bool patch_to_wrl_object(surf_intersection_t hit);
  // Splits the mesh along a closed curve path (surf_cut_surface.cpp): c is one
  // of curve_paths or a curve of this object in RES_CURVE.
  bool cut_surface(curve *c);
  // Writes the surface (layer 0) or one of its cortical layers (1 outer gap
  // edge, 2 outer edge, 3 inner edge, 4 inner gap edge) to out as VRML (2.0
  // or 1.0 by RES_VRML2_SURFACES; header: begin with the VRML header line) or
  // binary PLY, with the object's surface landmarks and curves, in
  // millimetres. Cap elements are left out with skip_caps or for an object
  // that is not solid. False when not everything reached the stream, or when
  // nothing was written because the layer's measures are missing.
  bool save_surface(wxOutputStream *out, bool header, bool ply, bool skip_caps, int layer);
  // Releases every per-vertex measure and the mapping directions.
  void release_measures();
  // Whether a set of thickness files can hold the measures: the thickness
  // errors with thicknesses, with masses still awaiting their blur
  // correction, or with densities alone (what the density estimate leaves).
  bool results_savable() const;
  // The measures as a set of binary files named from name's folder and stub
  // (surf_thickness_save.cpp), with the surface and, with layers and an
  // offset array, its outer and inner layer surfaces beside them. Asks once
  // before replacing (not in a script); the whole set is replaced or nothing,
  // files of the old set these measures do not hold removed with it.
  void save_thickness(const wxFileName &name, bool layers);
  // Reads such a set back (surf_thickness_load.cpp), in each of the forms
  // above: all measures are replaced, or, after a logged failure, nothing
  // changes.
  void load_thickness(const wxFileName &name);
  // The model blur along each non-cap vertex's normal from the fixed blur
  // settings, as "<stub>_normal_blur.bin" (surf_normal_blur.cpp).
  void save_normal_blur(const wxFileName &name);

  // The finished surface.
  double volume = 0.0; // cm^3; -1 after a cancelled or failed construction
  bool volume_valid = true;
  bool vbo_valid = false;
  vertex3d centre; // bounding box centre
  double radius = 0.0;
  vertex3d centroid;
  double compound_depth = 0.0;
  int compound_type = 0;
  std::vector<curve> curve_paths;
  int object_no = 0;
  int assoc_object_no = -1;
  bool shell = false;
  int64_t orientation_sum = -1;
  bool self_intersection_warned = false;
  bool low_resolution_warned = false;

  // Construction settings captured at the start.
  double xscale = 0.01, yscale = 0.01, zscale = 0.0;
  matrix16d calibration;
  int step = 1;
  int prioritise = 0;
  int smoothing = 0;
  bool seek_ridges = true, seek_valleys = true;
  bool quiet = false; // expert mode or a script: no low-resolution warning

  // Construction state.
  std::vector<image_slice_t> slices;
  std::unique_ptr<int16_t[]> next_map;
  std::future<void> next_map_done;
  struct made_region {
    std::unique_ptr<int16_t[]> map;
    std::string failure; // why there is no map; empty when none is missing
  };
  std::future<made_region> next_region;
  const image_slice_t *next_region_slice = nullptr;
  std::unique_ptr<lattice_grid> grid;
  std::unique_ptr<band_workers> workers; // null: one thread does every plane
  int16_t nx = 0, ny = 0, nz = 0;
  int16_t grid_x0 = 0, grid_y0 = 0, grid_x1 = 0, grid_y1 = 0;
  int64_t point_count = 0, point_block_size = 2048;
  int64_t triangle_count = 0, triangle_block_size = 4096;
  std::vector<std::unique_ptr<point_t[]>> point_blocks;
  std::vector<std::unique_ptr<triangle_t[]>> triangle_blocks;
  int planes_done = 0;
  int_plane_t plane_kind = first_plane;
  int parity = 0;
  vertex3d slice_z, slice_normal, prev_slice_normal;

  surf_t surf;

  // --- Colouring (surf_colour_thickness.cpp, surf_outliers.cpp) ---
  // The value of the shown thickness measure at each vertex, 0 where none;
  // present while a measure is shown, when the vertex greys are its colour
  // indices (1-255, 0 no value).
  std::unique_ptr<double[]> vertex_shown_value;
  bool measure_shown() const { return vertex_shown_value != nullptr; }
  // Colours the surface by measure `kind` (0 thickness, 1 mass, 2 density,
  // 3 blur, 4 endocortical, 5 inner density, 6 outer gap, 7 outer density,
  // 8 inner gap, 9 offset), rejecting outliers and, by RES_THICKNESS_SMOOTH,
  // filling holes and smoothing over the mesh. A kind whose arrays are
  // missing (or estimation results) is not coloured: the greys are compounded
  // from the image data, or 0. Each output given is set to null, then: vals
  // and offs receive the smoothed values (less the kind's zero) and offsets
  // when smoothing ran on a surface with offsets and both were asked for;
  // errs receives the errors (smoothed, or the kind's own with outliers at
  // 1e10). The caller frees them with delete[].
  void colour_thickness(long kind, double **vals, double **offs, double **errs);
  // out (np entries): true for every vertex to be treated as an outlier of
  // `kind` (folded displaced layers, too far from the surface or from a
  // second surface).
  void find_outliers(bool *out, long kind) const;
  // Smoothed (RES_THICKNESS_MAP_DIRECTION 1) or optimal (2) mapping
  // directions in mapping_direction, refined over at most `iterations`
  // iterations; `distance` (cm) is the inner depth while no mapping exists.
  // Other directions drop mapping_direction. Drops vertex_extra either way.
  void standard_smooth_normals(int iterations, double distance);
  // --- end of colouring ---

  // Slowest progress reporting: microseconds between updates (tests lower it).
  static long progress_interval_us;
  // The repair of faulty contours (tests put stand-ins in its place).
  static contour_repair repair_contours;

  // --- Measures mapped over the surface: one value per point, null until a
  // mapping or a thickness file fills them. ---
  std::unique_ptr<double[]> vertex_density;   // in the data's units
  std::unique_ptr<double[]> vertex_thickness; // mm
  std::unique_ptr<double[]> vertex_offset;    // surface to outer cortical edge along the mapping direction, mm
  std::unique_ptr<double[]> vertex_extra;
  std::unique_ptr<double[]> vertex_blur, vertex_blur_error;
  std::unique_ptr<double[]> vertex_endocortical, vertex_endocortical_error;
  std::unique_ptr<double[]> vertex_outer_gap, vertex_outer_gap_error; // mm
  std::unique_ptr<double[]> vertex_inner_gap, vertex_inner_gap_error; // mm
  std::unique_ptr<double[]> vertex_inner_density, vertex_outer_density;
  std::unique_ptr<double[]> vertex_inner_density_error; // of both the inner and the outer density
  // Per vertex, the direction thickness was mapped along; null: the normals.
  std::unique_ptr<vertex3d[]> mapping_direction;
  bool reversed = false; // thickness was mapped along reversed normals
  long shown_kind = 0;   // the measure last coloured
  // The thickness values still await their blur correction.
  bool fwhm_pending = false;
  // The fingerprint of the measures as they were last saved to or read from
  // a thickness file; none when they never were.
  std::optional<uint32_t> filed_results;
  // The fingerprint of the measures as they are: which are held, their values
  // per vertex, and the flags that say what the values mean.
  uint32_t results_fingerprint() const;
  // Measures are held that no thickness file holds as they are: the data file
  // does not keep them, so closing would lose them.
  bool results_unsaved() const;
  bool have_thickness() const { return vertex_thickness_error && !fwhm_pending; }
  bool have_density() const { return vertex_density && !fwhm_pending; }
  // The inverse-variance sums over the vertices whose error is valid (not
  // 1e10, above 0): sum of value/e^2 and of 1/e^2. False when either array is
  // null.
  bool calc_average_thickness(const double *values, const double *errs, double &sum, double &weight) const;
  // Turns the masses of an estimation run into thicknesses at cortical
  // density `density`; does nothing unless fwhm_pending is set.
  void correct_fwhm_thickness(double density);
  // Fits the layer model at every vertex and stores the measures (the
  // mapping, analysis/surface_mapping.cpp). With the fifteen estimation cells
  // given (density histogram, results, blur sums) it estimates the global
  // density instead; all null maps.
  void calc_thickness(double *weighted_density, double *bin_weight, double *weighted_square, double *density,
                      double *density_var, double *background, double *background_var, double *blur, double *blur_var,
                      double *sum_wz2, double *sum_ws2, double *sum_w, double *sum_ws2z2, double *sum_wz4,
                      double *quality);
  // Measures this surface against the surface of `object` (itself when that
  // object has none): per vertex the distance to its partner point (the same
  // vertex of a mesh of equal topology or of the other layer, else where the
  // line along the mapping direction meets the other surface, or the nearest
  // point of it), the thickness along the normal and the mean density along
  // the line. After a layer-model fit only the distances are added. Nothing
  // changes without positions, poses or images.
  void calc_thickness_from_surface(int object);
  // --- end of measures ---

  // ---- Picking and compounding image data (surf_pick.cpp, surf_compound.cpp) ----
  // The hit of the line through a and b on the mesh nearest to a (the line
  // runs both ways from a; on equal distances the earlier triangle), with its
  // distance from a in millimetres. False, outputs untouched, on a miss.
  bool surface_intersection(vertex3d a, vertex3d b, surf_intersection_t *hit, double *distance) const;
  // Appends every crossing of the line through a and b with the mesh (every
  // triangle is tried): its signed distance from a in millimetres (positive
  // towards b), position, interpolated normal, measuring direction, this
  // surface's object and a text naming the object, the depth and the shown
  // measure there (or the triangle and its corner weights when none is shown).
  // edge_bound > 0 caps how far from the line a triangle's first vertex may
  // lie and limits the reach to the thickness line. Then, with two entries or
  // more, sorts all entries, earlier calls' too, by distance, dropping an
  // entry within 1e-10 of the one kept before it.
  void report_intersecting_measurement(vertex3d a, vertex3d b, std::vector<double> &distances,
                                       std::vector<vertex3d> &positions, std::vector<vertex3d> &normals,
                                       std::vector<vertex3d> &directions, std::vector<int> &objects,
                                       std::vector<wxString> &texts, double edge_bound) const;
  // Every vertex grey from the frames sampled along its normal over
  // compound_depth: the maximum, minimum or mean by compound_type (0, 1, 2).
  // Progress and cancel through the ui port; a cancel keeps what was written.
  void colour_points();
  // compound_depth and compound_type from the Draw page's compounding
  // settings, read afresh (the creator calls it on each new surface).
  void set_compounding();
  // Thickness errors per vertex (1e10: no value). Present once thickness
  // results exist; compounding then leaves the grey values alone.
  std::unique_ptr<double[]> vertex_thickness_error;
  // ---- end of picking and compounding ----

  // The slices of the object's usable contour sets (a set on a frame outside
  // the frame buffer, or without a closed contour, has none), with a cover
  // slice on each side that has a frame beyond; false with fewer than two.
  bool make_slices(bool cover);
  // A landmark was made for faulty contours during this build.
  bool landmark_made = false;

private:
  struct copy_tag {};
  explicit surface_interp(copy_tag) {}
  void build_from_contours(bool cover, ui_port *progress);
  void prepare_slice_map(image_slice_t &s);
  const point_t &stored_point(int64_t i) const;
  // The values of node i on layer `layer` of v between slices a - 1 and a
  // (surf_nodes.cpp); they write node i only. node_geometry returns its sign.
  int node_geometry(int64_t i, double ax, double ay, int a, int layer, double *rx, double *ry) const;
  void node_distance(int64_t i, double ax, double ay, int a, int layer, int v, double rx, double ry) const;
  // Parallel frames without peak priority place every node straight through
  // both slices, so its place is worked out, never stored.
  bool fixed_places() const { return zscale != 0.0 && prioritise == 0; }
  node_place node_place_of(int64_t i, double ax, double ay) const;
  // Starts row c's active nodes on a new plane and, with compute, gives them
  // their values; returns the sum of the signs it set.
  int64_t compute_row(int c, int a, int layer, int v, bool compute) const;
  // The plane's passes (surf_triangulate.cpp): all node values, the owners of
  // the crossed edges, then the walk in grid order that makes points and
  // triangles.
  void compute_plane(int a, int layer, int v, bool compute);
  // work(item, first, end) for bands of rows first .. end - 1 covering rows
  // 0 .. rows - 1, on the workers when there are any.
  void share_rows(int rows, const std::function<void(long item, int first, int end)> &work);
  void own_row(int c);
  void walk_plane(bool compute);
};

// Appends t to out unless it repeats an index; flip exchanges its first and third.
void add_triangle(std::vector<triangle_t> &out, triangle_t t, int flip);

// The bound rule: an aligned extent lo..hi widened by one and a half double
// steps and snapped to multiples of 2 x step. False when a bound leaves 16 bits.
bool bound_rule(double lo, double hi, int step, int16_t *min, int16_t *max);

// Makes the catalogue release surfaces with their destructor.
void install_surface_record();
