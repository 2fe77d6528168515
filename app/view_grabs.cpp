// The File menu's grabs of a view into an image file, and the visual pages' saves of
// a reslice plane's image or the panorama.

#include "analysis/panorama_internals.h"
#include "analysis/reslice_internals.h"
#include "app/logic/main_frame_rules.h"
#include "app/main_frame.h"
#include "core/ui_port.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"
#include "view3d/outline_canvas.h"
#include "views/centre_canvas.h"
#include "views/corner_canvas.h"
#include "views/logic/reslice_source.h"
#include "views/review_canvas.h"

namespace {

// Asks for the file: its name completed with the chosen filter's suffix and that
// filter's type; an empty path when cancelled. The chooser asked about the name
// as typed, the write gate about one the suffix completed.
grab_target ask_image_file(const char *title) {
  int filter = 0;
  const wxString path = ui().file_chooser(title, wxString(), wxString(), grab_wildcard, true, &filter);
  if (path.empty()) return {};
  return grab_target_for(path, filter);
}

write_pass grab_pass(const grab_target &t) {
  return pass_write_gate(
      {{file_writer::picture, t.path, t.completed ? target_naming::made_up : target_naming::chosen}});
}

// Asks for the file, then saves the view in the chosen filter's format.
template <class View> void grab(const char *title, View *view) {
  const grab_target t = ask_image_file(title);
  if (t.path.empty() || !view) return;
  if (const write_pass pass = grab_pass(t)) view->dump_window(pass, t.path, wxBitmapType(t.type));
}

// Asks for the file, then saves the plane's image when the plane has a builder
// (only while its page is shown).
void save_plane(const char *title, int index) {
  const grab_target t = ask_image_file(title);
  const reslice_info *plane = reslice_plane(index);
  if (t.path.empty() || !plane || !plane->engine) return;
  if (const write_pass pass = grab_pass(t)) plane->engine->reslice_file_name_chosen(pass, t.path, wxBitmapType(t.type));
}

} // namespace

void MainFrame::OnReviewSave(wxCommandEvent &) { grab("Save review window as", review_win); }

void MainFrame::OnOutlineSave(wxCommandEvent &) { grab("Save 3D window as", outline_win); }

void MainFrame::OnLeftSave(wxCommandEvent &) { grab("Save lower centre/left window as", centre_win); }

void MainFrame::OnRightSave(wxCommandEvent &) { grab("Save lower right window as", corner_win); }

void MainFrame::OnOrthoSaveLeft(wxCommandEvent &) { save_plane("Save left reslice as", 2); }

void MainFrame::OnOrthoSaveRight(wxCommandEvent &) { save_plane("Save right reslice as", 1); }

void MainFrame::OnResliceSave(wxCommandEvent &) { save_plane("Save reslice as", 0); }

void MainFrame::OnSpineResliceSave(wxCommandEvent &) { save_plane("Save image as", 3); }

void MainFrame::OnPanoramaSave(wxCommandEvent &) {
  const grab_target t = ask_image_file("Save panorama as");
  panorama_internals *engine = res->RES_PANORAMA->value;
  if (t.path.empty() || !engine) return;
  if (const write_pass pass = grab_pass(t)) engine->panorama_file_name_chosen(pass, t.path, wxBitmapType(t.type));
}

// The panorama when the sweep is panoramic, else plane 3's image.
void MainFrame::OnPressureResliceSave(wxCommandEvent &) {
  panorama_internals *engine = res->RES_PANORAMA->value;
  if (engine && engine->is_panoramic_data()) {
    const grab_target t = ask_image_file("Save image as");
    engine = res->RES_PANORAMA->value;
    if (t.path.empty() || !engine) return;
    if (const write_pass pass = grab_pass(t)) engine->panorama_file_name_chosen(pass, t.path, wxBitmapType(t.type));
    return;
  }
  save_plane("Save image as", 3);
}
