#pragma once
// One forward walk over a DICOM RT Structure Set or binary Segmentation held
// in memory, collecting its structures into a plain record: the labels and
// numbers of the ROIs and segments, each ROI's planar contours in patient
// millimetres with the colour met before it, and the frame geometry and
// packed pixels of a segmentation. Nothing here logs or touches the store.

#include "core/colour.h"
#include "core/geometry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One item of a Contour Sequence.
struct rt_contour {
  std::vector<vertex3d> points; // mm, as many as were read (at most the declared count)
  long declared = 0;            // Number of Contour Points
  bool closed = false;
  bool planar = false; // CLOSED_PLANAR or OPEN_PLANAR
};

// The contours gathered since the last Contour Sequence began, handed to the
// ROI named by the Referenced ROI Number that closes them.
struct rt_roi_contours {
  long referenced = 0;
  colour_t colour; // the last ROI Display Color met
  std::vector<rt_contour> contours;
};

struct dicom_object_file {
  bool rtstruct = false;
  bool seg = false;
  std::vector<std::string> labels; // ROI Name and Segment Label, file order
  std::vector<long> numbers;       // ROI Number and Segment Number, file order
  std::vector<rt_roi_contours> rois;

  // Segmentation: the lists as met (one entry shared or one per frame).
  std::vector<long> referenced_segments;
  std::vector<vertex3d> positions; // mm
  std::vector<vertex3d> row_dirs, col_dirs;
  long frames = 1, rows = 0, columns = 0;
  long bits_allocated = 0, bits_stored = 0;
  double spacing[2] = {0, 0}; // Pixel Spacing as stored (mm); 0 when absent
  bool spacing_known = false;
  bool pixel_data = false;    // Pixel Data was met, its value within the file
  uint64_t pixel_offset = 0;  // its first byte
  uint64_t pixel_length = 0;  // its length
  bool read_anything = false; // the walk read at least one element
};

// Walks the file. Segment numbers and bit depths are 16-bit values; texts
// longer than 32767 bytes are skipped by their length, Contour Data (of any
// length) only when it runs past the end of the data. Without contours (a
// check that only needs the names) the ROI Contour Sequence is skipped whole
// and rois stays empty.
dicom_object_file dicom_object_parse(const unsigned char *data, size_t size, bool contours);

// The packed bytes a segmentation of these sizes needs: ceil(rows x columns x
// frames / 8), or -1 when a size is negative or the product overflows.
int64_t seg_bytes_needed(long rows, long columns, long frames);
