// "Export landmarks": every landmark of the store as one line of a table file, a new
// file or added to the end of an existing one, so that the landmarks of many data
// sets gather in one table.

#include "app/logic/landmark_table.h"
#include "app/logic/main_frame_rules.h"
#include "app/main_frame.h"
#include "core/objects.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"
#include "views/message_box.h"

#include <wx/filename.h>
#include <wx/log.h>

void MainFrame::OnSaveLandmarks(wxCommandEvent &) {
  bool completed = false;
  // The table is added to, so the chooser does not ask before an existing
  // file: the one question is whether to add to it, once the gate let it be.
  const wxString path = choose_table_file("Export landmarks as", false, &completed);
  if (path.empty()) return;
  const write_pass pass = pass_write_gate(
      {{file_writer::landmark_table, path, completed ? target_naming::made_up : target_naming::chosen}});
  if (!pass) return;
  const bool append = wxFileName::Exists(path);
  if (append) {
    message_box_request ask;
    ask.message =
        " The file " + path + " already exists - landmarks will be appended.\n Select OK to proceed and append data.";
    ask.caption = "Append landmarks";
    ask.style = wxOK | wxCANCEL | wxICON_WARNING;
    if (show_message_box(this, ask) != wxID_OK) return;
  }
  const contour_object *records = res->RES_OBJECT->read(nullptr);
  const wxString lines = landmark_table_lines(
      *res->RES_LANDMARKS->read(nullptr), res->RES_ASCII_FILENAME->read(nullptr).GetFullPath(),
      [records](int object) { return object >= 0 && object < res_object_count ? records[object].name : wxString(); });
  wxString error;
  if (!write_landmark_table(pass, path, lines, append, &error)) wxLogError("%s", error);
}
