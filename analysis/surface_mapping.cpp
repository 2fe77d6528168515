// Fitting the blurred layer model at every vertex of a surface and storing the
// results as the surface's per-vertex measures; in estimation mode also the
// histogram of peak densities over cortical mass, the blur sums and the
// running global density estimate.

#include "analysis/surface_mapping.h"

#include "analysis/density_estimate.h"
#include "analysis/noise_pooling.h"
#include "analysis/thickness.h"
#include "core/dynabuf.h"
#include "core/long_progress.h"
#include "core/no_value.h"
#include "core/objects.h"
#include "core/ordered_workers.h"
#include "core/ui_port.h"
#include "core/usable_cpus.h"
#include "resources/frame_pose.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"
#include "volume/dicom_utility.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

// Number of worker threads; 0 takes as many as usable_cpus() reports.
unsigned mapping_threads = 0;

namespace {

using stored_values::none;
// The fewest samples a measured line has: a profile that was never sampled is
// written as that many padding values.
constexpr long min_samples = 50;
// Vertices a worker fits before handing them over.
constexpr long vertices_per_run = 64;
// How far around a vertex, in pixels, the noise its fit is judged in is
// pooled: a few lines' widths, so that the lines pooled share few pixels,
// and well within the distance over which a scan's noise changes.
constexpr double noise_pool_pixels = 10;

// What one vertex's fit leaves for storing.
struct vertex_fit {
  // While false, take() stores nothing for the vertex, which keeps the initial values of its
  // arrays.
  bool measured = false; // not a cap point
  long frame = 0;
  vertex3d point, d1, d2; // handed to the fit (pixels; directions in frame axes)
  // The vertex's stored density when densities are known beforehand, else none.
  double known_density = none;
  // In cm, from vertex_extra, which is in mm.
  double offset_hint = 0;
  bool fitted = false;
  // Places along the fitted line in cm, as are sigma and the line length; storing turns them into
  // mm.
  double x0 = 0, x1 = 0, outer_layer_end = 0, inner_layer_start = 0, endo_edge = 0, sigma = 0;
  double a = 0, b = 0, c = 0, rms = 0;
  // An error of none means the fit did not determine that quantity, whatever its value field
  // holds.
  double thickness_error = none, outer_gap_error = none, inner_gap_error = none, blur_error = none, endo_error = none,
         density_b_error = none, density_c_error = none;
  // fraction is the vertex's place on the line as a part of line_length; nd is the cosine between
  // surface normal and line, which turns lengths along the line into lengths along the normal.
  double line_length = 0, fraction = 0, nd = 1;
  bool metal_found = false;
  bool sampled = false;
  fit_refusal refusal = fit_refusal::failed;
  std::vector<double> profile; // only when the line data are written
};

// The arrays a run makes, initialised.
void make_array(std::unique_ptr<double[]> &a, int64_t np, bool make, double initial) {
  // A measure that is not wanted is freed, not filled: a null array is how the storing code knows
  // the measure is not part of this run.
  if (!make) {
    a.reset();
    return;
  }
  a.reset(new double[(size_t)np]);
  for (int64_t i = 0; i < np; ++i)
    a[i] = initial;
}

// The settings are read once, before the workers start, so every vertex of a run is fitted and
// stored under the same ones.
struct mapping_flags {
  bool estimation, local_density, endo, outer, inner, metal;
  double b_setting, line;
  long type;
};

// Steps after a fit in mapping mode: the vertex's measures.
void store_mapping(surface_interp &s, int64_t i, const vertex_fit &f, const mapping_flags &m) {
  // Run before anything is stored, so a vertex whose fit fails is left at 0 and none in every
  // array that exists.
  auto clear = [&] {
    for (std::unique_ptr<double[]> *v :
         {&s.vertex_thickness, &s.vertex_density, &s.vertex_offset, &s.vertex_blur, &s.vertex_endocortical,
          &s.vertex_outer_gap, &s.vertex_inner_gap, &s.vertex_inner_density, &s.vertex_outer_density})
      if (*v) (*v)[i] = 0;
    for (std::unique_ptr<double[]> *e :
         {&s.vertex_thickness_error, &s.vertex_blur_error, &s.vertex_endocortical_error, &s.vertex_outer_gap_error,
          &s.vertex_inner_gap_error, &s.vertex_inner_density_error})
      if (*e) (*e)[i] = none;
  };
  const double nd = f.nd;
  const bool endo = s.vertex_endocortical && f.endo_error != none;
  // With a determined endocortical edge the cortex ends halfway between x1 and that edge: x0 =
  // 1.0, x1 = 1.3 and endo_edge = 1.5 give 0.4 cm, against 0.3 without it.
  const double L = endo ? (f.x1 + f.endo_edge) / 2 - f.x0 : f.x1 - f.x0;
  // A value and its error are made together, so testing the value array covers both. An error of
  // 0.1 is stored as 0.055; the added 0.005 keeps a determined error from being stored as 0.
  auto pair = [&](std::unique_ptr<double[]> &v, std::unique_ptr<double[]> &e, double error, double value) {
    if (!v) return;
    v[i] = error == none ? 0 : value;
    e[i] = error == none ? none : error / 2 + 0.005;
  };
  if (!m.estimation) {
    clear();
    if (!f.fitted || f.thickness_error == none) {
      // In this type a vertex without a fit still gets a thickness, a sixth of the line: 5 mm for
      // a line of 3 cm.
      if (m.type == 8) {
        s.vertex_thickness[i] = 10 * m.line / 6;
        s.vertex_thickness_error[i] = 0.0001;
      }
      return;
    }
    s.vertex_thickness[i] = std::fabs(nd * L * 10);
    // The thickness is marked as measured only if the cortical density was either set by the user
    // or determined by the fit.
    s.vertex_thickness_error[i] =
        m.b_setting == none && f.density_b_error == none ? none : f.thickness_error / 2 + 0.005;
    s.vertex_density[i] = f.b;
    // How far the outer edge lies from the vertex: on a 2 cm line with the vertex at 0.5 and x0 at
    // 0.9, the offset is 1 mm for nd = 1.
    s.vertex_offset[i] = nd * (f.line_length * f.fraction - f.x0) * 10;
    pair(s.vertex_blur, s.vertex_blur_error, f.blur_error, 10 * f.sigma);
    pair(s.vertex_endocortical, s.vertex_endocortical_error, f.endo_error, nd * (f.endo_edge - f.x1) * 10);
    pair(s.vertex_inner_density, s.vertex_inner_density_error, f.density_c_error, f.c);
    s.vertex_outer_density[i] = f.a;
    pair(s.vertex_outer_gap, s.vertex_outer_gap_error, f.outer_gap_error, nd * (f.x0 - f.outer_layer_end) * 10);
    pair(s.vertex_inner_gap, s.vertex_inner_gap_error, f.inner_gap_error, nd * (f.inner_layer_start - f.x1) * 10);
  }
}

// The estimation-mode cells.
struct estimation_cells {
  double *wd, *w, *wdd;
  density_results results;
  double *sums[5];
};

} // namespace

