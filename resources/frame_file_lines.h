#pragma once
// The RES_FRAME_FILE lines of a data file: after the frame lines, one per
// frame of image data, naming the file the frame is read from and what tells
// its image from any other (res_objects.h, frame_file):
//
//   RES_FRAME_FILE <frame in file> uid <SOP Instance UID> <name>
//   RES_FRAME_FILE <frame in file> bytes <size> <CRC-32, 8 hex digits> <name>
//
// The UID and the name are single tokens: '%', blanks, control characters
// (and, in a name that is not UTF-8, every byte above 127) are written as %XX.
// Readers that do not know the keyword skip the lines and find the frames by
// their places, as the frame list gives them.
//
// After them, what each frame holds, where it was recorded (frame_file's
// pixels), one line per such frame, by its place among the lines above:
//
//   RES_FRAME_PIXELS <frame> <CRC-32, 8 hex digits>
//
// Readers that do not know that keyword skip it; a data file without it is
// read as before.

#include "resources/res_objects.h"

#include <cstdint>
#include <string>
#include <wx/string.h>

// Reads one line's text (after the keyword); false when it is no record.
bool read_frame_file_line(const wxString &text, frame_file *record);
void append_frame_file_line(std::string &out, const frame_file &record);
// The same for a RES_FRAME_PIXELS line: the frame's place and its pixels.
bool read_frame_pixels_line(const wxString &text, long *frame, uint32_t *pixels);

// The document's records when there is a known one for each of its frames of
// image data; null otherwise (raw frames, volumes, frames read before records
// were kept).
const frame_file_list_t *document_frame_files();

// The lines of the document's records, or nothing when it has none; what the
// frame lines' writer writes after its own.
void append_frame_file_lines(std::string &out);
