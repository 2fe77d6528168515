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

// Read from the pending values, so that data loaded but not yet applied count.
bool sixteen_bit_hounsfield() {
  return res->RES_BUF_DICOM->pending_value && !dicom_utility::dicom.eight_bit &&
         res->RES_DICOM_UNITS->pending_value == "HU";
}

// The rows the last preset load left, and the window of a default load that found
// no data in HU to keep it for: a CT opened later takes it while the rows still
// hold that preset, or its rows would be read against the CT's own window.
struct loaded_preset {
  bool rows_held = false;
  volume_object rows[10];
  bool window_held = false;
  double centre = 0, width = 0;
};
loaded_preset last_load;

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

int reset_volume_properties(volume_object *rows, int index, const wxArrayString &items) {
  const bool default_load = index < 0;
  if (default_load) {
    last_load = loaded_preset();
    if (items.size() <= (size_t)default_preset) {
      wxLogWarning("Default volume rendering setting files not found.\n");
      set_default_volume_rows(rows);
      // Announced like a preset's rows, so that no view keeps showing the old ones.
      res->VOLUME->write_no_changeprocs(-1, -2, -2, -2);
      return 0;
    }
    index = default_preset;
  }
  if (index == 0 || (size_t)index >= items.size()) return 0;
  bool found = false;
  const wxString path = preset_path("volumes", items[index], res->RES_EXEC_DIR->read(nullptr),
                                    res->RES_CONFIG_DIR->read(nullptr), &found);
  if (!found) {
    wxLogWarning("Volume rendering settings file '%s' not found.\n", path);
    return 0;
  }
  wxFileInputStream in(path);
  if (!in.IsOk()) {
    wxLogError("Error opening volume rendering file '%s' for reading in.\n", path);
    return 0;
  }
  last_load = loaded_preset();
  wxTextInputStream text(in, " \t", wxConvAuto());
  std::fill(rows, rows + 10, volume_object());
  const window_before window;
  const bool was_postponed = base_res_t::postpone_writes;
  base_res_t::set_postpone_writes(true);
  bool file_window = false;
  while (true) {
    const wxString line = text.ReadLine();
    if (line.empty() && (in.Eof() || !in.IsOk())) break;
    const base_res_t *named = base_res_t::line_resource(line);
    file_window |= named == res->RES_DICOM_WIN_CENTRE || named == res->RES_DICOM_WIN_WIDTH;
    if (!base_res_t::parse_no_changeprocs(line, MASK_VOLUME_FILE)) {
      wxLogError("Failed when reading '%s' from file '%s'", line, path);
      // Only this load's window goes: what others queued stays pending, and the
      // rows, partly read, are announced as they are.
      window.restore();
      res->VOLUME->write_no_changeprocs(-1, -2, -2, -2);
      base_res_t::set_postpone_writes(was_postponed);
      return 0;
    }
  }
  // Kept also when data in HU take the window now: the default load of a close
  // runs while the closing CT still counts, and the next CT opened needs it.
  if (file_window) {
    last_load.window_held = default_load;
    last_load.centre = res->RES_DICOM_WIN_CENTRE->pending_value;
    last_load.width = res->RES_DICOM_WIN_WIDTH->pending_value;
  }
  if (window.changed_by_file()) {
    if (sixteen_bit_hounsfield())
      res->RES_DICOM_REDRAW->write_no_changeprocs(-1, -2, -2, -2);
    else
      window.restore();
  }
  base_res_t::set_postpone_writes(was_postponed);
  last_load.rows_held = true;
  std::copy(rows, rows + 10, last_load.rows);
  return index;
}

bool rows_hold_loaded_preset(const volume_object *rows) {
  return last_load.rows_held && std::equal(rows, rows + 10, last_load.rows);
}

bool take_held_preset_window(const volume_object *rows) {
  if (!last_load.window_held || !sixteen_bit_hounsfield() || !rows_hold_loaded_preset(rows)) return false;
  last_load.window_held = false;
  res->RES_DICOM_WIN_CENTRE->write_no_changeprocs(last_load.centre);
  res->RES_DICOM_WIN_WIDTH->write_no_changeprocs(last_load.width);
  res->RES_DICOM_REDRAW->write_no_changeprocs(-1, -2, -2, -2);
  return true;
}

void forget_loaded_preset() { last_load = loaded_preset(); }

bool save_volume_preset(const wxString &path, target_naming naming) {
  if (!save_preset_file(path, naming, MASK_VOLUME_FILE, "Error opening volume rendering config file for writing",
                        "Error writing volume rendering config file"))
    return false;
  // The choice names the saved preset, which the rows now hold.
  last_load = loaded_preset();
  last_load.rows_held = true;
  std::copy(res->RES_VOLUME->value, res->RES_VOLUME->value + 10, last_load.rows);
  return true;
}
