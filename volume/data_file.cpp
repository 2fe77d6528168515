// Reading and writing the data file.

#include "volume/data_file.h"

#include "core/atomic_file.h"
#include "core/dynabuf.h"
#include "core/ui_port.h"
#include "resources/frame_file_lines.h"
#include "resources/frames_file.h"
#include "resources/landmark_lines.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"
#include "volume/data_file_end.h"
#include "volume/dicom_utility.h"
#include "volume/document_images.h"
#include "volume/document_reset.h"
#include "volume/folder_frames.h"
#include "volume/load_checks.h"
#include "volume/open_messages.h"
#include "volume/recorded_frame_files.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stopwatch.h>

namespace {

// The text of one line: UTF-8 (a byte-order mark before the first line is
// skipped), or Latin-1 where it is not valid UTF-8, as older files were
// written in it.
wxString line_text(const char *p, size_t len, bool first) {
  if (first && len >= 3 && (unsigned char)p[0] == 0xEF && (unsigned char)p[1] == 0xBB && (unsigned char)p[2] == 0xBF)
    p += 3, len -= 3;
  wxString line = wxString::FromUTF8(p, len);
  if (line.empty() && len > 0) line = wxString(p, wxConvISO8859_1, len);
  return line;
}

// Reads the file line by line; a line ends at LF, CR LF or a lone CR (files
// from older systems), and the ends are removed.
class line_reader {
public:
  explicit line_reader(FILE *f) : f_(f) {}
  bool next(wxString *line) {
    text_.clear();
    bool any = false;
    ended_ = false;
    for (;;) {
      if (pos_ == end_ && !fill()) break;
      if (after_cr_) {
        after_cr_ = false;
        if (buf_[pos_] == '\n') {
          ++pos_;
          continue;
        }
      }
      any = true;
      size_t i = pos_;
      while (i < end_ && buf_[i] != '\n' && buf_[i] != '\r')
        ++i;
      text_.append(buf_ + pos_, i - pos_);
      if (i < end_) {
        after_cr_ = buf_[i] == '\r';
        pos_ = i + 1;
        ended_ = true;
        break;
      }
      pos_ = i;
    }
    if (!any) return false;
    *line = line_text(text_.data(), text_.size(), first_);
    first_ = false;
    return true;
  }
  // Whether a line end followed the line last read.
  bool ended() const { return ended_; }

private:
  bool fill() {
    pos_ = 0;
    end_ = fread(buf_, 1, sizeof buf_, f_);
    return end_ > 0;
  }
  FILE *f_;
  char buf_[65536];
  size_t pos_ = 0, end_ = 0;
  bool after_cr_ = false; // a CR ended the last line: a LF right after it belongs to that end
  bool first_ = true;
  bool ended_ = false;
  std::string text_;
};

bool fail_read() {
  ui().progress_end();
  forget_awaited_image_frames();
  forget_recorded_check();
  abandon_load();
  return false;
}

// Whether the frame lines and the frames read agree; trims surplus lines.
bool check_frame_lines() {
  const long n = res->RES_BUF_FRAMES->pending_value;
  const long images = static_cast<long>(bufp->images.size());
  const long stamps = static_cast<long>(bufp->timestamps.size());
  const bool positions = res->RES_POS_REC->pending_value;
  bool ok;
  if (!positions) {
    // Every frame needs its timestamp line: a file with fewer cannot be saved again whole.
    ok = images == n && stamps >= n;
    if (ok && stamps > n) bufp->timestamps.resize(static_cast<size_t>(n));
  } else if (n < stamps) {
    wxLogWarning("There are more frame details in the .dq file than loaded image data.\nDiscarding details for frames "
                 "%li to %li.",
                 n, stamps);
    bufp->clear(n, 0);
    ok = static_cast<long>(bufp->images.size()) == n;
  } else {
    ok = n == stamps && images == n;
  }
  if (!ok) {
    wxLogError("There are fewer frame details in the .dq file than loaded image data.\nUnable to load this file.\n");
    return false;
  }
  // The per-frame tables of image data describe only the frames kept.
  if (dicom_utility::table_frames() > n) {
    const size_t k = static_cast<size_t>(n);
    dicom_utility::dicom_pos.resize(std::min(k, dicom_utility::dicom_pos.size()));
    dicom_utility::dicom_xscale.resize(k);
    dicom_utility::dicom_yscale.resize(std::min(k, dicom_utility::dicom_yscale.size()));
    dicom_utility::dicom_content.resize(std::min(k, dicom_utility::dicom_content.size()));
  }
  frame_file_list_t *files = res->RES_FRAME_FILE->value;
  if ((long)files->size() > n) files->resize(static_cast<size_t>(n));
  return true;
}

} // namespace

