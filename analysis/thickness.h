#pragma once
// The one cortical thickness measurement held by RES_THICKNESS: the bundle of
// lines laid through a surface point, the profile sampled along them, and the
// blurred layer model (or threshold estimate) fitted to it, with densities, blur,
// gaps and their uncertainties. The frame view, the 3D view, the Thickness page
// and the surface mapping all measure into it and read it.
//
// Inside a fit positions are sample indices along the line (0 at the start,
// outside the surface) and densities calibrated image values; results are
// stored in centimetres from the line start. Values of 1e10 stand for "none"
// (or "fitted" in a setting), 1e-4 for an uncertainty of a value that was given.

#include "core/geometry.h"
#include "volume/frame_steps.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// The settings a measurement reads, taken from the catalogue once per
// measurement so that fits on several threads never touch the catalogue.
struct thickness_settings {
  double line = 1.8;                   // line length, cm
  long width = 0;                      // W, half width of the bundle of lines
  long type = 0;                       // 8: the Offset technique, which samples nothing
  long output_data = -1;               // samples per line when positive
  bool in_frame = false;               // lines within the frame
  bool inner_layer = true;             // look for a layer inside the cortex
  bool outer_layer = true;             // and outside it
  bool reverse = false;                // the normal points inwards
  bool threshold = false;              // threshold estimate instead of the layer model
  bool endo_model = false;             // endocortical ramp
  bool fwhm = false;                   // cortical density is the profile's peak
  bool post_blur = true;               // density correction for a given blur
  bool de_from_ac = true;              // a lies beyond the outer layer, c beyond the inner
  bool metal = false;                  // metal detection
  double a = 1e10, b = 1e10, c = 1e10; // given densities, 1e10 fitted
  double a_average = 1e10, c_average = 1e10;
  double gauss = 1e10, rect = 0; // in-plane and out-of-plane Gaussian widths, cm
  // The image geometry and calibration.
  double xscale = 0.01, yscale = 0.01, zscale = 0; // cm
  long buf_width = 512, buf_height = 512, buf_frames = 0;
  bool buf_dicom = false;
  bool loaded = false;        // image data are loaded
  bool eight_bit = false;     // the loaded data hold 8-bit values only
  double slice_thickness = 0; // cm
  double hum = 1, hub = 0;
  double invalid = 0; // padding value × hum + hub: samples at or below it do not count
  // The stored value of the 16-bit pixels outside the scanned field (with any
  // below it); a sample whose interpolation reaches such a pixel lies outside
  // the data. Absent when the loaded data mark no padding.
  bool has_padding = false;
  unsigned short padding = 0;
  // How the loaded frames lie against one another, for lines through the
  // frames; shared by the measurements of one mapping. Null: worked out from
  // the frames' poses alone when a measurement needs it.
  std::shared_ptr<const posed_stack> stack;
};
// The settings in the catalogue `res` now, with the padding of the loaded image data.
thickness_settings read_thickness_settings();
// Why a measurement cannot work with these settings, naming the setting that
// lies outside what it can use; empty when it can.
std::string thickness_setting_refusal(const thickness_settings &s);

// The model's parameters by name, in samples and calibrated densities; which
// of them are in the driver's vector depends on the context.
struct layer_params {
  double sigma = 1, a = 0, b = 0, c = 0, x0 = 0, x1 = 0, e = 0;
  double o0 = 0, o1 = 0, rho_o = 8000, i0 = 0, i1 = 0, rho_i = 8000;
};

// Why a measurement is no measurement: its estimator found no cortex, or its
// own line does not bear it out (the point, the cortex with its blurred edges
// or a layer beside it outside the data; a model that does not explain the
// line's samples within the noise they show, or that lacks a layer the
// cortex's fit depends on; a thickness the noise leaves undetermined; a
// cortex that does not stand out from the layers beside it by more than that
// noise; a line too short to show the layers beside the cortex, where those
// it holds do not determine the thickness).
enum class fit_refusal { none, failed, outside, misfit, undetermined, no_cortex, short_line };
constexpr int fit_refusal_count = (int)fit_refusal::short_line + 1;

// A fit counts where its line determines its thickness to this: two standard
// deviations, cm.
constexpr double thickness_precision = 0.03;

