// RES_FRAME_FILE lines.

#include "resources/frame_file_lines.h"

#include "core/dynabuf.h"
#include "resources/data_sections.h"
#include "resources/res_catalogue.h"
#include "resources/section_text.h"

#include <wx/log.h>

#include <algorithm>
#include <cstdio>

namespace {

// FromUTF8 gives an empty string for bytes that are not valid UTF-8. An empty input gives the same
// result, so it is accepted separately.
bool valid_utf8(const std::string &s) { return !wxString::FromUTF8(s.data(), s.size()).empty() || s.empty(); }

// Keeps a string in one token by escaping blanks, control bytes and the percent sign: "a b%"
// becomes "a%20b%25". One invalid sequence makes every byte from 0x80 up an escape, so the line
// itself stays valid UTF-8.
void append_token(std::string &out, const std::string &s) {
  const bool utf8 = valid_utf8(s);
  for (unsigned char c : s) {
    if (c <= ' ' || c == 0x7f || c == '%' || (!utf8 && c >= 0x80)) {
      // Room for the percent sign, two digits and the closing null.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += (char)c;
    }
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The token's bytes with every %XX put back; false for a broken escape.
bool unescaped(const wxString &token, std::string *out) {
  const std::string s = token.utf8_string();
  out->clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      *out += s[i];
      continue;
    }
    // The length test keeps both digits inside the string. If the first is bad, lo becomes -1 too,
    // so one test covers both. For "%41" hi is 4 and lo is 1, giving 65, the letter A.
    const int hi = i + 2 < s.size() ? hex_digit(s[i + 1]) : -1, lo = hi >= 0 ? hex_digit(s[i + 2]) : -1;
    if (lo < 0) return false;
    *out += (char)(hi * 16 + lo);
    // Skips the two digits; the loop's own step passes the percent sign.
    i += 2;
  }
  return true;
}

// A name of one file in a folder: no way elsewhere.
bool plain_name(const std::string &name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

} // namespace

// Reads the frame number, then either a uid or a byte count with a hash, then the file name. It
// fills a local record, so the caller's record is untouched when the line is refused.
bool read_frame_file_line(const wxString &text, frame_file *record) {
  line_tokens t(text);
  frame_file r;
  wxString kind, word;
  if (!t.next_long(&r.frame) || r.frame < 0 || !t.next(&kind)) return false;
  if (kind == "uid") {
    if (!t.next(&word) || !unescaped(word, &r.uid) || r.uid.empty()) return false;
  } else if (kind == "bytes") {
    long bytes = 0;
    unsigned long hash = 0;
    // Exactly eight hex digits are required, which is what the writer's %08x produces.
    if (!t.next_long(&bytes) || bytes < 0 || !t.next(&word) || word.length() != 8 || !word.ToULong(&hash, 16))
      return false;
    r.bytes = bytes;
    r.hash = (uint32_t)hash;
  } else {
    return false;
  }
  // The name is checked after unescaping, so a slash written as %2F is refused like a plain one.
  // Further tokens after the name also refuse the line.
  if (!t.next(&word) || !unescaped(word, &r.name) || !plain_name(r.name) || !t.at_end()) return false;
  *record = std::move(r);
  return true;
}

// A record with a uid is written by that alone, and its byte count and hash are left out.
// Otherwise frame 3 with 1024 bytes and hash 0xab starts "RES_FRAME_FILE 3 bytes 1024 000000ab".
void append_frame_file_line(std::string &out, const frame_file &r) {
  out += "RES_FRAME_FILE ";
  append_long(out, r.frame);
  if (!r.uid.empty()) {
    out += " uid ";
    append_token(out, r.uid);
  } else {
    out += " bytes ";
    append_long(out, r.bytes);
    char hash[16];
    std::snprintf(hash, sizeof hash, " %08x", (unsigned)r.hash);
    out += hash;
  }
  out += ' ';
  append_token(out, r.name);
  out += '\n';
}

// All or nothing: the records are returned only if there is exactly one known record per frame
// held. Ten records for nine frames give null. The pointer refers to the catalogue's own list, so
// the caller must not free it.
const frame_file_list_t *document_frame_files() {
  if (!res->RES_BUF_DICOM->value) return nullptr;
  const frame_file_list_t *records = res->RES_FRAME_FILE->value;
  const long frames = std::min<long>(res->RES_BUF_FRAMES->value, (long)bufp->images.size());
  if (frames <= 0 || (long)records->size() != frames) return nullptr;
  for (const frame_file &r : *records)
    if (!r.known()) return nullptr;
  return records;
}

// The frame number is read straight into the caller's variable, so it may have changed even when
// the result is false. The pixels value is set only on success.
bool read_frame_pixels_line(const wxString &text, long *frame, uint32_t *pixels) {
  line_tokens t(text);
  wxString word;
  unsigned long value = 0;
  if (!t.next_long(frame) || *frame < 0 || !t.next(&word) || word.length() != 8 || !word.ToULong(&value, 16) ||
      !t.at_end())
    return false;
  *pixels = (uint32_t)value;
  return true;
}

void append_frame_file_lines(std::string &out) {
  const frame_file_list_t *records = document_frame_files();
  if (!records) return;
  for (const frame_file &r : *records)
    append_frame_file_line(out, r);
  // The file records come first because parse_frame_pixels attaches a value only to a record
  // already read. The number written is the place in the list, which is also how the parser looks
  // it up.
  for (size_t i = 0; i < records->size(); ++i) {
    const long long pixels = (*records)[i].pixels;
    // A negative value means there is nothing to write for this frame; the wider type keeps it
    // apart from all 32-bit values.
    if (pixels < 0) continue;
    char line[64];
    std::snprintf(line, sizeof line, "RES_FRAME_PIXELS %zu %08x\n", i, (unsigned)pixels);
    out += line;
  }
}

bool parse_frame_file(const wxString &text) {
  frame_file r;
  if (!read_frame_file_line(text, &r)) {
    wxLogError("Problem reading the file of a frame in a RES_FRAME_FILE line");
    return false;
  }
  // Changed in place, as the frame list is: what the records tell is settled
  // when the image data is read.
  res->RES_FRAME_FILE->value->push_back(std::move(r));
  return true;
}

bool parse_frame_pixels(const wxString &text) {
  long frame = 0;
  uint32_t pixels = 0;
  if (!read_frame_pixels_line(text, &frame, &pixels)) {
    wxLogError("Problem reading what a frame holds in a RES_FRAME_PIXELS line");
    return false;
  }
  // It belongs to the record read before it; one without is no part of the
  // records, which are then read as they stand.
  frame_file_list_t &records = *res->RES_FRAME_FILE->value;
  // The reader has already refused negative numbers, so the cast keeps the value. With five
  // records, frame 4 is the last to be filled; a line for frame 5 is passed over and still returns
  // true.
  if ((size_t)frame < records.size()) records[(size_t)frame].pixels = pixels;
  return true;
}

// The frame lines' writer writes the records after its own lines.
bool write_out_frame_file(wxOutputStream &) { return true; }
