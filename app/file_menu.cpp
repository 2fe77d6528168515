// The File menu's document, export and settings commands: they ask the user and hand the
// work to the headless document and settings functions.

#include "app/logic/shell_logic.h"
#include "app/main_frame.h"
#include "app/reslice_slice_source.h"
#include "core/dynabuf.h"
#include "core/file_types.h"
#include "core/stage_times.h"
#include "core/ui_port.h"
#include "resources/res_catalogue.h"
#include "views/message_box.h"
#include "volume/colour_tables.h"
#include "volume/data_file.h"
#include "volume/dicom_utility.h"
#include "volume/document_files.h"
#include "volume/frame_export.h"
#include "volume/open_messages.h"
#include "volume/settings_file.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stattext.h>

#include <cmath>

namespace {

const char *const settings_filter = "Config file|*.ini";

void show_frame_count(MainFrame &frame) {
  const wxString label = frame.UpdateMainInfoLab(-1, res->RES_BUF_FRAMES->read(nullptr));
  // The label may not exist, so it is tested before use.
  if (frame.info_label) frame.info_label->SetLabel(label);
}

// Every chooser starts in the folder of the current data file.
wxString document_folder() { return res->RES_ASCII_FILENAME->read(nullptr).GetPath(); }

// Every open, from the menu, the command line or a script, says what it met
// as one message: each warning once, a refusal's reason first.
bool open_document(MainFrame &frame, const wxString &name, bool (*read)(const wxString &)) {
  // Made before the reader runs and finished after it on success and failure alike, so that
  // warnings met on the way are gathered in either case.
  open_messages said;
  const bool opened = read(name);
  said.finish(opened, name);
  if (opened) show_frame_count(frame);
  return opened;
}

} // namespace

bool MainFrame::try_read_dorvanix_file(const wxString &name) {
  // The leading :: picks the free reader; without it the name would find this method itself.
  return open_document(*this, name, ::try_read_dorvanix_file);
}

bool MainFrame::try_read_other_file(const wxString &name) { return open_document(*this, name, read_other_file); }

bool MainFrame::open_script_argument() {
  const wxString argument = res->RES_SCRIPT_FUNC_ARG->read(nullptr);
  // A script names a file without picking a type in a chooser, so -1 is passed where OnFileOpen
  // passes the filter's index.
  const bool data_file = reads_as_data_file(argument, -1);
  stage_mark("open asked");
  const bool opened = data_file ? try_read_dorvanix_file(argument) : try_read_other_file(argument);
  stage_mark("open applied");
  if (opened) return true;
  // The open has said why; the reply names the file.
  res->RES_SCRIPT_WRITE_MESSAGE->write(open_failure_reply(argument, data_file));
  return false;
}

void MainFrame::OnFileOpen(wxCommandEvent &) {
  // A script's open takes its file name from the script argument and must not stop at a chooser.
  if (base_res_t::in_script()) {
    open_script_argument();
    return;
  }
  int filter = 0;
  const wxString path =
      ui().file_chooser("Open file", document_folder(), wxString(), open_file_filters, false, &filter);
  // A folder passes this test too, and a symbolic link is tested itself, not its target, so a link
  // that leads nowhere is left for the reader to refuse.
  if (path.empty() || !wxFileName::Exists(path, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW)) return;
  // The data-file type would take image data line by line and load nothing.
  if (filter == 0 && !wxFileName(path).GetExt().IsSameAs("dq", false) && !looks_like_data_file(path)) {
    // The extension is compared without regard to case, so "scan.DQ" never gets here, while
    // "scan.png" picked under the first type does unless its content looks like a data file.
    wxLogWarning("%s is not a Dorvanix data file and was not opened.\nChoose the file type \"%s\" to open it.", path,
                 file_type_opening(open_file_filters, path, 0));
    return;
  }
  if (reads_as_data_file(path, filter))
    try_read_dorvanix_file(path);
  else
    try_read_other_file(path);
}

void MainFrame::OnDirOpen(wxCommandEvent &) {
  const wxString folder = ui().dir_chooser("Open directory", document_folder());
  if (folder.empty()) return;
  if (!wxDirExists(folder)) {
    wxLogError("The folder %s does not exist.", folder);
    return;
  }
  // A folder goes straight to the image reader, with no test for a data file.
  try_read_other_file(folder);
}