// An empty string means that thickness can be mapped; otherwise the text is the reason to show.
wxString mapping_refusal(bool pos_rec, bool image_data, long frames) {
  if (!image_data)
    return "Thickness is mapped over image data read from its own files; the frames of this document are 8-bit grey "
           "levels.";
  if (!pos_rec) return "Thickness is mapped over frames at known places; the frames of this document have none.";
  // calc_thickness compares the first two frames to find which way they are stacked, so one frame
  // is not enough.
  if (frames <= 1)
    return wxString::Format("Thickness is mapped over two frames or more; this document holds %li.", frames);
  return wxString();
}

wxString mapping_refusal() {
  resource_t &r = *res;
  return mapping_refusal(r.RES_POS_REC->read(nullptr), r.RES_BUF_DICOM->read(nullptr), r.RES_BUF_FRAMES->read(nullptr));
}

// Both thickness runs call this before touching a frame. It checks the counts against the
// containers before indexing, then that each frame has a pose, an image and 8-bit pixels, which it
// has window_dicom renew for 16-bit images.
bool frames_ready(long frames) {
  if (frames > (long)bufp->images.size() || frames > (long)bufp->positions.size()) return false;
  for (long f = 0; f < frames; ++f) {
    shared_image *im = bufp->images[(size_t)f].ptr;
    if (!bufp->pose_of(f) || !im) return false;
    if (im->pixels16) {
      // window_dicom works through pointers to these two, so copies of the fitting type are passed
      // and written back afterwards.
      long size = (long)im->size, stamp = (long)im->window_stamp;
      dicom_utility::window_dicom(im->pixels16, &im->pixels, &size, &stamp);
      im->size = size;
      im->window_stamp = stamp;
    }
    if (!im->pixels) return false;
  }
  return true;
}

