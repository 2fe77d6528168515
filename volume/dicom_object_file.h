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
  bool pixel_data = false;    // Pixel Data of a defined length was met
  uint64_t pixel_offset = 0;  // its first byte
  uint64_t pixel_length = 0;  // its length as declared
  uint64_t pixel_present = 0; // how much of it the file holds
  bool read_anything = false; // the walk read at least one element
  // The file ends inside an element: a value, an element header or a
  // container runs past its last byte.
  bool ended_early = false;
};

// Walks the file. Segment numbers and bit depths are 16-bit values; texts
// longer than 32767 bytes are skipped by their length, Contour Data (of any
// length) only when it runs past the end of the data. Without contours (a
// check that only needs the names) the ROI Contour Sequence is skipped whole
// and rois stays empty. An ROI's contours are handed over only once its item
// has been read up to its Referenced ROI Number, so a file cut short lists
// only the ROIs it holds whole.
dicom_object_file dicom_object_parse(const unsigned char *data, size_t size, bool contours);

// The packed bytes a segmentation of these sizes needs: ceil(rows x columns x
// frames / 8), or -1 when a size is negative or the product overflows.
int64_t seg_bytes_needed(long rows, long columns, long frames);

// Which of the numbered structures (entry k of f.numbers) the file holds
// whole: all of them in a file read to its end; in a file cut short, an ROI
// whose contour item was read to its close, and a segment whose every frame
// lies within the pixel data present.
std::vector<bool> structures_read(const dicom_object_file &f);
