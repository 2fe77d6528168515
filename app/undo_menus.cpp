// The Edit menu's Undo and Redo submenus: the newest forty steps of each list, newest
// first; choosing entry k undoes (or redoes) the k newest steps after a confirmation.

#include "app/logic/main_frame_rules.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "views/message_box.h"

#include <wx/menu.h>
#include <wx/textctrl.h>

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

// Descriptions of the `count` newest steps of a list, newest first.
std::vector<wxString> newest_steps(const std::vector<undo_t> &list, size_t count) {
  std::vector<wxString> out;
  for (size_t i = 0; i < count && i < list.size(); ++i)
    out.push_back(list[list.size() - 1 - i].description);
  return out;
}

// The identity of a list's newest step: a step filed since has other bytes.
const void *newest_step(const std::vector<undo_t> &list) { return list.empty() ? nullptr : list.back().data.get(); }

// An edit still typed in a field is a change of its own, which would end the
// steps to redo without a word if it were simply taken: the user is told so
// first, and either enters it and redoes nothing, or leaves it typed.
void redo_over_pending_edit(MainFrame *frame, wxTextCtrl *field) {
  message_box_request request;
  request.message = pending_edit_ends_redo_question(newest_steps(base_res_t::redo_list, base_res_t::redo_list.size()));
  request.caption = "Redo";
  request.style = wxOK | wxCANCEL | wxICON_EXCLAMATION;
  // The question takes the focus, and the field would take its edit on
  // losing it; the edit is held back until the answer is known.
  field->DiscardEdits();
  const bool enter = show_message_box(frame, request) == wxID_OK;
  if (field->IsBeingDeleted()) return;
  field->MarkDirty();
  if (enter)
    frame->commit_field(field);
  else
    field->SetFocus();
}

// Entry k of a history asks first (unless it is the newest step in expert mode), then
// takes k + 1 steps, stopping at the first that fails. A name still being typed
// is taken first, as the question taking the focus would take it, so that the
// history the question is read from is the one the steps are taken from: its
// edit is the newest step to undo, taken alone by the newest entry and with
// the steps down to an older one chosen; it would end the steps to redo,
// which the user is asked about instead.
void take_steps(MainFrame *frame, int first_id, int id, bool redo) {
  if (redo && !base_res_t::redo_list.empty()) {
    if (wxTextCtrl *field = frame->pending_field()) {
      redo_over_pending_edit(frame, field);
      return;
    }
  }
  std::vector<undo_t> &list = redo ? base_res_t::redo_list : base_res_t::undo_list;
  const void *before = newest_step(list);
  frame->commit_pending_field();
  int k = id - first_id;
  if (list.empty() || k < 0 || k >= UNDO_MENU_ENTRIES) return;
  // An older entry was chosen in the history as it stood before the edit was
  // taken: that step is one further down now. The newest entry (Ctrl+Z) takes
  // back what was done last, which is the edit.
  if (!redo && k > 0 && newest_step(list) != before) ++k;
  if ((size_t)k >= list.size()) return;
  if (!(k == 0 && res->RES_EXPERT_MODE->read(nullptr))) {
    message_box_request request;
    request.message = undo_question(k, newest_steps(list, (size_t)k + 1), redo);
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

void MainFrame::OnUndo(wxCommandEvent &event) { take_steps(this, ID_UNDO_FIRST, event.GetId(), false); }

void MainFrame::OnRedo(wxCommandEvent &event) { take_steps(this, ID_REDO_FIRST, event.GetId(), true); }
