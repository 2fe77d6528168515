// The Spine task page: one toggle per spine landmark showing whether it exists,
// pressed to find it or to arm the Mark tool for it; a Delete button per row;
// and the reference landmarks made from the spine reslice plane.

#include "ui/spine_task_page.h"
#include "app/control_ids.h"
#include "app/logic/spine_task_rules.h"
#include "app/main_frame.h"
#include "app/toolbar_slots.h"
#include "core/landmark.h"
#include "core/reslice_info.h"
#include "resources/res_catalogue.h"
#include "ui/optional_task_page.h"
#include "views/logic/reslice_source.h"
#include "views/message_box.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

namespace {

landmarks &marks() { return *res->RES_LANDMARKS->read(nullptr); }

// Side runs from 0 to 2; row counts the vertebrae from 0, with -1 for the reference landmarks.
bool exists(int side, int row) {
  landmarks::iterator it;
  return marks().find(side, row, &it);
}

} // namespace

// Creates the page and its spine_task_page record, which the handlers use to get from a side and
// row to the control. The record is filled before show_spine_landmarks runs, because that goes
// through the whole of both arrays.
void MainFrame::CreateSpineTaskPage(wxNotebook *book) {
  wxScrolledWindow *panel = add_optional_task_page(book, "Spine");
  spine_task = new spine_task_page;
  spine_task_page &p = *spine_task;
  p.panel = panel;
  base_functor *proc = page_proc(&MainFrame::SpineChanged);
  // The resources have different pointer types, so each is cast to the common base to fit one
  // list.
  for (base_res_t *r : {(base_res_t *)res->RES_BUF_FRAMES, (base_res_t *)res->RES_POS_REC,
                        (base_res_t *)res->RES_MASKED_DATA, (base_res_t *)res->LANDMARK})
    watch_visual(r, proc);

  auto *sizer = new wxBoxSizer(wxVERTICAL);
  auto *box = new wxStaticBoxSizer(wxVERTICAL, panel, "Spine landmarks");
  sizer->Add(box, 0, wxALL, 5);
  wxWindow *parent = box->GetStaticBox();
  box->Add(new wxButton(parent, ID_SPINE_RESLICE_REF, " Use reslice as reference ", wxDefaultPosition,
                        wxSize(SizeToPixels(wxSize(90, -1)).x, -1)),
           0, wxALL | wxALIGN_CENTRE_HORIZONTAL, 5);
  auto *grid = new wxFlexGridSizer(5, 2, 5);
  box->Add(grid, 0, wxALL, 5);
  const int cell = wxALL | wxALIGN_CENTRE;
  const wxSize toggle_size(SizeToPixels(wxSize(20, -1)).x, -1), delete_size(SizeToPixels(wxSize(24, -1)).x, -1);
  // A flex grid fills its cells in order, so a gap needs one spacer for each of the five columns;
  // with fewer, the following rows would slip sideways.
  auto gap = [&](int height) {
    for (int c = 0; c < 5; ++c)
      grid->Add(1, height);
  };
  // Empty cells above the row names and the Delete buttons make up five: 1 + 3 + 1.
  auto heading = [&](const char *const names[3]) {
    grid->Add(1, 1);
    for (int side = 0; side < 3; ++side)
      grid->Add(new wxStaticText(parent, wxID_ANY, spine_heading(names[side]), wxDefaultPosition, wxDefaultSize,
                                 wxALIGN_CENTRE_HORIZONTAL),
                0, cell, 2);
    grid->Add(1, 1);
  };
  // The reference row is -1, hence the shift by one in the indexes: its Delete button is
  // deletes[0] and the one of vertebra 0 is deletes[1]. By the same layout, side 2 of vertebra 0
  // has toggle 3 * (0 + 1) + 2 = 5.
  auto row_of_controls = [&](int row, const wxString &name) {
    grid->Add(new wxStaticText(parent, wxID_ANY, name), 0, cell, 2);
    for (int side = 0; side < 3; ++side) {
      auto *t = new wxToggleButton(parent, spine_toggle_id(side, row), wxString(), wxDefaultPosition, toggle_size);
      p.toggles[spine_toggle_index(side, row)] = t;
      grid->Add(t, 0, cell, 2);
    }
    auto *d = new wxButton(parent, spine_delete_id(row), "Delete", wxDefaultPosition, delete_size);
    p.deletes[row + 1] = d;
    grid->Add(d, 0, cell, 2);
  };
  heading(spine_refs);
  row_of_controls(-1, "Ref");
  gap(15);
  heading(spine_landmarks);
  for (int row = 0; row < spine_vertebra_count; ++row) {
    if (spine_gap_before(row)) gap(10);
    row_of_controls(row, spine_vertebrae[row]);
  }
  for (wxButton *d : p.deletes)
    d->Disable();
  show_spine_landmarks(false);
  p.armed = spine_target();
  panel->SetSizer(sizer);
  keep_for_task(book, panel, res->RES_SPINE_TASK->read(nullptr));
}

