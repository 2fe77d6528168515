#include "volume/volume_presets.h"

#include "core/volume_object.h"
#include "resources/preset_folders.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"

#include <algorithm>
#include <wx/convauto.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/txtstrm.h>
#include <wx/wfstream.h>

namespace {

constexpr int default_preset = 4;

// The window values pending before a load, so that a load drops only its own.
struct window_before {
  double centre, width;
  window_before() : centre(res->RES_DICOM_WIN_CENTRE->pending_value), width(res->RES_DICOM_WIN_WIDTH->pending_value) {}
  bool changed_by_file() const {
    return res->RES_DICOM_WIN_CENTRE->pending_value != centre || res->RES_DICOM_WIN_WIDTH->pending_value != width;
  }
  void restore() const {
    res->RES_DICOM_WIN_CENTRE->pending_value = centre;
    res->RES_DICOM_WIN_WIDTH->pending_value = width;
  }
};

bool sixteen_bit_hounsfield() {
  return res->RES_BUF_DICOM->read(nullptr) && !dicom_utility::dicom.eight_bit &&
         res->RES_DICOM_UNITS->read(nullptr) == "HU";
}

} // namespace

wxString volumes_folder(const wxString &dir) { return preset_folder(dir, "volumes"); }

wxArrayString volume_preset_items(const wxString &exec_dir, const wxString &config_dir) {
  wxArrayString items;
  items.Add(" ");
  for (const wxString &n : preset_names_in(volumes_folder(exec_dir), preset_order::path))
    items.Add(n);
  for (const wxString &n : preset_names_in(volumes_folder(config_dir), preset_order::listing))
    items.Add(n);
  return items;
}

void set_default_volume_rows(volume_object *rows) {
  std::fill(rows, rows + 10, volume_object());
  rows[0].enabled = rows[1].enabled = true;
  rows[1].colour = colour_t(255, 255, 255, 255);
  rows[1].opacity = 255;
  rows[1].level = 255;
}

void reset_volume_properties(volume_object *rows, int index, const wxArrayString &items) {
  if (index < 0) {
    if (items.size() <= (size_t)default_preset) {
      wxLogWarning("Default volume rendering setting files not found.\n");
      set_default_volume_rows(rows);
      // Announced like a preset's rows, so that no view keeps showing the old ones.
      res->VOLUME->write_no_changeprocs(-1, -2, -2, -2);
      return;
    }
    index = default_preset;
  }
  if (index == 0 || (size_t)index >= items.size()) return;
  bool found = false;
  const wxString path = preset_path("volumes", items[index], res->RES_EXEC_DIR->read(nullptr),
                                    res->RES_CONFIG_DIR->read(nullptr), &found);
  if (!found) {
    wxLogWarning("Volume rendering settings file '%s' not found.\n", path);
    return;
  }
  wxFileInputStream in(path);
  if (!in.IsOk()) {
    wxLogError("Error opening volume rendering file '%s' for reading in.\n", path);
    return;
  }
  wxTextInputStream text(in, " \t", wxConvAuto());
  std::fill(rows, rows + 10, volume_object());
  const window_before window;
  const bool was_postponed = base_res_t::postpone_writes;
  base_res_t::set_postpone_writes(true);
  while (true) {
    const wxString line = text.ReadLine();
    if (line.empty() && (in.Eof() || !in.IsOk())) break;
    if (!base_res_t::parse_no_changeprocs(line, MASK_VOLUME_FILE)) {
      wxLogError("Failed when reading '%s' from file '%s'", line, path);
      // Only this load's window goes: what others queued stays pending, and the
      // rows, partly read, are announced as they are.
      window.restore();
      res->VOLUME->write_no_changeprocs(-1, -2, -2, -2);
      base_res_t::set_postpone_writes(was_postponed);
      return;
    }
  }
  if (window.changed_by_file()) {
    if (sixteen_bit_hounsfield())
      res->RES_DICOM_REDRAW->write_no_changeprocs(-1, -2, -2, -2);
    else
      window.restore();
  }
  base_res_t::set_postpone_writes(was_postponed);
}

bool save_volume_preset(const wxString &path) {
  return save_preset_file(path, MASK_VOLUME_FILE, "Error opening volume rendering config file for writing.\n",
                          "Error writing volume rendering config file.\n");
}