// One more fit of the last layer model from where it ended, as the validity
// test asks for it: its thickness (cm, as the mapping stores it), the
// weighted sum of squares the fitter minimised, and whether it converged.
struct model_refit {
  bool converged = false;
  double thickness = 0;
  double squares = 0;
  // With `noise` asked, as thickness_spread holds it for the fit;
  // no_estimate otherwise.
  double spread = 1e10;
  std::vector<double> residual; // sampled minus model, per sample
  layer_params end;             // where it ended
};
// What the validity test asks of a refit: the samples counted (from..to);
// the cortex's density held at `density` (no_estimate: as fitted), the edges
// first moved apart or together to keep its mass. With `fit` false the model
// is only evaluated where the fit ended; with `even` every sample counted
// weighs alike, not through the fit's window.
struct refit_request {
  long from = 0, to = 0;
  bool even = false;
  double density = 1e10;
  bool fit = true;
  // With a width (cm), a layer of soft tissue that wide put between the
  // cortex and the level outside it, which then lies beyond it, in place of
  // any layer the model holds outside the cortex; the layer's level and its
  // outer edge held (its inner edge is the cortex's, started where the fit
  // left it or this share of the width inwards).
  double tissue_width = 0, tissue_inwards = 0;
  // With `tissue_from`, such a layer with its level and outer edge fitted,
  // started where another such fit ended.
  const layer_params *tissue_from = nullptr;
  // The model without the layer it holds outside (inside) the cortex.
  bool without_outer = false, without_inner = false;
  // With `own_gap`, the level between the cortex and the layer inside it
  // fitted on its own, starting at `gap_level` with the cortex's inner edge
  // at `gap_edge` (samples; 0: where the fit left it); the level beyond the
  // layer held where the fit left it.
  bool own_gap = false;
  double gap_level = 0, gap_edge = 0;
  // With `hold_gap`, that level held at `gap_level`, not fitted.
  bool hold_gap = false;
  // With `table_to`, a layer of the cortex's density from `table_from` to
  // `table_to` (samples) put inside the level beside the cortex, the level
  // beyond it held at `table_beyond` (with `own_gap`, which then fits the
  // level between).
  double table_from = 0, table_to = 0, table_beyond = 0;
  // With `split_at` (samples), the cortex split there into two plates of its
  // density: the outer one ends there, a gap `split_gap` samples wide at
  // `split_level` (held) lies between, and the inner one ends where the
  // cortex did, the level beyond it held where the fit left it.
  double split_at = 0, split_gap = 0, split_level = 0;
  // With a blur (samples, along the line), the blur held there, not fitted.
  double blur = 0;
  // The spread the noise leaves the thickness where the fit ends.
  bool noise = false;
};

// The noise of one line's samples as lines beside it show it.
struct side_noise {
  bool measured = false;
  // Its standard deviation; 0 where too few samples showed it.
  double one_line = 0;
  // How much of it samples k apart share (k = 0, 1, ...; 1 at 0).
  std::vector<double> correlation{1.0};
};

class thickness {
public:
  bool sampled = false; // a profile has been sampled since the last reset
  bool fitted = false;  // the last estimate succeeded
  long num_lines = 0;
  long num_samples = 0; // n

  // The sampling lines in frame pixels (line 0 runs through the surface point).
  std::vector<vertex2d> line_start;
  std::vector<vertex2d> line_end;
  double point_fraction = 1.0 / 3.0; // of the line lying outside the surface point
  double offset = 0;                 // the caller's offset, passed again by recalc
  // Grid sampling: heights of the line ends over the frame's plane, cm; -1 in
  // both marks a line outside the disc.
  std::vector<double> line_start_z;
  std::vector<double> line_end_z;
  std::vector<double> residual; // sampled minus model, per sample
  std::vector<double> profile;  // the sampled (averaged) profile
  std::vector<double> weight;   // per-sample residual weights
  std::vector<double> model;    // the fitted model profile
  // Per sample: the line through the point leaves the image data there (off
  // the frame or beyond the stack), so the sample holds no value.
  std::vector<char> outside;
  // The standard deviation of the profile's noise as lines beside the central
  // one show it (its level pooled over the points around where the caller
  // gave it); 0 where the profile was given rather than sampled, or too few
  // of those lines' samples held a value.
  double sampled_noise = 0;
  // The noise a caller measured for this point (see noise_at_point), where
  // `given_noise.measured`: the lines beside the central one are then not
  // sampled again.
  side_noise given_noise;
  // How much of that noise samples k apart share (k = 0, 1, ...; 1 at 0):
  // the interpolation between pixels and frames lets nearby samples read
  // the same pixels. {1} where the profile was given.
  std::vector<double> noise_correlation{1.0};

  // Positions, cm from the line start.
  double outer_edge = 0, inner_edge = 0;
  double inner_layer_start = 0, inner_layer_end = 0;
  double outer_layer_start = 0, outer_layer_end = 0;
  double blur = 0;       // Gaussian width along `direction`
  double endo_edge = 0;  // end of the endocortical ramp, 0 for none
  double slice_blur = 0; // extent along the line of the slice-thickness blur