void MainFrame::OnFileSave(wxCommandEvent &) {
  const wxString path = res->RES_ASCII_FILENAME->read(nullptr).GetFullPath();
  // Pane 1, the second of the status bar, changes only when the write succeeded.
  if (::try_write_dorvanix_file(path)) SetStatusText("Saved " + path, 1);
}

void MainFrame::OnFileSaveas(wxCommandEvent &) {
  // Only imported image data is offered two types, so filter can be 1 only then. Both types end in
  // ".dq", so the name cannot tell them apart and the index has to go into the plan.
  const bool imported = res->RES_BUF_DICOM->read(nullptr);
  int filter = 0;
  const wxString chosen = ui().file_chooser(
      imported ? "Save image file as" : "Save file as", document_folder(), wxString(),
      imported ? "Dorvanix file|*.dq|Dorvanix 8-bit data file|*.dq" : "Dorvanix file|*.dq", true, &filter);
  if (chosen.empty()) return;
  const save_as_plan plan = plan_save_as(chosen, imported, filter);
  // Before any other question: the document's own images are never written
  // over, and files whose names were made up, or that other data files show,
  // are asked about.
  const write_pass pass = plan_pass(plan, "Save file as");
  // A pass that tests false ends the command with nothing written; otherwise it is kept and handed
  // to the save below.
  if (!pass) return;
  // The question comes up only when the plan converts and the first frame is 16-bit. Any answer
  // but Yes leaves the document unsaved.
  if (plan.convert && first_frame_is_16_bit() &&
      ui().question("Saving 16-bit Dicom/image data as a Dorvanix raw data file will\nsave the new data as 8-bit "
                    "using current windowing settings.\nDo you want to continue?",
                    "Save file as", false) != wxYES)
    return;
  if (overwrites_image_data(plan) &&
      ui().question("Saving image data as a Dorvanix raw data file with the same name\nwill permanently overwrite the "
                    "original data. Do you want to continue?",
                    "Save file as", false) != wxYES)
    return;
  if (!can_write_targets(plan)) return;
  save_document_as(plan, pass);
}

void MainFrame::OnFileExportData(wxCommandEvent &) {
  // Types 0 and 1 are NIfTI, 2 and 3 are NRRD, so the index is reduced to 0 or 1 for the format
  // alone.
  int filter = 0;
  const wxString path = ui().file_chooser(
      "Export image data as", document_folder(), wxString(),
      "Raw NIfTI file|*.nii|Compressed NIfTI file|*.nii.gz|Raw NRRD file|*.nrrd|Compressed NRRD file|*.nhdr", true,
      &filter);
  if (path.empty()) return;
  // The path's own extension decides compression and the NRRD layout.
  dicom_utility::create_voxel_data(wxFileName(path), filter <= 1 ? 0 : 1, -2, target_naming::chosen);
}

void MainFrame::OnFileExportFrames(wxCommandEvent &) {
  // The smaller of the two counts is the limit: with 100 frames recorded but 80 images held, the
  // list is parsed against 80.
  const long frames = std::min<long>(res->RES_BUF_FRAMES->read(nullptr), (long)bufp->images.size());
  // The box starts with the current frame, so accepting it unchanged exports just that one.
  wxString text = wxString::Format("%li", res->RES_BUF_CURRENT_FRAME->read(nullptr));
  if (!ask_text(this,
                "Frames to include in the export, for instance:\n\n   1,4,5        - frames 1, 4 and 5 only\n   "
                "2,10:40    - frame 2 and 10 to 40 inclusive\n   0:2:500    - every other frame from 0 to 500",
                "Export frame range", &text))
    return;
  const frame_selection selection = parse_frame_list(text, frames);
  if (selection.count == 0) {
    message_box_request request;
    request.message = "No valid frames in specified range - nothing to save!";
    request.caption = "Export specific frames";
    request.style = wxOK | wxICON_WARNING;
    show_message_box(this, request);
    return;
  }
  int filter = 0;
  const wxString path = ui().file_chooser(
      "Export specific frames as", document_folder(), wxString(),
      "Dorvanix file|*.dq|Windows bitmap|*.bmp|PNG file|*.png|JPEG file|*.jpeg|TIFF file|*.tiff", true, &filter);
  if (path.empty()) return;
  // Types 1 to 4 are the picture formats. Type 0, the data file, goes on below, where the open
  // document itself is cut to the selection; that is why only that path asks about unsaved work.
  if (filter >= 1 && filter <= 4) {
    // Pictures take the colours of the current colour map, or plain grey when there is none.
    export_frame_images(selection, path, filter, [](const unsigned char *grey, int w, int h, unsigned char *rgb) {
      if (colourmap)
        colourmap->map_to_rgb(grey, w, h, rgb, w, h, 1);
      else
        grey_to_rgb(grey, w, h, rgb);
    });
    return;
  }
  if (!unsaved_work_may_go(changes_end::document)) return;
  // A write that failed after the cut still leaves the document cut.
  export_frames_as_data_set(selection, path);
  show_frame_count(*this);
}

