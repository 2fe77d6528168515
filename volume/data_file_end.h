#pragma once
// Whether a data file read to its end was whole. Every writer of data files
// ends each line with a line end, ends the header with RES_END_HEADER and
// starts its lines with keywords, so a file that ends inside a line or inside
// its header has been cut short (a copy broken off, a full disk), and a file
// none of whose lines starts with a keyword is no data file at all.
//
// A cut at a line end after the header leaves text that reads like a whole
// file of fewer lines; among the frame lines the frame check finds it.

#include <wx/string.h>

struct data_file_end {
  bool keyword = false;      // a line started with a keyword of the data file other than the comment's
  bool header_ended = false; // the RES_END_HEADER line was read
  bool last_ended = true;    // a line end followed the last line that is not blank
  long lines = 0;            // lines read
  long last_number = 0;      // the number of the last line that is not blank
  wxString last;             // and its text

  // Notes the next line read, with whether a line end followed it.
  void note(const wxString &line, bool ended);
};

// The error for a file that ends inside its header, naming it and its last
// line read.
wxString header_cut_error(const wxString &file, const data_file_end &end);

// The warning for a file whose header is whole but that ends inside a line,
// naming it and its last line read; empty for a file that ends whole.
wxString cut_short_warning(const wxString &file, const data_file_end &end);

// The error for a file without any keyword.
wxString no_keyword_error(const wxString &file);
