/*
 * Gathers the inputs of a thickness fit, sizes the arrays it works on, weights their samples and
 * turns fitted sums into blur widths. The settings are read from the resources into one plain
 * struct, so later code need not go back to them. A record owns its profile, residual and weight
 * vectors, while the thread's fit_context holds bare pointers to them. prepare_arrays therefore
 * has to run on the thread that fits, before the weighting, and reset drops vectors and pointers
 * together.
 */
#include "analysis/thickness.h"

#include "resources/frame_pose.h"
#include "resources/res_catalogue.h"
#include "resources/res_objects.h"
#include "volume/dicom_utility.h"

#include <algorithm>
#include <cmath>

// One per thread, so fits on different threads don't overwrite each other's pointers and scratch
// arrays.
thread_local thickness_context fit_context;
thread_local double step_factor = 0;
bool judge_thickness_fits = true;

thickness_settings read_thickness_settings() {
  resource_t &r = *res;
  thickness_settings s;
  s.line = r.RES_THICKNESS_LINE->read(nullptr);
  s.width = r.RES_THICKNESS_WIDTH->read(nullptr);
  s.type = r.RES_THICKNESS_TYPE->read(nullptr);
  s.output_data = r.RES_THICKNESS_OUTPUT_DATA->read(nullptr);
  s.in_frame = r.RES_THICKNESS_IN_FRAME->read(nullptr);
  s.inner_layer = r.RES_THICKNESS_INNER_LAYER->read(nullptr);
  s.outer_layer = r.RES_THICKNESS_OUTER_LAYER->read(nullptr);
  s.reverse = r.RES_THICKNESS_REVERSE->read(nullptr);
  s.threshold = r.RES_THICKNESS_THRESHOLD->read(nullptr);
  s.endo_model = r.RES_THICKNESS_ENDO_MODEL->read(nullptr);
  s.fwhm = r.RES_THICKNESS_FWHM->read(nullptr);
  s.post_blur = r.RES_THICKNESS_POST_BLUR->read(nullptr);
  s.de_from_ac = r.RES_THICKNESS_DE_FROM_AC->read(nullptr);
  s.metal = r.RES_THICKNESS_METAL->read(nullptr);
  s.a = r.RES_THICKNESS_A->read(nullptr);
  s.b = r.RES_THICKNESS_B->read(nullptr);
  s.c = r.RES_THICKNESS_C->read(nullptr);
  s.a_average = r.RES_THICKNESS_A_AVERAGE->read(nullptr);
  s.c_average = r.RES_THICKNESS_C_AVERAGE->read(nullptr);
  s.gauss = r.RES_THICKNESS_GAUSS->read(nullptr);
  s.rect = r.RES_THICKNESS_RECT->read(nullptr);
  s.xscale = r.RES_XSCALE->read(nullptr);
  s.yscale = r.RES_YSCALE->read(nullptr);
  s.zscale = r.RES_ZSCALE->read(nullptr);
  s.buf_width = r.RES_BUF_WIDTH->read(nullptr);
  s.buf_height = r.RES_BUF_HEIGHT->read(nullptr);
  s.buf_frames = r.RES_BUF_FRAMES->read(nullptr);
  s.buf_dicom = r.RES_BUF_DICOM->read(nullptr);
  s.hum = r.RES_DICOM_HUM->read(nullptr);
  s.hub = r.RES_DICOM_HUB->read(nullptr);
  // The padding value taken through the same scale and offset as the image: padding -2000 with hum
  // 1 and hub -1024 gives -3024.
  s.invalid = dicom_utility::dicom.padding * s.hum + s.hub;
  s.loaded = dicom_utility::dicom.loaded;
  s.eight_bit = dicom_utility::dicom.eight_bit;
  // A padding of 0 marks none (the readers keep no pixel at it then).
  s.has_padding = !s.eight_bit && dicom_utility::dicom.padding != 0;
  s.padding = dicom_utility::dicom.padding;
  s.slice_thickness = dicom_utility::dicom.slice_thickness;
  // Has to follow the reads of the scales and buffer sizes, which it takes from s. Copies of the
  // settings share this one constant stack.
  s.stack = std::make_shared<const posed_stack>(
      place_frames(loaded_poses(s.buf_frames), probe_calibration(), s.xscale, s.yscale, s.buf_width, s.buf_height));
  return s;
}

