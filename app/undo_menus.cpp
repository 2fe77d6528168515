// The Edit menu's Undo and Redo submenus: the newest forty steps of each list, newest
// first; choosing entry k undoes (or redoes) the k newest steps after a confirmation.

#include "app/logic/main_frame_rules.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "views/message_box.h"

#include <wx/menu.h>

namespace {

MainFrame *undo_menu_window = nullptr;

void refresh_undo_menus(std::vector<undo_t> *undo_list, std::vector<undo_t> *redo_list) {
  if (undo_menu_window) undo_menu_window->setup_undo_and_redo(undo_list, redo_list);
}

// One submenu against its list.
void refresh_history(wxMenu *edit, int item, wxMenu *history, int first_id, const std::vector<undo_t> &list,
                     bool redo) {
  const size_t n = list.size();
  edit->Enable(item, n > 0);
  if (n == 0) edit->SetHelpString(item, redo ? "Nothing to redo" : "Nothing to undo");
  while (history->GetMenuItemCount() > n) {
    const int last = first_id - 1 + (int)history->GetMenuItemCount();
    // The newest entry is taken away while its own Ctrl+Z or Ctrl+Y runs the
    // step. Destroyed with the key still bound, it would take the key's
    // handler from the toolkit a second time while the toolkit is calling it;
    // unbound first, the key lets go of it in the ordinary way.
    wxMenuItem *entry = history->FindItem(last);
    if (entry && entry->GetItemLabel().Contains('\t')) entry->SetItemLabel(entry->GetItemLabel().BeforeFirst('\t'));
    history->Destroy(last);
  }
  for (size_t i = 0; i < n && i < (size_t)UNDO_MENU_ENTRIES; ++i) {
    const wxString &d = list[n - 1 - i].description;
    const int id = first_id + (int)i;
    if (history->GetMenuItemCount() < i + 1) history->Append(id, " ");
    history->SetLabel(id, undo_entry_label((int)i, d, redo));
    if (i == 0) edit->SetHelpString(item, d);
    history->SetHelpString(id, d);
    history->Enable(id, true);
  }
}

// Entry k of a history asks first (unless it is the newest step in expert mode), then
// takes k + 1 steps, stopping at the first that fails. A name still being typed
// is taken first, as the question taking the focus would take it, so that the
// history the question is read from is the one the steps are taken from: its
// edit is the newest step to undo, and leaves nothing to redo.
void take_steps(MainFrame *frame, wxMenu *history, int first_id, int id, bool redo) {
  frame->commit_pending_field();
  const int count = (int)history->GetMenuItemCount();
  const int k = id - first_id;
  if (count == 0 || k < 0 || k >= count) return;
  if (!(k == 0 && res->RES_EXPERT_MODE->read(nullptr))) {
    std::vector<wxString> helps;
    for (int i = 0; i <= k; ++i)
      helps.push_back(history->GetHelpString(first_id + i));
    message_box_request request;
    request.message = undo_question(k, helps, redo);
    request.caption = redo ? "Redo" : "Undo";
    request.style = wxOK | wxCANCEL | wxICON_EXCLAMATION;
    if (show_message_box(frame, request) != wxID_OK) return;
  }
  run_undo_steps(k + 1, [redo] { return redo ? base_res_t::redo() : base_res_t::undo(); });
}

} // namespace

void MainFrame::setup_undo_and_redo(std::vector<undo_t> *undo_list, std::vector<undo_t> *redo_list) {
  if (!menu_edit || !menu_undo || !menu_redo) return;
  refresh_history(menu_edit, ID_EDIT_UNDO, menu_undo, ID_UNDO_FIRST, *undo_list, false);
  refresh_history(menu_edit, ID_EDIT_REDO, menu_redo, ID_REDO_FIRST, *redo_list, true);
}

void MainFrame::attach_undo_menus() {
  undo_menu_window = this;
  base_res_t::setup_undo_and_redo = &refresh_undo_menus;
  setup_undo_and_redo(&base_res_t::undo_list, &base_res_t::redo_list);
}

void MainFrame::detach_undo_menus() {
  if (undo_menu_window != this) return;
  undo_menu_window = nullptr;
  base_res_t::setup_undo_and_redo = nullptr;
}

void MainFrame::OnUndo(wxCommandEvent &event) { take_steps(this, menu_undo, ID_UNDO_FIRST, event.GetId(), false); }

void MainFrame::OnRedo(wxCommandEvent &event) { take_steps(this, menu_redo, ID_REDO_FIRST, event.GetId(), true); }