void MainFrame::OnFileExportVoxels(wxCommandEvent &) {
  const std::unique_ptr<reslice_slice_source> source = program_slice_source();
  if (!source) return;
  double near_offset = 0, far_offset = 0;
  source->extent(&near_offset, &far_offset);
  const reslice_info plane = source->plane();
  // The two offsets may come in either order, so their distance is taken without sign: 30 and -10
  // give 40.
  const int choice = ui().choice("Resolution and slice spacing of output data\n(and approximate size in Mb)",
                                 "Export voxel resolution",
                                 resolution_choice_texts(std::fabs(far_offset - near_offset), plane.width, plane.height,
                                                         res->RES_XSCALE->read(nullptr)),
                                 0);
  // A negative choice, or one past the last resolution, ends the export before a file name is
  // asked for.
  if (choice < 0 || choice >= resolution_choice_count) return;
  const wxString path =
      ui().file_chooser("Export resliced data as", document_folder(), wxString(), "Dorvanix file|*.dq", true);
  if (path.empty()) return;
  export_resliced_data(*source, choice, path);
}

bool MainFrame::unsaved_work_may_go(changes_end end) {
  const wxString question = unsaved_changes_question(end);
  // An empty question means that there is nothing to ask about, and the || then skips the dialog
  // and lets the caller go on.
  return question.empty() || ask_ignore_changes(this, question) == wxID_OK;
}

void MainFrame::OnFileClose(wxCommandEvent &) {
  // A script's close goes ahead without the question, as it must not wait for an answer.
  if (!base_res_t::in_script() && !unsaved_work_may_go(changes_end::document)) return;
  // The new default names are built on the folder of the document still open, so they are worked
  // out before the close.
  const save_names names = default_save_names(document_folder(), res->RES_FILENAME_STUB->read(nullptr));
  save_name_number = names.number;
  stage_mark("close asked");
  close_document(names.dq, wxFileName(names.dxi).GetFullName());
  show_frame_count(*this);
  stage_mark("closed");
}

void MainFrame::OnSettingsOpen(wxCommandEvent &) {
  const wxString path = ui().file_chooser("Open settings file", document_folder(), wxString(), settings_filter, false);
  if (!path.empty()) open_settings_file(path);
}

void MainFrame::OnSettingsSaveas(wxCommandEvent &) {
  const wxString path = ui().file_chooser("Save settings as", document_folder(), wxString(), settings_filter, true);
  if (path.empty()) return;
  // The chooser asked about the name as typed; ".ini" added makes another.
  const wxString file = settings_file_name(path);
  // Typing "lab" gives "lab.ini", a name the chooser never asked about, so it counts as made up;
  // typing "lab.ini" comes back unchanged and counts as chosen.
  save_settings_file(file, file == path ? target_naming::chosen : target_naming::made_up);
}

void MainFrame::OnSettingsReset(wxCommandEvent &) {
  if (ui().question("Reset all settings to default values?", "Reset settings", false) == wxYES) reset_settings();
}

// Close sends wxEVT_CLOSE_WINDOW, so quitting from the menu runs the same OnClose as the window's
// own close button.
void MainFrame::OnFileQuit(wxCommandEvent &) { Close(); }
