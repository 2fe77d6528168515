// The fitted shape model written into drawing objects: its sub-structures
// warped with the fit by a radial-basis function, its cross-sections with the
// frames as contours, or a copy of its surface with its fitting landmarks.

#include "surface/fit_model.h"

#include "core/contour.h"
#include "core/landmark.h"
#include "core/objects.h"
#include "core/ui_port.h"
#include "resources/curve_names.h"
#include "resources/landmark_lines.h"
#include "resources/object_bookkeeping.h"
#include "resources/object_lines.h"
#include "resources/res_catalogue.h"
#include "surface/ssm_controls.h"
#include "surface/surface_interp.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <wx/log.h>

namespace {

// The system is dense, so memory grows with the square of the node count: 10000 nodes need 10004 ×
// 10004 doubles, about 800 MB for the matrix alone.
constexpr long max_rbf_nodes = 10000;

// The warp: an affine part plus a sum of |p - x_k| over the nodes.
struct rbf_warp {
  std::vector<vertex3d> nodes;
  // Rows 0 to m - 1 hold the node weights, row m the constant and the last three the factors of x,
  // y and z; each column gives one output coordinate.
  Eigen::MatrixXd w; // (m + 4) × 3

  vertex3d operator()(const vertex3d &p) const {
    const size_t m = nodes.size();
    double out[3];
    for (int c = 0; c < 3; ++c) {
      double f = w(long(m), c) + w(long(m) + 1, c) * p.x + w(long(m) + 2, c) * p.y + w(long(m) + 3, c) * p.z;
      for (size_t k = 0; k < m; ++k)
        f += w(long(k), c) * (p - nodes[k]).length();
      out[c] = f;
    }
    return {out[0], out[1], out[2]};
  }
  // A direction at p carried through the warp over the length e.
  vertex3d carry(const vertex3d &p, const vertex3d &n, double e) const {
    // Subtracting two warped points cancels the translation and leaves the local change of
    // direction, including any bending between them.
    return ((*this)(p + n * e) - (*this)(p)).norm();
  }
};

// Whether the nodes span space: nodes in one plane leave the affine part open.
bool spans_space(const std::vector<vertex3d> &x) {
  if (x.size() < 4) return false;
  vertex3d c;
  for (const vertex3d &p : x)
    c += p;
  c = c / double(x.size());
  Eigen::Matrix3d cov = Eigen::Matrix3d::Zero();
  for (const vertex3d &p : x) {
    const Eigen::Vector3d d(p.x - c.x, p.y - c.y, p.z - c.z);
    cov += d * d.transpose();
  }
  const Eigen::Vector3d ev = Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(cov).eigenvalues();
  // Eigen returns the eigenvalues in ascending order, so this compares the thinnest direction with
  // the widest. They are squared lengths: 1e-12 means a thickness of about a millionth of the
  // width. The first test rejects nodes that all coincide.
  return ev(2) > 0 && ev(0) > ev(2) * 1e-12;
}

// Contours of the cross-section of the surface with frame i, each of at least
// two points; with bounds, only those wholly within a frame's width and height
// on either side of the frame.
std::vector<contour> frame_sections(const surface_interp &s, int frame, double tolerance, bool bounded) {
  std::vector<contour> out;
  const std::unique_ptr<contour_set> set = s.intersection_contour(frame, nullptr, 1, 0, tolerance);
  if (!set) return out;
  const double W = double(res->RES_BUF_WIDTH->read(nullptr)), H = double(res->RES_BUF_HEIGHT->read(nullptr));
  for (const contour &c : set->contours) {
    if (c.vertices.size() < 2) continue;
    // One vertex outside drops the whole contour. With a width of 640, x may run from -640 to
    // 1280.
    if (bounded && !std::all_of(c.vertices.begin(), c.vertices.end(), [&](const vertex2d &v) {
          return v.x >= -W && v.x <= 2 * W && v.y >= -H && v.y <= 2 * H;
        }))
      continue;
    out.push_back(c);
  }
  return out;
}

// Removes the object's curves and surface landmarks, its contours and surface.
void empty_object(int object) {
  curve_set *curves = res->RES_CURVE->read(nullptr);
  curves->erase(std::remove_if(curves->begin(), curves->end(), [&](const curve &c) { return c.object == object; }),
                curves->end());
  landmarks *list = res->RES_LANDMARKS->read(nullptr);
  // Only surface landmarks go; those of another kind stay even when they carry this object's
  // number.
  list->erase(std::remove_if(list->begin(), list->end(),
                             [&](const landmark_t &l) { return l.kind == LMARK_SURFACE && l.object == object; }),
              list->end());
  clear_object(false, true, true, object, -1, -1);
}

// Builds the object's surface of that kind, cuts it with every frame into the
// object, and stores it.
void build_object_surface(int object, surface_type_t type) {
  store_surface(object, nullptr);
  auto *made = new surface_interp(0, 0, 0, false, object, nullptr, type, -1);
  contour_object &record = res->RES_OBJECT->read(nullptr)[object];
  const long frames = res->RES_BUF_FRAMES->read(nullptr);
  for (long i = 0; i < frames; ++i)
    for (const contour &c : frame_sections(*made, int(i), 0.1, true))
      record.insert_at_frame(int(i), c);
  store_surface(object, made);
}

void finish_object(int object, const wxString &name) {
  contour_object &record = res->RES_OBJECT->read(nullptr)[object];
  record.name = kept_object_name(object, name);
  record.opacity = 0.5;
  updated_object(true, true, true, object, -1, -1, true);
  // Curves and landmarks were edited in place through pointers obtained by read, which announces
  // nothing, so the change is signalled here once the object is complete.
  res->LANDMARK->write_no_changeprocs(-1, -2, -2, -2);
  res->CURVE->write_no_changeprocs(-1, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
}

} // namespace

// Sub-structure j goes into object first + j. The result is the index of the sub-structure that
// supplied the nodes, or -1 after a warning; every such exit comes before the first object is
// emptied, so a failure leaves the drawing as it was.
int fit_model::interpolate_substructure(int first) {
  surface_interp **slots = res->RES_SURFACE->read(nullptr);
  if (!slots[user_objects]) {
    wxLogWarning("First load a shape model\n");
    return -1;
  }
  if (res->RES_BUF_FRAMES->read(nullptr) == 0) {
    wxLogWarning("First load a data set\n");
    return -1;
  }
  const ssm_object_t &M = model_object;
  // A sub-structure with the model's own counts of points and triangles is taken to share its
  // vertex numbering, which is what lets vertex b of one be paired with vertex b of the other. If
  // several match, the last is used.
  int node_sub = -1;
  for (size_t j = 0; j < substructures.size(); ++j)
    if (long(substructures[j].points.size()) == M.n_points && long(substructures[j].triangles.size()) == M.n_triangles)
      node_sub = int(j);
  if (node_sub < 0) {
    wxLogWarning("No matching sub-structure surface found\n");
    return -1;
  }
  const ssm_substructure_t &ns = substructures[size_t(node_sub)];
  rbf_warp warp;
  std::vector<vertex3d> y;
  for (long b = 0; b < M.n_points && size_t(b) < M.warped_points.size(); ++b)
    if (ns.is_rbf_node[size_t(b)]) {
      warp.nodes.push_back(ns.points[size_t(b)]);
      // The warp leads from the sub-structure's file coordinates straight to the fitted position
      // in drawing units, so the registration and the division by 10 are already part of it.
      y.push_back(registration * M.warped_points[size_t(b)] / 10.0);
    }
  const long m = long(warp.nodes.size());
  if (m > max_rbf_nodes) {
    wxLogWarning("Too many RBF nodes\n");
    return -1;
  }
  if (m <= 2 || !spans_space(warp.nodes)) {
    wxLogWarning("Insufficient RBF nodes\n");
    return -1;
  }
  // The objects must end below user_objects, because that slot holds the shape model itself.
  if (first < 0 || first + long(substructures.size()) > user_objects) {
    wxLogWarning("Not enough objects for the sub-structures\n");
    return -1;
  }
  // Distances between nodes fill the upper left block, and the affine terms border it. The last
  // four right-hand rows stay zero, which makes the node weights sum to zero and cancel against x,
  // y and z, so the affine part is determined uniquely. Five nodes give a 9 × 9 system.
  Eigen::MatrixXd A = Eigen::MatrixXd::Zero(m + 4, m + 4), rhs = Eigen::MatrixXd::Zero(m + 4, 3);
  for (long k = 0; k < m; ++k) {
    for (long l = 0; l < m; ++l)
      A(k, l) = (warp.nodes[size_t(k)] - warp.nodes[size_t(l)]).length();
    const double row[4] = {1, warp.nodes[size_t(k)].x, warp.nodes[size_t(k)].y, warp.nodes[size_t(k)].z};
    for (int a = 0; a < 4; ++a)
      A(k, m + a) = A(m + a, k) = row[a];
    rhs(k, 0) = y[size_t(k)].x;
    rhs(k, 1) = y[size_t(k)].y;
    rhs(k, 2) = y[size_t(k)].z;
  }
  ui().progress_begin("Sub-structure interpolation\n", "", int(substructures.size()) + 1, false);
  ui().progress_update(0, "Calculating RBF weights");
  // The diagonal of the distance block is zero and the matrix is indefinite, so the solver needs
  // row exchanges; a Cholesky factorisation would not do. This one does not report a singular
  // matrix, hence the check that follows.
  warp.w = A.partialPivLu().solve(rhs);
  // A singular system (two nodes at one place, say) can still give finite
  // weights; the nodes would then not land on the model.
  const double miss = (A * warp.w - rhs).norm();
  // Written as a negated comparison so that a miss that is not a number fails too. The limit grows
  // with the data: a right-hand norm of 500 allows 0.0005.
  if (!warp.w.allFinite() || !(miss <= 1e-6 * std::max(1.0, rhs.norm()))) {
    ui().progress_end();
    wxLogWarning("Insufficient RBF nodes\n");
    return -1;
  }

  const int count = int(substructures.size());
  for (int j = 0; j < count; ++j) {
    const ssm_substructure_t &s = substructures[size_t(j)];
    const int o = first + j;
    ui().progress_update(j + 1, wxString::Format("Applying RBF to surface %i of %i", j + 1, count));
    // build_object_surface is given only an object number and a kind, no points, so the warped
    // mesh is placed in this member first and cleared once the object is finished.
    substructure = ssm_object_t();
    for (const vertex3d &p : s.points)
      substructure.warped_points.push_back(warp(p));
    substructure.triangles = s.triangles;
    substructure.n_points = long(s.points.size());
    substructure.n_triangles = long(s.triangles.size());
    // This has to come before the curves and landmarks are added, since it removes everything of
    // those kinds that belongs to the object.
    empty_object(o);
    // The first triangle's edge serves as the step for carrying normals, so the step suits the
    // mesh whatever units its file uses.
    const double e = s.triangles.empty()
                         ? 0.0
                         : (s.points[size_t(s.triangles[0][0])] - s.points[size_t(s.triangles[0][1])]).length();
    curve_set *curves = res->RES_CURVE->read(nullptr);
    for (const ssm_substructure_curve_t &c : s.curves) {
      curve made;
      for (size_t k = 0; k < c.points.size(); ++k) {
        const vertex3d n = k < c.normals.size() ? c.normals[k] : vertex3d();
        made.points.push_back({warp(c.points[k]), warp.carry(c.points[k], n, e), 0});
      }
      made.closed = c.closed == 1;
      made.name = c.name;
      made.object = o;
      name_new_curve(*curves, &made, "in ply file " + s.file_name);
      curves->push_back(made);
    }
    build_object_surface(o, surface_type_t::substructure);
    auto *list = res->RES_LANDMARKS->read(nullptr);
    for (const ssm_substructure_landmark_t &l : s.landmarks)
      add_new_landmark(*list, warp(l.position), warp.carry(l.position, l.normal, e), o, l.name,
                       "in ply file " + s.file_name);
    finish_object(o, "interpolated " + s.name);
    substructure = ssm_object_t();
  }
  ui().progress_end();
  return node_sub;
}

void fit_model::contours_to_object(int object) {
  surface_interp **slots = res->RES_SURFACE->read(nullptr);
  if (!slots[user_objects]) {
    wxLogWarning("First load a shape model\n");
    return;
  }
  if (object < 0 || object >= user_objects) return;
  const ssm_controls &page = ssm_page();
  const int choice = page.frames_choice();
  const long step = std::max(1, page.every()); // the slider never gives less
  const double tolerance = page.accuracy() / 10.0;
  const long c = res->RES_BUF_CURRENT_FRAME->read(nullptr), frames = res->RES_BUF_FRAMES->read(nullptr);
  contour_object &record = res->RES_OBJECT->read(nullptr)[object];
  for (long i = 0; i < frames; ++i) {
    // Choice 1 covers the frames up to the current one, choice 2 those from it onwards, and other
    // values all frames. Frames left out here keep their contours.
    if ((choice == 1 && i > c) || (choice == 2 && i < c)) continue;
    // Clearing comes before the step test, so frames between the steps end up empty and contours
    // from an earlier, denser run do not linger.
    clear_object(false, true, false, object, i, -1);
    // Steps are counted from the current frame, which is therefore always cut: at frame 10 with a
    // step of 4, frames 2, 6, 10 and 14 are among those filled. A negative difference is no
    // trouble, as only a zero remainder matters.
    if ((i - c) % step != 0) continue;
    for (const contour &k : frame_sections(*slots[user_objects], int(i), tolerance, false))
      record.insert_at_frame(int(i), k);
    updated_object(false, true, false, object, i, -1, true);
  }
  base_res_t::make_pending_writes_happen();
}

void fit_model::map_surface(int object) {
  surface_interp **slots = res->RES_SURFACE->read(nullptr);
  // The triangles are needed as well as the surface, because the first one supplies the step
  // length below.
  if (!slots[user_objects] || model_object.triangles.empty()) {
    wxLogWarning("First load a shape model\n");
    return;
  }
  if (object < 0 || object >= user_objects) return;
  empty_object(object);
  build_object_surface(object, from_model);
  const matrix16d &R = registration;
  const std::vector<vertex3d> &W = model_object.warped_points, &N = model_object.warped_normals;
  const ssm_triangle_t &t0 = model_object.triangles[0];
  const double e = (R * W[size_t(t0[0])] - R * W[size_t(t0[1])]).length();
  auto *list = res->RES_LANDMARKS->read(nullptr);
  for (const ssm_landmark_t &l : landmarks) {
    if (l.index < 0 || size_t(l.index) >= W.size() || size_t(l.index) >= N.size()) continue;
    // Moving both ends of the normal through the registration cancels its translation but keeps
    // rotation, scale and mirroring. The difference is then brought to unit length, so the step
    // does not affect the direction.
    const vertex3d P = R * W[size_t(l.index)] / 10.0, Q = R * (W[size_t(l.index)] + N[size_t(l.index)] * e) / 10.0;
    add_new_landmark(*list, P, (Q - P).norm(), object, "fitted " + l.name, "of the shape model");
  }
  finish_object(object, "fitted shape model");
}
