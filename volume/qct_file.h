#pragma once
// Quantitative CT scan files: a table of slice records, each followed by its
// 16-bit pixels (Hounsfield units + 1000). The volume starts at the first
// record marked as the first slice.

#include <wx/string.h>

#include <cstdint>

struct qct_record {
  int32_t kind = 0;
  int32_t width = 0, height = 0;
  int32_t first_marker = 0;
  float xspacing = 0, yspacing = 0; // mm
  float thickness = 0;              // mm
  float position = 0;               // mm along the scanner axis
  int64_t pixels_at = 0;            // file offset of the pixels after the record
};

struct qct_info {
  int32_t slices = 0;      // n, table entries
  int64_t first = 0;       // table entry of volume slice 0
  uint32_t birth_date = 0; // packed: day bits 0-4, month 5-8, year 9 up
  uint32_t scan_date = 0;
  qct_record record; // the record of the slice asked for
};

// Reads the header, finds the first marked record and the record of volume
// slice index (a probe passes -1 and gets the first marked one), and checks it.
// False for anything that is not a readable QCT slice; no message.
bool read_qct_record(const wxString &path, int64_t index, qct_info *out);

// Reads the pixels following the record into pixels16, row by row, unchanged.
// False when the file ends first (the rest is then zeroed).
bool read_qct_pixels(const wxString &path, const qct_record &record, unsigned short *pixels16);

// "dd/mm/yyyy" parts of a packed date.
inline int qct_day(uint32_t d) { return (int)(d & 31); }
inline int qct_month(uint32_t d) { return (int)((d >> 5) & 15); }
inline int qct_year(uint32_t d) { return (int)(d >> 9); }
