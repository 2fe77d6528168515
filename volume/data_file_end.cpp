/*
 * Gathers, line by line, how a data file ended, and words the messages about it from that record.
 * Line numbers in them are right only if note gets each line once, in file order, blank ones
 * included.
 */
#include "volume/data_file_end.h"

#include "resources/res_catalogue.h"

namespace {

// A line of thousands of vertices is shown by its start.
constexpr size_t line_shown = 80;

wxString shown(const wxString &line) { return line.length() > line_shown ? line.Left(line_shown) + "..." : line; }

} // namespace

void data_file_end::note(const wxString &line, bool ended) {
  ++lines;
  if (line.find_first_not_of(" \t\r\n") == wxString::npos) return;
  last_number = lines;
  last = line;
  last_ended = ended;
  // One keyword settles it for the file, so later lines skip the look-up; the last-line fields
  // must be set before this return.
  if (keyword) return;
  const base_res_t *r = base_res_t::line_resource(line);
  keyword = r && r != res->COMMENT && (r->file_mask & (MASK_DATA_HEADER | MASK_DATA_BODY));
}

wxString header_cut_error(const wxString &file, const data_file_end &end) {
  return wxString::Format("The data file %s ends inside its header, so it has been cut short.\nIt was read as far as "
                          "line %li: %s\nUnable to load this file.\n",
                          file, end.last_number, shown(end.last));
}

wxString cut_short_warning(const wxString &file, const data_file_end &end) {
  if (!end.last_ended)
    return wxString::Format("The data file %s ends in the middle of line %li, so it may have been cut short and "
                            "anything after that line is missing.\nThat line was read as: %s",
                            file, end.last_number, shown(end.last));
  return wxString();
}

wxString no_keyword_error(const wxString &file) {
  return wxString::Format("The file %s holds no keyword of a Dorvanix data file.\nUnable to load this file.\n", file);
}