  double density_a = 0, density_b = 0, mean_density = 0, density_c = 0;
  double density_outer_far = 0, density_inner_far = 0, density_inner_layer = 0, density_outer_layer = 0;
  double rms = 0;
  // Where the last layer-model fit started: the values its edge search took
  // from the profile, so that another fitter can be started from them.
  layer_params fit_start;
  // Why the last measurement failed; none after one that succeeded.
  fit_refusal refusal = fit_refusal::none;
  // Which levels the estimator took from the profile rather than from the
  // settings, and the samples it fitted (metal lies outside them).
  bool measured_a = true, measured_b = true, measured_c = true;
  long fitted_first = 0, fitted_last = 0;

  static constexpr double no_estimate = 1e10;
  static constexpr double held_fixed = 1e-4;
  double thickness_error = no_estimate;
  double outer_gap_error = no_estimate;
  double inner_gap_error = no_estimate;
  double blur_error = no_estimate;
  double endo_error = no_estimate;
  double density_b_error = no_estimate;
  double density_c_error = no_estimate;
  // How widely the noise lets the thickness spread (one standard deviation,
  // cm), for a layer-model fit; no_estimate where the estimator fitted no
  // model. From the fit's linearised model, with every fitted quantity free
  // to trade against the thickness, per unit of the samples' noise, shared
  // between samples as `noise_correlation` says.
  double thickness_spread = no_estimate;
  // The parameters the last layer-model fit ended with, and whether the
  // estimate is such a fit (its model can be fitted again by `refit`).
  layer_params fit_end;
  bool layer_model = false;
  // The cortical density given to a layer-model fit whose post-blur
  // correction replaced it; no_estimate where none did.
  double density_given = no_estimate;
  // The blur the user gave, along the line (cm), to a layer-model fit that
  // fitted the blur all the same (for the post-blur correction or an
  // endocortical ramp); no_estimate where none did.
  double blur_given = no_estimate;

  long frame = 0;
  double line_length = 0; // cm
  long line_width = 0;    // W
  vertex3d point;         // x, y pixels of the frame; z in x-pixel units
  vertex3d normal;        // unit sampling direction, outwards (negated when reversed)
  bool reversed = false;
  bool in_frame = false;
  bool inner_layer = false;
  bool outer_layer = false;
  vertex3d direction; // reference direction of the blur (negated when reversed)
  bool metal_found = false;
  bool fixed = false;

  // The settings of the measurement in progress.
  thickness_settings settings;

  thickness() = default;
  // Forgets the profile and the fit; the result fields keep their values.
  void reset();

  // Measures at `point` of `frame` along `normal` (see the .cpp). `value` is the
  // line length in cm in fixed mode and otherwise an offset kept for recalc;
  // `density` 1e10 asks for RES_THICKNESS_B.
  void fit_at_point(long frame, vertex3d point, vertex3d normal, bool fixed, double value, vertex3d direction,
                    double density);
  // The same with the settings given rather than read from the catalogue;
  // `noise`, where given, as noise_at_point measured it for this point
  // (its level perhaps pooled over the points around).
  void fit_at_point(const thickness_settings &s, long frame, vertex3d point, vertex3d normal, bool fixed, double value,
                    vertex3d direction, double density, const side_noise *noise = nullptr);
  // The noise the lines beside the central one that fit_at_point would lay
  // at `point` along `normal` show (where the lines lie depends on nothing
  // else fit_at_point takes).
  side_noise noise_at_point(const thickness_settings &s, long frame, vertex3d point, vertex3d normal);
  // Lays the lines of a measurement (fit_at_point's arguments); false where
  // none can be made.
  bool lay_lines(const thickness_settings &s, long frame, vertex3d point, vertex3d normal, bool fixed, double value,
                 vertex3d direction, double density);
  // Measures again with the stored inputs after a setting changed.
  void recalc();
  // Samples the lines laid by fit_at_point and estimates; 1 from a threshold
  // estimate, 0-3 from a layer-model fit, 10 for failure.
  long solve(long frame);
  // Runs the estimator that solve runs after sampling on a given profile of n
  // samples along a line of `length` cm whose point lies at `fraction` of it,
  // in-frame along x; `density` as for fit_at_point. Same result codes.
  long estimate(const thickness_settings &s, const double *samples, long n, double length, double fraction,
                double density = 1e10, bool fixed_mode = false);

  // Calibrated bicubic value at column + dx, row + dy; the invalid value outside.
  double interp(const unsigned short *pixels, long column, long row, double dx, double dy) const;
  double interp(const unsigned char *pixels, long column, long row, double dx, double dy) const;

  // Width of a blur along a direction with cosine `cosine` to the frame normal
  // (named apart from the result field `blur`).
  static double blur_along(double cosine, double in_plane, double out_of_plane);
  // In-plane and out-of-plane widths from weighted sums of blur measurements.
  static void calc_blur(double sum_wc2, double sum_ws2, double sum_w, double sum_ws2c2, double sum_wc4,
                        double *in_plane, double *out_of_plane);
  // Rewrites (or multiplies) the weights with a window centred on `centre` samples.
  void update_weighting_location(double centre, bool multiply);