void thickness::reset() {
  sampled = false;
  fitted = false;
  // Stands as failed until something sets another outcome, so an unfitted record can't pass for a
  // good one.
  refusal = fit_refusal::failed;
  num_lines = 0;
  num_samples = 0;
  for (std::vector<double> *a : {&line_start_z, &line_end_z, &residual, &profile, &weight, &model})
    *a = std::vector<double>();
  outside = std::vector<char>();
  sampled_noise = 0;
  given_noise = side_noise();
  noise_correlation.assign(1, 1.0);
  line_start = std::vector<vertex2d>();
  line_end = std::vector<vertex2d>();
  thickness_context &c = fit_context;
  c.static_gauss = std::vector<double>();
  c.static_stepf = std::vector<double>();
  c.ramp = std::vector<double>();
  // These pointed into the vectors released above and would dangle. Only the calling thread's
  // context is cleared.
  c.static_data = c.static_err = c.static_weight = nullptr;
  c.static_values = 0;
}

void thickness::prepare_arrays(long n) {
  num_samples = n;
  residual.assign((size_t)n, 0.0);
  profile.assign((size_t)n, 0.0);
  weight.assign((size_t)n, 1.0);
  model.assign((size_t)n, 0.0);
  outside.assign((size_t)n, 0);
  thickness_context &c = fit_context;
  c.static_gauss.assign((size_t)(2 * n), 0.0);
  c.static_stepf.assign((size_t)(2 * n), 0.0);
  c.ramp.assign((size_t)n, 0.0);
  // Taken after the assigns, which may move the storage; resizing a vector later would leave its
  // pointer stale.
  c.static_data = profile.data();
  c.static_err = residual.data();
  c.static_weight = weight.data();
  c.static_values = n;
  c.static_invalid = settings.invalid;
}

// Interpolates the squared blurs by the squared cosine: 0 gives in_plane, 1 gives out_of_plane,
// and a squared cosine of 0.5 with blurs 1 and 2 gives the root of 2.5, about 1.58.
double thickness::blur_along(double cosine, double in_plane, double out_of_plane) {
  if (out_of_plane == no_estimate) return in_plane;
  const double c2 = cosine * cosine;
  return std::sqrt(c2 * out_of_plane * out_of_plane + (1 - c2) * in_plane * in_plane);
}

// Solves T*alpha + U*beta = V and U*alpha + Y*beta = X, where squared blur is alpha + beta times
// the squared cosine, as in blur_along. T=2, U=1, Y=1, V=5, X=4 give alpha 1 and beta 3, so blurs
// 1 and 2. Without a usable solution the outputs stay 0.
void thickness::calc_blur(double U, double V, double T, double X, double Y, double *in_plane, double *out_of_plane) {
  *in_plane = 0;
  if (out_of_plane) *out_of_plane = 0;
  const double det = T * Y - U * U;
  if (det <= 0) return;
  const double alpha = (Y * V - U * X) / det;
  if (alpha <= 0) return;
  *in_plane = std::sqrt(alpha);
  if (!out_of_plane) return;
  const double v = (T * X - V * U) / det + alpha;
  *out_of_plane = v > alpha / 9 ? std::sqrt(v) : std::sqrt(alpha) / 3;
}

void thickness::update_weighting_location(double centre, bool multiply) {
  const long n = num_samples;
  if (n < 4 || (long)weight.size() < n) return;
  // A centre at or below 0 would divide by zero or turn weights negative; the
  // window stays inside the profile.
  const double c = std::clamp(centre, 1.0, (double)(n - 2));
  fit_context.static_weighting_location = c;
  // With this factor the weight is 1 at the centre and 1/20 at sample 0, wherever the centre lies.
  // For n = 101 and centre 50, the last sample gets 3/22, about 0.14, as the fall is gentler
  // beyond the centre.
  const double a = (double)(n - 1), g = 19 * a / c;
  for (long i = 0; i < n; ++i) {
    const double A = (c + i) / a, u = (i - c) / a;
    const double w = A / (g * u * u + A);
    // Multiplying keeps weights already set, so repeated calls compound.
    weight[(size_t)i] = multiply ? weight[(size_t)i] * w : w;
  }
}

void install_thickness_record() {
  document_objects.make_thickness = [] { return new thickness; };
  document_objects.free_thickness = [](thickness *t) { delete t; };
  document_objects.reset_thickness = [](thickness *t) { t->reset(); };
  document_objects.thickness_blur = &thickness::blur_along;
}
