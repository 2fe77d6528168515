#pragma once
// Exporting the data resliced along a plane as a new regular data set: the
// resolution choices, the output grid, and the writing of the data file and
// its frames file from a slice source that moves the plane and hands back its
// image and the surfaces' contours on it.

#include "core/contour.h"
#include "core/reslice_info.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <vector>

// What the export reads of a reslice plane and its image builder.
class reslice_slice_source {
public:
  virtual ~reslice_slice_source() = default;
  // The plane followed: normal, centre, up (cm), width and height (pixels).
  virtual reslice_info plane() const = 0;
  // The plane offsets of the nearest and farthest corner of the loaded frames.
  virtual void extent(double *near_offset, double *far_offset) = 0;
  // The builder computes every step-th pixel in both directions; true unless
  // the step is 1.
  virtual bool set_step(int step) = 0;
  // Moves the plane to `offset` (without announcing it) and returns its 8-bit
  // image, width x height bytes, or null when it has none.
  virtual const unsigned char *image(double offset) = 0;
  // The contours of object `object`'s surface on the plane at `offset`, in
  // plane pixels.
  virtual std::vector<contour> contours(long object, double offset) = 0;
  // Puts the plane back at `offset` and announces the change.
  virtual void restore(double offset) = 0;
};

// A resolution choice (0 to 27): the pixel step and the slice spacing in cm.
struct reslice_resolution {
  long step = 1;
  double spacing = 0;
};
constexpr int resolution_choice_count = 28;
reslice_resolution resolution_choice(int index, double xscale);
// The 28 list texts with their size estimates for a plane of width x height
// pixels whose extent offsets lie `delta` cm apart.
wxArrayString resolution_choice_texts(double delta, long width, long height, double xscale);

// The output grid: slices of width x height pixels, slice s on the plane
// offset first_offset + s x spacing.
struct reslice_grid {
  long step = 1, width = 0, height = 0, slices = 0;
  double spacing = 0, first_offset = 0;
};
reslice_grid make_reslice_grid(long plane_width, long plane_height, double offset_a, double offset_b,
                               const reslice_resolution &r);

// Whether the reslice view keeps an outline of the object: it has a surface
// and is not invisible.
bool has_reslice_outline(long object);

// Writes the data set for resolution choice `choice` to `chosen` (".dq" added
// when the name has none) with its frames file beside it, each whole under a
// temporary name and renamed only when both are complete. The plane and the
// sampling step are restored at the end, whatever happened. False when a file
// could not be written (the old files are untouched).
bool export_resliced_data(reslice_slice_source &source, int choice, const wxString &chosen);
