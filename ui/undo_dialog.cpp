// The undo dialog: undo and redo on or off, the groups undo records, the memory its
// history may take, and a report of what it takes now. The controls show the
// preferences read at start-up; only their own handlers change them.

#include "app/control_ids.h"
#include "app/logic/settings_dialog_rules.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "ui/config_dialogs.h"
#include "views/message_box.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

namespace {

const char *toggle_label(bool enabled) { return enabled ? "Disable Undo/Redo" : "Enable Undo/Redo"; }

} // namespace

void MainFrame::build_undo_dialog() {
  if (!small) small = new small_dialog_controls;
  small_dialog_controls &s = *small;
  const bool enabled = res->RES_UNDO_ENABLED->read(nullptr);
  const long groups = res->RES_UNDO_GROUPS->read(nullptr);
  const long memory = res->RES_UNDO_MAX_MEMORY->read(nullptr);
  dialog_builder b(this, undo_dialog);

  s.undo_enable =
      new wxToggleButton(undo_dialog, ID_UNDO_ENABLE, toggle_label(enabled), wxDefaultPosition, b.size_of(80));
  s.undo_enable->SetValue(enabled);
  b.column()->Add(s.undo_enable, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
  b.begin_box("Included groups");
  for (int i = 0; i < undo_group_boxes; ++i) {
    const int bit = undo_group_bits[i];
    s.undo_groups[i] =
        b.check(b.column(), ID_UNDO_GROUP_FIRST + i, res_group_msg[bit], groups & (1L << bit), wxLEFT | wxRIGHT, 5);
  }
  b.end_box();
  auto *r = new wxBoxSizer(wxHORIZONTAL);
  b.column()->Add(r, 0, wxALIGN_CENTER_HORIZONTAL, 0);
  b.label(r, "Memory limit (MB): ");
  s.undo_memory = b.field(r, ID_UNDO_MEMORY, wxString::Format("%li", memory), 36);
  b.column()->Add(new wxButton(undo_dialog, ID_UNDO_STATUS, "Show memory usage", wxDefaultPosition, b.size_of(80)), 0,
                  wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
}

void MainFrame::OnUndoEnable(wxCommandEvent &) {
  if (!small) return;
  wxToggleButton *toggle = small->undo_enable;
  const bool on = toggle->GetValue();
  if (!on) {
    const bool history =
        (menu_undo && menu_undo->GetMenuItemCount() > 0) || (menu_redo && menu_redo->GetMenuItemCount() > 0);
    if (history && !res->RES_EXPERT_MODE->read(nullptr)) {
      message_box_request ask;
      ask.message = "This will delete the current undo/redo history.\nDo you want to continue?";
      ask.caption = "Disable Undo/Redo";
      ask.style = wxYES_NO | wxICON_EXCLAMATION;
      if (show_message_box(this, ask) != wxID_YES) {
        toggle->SetValue(true);
        return;
      }
    }
  }
  toggle->SetLabel(toggle_label(on));
  if (on)
    base_res_t::enable_undo();
  else
    base_res_t::disable_undo();
  res->RES_UNDO_ENABLED->write_no_changeprocs(on);
  base_res_t::make_pending_writes_happen();
}

void MainFrame::OnUndoGroup(wxCommandEvent &event) {
  const int box = event.GetId() - ID_UNDO_GROUP_FIRST;
  if (box < 0 || box >= undo_group_boxes) return;
  res->RES_UNDO_GROUPS->write(undo_groups_with(res->RES_UNDO_GROUPS->read(nullptr), box, event.IsChecked()));
  // The copies undo compares against follow the groups; with undo off there are none
  // to take, and taking them would switch recording on behind the toggle's back.
  if (res->RES_UNDO_ENABLED->read(nullptr)) base_res_t::enable_undo();
}

void MainFrame::OnUndoMemory(wxCommandEvent &event) {
  if (!small) return;
  wxString reshow;
  const long limit = undo_memory_entry(event.GetString(), res->RES_UNDO_MAX_MEMORY->read(nullptr), &reshow);
  if (!reshow.empty()) small->undo_memory->ChangeValue(reshow);
  small->undo_memory->DiscardEdits();
  res->RES_UNDO_MAX_MEMORY->write(limit);
}

// "Show memory usage": the report goes through the ui port, a message box on the main window.
void MainFrame::OnUndoStatus(wxCommandEvent &) { base_res_t::report_undo_stats(); }