bool looks_like_data_file(const wxString &name) {
  std::ifstream in(std::string(name.fn_str()), std::ios::binary);
  if (!in) return false;
  std::string head(64 * 1024, '\0');
  in.read(head.data(), (std::streamsize)head.size());
  head.resize((size_t)in.gcount());
  if (head.find('\0') != std::string::npos) return false;
  size_t at = 0;
  while (at < head.size()) {
    const size_t end = std::min(head.find_first_of("\r\n", at), head.size());
    const wxString line = line_text(head.data() + at, end - at, at == 0).Strip(wxString::both);
    at = end + 1;
    if (line.empty() || line.StartsWith("#")) continue;
    return base_res_t::line_resource(line) != nullptr;
  }
  return true;
}

wxString data_file_frames_name(const wxString &name) {
  std::unique_ptr<FILE, int (*)(FILE *)> f(fopen(name.fn_str(), "rb"), fclose);
  if (!f) return wxString();
  line_reader lines(f.get());
  const base_res_t *frames = res->RES_BIN_IM_FILENAME;
  for (wxString line; lines.next(&line);) {
    if (base_res_t::line_resource(line) != frames) continue;
    wxString value = line.Strip(wxString::leading).Mid(wxString(frames->name).length());
    return value.Trim(true).Trim(false);
  }
  return wxString();
}

bool try_read_dorvanix_file(const wxString &name) {
  std::unique_ptr<FILE, int (*)(FILE *)> f(fopen(name.fn_str(), "rb"), fclose);
  if (!f) {
    wxLogError("Error opening file for reading in.\n");
    return false;
  }
  forget_awaited_image_frames();
  forget_recorded_check();
  res->RES_ASCII_FILENAME->write_no_changeprocs(wxFileName(name));
  set_default_resources();
  base_res_t::set_postpone_writes(true);
  const landmark_file_lines landmark_lines(name);

  line_reader lines(f.get());
  data_file_end end;
  wxString line;
  while (lines.next(&line)) {
    end.note(line, lines.ended());
    if (!base_res_t::parse_no_changeprocs(line, MASK_DATA_HEADER)) {
      wxLogError("%s", data_line_failure(line));
      return fail_read();
    }
    end.header_ended = res->RES_END_HEADER->written;
    if (end.header_ended) break;
  }

  wxStopWatch watch;
  bool dialog = false;
  while (lines.next(&line)) {
    end.note(line, lines.ended());
    if (!base_res_t::parse_no_changeprocs(line, MASK_DATA_BODY)) {
      wxLogError("%s", data_line_failure(line));
      return fail_read();
    }
    const long long us = watch.TimeInMicro().GetValue();
    if (!dialog && us >= 1001000) {
      ui().progress_begin("File Open", "Currently reading resources in file.", 100, false);
      dialog = true;
      watch.Start();
    } else if (dialog && us >= 101000) {
      ui().progress_update(0, wxEmptyString);
      watch.Start();
    }
  }
  if (dialog) ui().progress_end();
  f.reset();
  if (!end.keyword) {
    wxLogError("%s", no_keyword_error(name));
    return fail_read();
  }
  // Without its whole header a file gives neither frames nor a document.
  if (!end.header_ended) {
    wxLogError("%s", header_cut_error(name, end));
    return fail_read();
  }
  const wxString cut = cut_short_warning(name, end);
  if (!cut.empty()) wxLogWarning("%s", cut);
  // Image data is read now that the frame lines have told what the data file
  // recorded of each frame, by which the places in a folder are checked.
  bool moved = false;
  long rewritten = 0;
  if (!read_awaited_image_frames(&moved) || !frames_read_as_recorded(&rewritten)) return fail_read();

  updated_object(true, true, false, -1, -1, -1, true);
  if (!check_frame_lines()) return fail_read();
  const bool reordered = dicom_utility::check_dicom_frames();
  check_for_image_stack(reordered);

  apply_load();

  // A new order is a change to save, and so are frames found in other files
  // than the data file names, or in files written again since: the files the
  // frames were read from.
  if (reordered) res->RES_DICOM_FRAME_LIST->write(res->RES_DICOM_FRAME_LIST->value);
  if (moved) res->RES_FRAME_FILE->write(res->RES_FRAME_FILE->value);
  if (rewritten > 0) res->RES_FRAME_PIXELS->write(rewritten);
  update_resource_version();
  base_res_t::make_pending_writes_happen();
  note_document_images();
  base_res_t::clear_undo_and_redo();
  return true;
}

