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

// The CRC-32 of n bytes.
uint32_t bytes_hash(const unsigned char *data, size_t n);

// A record of frame `frame` of the file at path told by its bytes; bytes -1
// when the file cannot be read.
frame_file bytes_record(const std::string &path, long frame);

// The record a frame read of frame `frame` of the file at path would make: by
// the SOP Instance UID when the file is a DICOM image that gives one, else by
// its bytes. Only a record of the kind `like` holds is made (a file told by
// its bytes is not parsed as DICOM); its name is the file's.
frame_file file_record(const std::string &path, long frame, const frame_file &like);

// The read of load position `position` took its frame from frame `frame` of
// the file at path: the table entry, when the table holds that position.
void note_frame_file(long position, const std::string &path, long frame, const std::string &uid, long long bytes,
                     uint32_t hash);
// The same for a file told by its bytes, hashed now (kept for the next page of
// the same file, unchanged on disk).
void note_frame_file_bytes(long position, const std::string &path, long frame);
// The read of load position `position` took page `index` of the frames of
// `file` from the image file `name`: the file itself is told with the page,
// a file of a folder or numbered run is one image.
void note_image_frame_file(long position, const wxString &file, const wxString &name, long index);
