#pragma once
// The DICOM file the frame reads of a load take their frames from, mapped and
// parsed once: the frames that follow from the same file reuse the mapping,
// the element and the per-frame fragment offsets, so a frame's read costs the
// same whatever its index. The file is opened again when its path, size or
// modification time differ, and dropped when the load ends.

#include "volume/dicom_parse.h"
#include "volume/mapped_file.h"

#include <memory>
#include <string>

struct dicom_open_file {
  explicit dicom_open_file(const std::string &path);
  mapped_file map;
  dicom_header h;
  dicom_parse_result parsed = dicom_parse_result::no_pixel_data;
};

// The parsed file at path, the one kept when it is still the file on disk;
// null when it cannot be mapped. Safe to call from several threads.
std::shared_ptr<const dicom_open_file> dicom_open(const std::string &path);
// Drops the file kept: the load has ended.
void dicom_close_open_file();
// A look at the files before the load that reads them: while it collects, the
// files opened are held for the load, which then maps and parses each of them
// once, until they are released. At most a few thousand are held.
void dicom_hold_opened_files(bool collecting);
void dicom_release_held_files();
// How many times a file has been mapped and parsed (tests).
long dicom_open_count();