namespace {

// Two frames of a folder named by one place would show one image twice, and
// lose the other's: why, or empty when each place is named once, or by frames
// read from one file (records naming one file and frame: one image twice).
wxString repeated_place(const std::vector<long> &places) {
  const frame_file_list_t *records = document_frame_files();
  std::map<long, size_t> first;
  for (size_t i = 0; i < places.size(); ++i) {
    const auto [at, added] = first.emplace(places[i], i);
    const size_t j = at->second;
    if (!added && !(records && i < records->size() && (*records)[j].name == (*records)[i].name &&
                    (*records)[j].frame == (*records)[i].frame))
      return wxString::Format("its frames %zu and %zu would both be read from the file at place %ld of their folder.",
                              j, i, places[i]);
  }
  return wxString();
}

// The reason of the first of the two files that failed; empty when neither says.
wxString write_error(const atomic_file &data, const atomic_file *frames) {
  return errno_reason(data.error() ? data.error() : frames ? frames->error() : 0);
}

// Writes the data file, and the frames file the save prepared, and puts both in
// place; false, with the error logged, when the data file is not there whole.
bool write_and_place(const write_pass &pass, const wxString &name) {
  atomic_file out(pass, name);
  if (!out.ok()) {
    log_file_error("Error opening file for writing", name, out.error());
    return false;
  }
  // Both files are complete on disk before either replaces its old one.
  const bool ok = base_res_t::write_out_to_file(out.stream(), MASK_DATA_HEADER, GROUP_ALL) &&
                  base_res_t::write_out_to_file(out.stream(), MASK_DATA_BODY, GROUP_ALL) && out.finish();
  atomic_file *frames = pending_frames_file();
  // The frames go in first: a data file never names frames that are not there
  // yet. Only a crash between the two renames pairs a new file with an old one;
  // when the data file cannot be renamed, the old frames file is put back.
  if (ok && frames) frames->keep_old();
  const bool frames_in = ok && (!frames || frames->rename_into_place());
  if (!frames_in || !out.rename_into_place()) {
    if (frames_in && frames && !frames->put_back_old())
      wxLogError("The frames file %s now holds the new frames, which the old data file does not describe.",
                 frames->target());
    wxLogError("%s", file_error_text("Error writing data file", name, write_error(out, frames)));
    discard_frames_file();
    return false;
  }
  const bool synced = (!frames || frames->sync_folder()) && out.sync_folder();
  discard_frames_file();
  if (!synced) {
    // The new files are in place but may not survive a crash: the document
    // stays unsaved, so that saving again is offered.
    wxLogError("%s", file_error_text("Error writing data file", name, write_error(out, frames)));
    return false;
  }
  return true;
}

} // namespace

bool try_write_dorvanix_file(const wxString &name) {
  discard_frames_file();
  const wxString frames_target = frames_file_to_write();
  std::vector<write_target> targets = {{file_writer::data_file, name, target_naming::own}};
  if (!frames_target.empty()) targets.push_back({file_writer::frames_file, frames_target, target_naming::own});
  const write_pass pass = pass_write_gate(targets);
  if (!pass) return false;
  // The files the frames were read from, found again where one was renamed or
  // taken away since.
  if (res->RES_BUF_DICOM->value && !settle_saved_frame_files(name, document_images_path())) return false;
  // Frames read from a folder are named by their files' places in it, which
  // this save's own files may move: the data file names the places the files
  // will have, and the document follows the folder as the save leaves it.
  const folder_frames kept = document_folder_frames();
  frame_list_t *list = res->RES_DICOM_FRAME_LIST->value;
  const frame_list_t held = *list;
  const std::vector<long> placed = indices_with(kept, {name, frames_target});
  if (const wxString twice = kept.folder.empty() ? wxString() : repeated_place(placed); !twice.empty()) {
    wxLogError("The data file %s cannot be saved: %s\nNothing was saved.", name, twice);
    return false;
  }
  if (placed != kept.indices) *list = placed;
  const bool written = write_and_place(pass, name);
  *list = held;
  follow_folder_frames(kept);
  if (!written) return false;
  base_res_t::clear_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY);
  return true;
}
