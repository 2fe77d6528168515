// The Landmarks page's handlers: checking landmarks into the slots, renaming,
// deleting and finding the landmark of a slot, deleting all landmarks, and the snap
// setting of the mouse clicks that place landmarks.

#include "app/control_ids.h"
#include "app/logic/landmark_slots.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "ui/landmarks_page.h"
#include "views/message_box.h"

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/textctrl.h>

namespace {

landmarks &store() { return *res->RES_LANDMARKS->read(nullptr); }

// The landmark at `index` changed (or went); the page refreshes from the batch.
void raise_landmark(long index) { res->LANDMARK->write(index, (long)store().size(), -2, -2); }

} // namespace

void MainFrame::OnLandmarksCheck(wxCommandEvent &event) {
  const int n = event.GetInt();
  if (n < 0 || (unsigned)n >= landmarks_list->GetCount()) return;
  landmark_choice.toggle(landmarks_list->GetString(n), landmarks_list->IsChecked(n));
  show_landmark_slots(*this);
  DoLandmarksMeasurements();
}

void MainFrame::OnLandmarksName(wxCommandEvent &event) {
  const int slot = event.GetId() - ID_LANDMARKS_NAME_0;
  if (slot < 0 || slot > 2) return;
  long index = -1;
  switch (landmark_choice.rename(store(), slot, landmark_name_fields[slot]->GetValue(), &index)) {
  case landmark_selection::rename_outcome::renamed:
    raise_landmark(index);
    break;
  case landmark_selection::rename_outcome::refused:
  case landmark_selection::rename_outcome::nothing:
    // The field shows the name held: the old one, or the one typed as kept.
    show_landmark_slots(*this);
    break;
  }
}

void MainFrame::OnLandmarksDelete(wxCommandEvent &event) {
  const long index = landmark_choice.landmark_of(store(), event.GetId() - ID_LANDMARKS_DELETE_0);
  if (index < 0) return;
  store().erase(store().begin() + index);
  raise_landmark(index);
}

void MainFrame::OnLandmarksFind(wxCommandEvent &event) {
  const long index = landmark_choice.landmark_of(store(), event.GetId() - ID_LANDMARKS_FIND_0);
  if (index < 0) return;
  const landmark_t &l = store()[(size_t)index];
  if (l.kind != LMARK_2D) {
    FindLocation(l.position);
    return;
  }
  const auto at = frame_point_of(l, res->RES_BUF_FRAMES->read(nullptr), res->RES_XSCALE->read(nullptr),
                                 res->RES_YSCALE->read(nullptr));
  if (!at) return;
  res->FINDING_LOCATION->write_no_changeprocs(-1, -2, -2, -2);
  res->FIND_LOCATION_X->write_no_changeprocs(at->x);
  res->FIND_LOCATION_Y->write_no_changeprocs(at->y);
  res->RES_BUF_CURRENT_FRAME->write_no_changeprocs(at->frame);
  base_res_t::make_pending_writes_happen();
}

void MainFrame::OnDeleteLandmarks(wxCommandEvent &) {
  if (!res->RES_EXPERT_MODE->read(nullptr)) {
    message_box_request ask;
    ask.message = "Delete all landmarks in this data set?";
    ask.caption = "Delete landmarks";
    ask.style = wxYES_NO | wxICON_QUESTION;
    if (show_message_box(this, ask) != wxID_YES) return;
  }
  store().clear_data_landmarks();
  store().clear_fiducial_landmarks();
  res->LANDMARK->write(-1, -2, -2, -2);
}

void MainFrame::OnLandmarksSnap(wxCommandEvent &event) { res->RES_SNAP_LANDMARKS->write(event.IsChecked()); }