// Set-up reads the settings and makes the arrays. A first pass on the workers measures the noise
// beside each vertex's line and pools it, a second fits the vertices, and take() stores the
// results in vertex order on the calling thread. With all fifteen cells given it also gathers the
// density histogram and blur sums; with one of them null it only maps.
void surface_interp::calc_thickness(double *weighted_density, double *bin_weight, double *weighted_square,
                                    double *density, double *density_var, double *background, double *background_var,
                                    double *blur, double *blur_var, double *sum_wz2, double *sum_ws2, double *sum_w,
                                    double *sum_ws2z2, double *sum_wz4, double *quality) {
  double *cells[] = {weighted_density, bin_weight, weighted_square, density, density_var, background,
                     background_var,   blur,       blur_var,        sum_wz2, sum_ws2,     sum_w,
                     sum_ws2z2,        sum_wz4,    quality};
  bool estimation = true;
  for (double *c : cells)
    estimation = estimation && c;
  if (!res || !bufp) return;
  resource_t &r = *res;
  if (!mapping_refusal().empty()) return;
  const long frames = r.RES_BUF_FRAMES->read(nullptr);
  if (!frames_ready(frames)) return;
  const int64_t np = surf.np;
  if (!surf.points || np <= 0) return;

  // World (cm) to each frame's own coordinates.
  std::vector<matrix16d> M((size_t)frames);
  for (long f = 0; f < frames; ++f)
    M[(size_t)f] = frame_to_world(bufp->pose_of(f), calibration).invertT();
  // The world origin's z grows from frame 0 to frame 1 when the frames are stacked against their
  // own z axis, as with planes at 0 and -0.1 seen from an axis pointing up. place() then mirrors
  // z.
  const bool flip_z = (M[1] * vertex3d()).z > (M[0] * vertex3d()).z;

  mapping_flags m;
  m.estimation = estimation;
  m.local_density = r.RES_THICKNESS_LOCAL_DENSITY->read(nullptr);
  m.endo = r.RES_THICKNESS_ENDO_MODEL->read(nullptr);
  m.outer = r.RES_THICKNESS_OUTER_LAYER->read(nullptr);
  m.inner = r.RES_THICKNESS_INNER_LAYER->read(nullptr);
  m.metal = r.RES_THICKNESS_METAL->read(nullptr);
  m.b_setting = r.RES_THICKNESS_B->read(nullptr);
  m.line = r.RES_THICKNESS_LINE->read(nullptr);
  m.type = r.RES_THICKNESS_TYPE->read(nullptr);
  const double xs = r.RES_XSCALE->read(nullptr), ys = r.RES_YSCALE->read(nullptr);
  const long output_data = r.RES_THICKNESS_OUTPUT_DATA->read(nullptr);
  const thickness_settings settings = read_thickness_settings();
  // Settings the measurement cannot use change nothing: no fit would be a
  // measurement of what they say.
  if (const std::string refused = thickness_setting_refusal(settings); !refused.empty()) {
    wxLogError("Thickness was not mapped: %s", wxString::FromUTF8(refused));
    return;
  }

  // Set-up.
  fwhm_pending = estimation && !m.local_density;
  reversed = r.RES_THICKNESS_REVERSE->read(nullptr);
  const long remembered_frame = r.RES_BUF_CURRENT_FRAME->read(nullptr);
  const long direction_mode = r.RES_THICKNESS_MAP_DIRECTION->read(nullptr);
  if (!estimation && (direction_mode == 1 || direction_mode == 2)) {
    standard_smooth_normals(100, m.line / 3);
  } else if (mapping_direction) {
    // Directions of an earlier run are dropped, and vertex_extra with them, because place() would
    // otherwise hand its distances to the fit as offset hints.
    mapping_direction.reset();
    vertex_extra.reset();
  }
  const bool directions = mapping_direction != nullptr;
  make_array(vertex_thickness, np, true, 0);
  make_array(vertex_thickness_error, np, true, none);
  if (!vertex_shown_value) vertex_shown_value.reset(new double[(size_t)np]());
  // With local density the array is input: its values are the densities the fits are given, so an
  // existing one must survive. A missing one is made with none, meaning no density is known.
  if (!m.local_density || !vertex_density) make_array(vertex_density, np, true, m.local_density ? none : 0);
  // Left null by an estimation run; calc_thickness_from_surface takes a present array as a sign of
  // fitted results to keep.
  make_array(vertex_offset, np, !estimation, 0);
  make_array(vertex_blur, np, true, 0);
  make_array(vertex_blur_error, np, true, none);
  make_array(vertex_inner_density, np, true, 0);
  make_array(vertex_inner_density_error, np, true, none);
  make_array(vertex_outer_density, np, true, 0);
  make_array(vertex_endocortical, np, m.endo, 0);
  make_array(vertex_endocortical_error, np, m.endo, none);
  make_array(vertex_outer_gap, np, !estimation && m.outer, 0);
  make_array(vertex_outer_gap_error, np, !estimation && m.outer, none);
  make_array(vertex_inner_gap, np, !estimation && m.inner, 0);
  make_array(vertex_inner_gap_error, np, !estimation && m.inner, none);

  estimation_cells e{};
  if (estimation) {
    e = {weighted_density,
         bin_weight,
         weighted_square,
         {density, density_var, background, background_var, blur, blur_var, quality},
         {sum_wz2, sum_ws2, sum_w, sum_ws2z2, sum_wz4}};
    static_max_bin = 0;
    static_wd = weighted_density;
    static_wdd = weighted_square;
    for (long j = 1; j <= density_bins; ++j) {
      // Bins are counted from 1 here, so the value is one past the index of the highest bin in use
      // and 0 when the histogram is empty.
      if (weighted_density[j - 1] > 0) static_max_bin = (double)j;
      // The end of an estimation run marks some bins by a negative weight; the sign has to go
      // before more weight is added.
      if (bin_weight[j - 1] < 0) bin_weight[j - 1] = -bin_weight[j - 1];
    }
  }

  // The line-data file, opened once for the run.
  std::unique_ptr<FILE, int (*)(FILE *)> line_data(nullptr, &std::fclose);
  // Calibrated like the settings' densities, for filling the record of a line that was not
  // sampled.
  const double padding = dicom_utility::dicom.padding * settings.hum + settings.hub;
  const wxFileName data_file = r.RES_ASCII_FILENAME->read(nullptr);
  if (!estimation && output_data >= 0 && !data_file.GetName().empty()) {
    const wxString base = wxFileName(data_file.GetPath(), data_file.GetName()).GetFullPath();
    wxLogMessage("Writing data to '%s_line_data.bin'.", base);
    // Opened for appending, so a further run adds its lines after those already in the file. If
    // opening fails the pointer stays null and the mapping goes on without writing.
    line_data.reset(std::fopen((base + "_line_data.bin").fn_str(), "a+b"));
  }

  // Progress.
  wxString name;
  if (object_no >= 0 && object_no < object_records) name = r.RES_OBJECT->read(nullptr)[object_no].name;
  const long divisor = progress_divisor((long)np);
  // The progress counts the vertices the result counts: caps are not measured.
  long to_measure = 0;
  for (int64_t k = 0; k < np; ++k)
    if (surf.points[k].state != state_cap) ++to_measure;
  ui_port &port = ui();
  port.progress_begin((estimation ? "Estimating density for " : "Mapping thickness over ") + name,
                      wxString::Format("Calculating thickness values close to point %i of %li.\n\n\n", 0, to_measure),
                      (int)(np / divisor), true);
  int64_t progress_watch = long_progress::clock_us(), estimate_watch = progress_watch;
  // The budget paces the redrawing of the views. A status above 3 stands for no density estimate
  // yet, which holds until the first one is made.
  long budget = 200, status = 4;
  const wxString units = r.RES_DICOM_UNITS->read(nullptr);
  // The vertices whose fit succeeded: the averages count no other.
  std::vector<char> fitted((size_t)np, 0);
  // The vertices measured, and of the others why each was not.
  long measured = 0, refused[fit_refusal_count] = {};

  // Where a vertex's lines lie: its frame, and the point and directions in
  // that frame's axes.
  auto place = [&](long i) {
    // Measured stays false in the result returned for a cap point, which both passes and take()
    // test before using anything else in it.
    vertex_fit f;
    const point_t &p = surf.points[i];
    if (p.state == state_cap) return f;
    f.measured = true;
    // The frame whose plane lies closest to the vertex is used; of two equally close the earlier
    // one stays.
    double best = none;
    for (long k = 0; k < frames; ++k) {
      const double z = std::fabs((M[(size_t)k] * p.pos).z);
      if (z < best) best = z, f.frame = k;
    }
    const matrix16d &T = M[(size_t)f.frame];
    // A zero vector is passed on as it is, since it has no direction to scale.
    auto normalised = [](vertex3d v) { return v.length2() > 0 ? v.norm() : v; };
    const vertex3d d1 = normalised(directions ? mapping_direction[i] : p.normal), d2 = normalised(p.normal);
    // Transforming a direction as if it were a point adds the frame's translation; subtracting the
    // transformed origin takes it out again.
    const vertex3d origin = T * vertex3d();
    vertex3d q = T * p.pos;
    q = {q.x / xs, q.y / ys, q.z / xs};
    f.d1 = T * d1 - origin;
    f.d2 = T * d2 - origin;
    // Point and directions are mirrored together, so the line keeps its course relative to the
    // frames.
    if (flip_z) q.z = -q.z, f.d1.z = -f.d1.z, f.d2.z = -f.d2.z;
    f.point = q;
    f.offset_hint = vertex_extra ? vertex_extra[i] / 10 : 0;
    // Read on a worker before take() overwrites the same entry, because a vertex is stored only
    // after its own fit has been handed over.
    if (!estimation && m.local_density) f.known_density = vertex_density[i];
    return f;
  };
  // Each vertex's fit is judged in the noise the scan shows around it, pooled
  // over the vertices within some pixels of it: the few dozen samples of its
  // own line put it anywhere from half to one and a half times that. The
  // lines beside each vertex's are sampled once, here.
  std::vector<side_noise> noise((size_t)np);
  {
    // Zero means no noise value: cap points and lines without enough side samples keep it, and the
    // pooled value is not written to them.
    std::vector<double> own((size_t)np, 0.0);
    std::vector<vertex3d> where((size_t)np);
    // Rounded up so that the last, shorter run is included: 130 vertices make runs of 64, 64 and
    // 2.
    const long runs = (long)((np + vertices_per_run - 1) / vertices_per_run);
    // Each run writes only to the entries of its own vertices, so the shared vectors need no lock.
    // The char handed back carries nothing.
    run_ordered<char>(
        runs, mapping_threads ? mapping_threads : usable_cpus(),
        [&](long run) {
          // One record per thread, reused from vertex to vertex; what is needed from it has to be
          // copied out before the next call.
          thread_local thickness record;
          const long first = run * vertices_per_run, last = std::min<long>((long)np, first + vertices_per_run);
          for (long i = first; i < last; ++i) {
            where[(size_t)i] = surf.points[i].pos;
            const vertex_fit f = place(i);
            if (!f.measured) continue;
            noise[(size_t)i] = record.noise_at_point(settings, f.frame, f.point, f.d1);
            own[(size_t)i] = noise[(size_t)i].one_line;
          }
          return char(1);
        },
        [](long, char) { return true; });
    // The radius is in cm like the positions: 10 pixels of 0.05 cm reach 0.5 cm. This has to be
    // complete before the fits start, as they read the noise.
    const std::vector<double> pooled =
        pool_noise(where, own, noise_pool_pixels * (xs + ys) / 2, mapping_threads ? mapping_threads : usable_cpus());
    // A line too few of whose side samples hold a value keeps none.
    for (int64_t i = 0; i < np; ++i)
      if (own[(size_t)i] > 0) noise[(size_t)i].one_line = pooled[(size_t)i];
  }

  // Every vertex's fit, on the workers.
  auto fit = [&](thickness &record, const vertex_fit &f, long i) {
    // The known density is handed to the fit in this mode, and neither the offset hint nor the
    // separate normal is used.
    if (!estimation && m.local_density)
      record.fit_at_point(settings, f.frame, f.point, f.d1, false, 0, vertex3d(), f.known_density, &noise[(size_t)i]);
    else
      record.fit_at_point(settings, f.frame, f.point, f.d1, false, f.offset_hint, directions ? f.d2 : vertex3d(), none,
                          &noise[(size_t)i]);
  };
  // Runs on a worker: places the vertex, fits it and copies out what storing needs, because the
  // thread's record is overwritten by its next vertex. Nothing shared is written here.
  auto prepare = [&](long i) {
    thread_local thickness record;
    vertex_fit f = place(i);
    if (!f.measured) return f;
    fit(record, f, i);
    f.fitted = record.fitted;
    f.x0 = record.outer_edge, f.x1 = record.inner_edge;
    f.outer_layer_end = record.outer_layer_end, f.inner_layer_start = record.inner_layer_start;
    f.endo_edge = record.endo_edge, f.sigma = record.blur;
    f.a = record.density_a, f.b = record.density_b, f.c = record.density_c, f.rms = record.rms;
    f.thickness_error = record.thickness_error, f.outer_gap_error = record.outer_gap_error;
    f.inner_gap_error = record.inner_gap_error, f.blur_error = record.blur_error;
    f.endo_error = record.endo_error, f.density_b_error = record.density_b_error;
    f.density_c_error = record.density_c_error;
    f.line_length = record.line_length, f.fraction = record.point_fraction;
    f.nd = record.normal.dot(record.direction);
    f.metal_found = record.metal_found;
    f.sampled = record.sampled;
    f.refusal = record.refusal;
    if (line_data && record.sampled)
      f.profile.assign(record.profile.begin(), record.profile.begin() + record.num_samples);
    // A line that could not be sampled still gets a record of padding values: 200 of them for an
    // output setting of 200, 50 for a setting of 20, none for 0.
    if (line_data && !record.sampled)
      f.profile.assign((size_t)(output_data > 0 ? std::max(output_data, min_samples) : 0), padding);
    return f;
  };

  // Storing, sums, progress and redisplay in vertex order, on this thread.
  auto take = [&](long i, vertex_fit f) {
    const int64_t now = long_progress::clock_us();
    bool renewed = false;
    // The last vertex forces a renewal, so the closing numbers are shown however little time has
    // passed.
    if (now - progress_watch > mapping_progress_us || i == np - 1) {
      progress_watch = now;
      renewed = true;
      const long at = measured; // those before this one
      wxString text;
      if (!estimation) {
        text = wxString::Format("Calculating thickness values close to point %li of %li.\n", at, to_measure);
      } else {
        // The global fit has a watch of its own, so it can run less often than the message;
        // between fits the last estimate is shown again.
        if (now - estimate_watch > mapping_estimate_us || i == np - 1) {
          estimate_watch = now;
          status = fit_global_density(bin_weight, e.results);
        }
        double in = 0, out = 0;
        // The blur comes out as a standard deviation, and 2.3548, or 2 * sqrt(2 ln 2), makes it a
        // full width at half maximum: 0.5 mm is shown as 1.18 mm.
        thickness::calc_blur(*sum_wz2, *sum_ws2, *sum_w, *sum_ws2z2, *sum_wz4, &in, &out);
        if (status > 3)
          text = wxString::Format("Calculating thickness values close to point %li of %li.\nNot enough information to "
                                  "determine density.\nEstimated FWHM blur is %.2lf mm (in), %.2lf mm (out).",
                                  at, to_measure, 2.3548 * in, 2.3548 * out);
        else
          text = wxString::Format(
              "Calculating thickness values close to point %li of %li.\nEstimated real cortical density is "
              "%.0lf+/-%.0lf %s (background %.0lf+/-%.0lf %s).\nEstimated FWHM blur is %.2lf (modelled) or %.2lf mm "
              "(in), %.2lf mm (out).",
              at, to_measure, *density, 2 * std::sqrt(*density_var), units, *background, 2 * std::sqrt(*background_var),
              units, 2.3548 * *blur, 2.3548 * in, 2.3548 * out);
      }
      // Returning false ends the ordered run; the vertices already taken stay stored and the
      // ending steps follow.
      if (!port.progress_update((int)(i / divisor), text)) {
        return false;
      }
    }
    // Tested after the progress, so that a stretch of cap points does not hold up the dialog or a
    // cancel.
    if (!f.measured) return true;
    fitted[(size_t)i] = f.fitted;
    ++measured;
    if (!f.fitted) ++refused[(int)f.refusal];

    // Redrawing is limited by its own cost. The first renewal uses up the starting 200 and
    // redraws; a redraw of 100 ms then sets the budget to 600, so the next comes three renewals
    // later. The vertex is fitted again into the displayed record, since the workers' records
    // belong to their threads.
    if (renewed && (budget -= 200) <= 0) {
      // The views follow the mapping: this vertex's frame and measurement.
      if (thickness *shown = r.RES_THICKNESS->read(nullptr)) fit(*shown, f, i);
      r.RES_BUF_CURRENT_FRAME->write_no_changeprocs(f.frame);
      r.RES_REDISPLAY_THICKNESS->write_no_changeprocs(-1, -2, -2, -2);
      base_res_t::make_pending_writes_happen();
      port.let_events_through();
      const int64_t later = long_progress::clock_us();
      budget = (long)(6 * ((later - progress_watch) / 1000));
      // Restarted after the redraw, so that the time it took does not bring on the next renewal.
      progress_watch = later;
    }

    if (!estimation) {
      store_mapping(*this, i, f, m);
      // Written here and not on the workers, which keeps the records in the file in vertex order.
      if (line_data && !f.profile.empty())
        std::fwrite(f.profile.data(), sizeof(double), f.profile.size(), line_data.get());
      return true;
    }
    // Estimation: blur sums, histogram and the stored measures.
    auto initial = [&] {
      vertex_thickness[i] = 0, vertex_thickness_error[i] = none, vertex_density[i] = 0;
      vertex_blur[i] = 0, vertex_blur_error[i] = none;
      vertex_inner_density[i] = 0, vertex_inner_density_error[i] = none, vertex_outer_density[i] = 0;
      if (vertex_endocortical) vertex_endocortical[i] = 0, vertex_endocortical_error[i] = none;
    };
    // Such a vertex tells nothing about the density sought: its fit failed, the density was fixed
    // by the setting, metal was found, or there is no residual. The negated test turns away a NaN
    // residual as well.
    if (!f.fitted || m.b_setting != none || !(f.rms > 0) || (m.metal && f.metal_found)) {
      initial();
      return true;
    }
    const bool endo = vertex_endocortical && f.endo_error != none;
    const double L = endo ? (f.x1 + f.endo_edge) / 2 - f.x0 : f.x1 - f.x0;
    const double t = std::fabs(f.nd * L * 10);
    // The floor keeps a blur of zero from being entered as such; z is the part of the line's
    // direction across the frames.
    const double s = std::max(10 * f.sigma, 0.0001), z = f.d1.z;
    // Precise blurs count most, and lines running across the frames count little: z = 0.5 halves
    // the weight and z = 1 cancels it. The 0.01 avoids a division by zero, and an error of none
    // leaves next to no weight.
    const double W = (1 - std::fabs(z)) * f.b * std::pow(2 / (0.01 + f.blur_error), 2);
    *sum_wz2 += W * z * z;
    *sum_ws2 += W * s * s;
    *sum_w += W;
    *sum_ws2z2 += W * (s * z) * (s * z);
    *sum_wz4 += W * z * z * z * z;
    // The background is the mean of the densities on the two sides of the cortex.
    const double bg = (f.a + f.c) / 2;
    // Lines within about 26 degrees of the frame's normal stay out of the histogram, though their
    // blur was summed above.
    if (std::fabs(z) < 0.9) {
      // Truncated towards zero, as a bin index is.
      const double kk = (f.b - bg) * t / 150 + 0.5;
      if (kk > -1 && kk < density_bins) {
        const long k = (long)kk;
        // The weight grows with the square of density over thickness error. Dividing
        // weighted_density by bin_weight gives a bin's mean density, and weighted_square is what
        // its spread follows from.
        const double w = std::pow(2 * f.b / (0.01 + f.thickness_error), 2);
        weighted_density[k] += f.b * w;
        weighted_square[k] += f.b * f.b * w;
        bin_weight[k] += w;
        // One past the bin's index, matching the count from 1 used in the set-up.
        if (k >= static_max_bin) static_max_bin = (double)(k + 1);
      }
    }
    vertex_thickness_error[i] = f.thickness_error / 2 + 0.005;
    // While the global density is pending the product is kept: a step of 1200 over 2 mm is stored
    // as 2400, with the background in vertex_density.
    vertex_thickness[i] = fwhm_pending ? (f.b - bg) * t : t;
    vertex_density[i] = fwhm_pending ? bg : f.b;
    auto pair = [&](std::unique_ptr<double[]> &v, std::unique_ptr<double[]> &err, double error, double value) {
      v[i] = error == none ? 0 : value;
      err[i] = error == none ? none : error / 2 + 0.005;
    };
    pair(vertex_blur, vertex_blur_error, f.blur_error, 10 * f.sigma);
    pair(vertex_inner_density, vertex_inner_density_error, f.density_c_error, f.c);
    vertex_outer_density[i] = f.a;
    if (vertex_endocortical)
      pair(vertex_endocortical, vertex_endocortical_error, f.endo_error, 10 * (f.endo_edge - f.x1));
    return true;
  };
  const unsigned threads = mapping_threads ? mapping_threads : usable_cpus();
  // The workers fit runs of neighbouring vertices: handing over one vertex at
  // a time cost a wake-up per vertex and, on a busy machine, stalled every
  // worker behind the one the scheduler had set aside, so that all cores
  // mapped no faster than one.
  const long runs = (long)((np + vertices_per_run - 1) / vertices_per_run);
  run_ordered<std::vector<vertex_fit>>(
      runs, threads,
      [&](long run) {
        const long first = run * vertices_per_run, last = std::min<long>((long)np, first + vertices_per_run);
        std::vector<vertex_fit> fits;
        fits.reserve((size_t)(last - first));
        for (long i = first; i < last; ++i)
          fits.push_back(prepare(i));
        return fits;
      },
      [&](long run, std::vector<vertex_fit> fits) {
        // The place within the run is turned back into the vertex's number. A refusal by take() is
        // passed on, so no later run is taken.
        for (size_t k = 0; k < fits.size(); ++k)
          if (!take(run * vertices_per_run + (long)k, std::move(fits[k]))) return false;
        return true;
      });

  // Ending steps, after a cancel too.
  if (estimation) {
    // The views followed the mapping through the frames; an estimation run puts the user's frame
    // back.
    r.RES_BUF_CURRENT_FRAME->write_no_changeprocs(remembered_frame);
    // A bin that holds weight while its static_w is zero is marked by a negative weight. The next
    // estimation run's set-up takes the sign off again.
    for (long k = 0; k < density_bins; ++k)
      if (bin_weight[k] != 0 && static_w[(size_t)k] == 0) bin_weight[k] = -bin_weight[k];
  }
  // A vertex counts where its fit succeeded and the thickness it stored is a
  // measurement, as the thickness files mark it.
  const auto valid = [&](int64_t i) { return fitted[(size_t)i] && vertex_thickness_error[i] != none; };
  // Averages the vertices that are valid and whose own error is determined, and gives none where
  // there are none, which avoids a division by zero.
  auto mean_of = [&](const double *values, const double *errors) {
    double sum = 0;
    long n = 0;
    for (int64_t i = 0; i < np; ++i)
      if (valid(i) && errors[i] != none) sum += values[i], ++n;
    return n > 0 ? sum / (double)n : none;
  };
  long valid_count = 0;
  for (int64_t i = 0; i < np; ++i)
    valid_count += valid(i);
  if (valid_count == 0) wxLogWarning("No valid thickness fit over %s - no averages were taken.", name);
  // Cap points are not in measured, and after a cancel neither are the vertices not reached, so
  // the warning speaks only of vertices that were tried.
  const long not_valid = measured - valid_count;
  // Type 8 is left out because store_mapping gives its failed vertices a set thickness.
  if (not_valid > 0 && m.type != 8) {
    // One count per reason; a fit that succeeded but stored no thickness
    // counts with those whose fit found no cortex.
    const wxString undetermined =
        wxString::Format("where the noise leaves the thickness undetermined to %.1f mm (two standard deviations)",
                         10 * thickness_precision);
    const std::pair<fit_refusal, wxString> reasons[] = {
        {fit_refusal::outside, "where the line, the cortex or a layer beside it lies outside the scan's data"},
        {fit_refusal::misfit, "where the model does not explain the line's samples within their noise"},
        {fit_refusal::no_cortex, "where no cortex stands out from the noise"},
        {fit_refusal::undetermined, undetermined},
        {fit_refusal::short_line, "where the line is too short to show the layers beside the cortex"},
    };
    wxString text = wxString::Format("Thickness over %s: %ld of %ld vertices measured. Not measured: ", name,
                                     valid_count, measured);
    long named = 0;
    for (const auto &[reason, words] : reasons) {
      text += wxString::Format("%ld %s, ", refused[(int)reason], words);
      named += refused[(int)reason];
    }
    // What the listed reasons leave over: with 30 vertices not valid and 22 named, 8 are reported
    // here.
    text += wxString::Format("%ld where the fit found no cortex.", not_valid - named);
    wxLogWarning("%s", text);
  }
  // An average is filled in only while it is none, so a value already there, set or averaged
  // earlier, is not replaced.
  if (r.RES_THICKNESS_C_AVERAGE->read(nullptr) == none)
    r.RES_THICKNESS_C_AVERAGE->write_no_changeprocs(
        mean_of(vertex_inner_density.get(), vertex_inner_density_error.get()));
  // The outer density has no error array of its own, so the thickness error decides which vertices
  // count.
  if (r.RES_THICKNESS_A_AVERAGE->read(nullptr) == none)
    r.RES_THICKNESS_A_AVERAGE->write_no_changeprocs(mean_of(vertex_outer_density.get(), vertex_thickness_error.get()));
  // The views have been showing single vertices' fits from the run; the record is cleared before
  // the redraw is requested.
  if (thickness *shown = r.RES_THICKNESS->read(nullptr)) shown->reset();
  r.RES_REDISPLAY_THICKNESS->write_no_changeprocs(-1, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
  port.progress_end();
}
