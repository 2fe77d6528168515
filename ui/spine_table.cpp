// The Spine page's export of the spine landmarks and the measurements as a
// comma-separated table.

#include "app/logic/main_frame_rules.h"
#include "app/logic/spine_rules.h"
#include "app/main_frame.h"
#include "core/atomic_file.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"

#include <wx/log.h>

void MainFrame::OnSpineDataSave(wxCommandEvent &) {
  bool completed = false;
  const wxString path = choose_table_file("Export data as", true, &completed);
  if (path.empty()) return;
  // The chooser asked about the name as typed, the gate about one completed.
  const write_pass pass =
      pass_write_gate({{file_writer::spine_table, path, completed ? target_naming::made_up : target_naming::chosen}});
  if (!pass) return;
  const std::string text = spine_table_text(*res->RES_LANDMARKS->read(nullptr), spine_values);
  // The old table stays until the new one is complete.
  atomic_file f(pass, path);
  if (f.ok()) f.stream().Write(text.data(), text.size());
  if (!(f.ok() && f.finish() && f.commit()))
    log_file_error("Error writing spine table file", "'" + path + "'", f.error());
}
