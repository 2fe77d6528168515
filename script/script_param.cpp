// The `param` command: one resource line, read as a data or settings file
// would read it.

#include "core/dynabuf.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "resources/section_text.h"
#include "script/script.h"

#include <algorithm>
#include <iterator>

namespace {

// The run's own state, the program's folders and stores that hold pointers are
// not a script's to set; the keyword lines of data sections are.
bool settable(const wxString &label) {
  base_res_t *r = base_res_t::find_named_resource(label);
  if (!r) return false;
  if (label == "RES_IN_SCRIPT" || label.StartsWith("RES_SCRIPT_") || label == "RES_EXEC_DIR" ||
      label == "RES_CONFIG_DIR")
    return false;
  if (r->parse_proc) return true;
  return dynamic_cast<long_res_t *>(r) || dynamic_cast<double_res_t *>(r) || dynamic_cast<bool_res_t *>(r) ||
         dynamic_cast<wxString_res_t *>(r) || dynamic_cast<flag_res_t *>(r);
}

// What the data file says of the frames it holds and where they are read
// from: their size and count, the kind of data, the frame list, the frames
// file's name, the frame lines and the files of the frames. Views and saves trust them to match the
// frames held, so they change only with the frames themselves; set apart, a
// save writes a data file that opens other frames or none.
bool describes_loaded_frames(const wxString &label) {
  static const wxString keys[] = {"RES_BUF_WIDTH",
                                  "RES_BUF_HEIGHT",
                                  "RES_BUF_FRAMES",
                                  "RES_FRAME_SIZE",
                                  "RES_POS_REC",
                                  "RES_BUF_RF",
                                  "RES_BUF_DICOM",
                                  "RES_DICOM_FRAME_LIST",
                                  "RES_END_HEADER",
                                  "RES_BIN_IM_FILENAME",
                                  "IM",
                                  "RES_FRAME_FILE",
                                  "RES_FRAME_PIXELS"};
  return std::find(std::begin(keys), std::end(keys), label) != std::end(keys) &&
         (res->RES_BUF_FRAMES->read(nullptr) > 0 || (bufp && !bufp->images.empty()));
}

} // namespace

void Script::RunParamCommand(const wxString &text) {
  const wxString label = text.BeforeFirst(' ');
  if (describes_loaded_frames(label)) {
    WriteError(label + " describes the loaded frames or their file: it cannot be set while they are loaded.", -1);
    host.let_events_through();
    return;
  }
  // A data-file line whose numbers are refused is dropped with a warning and
  // the file read goes on; here the one line is all there is, so it failed.
  const unsigned long dropped = geometry_lines_dropped();
  if (settable(label) && base_res_t::parse_no_changeprocs(text, MASK_ALL_FILES) &&
      geometry_lines_dropped() == dropped) {
    WriteMessage("Set resource: " + text, -1);
    // An object line raises nothing of its own (a data file's reader announces
    // the objects once it has read them all): announced here, the change is
    // shown and counts as unsaved like the other values a script sets.
    if (label == "OBJECT") updated_object(true, false, false, -1, -1, -1, false);
    base_res_t::make_pending_writes_happen();
  } else {
    base_res_t::cancel_all_pending_changes();
    WriteError("Unable to load resource label value pair: " + text, -1);
  }
  host.let_events_through();
}
