// IM lines.

#include "resources/frame_lines.h"

#include "core/geometry_limits.h"
#include "resources/section_text.h"

#include <wx/log.h>

#include <algorithm>

bool read_im_line(const wxString &text, bool positions, uint64_t *timestamp, float pose[6]) {
  line_tokens t(text);
  wxString first;
  if (!t.next(&first)) {
    wxLogError("Problem: not enough numbers reading timestamp information in image IM line");
    return false;
  }
  // Anything before the first digit is skipped (so "-123" reads 123), and the
  // first non-digit after the digits ends the number.
  uint64_t v = 0;
  bool digits = false;
  for (wxString::const_iterator c = first.begin(); c != first.end(); ++c) {
    const wxUniChar ch = *c;
    if (ch >= '0' && ch <= '9') {
      v = v * 10 + static_cast<uint64_t>(ch.GetValue() - '0');
      digits = true;
    } else if (digits) {
      break;
    }
  }
  if (!digits) {
    wxLogError("Problem reading timestamp in image IM line");
    return false;
  }
  *timestamp = v;
  if (positions) {
    double d[6] = {0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 6; ++k) {
      if (t.at_end()) {
        wxLogError("Not enough numbers reading position information in image IM line");
        break;
      }
      if (!t.next_double(&d[k])) {
        d[k] = 0;
        wxLogError("Problem reading position information numbers in image IM line");
        break;
      }
    }
    // The frame stays (the frame lines are counted against the images), but
    // none of such a pose: it is all zeros.
    if (!geometry_values_ok(d, 6)) {
      warn_geometry_line("image IM", "IM", text);
      std::fill(d, d + 6, 0.0);
    }
    for (int k = 0; k < 6; ++k)
      pose[k] = static_cast<float>(d[k]);
  }
  return true;
}

void append_im_line(std::string &out, uint64_t timestamp, const float *pose) {
  out += "IM ";
  append_ulong(out, timestamp);
  if (pose)
    for (int k = 0; k < 6; ++k) {
      out += ' ';
      append_fixed(out, static_cast<double>(pose[k]), 6);
    }
  out += '\n';
}
