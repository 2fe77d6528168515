#pragma once
// What tells the image a file holds from any other (res_objects.h,
// frame_file): a DICOM image's SOP Instance UID, other files their size and
// the CRC-32 of their bytes. The readers make the record of each frame as they
// read it, into the document's table (RES_FRAME_FILE, one entry per load
// position, sized and moved with the other per-frame tables); a data file's
// records are checked against the files on disk the same way.

#include "resources/res_objects.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct dicom_header;

// The CRC-32 of n bytes; with `crc`, of the bytes hashed into it and these.
uint32_t bytes_hash(const unsigned char *data, size_t n, uint32_t crc = 0);

// What frame `index` of a parsed DICOM file (data: the file's bytes) holds:
// the CRC-32 of its pixels as the file stores them, its part of the Pixel
// Data or its fragments; -1 when the file does not hold that frame whole.
long long stored_frame_pixels(const dicom_header &h, const unsigned char *data, size_t size, long index);
// What a frame read from any other image holds: the CRC-32 of its count
// samples as read, its 16-bit ones (sixteen) or its 8-bit ones; -1 when the
// read gave no buffer of them.
long long samples_pixels(const unsigned short *pixels16, const unsigned char *pixels8, long count, bool sixteen);

// A record of frame `frame` of the file at path told by its bytes; bytes -1
// when the file cannot be read.
frame_file bytes_record(const std::string &path, long frame);

// The read of load position `position` took its frame from frame `frame` of
// the file at path: the table entry, when the table holds that position.
// `pixels`: what the frame holds (frame_file's pixels).
void note_frame_file(long position, const std::string &path, long frame, const std::string &uid, long long bytes,
                     uint32_t hash, long long pixels);
// The same for a file told by its bytes, hashed now (kept for the next page of
// the same file, unchanged on disk).
void note_frame_file_bytes(long position, const std::string &path, long frame, long long pixels);
// The read of load position `position` took page `index` of the frames of
// `file` from the image file `name`, its samples holding `pixels`: the file
// itself is told with the page, a file of a folder or numbered run is one
// image.
void note_image_frame_file(long position, const wxString &file, const wxString &name, long index, long long pixels);
