/*
 * Moves settings between text files and the resource store. Reading and resetting both change the
 * store as a batch: writes are postponed, the new values gather as pending, and
 * make_pending_writes_happen applies them once postponing is off. Saving goes the other way,
 * through the write gate and an atomic_file.
 */
#include "volume/settings_file.h"

#include "core/atomic_file.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"
#include "volume/document_reset.h"

#include <wx/convauto.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/txtstrm.h>
#include <wx/wfstream.h>

// Only the file name is searched for a dot, not its directories: "/a.b/set" becomes
// "/a.b/set.ini", while "set.v2" stays as it is.
wxString settings_file_name(const wxString &chosen) {
  return wxFileName(chosen).GetFullName().Contains(".") ? chosen : chosen + ".ini";
}

bool read_settings(wxInputStream &in) {
  wxTextInputStream text(in, " \t", wxConvAuto());
  base_res_t::set_postpone_writes(true);
  while (true) {
    const wxString line = text.ReadLine();
    // An empty line alone does not end the reading, as it may stand between settings; a last line
    // without a line end is still parsed, because it is not empty.
    if (line.empty() && (in.Eof() || !in.IsOk())) break;
    if (!base_res_t::parse_no_changeprocs(line, MASK_SETTINGS)) {
      wxLogError("Failed when reading '%s' from settings file", line);
      base_res_t::set_postpone_writes(false);
      // Lines before the bad one are still pending here; cancelling them keeps the file from being
      // applied in part.
      base_res_t::cancel_all_pending_changes();
      return false;
    }
  }
  base_res_t::set_postpone_writes(false);
  // Frames count from 0, so with 10 frames loaded 9 is kept and 10 is dropped. This has to happen
  // before the pending writes are made.
  if (res->RES_BUF_CURRENT_FRAME->pending_value >= res->RES_BUF_FRAMES->read(nullptr))
    res->RES_BUF_CURRENT_FRAME->cancel_pending_change();
  base_res_t::make_pending_writes_happen();
  return true;
}

bool open_settings_file(const wxString &chosen) {
  // With NO_FOLLOW a link counts as existing even if its target is gone; the open below then fails
  // and logs the error.
  if (!wxFileName::Exists(chosen, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW)) return false;
  wxFileInputStream in(settings_file_name(chosen));
  if (!in.IsOk()) {
    wxLogError("Error opening settings file for reading in.\n");
    return false;
  }
  return read_settings(in);
}

bool write_settings(wxOutputStream &out, unsigned long group_mask) {
  return base_res_t::write_out_to_file(out, MASK_SETTINGS, group_mask);
}

bool save_settings_file(const wxString &path, target_naming naming) {
  const write_pass pass = pass_write_gate({{file_writer::settings_file, path, naming}});
  if (!pass) return false;
  atomic_file out(pass, path);
  if (!out.ok()) {
    log_file_error("Error opening settings config file for writing", path, out.error());
    return false;
  }
  // The chain stops at the first failure, so commit is reached only after the contents were
  // written and finished.
  if (!write_settings(out.stream(), static_cast<unsigned long>(res->RES_SETTINGS_MASK->read(nullptr))) ||
      !out.finish() || !out.commit()) {
    log_file_error("Error writing settings config file", path, out.error());
    return false;
  }
  return true;
}

void reset_settings() {
  base_res_t::set_postpone_writes(true);
  base_res_t::restore_default_values();
  reset_volume_rows();
  unplace_reslice_planes(res->RES_RESLICE->read(nullptr));
  base_res_t::set_postpone_writes(false);
  base_res_t::make_pending_writes_happen();
}