// Sets the pictures and the Delete buttons from the landmark list. With release, a toggle whose
// landmark now exists pops out, as after the armed landmark has been placed; a toggle without a
// landmark keeps its state, so one still waiting for its mark stays pressed.
void MainFrame::show_spine_landmarks(bool release) {
  spine_task_page &p = *spine_task;
  for (int row = -1; row < spine_vertebra_count; ++row) {
    bool any = false;
    for (int side = 0; side < 3; ++side) {
      wxToggleButton *t = p.toggles[spine_toggle_index(side, row)];
      const bool there = exists(side, row);
      t->SetBitmap(toolbar_bitmaps[there ? ICON_SEE_MARK : ICON_MARK], wxLEFT);
      if (there && release) t->SetValue(false);
      any = any || there;
    }
    // One landmark on any of the three sides is enough, as the button deletes the whole row.
    p.deletes[row + 1]->Enable(any);
  }
}

// The reslice plane is handled before the landmark test, so a change of frames, position or masked
// data reaches plane 3 even when no landmark changed.
void MainFrame::SpineChanged() {
  resource_t &r = *res;
  if (!r.RES_SPINE_TASK->read(nullptr)) return;
  if (r.RES_BUF_FRAMES->changed || r.RES_POS_REC->changed || r.RES_MASKED_DATA->changed)
    if (reslice_info *plane = reslice_plane(3)) plane->set_reslice_plane_locate(false);
  if (!r.LANDMARK->changed) return;
  show_spine_landmarks(true);
}

// A press on an existing landmark goes to its position; a press on a missing one arms it for the
// Mark tool. The armed target is what spine_armed_side and spine_armed_vertebra report.
void MainFrame::OnSpineButton(wxCommandEvent &event) {
  spine_task_page &p = *spine_task;
  // Zero means the toggle was released, which takes back the arming.
  if (event.GetInt() == 0) {
    p.armed = spine_target();
    return;
  }
  const spine_target target = spine_target_of(event.GetId());
  landmarks::iterator it;
  const bool there = marks().find(target.side, target.row, &it);
  wxToggleButton *pressed = p.toggles[spine_toggle_index(target.side, target.row)];
  // For an existing landmark the pressed toggle is released too, since there is nothing to wait
  // for. For a missing one it alone stays down, so at most one landmark looks armed. SetValue
  // sends no toggle event, so this loop does not call the handler again.
  for (wxToggleButton *t : p.toggles)
    if (there || t != pressed) t->SetValue(false);
  if (there) {
    // The position is copied out of the list, so the jump does not depend on the iterator staying
    // valid.
    const vertex3d at = it->position;
    p.armed = spine_target();
    FindLocation(at);
    return;
  }
  SetTool(3);
  p.armed = target;
}

void MainFrame::OnSpineDeleteButton(wxCommandEvent &event) {
  const int row = spine_delete_row(event.GetId());
  landmarks &list = marks();
  int erased = 0;
  // The lookup is repeated for each side, so no iterator is used after an erase.
  for (int side = 0; side < 3; ++side) {
    landmarks::iterator it;
    if (list.find(side, row, &it)) {
      list.erase(it);
      ++erased;
    }
  }
  // One write announces up to three deletions together; if the row was already empty, nothing is
  // announced.
  if (erased > 0) res->LANDMARK->write(-1, -2, -2, -2);
}

void MainFrame::OnSpineResliceRef(wxCommandEvent &) {
  const reslice_info *plane = reslice_plane(3);
  if (!plane || !plane->engine) return;
  // One existing reference landmark is enough to ask, and any answer but Yes leaves the list as it
  // was.
  if (exists(0, -1) || exists(1, -1) || exists(2, -1)) {
    message_box_request ask;
    ask.message = spine_reference_question;
    ask.caption = "Create reference from reslice";
    ask.style = wxYES_NO | wxICON_QUESTION;
    if (show_message_box(this, ask) != wxID_YES) return;
  }
  const std::array<vertex3d, 3> at =
      spine_reference_positions(plane->centre, plane->normal, plane->up, plane->width, res->RES_XSCALE->read(nullptr));
  for (int side = 0; side < 3; ++side)
    marks().add(at[side], side, -1);
  // Written after the three additions, so the pages that follow LANDMARK see the complete
  // reference.
  res->LANDMARK->write(-1, -2, -2, -2);
}

// Side -1 means nothing is armed, also when the page does not exist. Callers have to test the side
// first: row 0 is a real vertebra, and -1 would be the reference row.
int MainFrame::spine_armed_side() const { return spine_task ? spine_task->armed.side : -1; }
int MainFrame::spine_armed_vertebra() const { return spine_task ? spine_task->armed.row : 0; }

// Frees the record but not the controls, which belong to their parent windows. The null pointer
// lets the two functions above answer for a missing page.
void MainFrame::release_spine_task_page() {
  delete spine_task;
  spine_task = nullptr;
}
