// The transfer-function rows edited on the Volume page: enable, material, opacity and
// level, sorting and flipping a column, and colouring the image data with the rows.
// Every change selects the blank preset item, since the rows no longer match a file,
// and announces the changed row (or all rows) on VOLUME.

#include "app/control_ids.h"
#include "app/logic/volume_page_rules.h"
#include "app/main_frame.h"
#include "core/volume_object.h"
#include "resources/res_catalogue.h"
#include "ui/config_dialogs.h"
#include "ui/dynamic_slider.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/log.h>
#include <wx/slider.h>

#include <type_traits>

namespace {

volume_object *row_volumes() { return res->RES_VOLUME->read(nullptr); }

void raise_row(long r) { res->VOLUME->write_no_changeprocs(r, -2, -2, -2); }

// The row an event of a control range names, or -1.
int row_of(const wxEvent &event, int first) {
  const int r = event.GetId() - first;
  return r >= 0 && r < 10 ? r : -1;
}

uint8_t material_byte(double value) { return static_cast<uint8_t>(255 * value); }

// One scroll event of a row's opacity or data slider; `field` reaches the value.
template <class Field> void row_slider(MainFrame &f, wxScrollEvent &event, int first, bool *dragged, Field field) {
  const int r = row_of(event, first);
  if (r < 0) return;
  volume_object &row = row_volumes()[r];
  const long v = event.GetPosition() & 0xff;
  dynamic_slider_event(
      v != (long)field(row), event, dragged,
      [&] {
        field(row) = static_cast<std::remove_reference_t<decltype(field(row))>>(v);
        f.reset_volume_map_choice();
        raise_row(r);
      },
      [r] { raise_row(r); });
}

void sort_or_flip(MainFrame &f, bool flip, bool opacity_column) {
  change_volume_properties(row_volumes(), flip, opacity_column);
  f.reset_volume_map_choice();
  raise_row(-1);
  base_res_t::make_pending_writes_happen();
}

} // namespace

void MainFrame::OnVolumeEnabled(wxCommandEvent &event) {
  const int r = row_of(event, ID_VOLUME_ENABLED_FIRST);
  if (r < 0) return;
  volume_object &row = row_volumes()[r];
  const bool on = event.IsChecked();
  if (on == row.enabled) return;
  row.enabled = on;
  reset_volume_map_choice();
  raise_row(r);
  base_res_t::make_pending_writes_happen();
}

void MainFrame::OnVolumeMaterial(wxCommandEvent &event) {
  const int r = row_of(event, ID_VOLUME_MATERIAL_FIRST);
  if (r < 0) return;
  volume_object &row = row_volumes()[r];
  material_values m;
  m.colour = wxColour(row.colour.Red(), row.colour.Green(), row.colour.Blue()).GetAsString(wxC2S_HTML_SYNTAX);
  m.metallic = row.metallic / 255.0;
  m.anisotropy = row.anisotropy / 255.0;
  m.roughness = row.roughness / 255.0;
  if (!edit_material(&m)) return;
  // A colour the toolkit cannot read (a hand-written material file) leaves the row's.
  wxColour c;
  {
    wxLogNull quiet;
    c.Set(m.colour);
  }
  if (c.IsOk()) row.colour = colour_t(c.Red(), c.Green(), c.Blue(), 255);
  row.metallic = material_byte(m.metallic);
  row.anisotropy = material_byte(m.anisotropy);
  row.roughness = material_byte(m.roughness);
  reset_volume_map_choice();
  raise_row(r);
  base_res_t::make_pending_writes_happen();
}

void MainFrame::OnVolumeAlpha(wxScrollEvent &event) {
  static bool has_changed = false;
  row_slider(*this, event, ID_VOLUME_ALPHA_FIRST, &has_changed,
             [](volume_object &row) -> uint8_t & { return row.opacity; });
}

void MainFrame::OnVolumeData(wxScrollEvent &event) {
  static bool has_changed = false;
  row_slider(*this, event, ID_VOLUME_DATA_FIRST, &has_changed,
             [](volume_object &row) -> int64_t & { return row.level; });
}

void MainFrame::OnVolumeSortAlpha(wxCommandEvent &) { sort_or_flip(*this, false, true); }
void MainFrame::OnVolumeInvertAlpha(wxCommandEvent &) { sort_or_flip(*this, true, true); }
void MainFrame::OnVolumeSortData(wxCommandEvent &) { sort_or_flip(*this, false, false); }
void MainFrame::OnVolumeInvertData(wxCommandEvent &) { sort_or_flip(*this, true, false); }

void MainFrame::OnCmapVolume(wxCommandEvent &event) { res->RES_CMAP_VOLUME->write(event.IsChecked()); }
