#pragma once
// The correction of a freehand sweep's recorded probe positions, and
// optionally of probe pressure, from the images. Consecutive frames are
// compared for their in-plane lateral and axial shift, which is chained from
// the first frame; a smooth drift fit then pulls the chained positions back
// towards the recorded ones. In pressure mode every frame also carries a
// per-row axial displacement that is taken out of its image, contours and
// landmarks. The Pressure page builds one, keeps it in RES_CORRELATION while
// the user judges it (the reslice builder, frame lines and panorama show it
// through corrected_pos and corrected_frame) and applies or drops it.

#include "core/dynabuf.h"
#include "core/geometry.h"

#include <memory>
#include <vector>

// One frame of a correction. Copies share the image record and row offsets.
struct corr_t {
  long frame_index = -1;
  cip_t frame_image;
  // Frame image coordinates in cm (x along columns, y down rows, origin at
  // the corner of pixel (0, 0)) to the world, as recorded and as corrected.
  matrix16d recorded_mtx;
  matrix16d corrected_mtx;
  float corrected_pose[6] = {0, 0, 0, 0, 0, 0};
  // Pressure mode: cumulative axial displacement of each row, in rows.
  std::shared_ptr<float[]> row_offset;
  float axial_shift = 0; // rows, against the predecessor
  float start_row = 0;   // predecessor row met by row 0 at the centre column
  float row_scale = 1;   // predecessor rows per row of this frame
};

class image_correlation {
public:
  image_correlation(bool show_progress, bool correct_pressure);
  ~image_correlation();
  image_correlation(const image_correlation &) = delete;
  image_correlation &operator=(const image_correlation &) = delete;

  // Adds frame i; false when not usable, i is no frame, or the user cancelled.
  bool add(long i);
  // Fits the drift, fills `results` and reports the largest movements (cm) of
  // the lower and of the upper frame corners; false when the correction is
  // not to be used.
  bool optimise(double *position_movement, double *pressure_movement);
  // Writes the result into the poses, contours, landmarks and, in pressure
  // mode, the 8-bit images.
  void apply();
  counted_array_ptr<float> corrected_pos(long i);
  // W x H bytes of frame i as corrected (pressure mode), else as recorded.
  // A column range limits the work to those columns; the others of dst are
  // left as they were.
  void corrected_frame(long i, unsigned char *dst, long first_column = 0, long last_column = -1);
  long find(long i) const;

  // --- the measurements, open to tests ---
  void correlate();
  static float find_peak_value(const float *values, int count);
  // The 51 scores (shift -25 to +25) of band `band` across the columns, and of
  // the whole frame along the rows, searched outwards from shift 0 until one
  // step after the first fall (-1e31: not evaluated).
  void lateral_profile(const unsigned char *prev, const unsigned char *next, int band, float *profile) const;
  void axial_profile(const unsigned char *prev, const unsigned char *next, float *profile) const;
  // The judgement of a fit's largest movements (cm): with a progress bar a
  // large one is put to the user, without one only 2 mm pass.
  bool accept_movement(double position_movement, double pressure_movement);
  // The previous frame resampled onto the new one's grid; null when short of memory.
  std::unique_ptr<unsigned char[]> interpolate();
  void squash(const unsigned char *resampled);
  void interpolate_pressure(long src, long dst, float start, float step, int subtract);
  void adjust_pressure();
  void adjust_positions(double *position_movement, double *pressure_movement, bool *ok);

  bool usable = true;
  std::vector<corr_t> records;
  std::vector<corr_t> results;
  std::unique_ptr<float[]> row_shift;
  double calibration_values[8] = {0, 0, 0, 0, 0, 0, 0.01, 0.01};
  matrix16d calibration;
  matrix16d inverse_calibration;
  matrix16d correction_chain;
  matrix16d lateral_chain;
  long new_index = -1;
  long previous_index = -1;
  bool progress = false; // a progress bar is open on ui()
  bool correct_pressure = false;
  long width = 0, height = 0; // frame size at construction

  // The degree chosen by the last drift fit (3 or 4).
  long fit_degree = 3;
  // Tests make the fit's work arrays fail with it.
  static bool fail_fit_arrays;

private:
  // Frame pixels brought up to date (16-bit data windowed first).
  static const unsigned char *pixels_of(const corr_t &r);
  void set_corrected_pose(corr_t &r) const;
  void apply_objects(const std::vector<long> &result_of_frame);
  void apply_landmarks();
  void end_progress();
};

// The drift model's pieces, open to tests: the correction M of one frame
// from the parameters (M carries the previous frame's in and this one's out),
// and the movements of record i's corners under M.
struct drift_context {
  const std::vector<corr_t> *records = nullptr;
  const double *cal = nullptr; // calibration values (pixel height [6], width [7])
  bool do_pressure = false;
  bool do_errors = false;
  long degree = 3;
  long width = 0, height = 0;
  const double *t = nullptr; // path parameter of each record
};
void position_move_mtx(const drift_context &c, const double *x, double t, matrix16d *M, const matrix16d &A, bool first);
// The movements of record i's four corners under M, in its corrected frame
// (pressure mode: the lower corners at row H - 20 with the compression
// allowance, the upper ones without their axial part during the fit).
void corner_movements(const drift_context &c, long i, const matrix16d &M, vertex3d *out);
void calc_displacement(const drift_context &c, long i, const matrix16d &M, double *out);
// The 4 N squared corner movements for parameters x.
void drift_residuals(const drift_context &c, const double *x, double *fvec);
// The 12 N components of the corner movements for parameters x: the
// residuals the fit minimises.
void drift_components(const drift_context &c, const double *x, double *fvec);
