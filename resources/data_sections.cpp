/*
 * Reads a data file's header end, frame list and comment lines into resources, and writes the last
 * two back out. Header values are only queued here, so change procedures run once the batch is
 * applied, while the two lists grow in place. When a parse function returns false it has already
 * logged the reason.
 */
#include "resources/data_sections.h"

#include "resources/res_catalogue.h"

#include <wx/log.h>
#include <wx/tokenzr.h>
#include <wx/txtstrm.h>

bool parse_end_header(const wxString &) {
  // written is set by any write in this batch, even of an unchanged value, so it tells a header
  // that said false from one that said nothing. The default also replaces a true held from before.
  if (!res->RES_BUF_RF->written) res->RES_BUF_RF->write_no_changeprocs(false);
  if (!res->RES_BUF_DICOM->written) res->RES_BUF_DICOM->write_no_changeprocs(false);
  // The batch is not applied yet: the header's values are in pending_value, and value still holds
  // the old ones.
  if (res->RES_BUF_RF->pending_value) {
    wxLogError("Kelmorant can't load RF data, try Dorvanix instead.\n");
    return false;
  }
  if (!res->RES_BUF_WIDTH->written || !res->RES_BUF_HEIGHT->written) {
    if (res->RES_BUF_DICOM->pending_value)
      wxLogError("File specifies non-Kelmorant image data, but either buf_width or buf_height is missing.\n");
    else
      wxLogError("File specifies image data, but either buf_width or buf_height is missing.\n");
    return false;
  }
  // The frame size sizes every frame buffer that follows: a negative or
  // overflowing product from a damaged file must not reach them.
  const long width = res->RES_BUF_WIDTH->pending_value;
  const long height = res->RES_BUF_HEIGHT->pending_value;
  long size = 0;
  // Zero passes: 0 x 512 gives a frame size of 0.
  if (width < 0 || height < 0 || __builtin_mul_overflow(width, height, &size)) {
    wxLogError("File specifies an impossible image size of %ld x %ld.\n", width, height);
    return false;
  }
  res->RES_FRAME_SIZE->write_no_changeprocs(size);
  if (!res->RES_POS_REC->written) res->RES_POS_REC->write_no_changeprocs(false);
  res->RES_END_HEADER->write_no_changeprocs(-1, -2, -2, -2);
  return true;
}

bool parse_dicom_frame_list(const wxString &text) {
  frame_list_t *list = res->RES_DICOM_FRAME_LIST->value;
  wxStringTokenizer tokens(text, " \t\r\n", wxTOKEN_STRTOK);
  long n = 0;
  // Entries index image files: a negative one is no frame number.
  if (!tokens.HasMoreTokens() || !tokens.GetNextToken().ToLong(&n) || n < 0) {
    wxLogError("Problem reading frame number in RES_DICOM_FRAME_LIST line");
    return false;
  }
  // Changed in place: the loader writes the resource itself when it must count.
  list->push_back(n);
  // The first word that is no number from 0 up ends the list without an error: "3 4 x 7" adds 3
  // and 4 and succeeds.
  while (tokens.HasMoreTokens() && tokens.GetNextToken().ToLong(&n) && n >= 0)
    list->push_back(n);
  return true;
}

bool write_out_dicom_frame_list(wxOutputStream &out) {
  // Frame lines are never part of an undo record.
  if (res->RES_DICOM_FRAME_LIST->undo_writing) return false;
  const frame_list_t *list = res->RES_DICOM_FRAME_LIST->value;
  // A keyword without numbers would be refused by parse_dicom_frame_list, so an empty list writes
  // no line.
  if (list->empty()) return true;
  wxTextOutputStream text(out, wxEOL_UNIX, wxConvUTF8);
  wxString line = "RES_DICOM_FRAME_LIST";
  for (long n : *list)
    line << ' ' << n;
  text << line << '\n';
  text.Flush();
  if (!out.IsOk()) {
    wxLogError("Error writing out RES_DICOM_FRAME_LIST line to ascii data file.");
    return false;
  }
  return true;
}

bool parse_comment(const wxString &text) {
  comment_list_t *list = res->COMMENT->value;
  list->push_back(text);
  // The list has already grown in place, so this passes the pointer the resource holds, to report
  // the write to the store.
  res->COMMENT->write_no_changeprocs(list);
  return true;
}

bool write_out_comment(wxOutputStream &out) {
  const comment_list_t *list = res->COMMENT->value;
  if (list->empty()) return true;
  wxTextOutputStream text(out, wxEOL_UNIX, wxConvUTF8);
  for (const wxString &c : *list)
    text << "# " << c << '\n';
  text.Flush();
  if (!out.IsOk()) {
    wxLogError("Error writing out comment lines to ascii data file.");
    return false;
  }
  return true;
}
