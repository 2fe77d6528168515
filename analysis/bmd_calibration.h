#pragma once
// Calibration of CT values to bone mineral density from a phantom marked by
// landmarks: the phantom is recognised from the length between its two ends
// and the brightness along it, each insert's mean CT value is taken over discs
// in every frame from the first marked frame to the second, and a line of mean
// value against known density gives the scale (CT units per mg/cm3) and the
// offset (CT value at zero density). Plain values in and out; the caller shows
// the notices and stores the result.

#include "core/geometry.h"
#include "core/landmark.h"

#include <vector>
#include <wx/string.h>

// The loaded frames as the calibration reads them.
struct bmd_frames {
  long width = 0, height = 0;
  std::vector<const unsigned short *> pixels; // per frame; null: no 16-bit image
  std::vector<const float *> poses;           // per frame, null for none; empty when the data has no poses
};

struct bmd_setup {
  double xscale = 1, yscale = 1;     // pixel size, cm
  double calibration[6] = {};        // image to frame: x, y, z, azimuth, elevation, roll
  double multiplier = 1, offset = 0; // value = raw * multiplier + offset
  double cortical_value = 0;         // the CT value the summary converts to a density
};

// A landmark seen in one frame: its frame and its position in that frame's pixels.
struct bmd_entry {
  long frame = 0;
  vertex2d at;
};

enum class phantom_class { six_insert, five_insert, three_point, old_three_rod, two_insert };

// The landmark entries in store order: a 2D landmark in its own frame; any
// other landmark, when every frame has a pose, in every frame whose plane lies
// within half a pixel of it. At most two entries without poses, four with.
std::vector<bmd_entry> bmd_landmark_entries(const std::vector<landmark_t> &marks, const bmd_frames &frames,
                                            const bmd_setup &setup);

// The two pairs of phantom ends, the earlier frame's first.
struct bmd_pairs {
  long f0 = 0, f1 = 0;
  vertex2d a1, b1, a2, b2;
};
// The pairs from the entries, or false with the notice that says why not.
bool bmd_choose_pairs(const std::vector<bmd_entry> &entries, bmd_pairs *pairs, wxString *notice);

// The class of a phantom whose first pair is L2 cm^2 apart (squared).
phantom_class classify_phantom(double L2);

// Pixel counts and value sums of each sample point over frames f0 to f1.
struct bmd_samples {
  std::vector<long> count;
  std::vector<double> sum;
  double mean(size_t k) const { return sum[k] / (double)count[k]; }
};
bmd_samples sample_phantom(const bmd_pairs &pairs, phantom_class kind, const bmd_frames &frames,
                           const bmd_setup &setup);

struct bmd_result {
  bool ok = false;
  wxString refusal;                   // the notice of a run that stores nothing
  wxString model;                     // the phantom's name
  double scale = 0, offset = 0;       // what is stored
  std::vector<wxString> insert_notes; // one line per fitted insert
  wxString summary;                   // the cortical value as a density
  bool store_before_summary = false;  // the two-insert phantom stores first
  std::vector<double> means;          // per sample point, in the order fitted
};

// The whole calibration.
bmd_result calibrate_bmd(const std::vector<landmark_t> &marks, const bmd_frames &frames, const bmd_setup &setup);

// The model, scale and offset from the sampled means of a phantom class.
bmd_result fit_phantom(phantom_class kind, const bmd_samples &samples, double cortical_value);

extern const char *const bmd_not_possible; // "Calibration is not possible: "
