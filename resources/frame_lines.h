#pragma once
// The IM lines of a data file: one per frame, its timestamp and, when positions
// are recorded, its pose.

#include <cstdint>
#include <string>
#include <wx/string.h>

// Reads the timestamp (false after an error message) and, with positions, the
// six pose numbers; numbers missing or unreadable are reported and left 0, and
// the line still counts as read.
bool read_im_line(const wxString &text, bool positions, uint64_t *timestamp, float pose[6]);
// pose null: timestamp only.
void append_im_line(std::string &out, uint64_t timestamp, const float *pose);