  // Threshold estimates; 1 or 10.
  long threshold_estimate();
  long binarised_estimate(std::vector<double> &per_line);
  static double get_average_data(const double *d, long n, double invalid, double start, double end,
                                 bool denser_than_before, bool next_denser);
  // The layer-model fit; 0-3 or 10.
  long fit_layers();
  // Whether the estimate just made measured a cortex in the scan's own data.
  fit_refusal check_fit();
  // Fits the last layer model again from where it ended, as asked. The
  // record's arrays and the fit context are left as they were.
  model_refit refit(const refit_request &ask);

private:
  // Sizes the arrays for n samples and points the fit context at them.
  void prepare_arrays(long n);
  // The end of a measurement once the profile exists: the sample scale, the
  // uncertainties cleared, and the estimator; per_line is null or the aligned
  // values of every line for the binarised estimate.
  long finish_profile(std::vector<double> *per_line);
};

// The fit context shared by the fitting procedure and its residual function,
// which has the driver's fixed signature and no user pointer. One per thread,
// so fits run on several threads at once; no evaluation allocates.
struct thickness_context {
  double *static_data = nullptr;    // the profile being fitted
  double *static_err = nullptr;     // residual work array
  double *static_weight = nullptr;  // weights
  long static_values = 0;           // n
  std::vector<double> static_gauss; // 2n kernel table
  std::vector<double> static_stepf; // 2n edge response table
  std::vector<double> ramp;         // n: the blurred endocortical ramp
  double static_invalid = 0;
  double static_weighting_location = 0;
  bool static_do_gauss = false, static_do_a = false, static_do_b = false, static_do_c = false;
  double static_thickness_gauss = 0; // cm
  double static_thickness_a = 0, static_thickness_b = 0, static_thickness_c = 0;
  bool static_do_endo = false;
  double static_endo_thick = 0; // samples
  bool static_edge_outer = false, static_edge_inner = false;
  bool static_metal_outer = false, static_metal_inner = false;
  // The outer "metal" level is a darker level beyond a layer of soft tissue
  // (a probe of the validity test): bounded by that layer's level, not by
  // metal's.
  bool static_soft_outer = false;
  // ...its outer edge held there (samples), not fitted.
  bool static_hold_o1 = false;
  double static_o1 = 0;
  // The level beyond the layer inside the cortex held here, so that the
  // level between the cortex and that layer is its own (a probe of the
  // validity test: a skull's diploe, which the model otherwise takes at the
  // level beyond the other table).
  bool static_hold_far_inner = false;
  double static_far_inner = 0;
  bool static_metal = false;
  long static_nonmetal_first = 0, static_nonmetal_last = 0;
  double static_edge_rect = 0; // samples
  long static_thickness_width = 0;
  bool static_fwhm = false;
  bool static_post_blur = false;
  bool static_de_from_ac = true;
};
extern thread_local thickness_context fit_context;
// Samples per centimetre of the current measurement's line; 0 until the first.
extern thread_local double step_factor;
// Whether an estimate passes the validity test before it counts (true unless
// a benchmark turns it off to see what the test refuses).
extern bool judge_thickness_fits;

// Packs the fitted ones into x in the driver's order; returns their number.
// index (optional, 13 entries in layer_params order) receives each one's place
// in x, -1 for a fixed one.
long pack_params(const thickness_context &c, const layer_params &p, double *x, long *index = nullptr);
// The inverse, fixed quantities taken from the context.
layer_params unpack_params(const thickness_context &c, const double *x);
// Whether solve_error's data residuals are box averages over the bundle's
// width (W >= 1, no metal layer) rather than one per sample of the
// non-metal range.
bool box_residuals(const thickness_context &c);
// The number of residuals solve_error writes for the context.
long residual_count(const thickness_context &c);
// The data residuals solve_error writes for per-sample values (sampled
// minus model), the samples weighed by `weight` in place of the context's.
std::vector<double> weighted_residuals(const thickness_context &c, const double *weight, const double *per_sample);
// How much of the samples' noise a change of those data residuals takes
// (`change`, one per data residual): the variance of the noise along it,
// per unit of the samples' noise variance, the samples sharing their noise
// as `correlation` says (k apart: correlation[k]). A sample without a value
// carries none.
double shared_noise(const thickness_context &c, const double *weight, const double *change,
                    const std::vector<double> &correlation);

// The residual function handed to dq_lmdif.
int solve_error(long *m, long *n, double *x, double *fvec, long *iflag);

// Lets the catalogue make and free the record (before the catalogue is made).
void install_thickness_record();
