/*
 * Carries out script functions against the running main frame. run_function is the way in: it has
 * act do the work under a script_watch, then turns what the watch gathered into replies, with a
 * success reply only when nothing failed. act first checks that the function's control can be
 * used, then handles the file functions itself and passes the rest to the helpers for the draw
 * page, the thickness page and the views. Names and the current object travel through the shared
 * resources, so they are written before the frame's handler that follows is called.
 */
#include "ui/script_host.h"

#include "app/control_ids.h"
#include "app/main_frame.h"
#include "app/wx_ui_port.h"
#include "core/contour.h"
#include "core/objects.h"
#include "core/reslice_info.h"
#include "core/ui_port.h"
#include "resources/object_bookkeeping.h"
#include "resources/object_lines.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"
#include "script/file_listing.h"
#include "script/script_functions.h"
#include "script/script_names.h"
#include "ui/script_watch.h"
#include "ui/thickness_task_page.h"
#include "view3d/outline_canvas.h"
#include "views/centre_canvas.h"
#include "views/corner_canvas.h"
#include "views/logic/reslice_source.h"
#include "views/message_box.h"
#include "views/review_canvas.h"
#include "views/trackball.h"
#include "views/trackgrid.h"

#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/progdlg.h>

// Pins the numbers of these controls at compile time: renumbering one stops the build here.
static_assert(ID_SURFACE_CURRENT == 7267 && ID_SAVE_CURRENT_SURFACE == 7278 && ID_IMPORT_SURFACE == 7279 &&
                  ID_THICKNESS_SURFACE == 7336 && ID_THICKNESS_SURF_FIT == 7347 && ID_THICKNESS_FROM_SURFACE == 7348 &&
                  ID_THICKNESS_EST_DENSITY == 7349 && ID_THICKNESS_SURF_LOAD == 7351 &&
                  ID_THICKNESS_SURF_SAVE == 7352 && ID_THICKNESS_SURF_CREATE == 7353,
              "the script functions' controls");

namespace {

// Null both when no window has the id and when the window found is not a wxChoice.
wxChoice *choice_of(MainFrame &frame, int id) { return dynamic_cast<wxChoice *>(frame.FindWindow(id)); }

// A null choice gives an empty list, so callers can search the entries without testing the pointer
// first.
std::vector<wxString> entries_of(const wxChoice *choice) {
  std::vector<wxString> entries;
  if (choice)
    for (unsigned i = 0; i < choice->GetCount(); ++i)
      entries.push_back(choice->GetString(i));
  return entries;
}

// A reply is one line.
wxString one_line(wxString text) {
  text.Replace("\n", " ");
  return text;
}

wxString data_path() { return res->RES_ASCII_FILENAME->read(nullptr).GetFullPath(); }

// Pending writes are flushed at once, so the new name is in place before the save or import that
// the callers start next.
void write_results_name(const wxString &path) {
  res->RES_SCRIPT_RESULTS_NAME->write_no_changeprocs(path);
  base_res_t::make_pending_writes_happen();
}

// An index out of range, such as -1 for the current object, gives an empty name instead of reading
// outside the array.
wxString object_name(long object) {
  if (object < 0 || object >= user_objects) return wxString();
  return res->RES_OBJECT->read(nullptr)[object].name;
}

// Hands the event to the window's handlers as if the window had received it.
void deliver(wxWindow *target, wxEvent &event) {
  // Handlers may be bound by id or ask for the event's object, so both must be the target's own.
  // ProcessEvent returns only when the handlers are done, which keeps errors they log inside the
  // lifetime of run_function's watch.
  event.SetEventObject(target);
  event.SetId(target->GetId());
  target->GetEventHandler()->ProcessEvent(event);
}

} // namespace

// Replies come in a fixed order: warnings, errors, then the success reply. A warning alone does
// not hold back the success reply; a false return from act or any error does.
void wx_script_host::run_function(const script_call &call) {
  bool replied_error = false;
  bool acted = false;
  std::vector<wxString> errors, warnings;
  {
    // The watch lives only in this block. Its lists are copied out before it is destroyed, and the
    // replies below are made with no watch in place.
    script_watch watch;
    acted = act(call);
    errors = watch.errors;
    warnings = watch.warnings;
  }
  for (const wxString &w : warnings)
    script_reply("WARNING " + one_line(w));
  for (const wxString &e : errors)
    script_reply("ERROR " + one_line(e));
  const base_res_t *reply = res->RES_SCRIPT_WRITE_MESSAGE;
  // With no logged error the message resource decides: a text there that begins with ERROR also
  // counts as a failure.
  replied_error =
      !errors.empty() || (reply->written && res->RES_SCRIPT_WRITE_MESSAGE->read(nullptr).StartsWith("ERROR"));
  // import_surfaces replies for each file it tries, so a general reply for that label would repeat
  // it.
  if (acted && !replied_error && call.label != "IMPORT_SURFACE") script_reply(script_run_reply(call.label));
  // This step runs whether or not the close went through.
  if (call.label == "FILE_CLOSE") {
    wxCommandEvent none;
    frame.OnTaskScript(none);
  }
}

// Returns false when no success reply may follow. A label without a control, where
// script_control_of gives 0, skips the check and goes straight to its action.
bool wx_script_host::act(const script_call &call) {
  const wxString &label = call.label;
  const int control = script_control_of(label);
  if (control) {
    // The alternate-surface choice shares its id with the current-surface one.
    const bool alternate = label == "THICKNESS_ALTERNATE" || label == "THICKNESS_SAVE_ALTERNATE";
    const wxWindow *w = alternate && frame.thick ? frame.thick->alternate_surface : frame.FindWindow(control);
    // IsThisEnabled looks at the control's own state only, so a control inside a disabled parent
    // still passes, while one disabled itself or not found is refused.
    if (!w || !w->IsThisEnabled()) {
      script_reply(disabled_reply(label));
      return false;
    }
  }
  wxCommandEvent none;
  if (label == "FILE_OPEN") {
    // A file that did not open has replied why; one of no frames opens too.
    return frame.open_script_argument();
  } else if (label == "FILE_CLOSE") {
    frame.OnFileClose(none);
  } else if (label == "FILE_SAVE") {
    frame.OnFileSave(none);
  } else if (label == "FILE_SAVEAS") {
    // The name is made from the data file's: a file there already, another
    // document's say, is left alone, and the document keeps its name.
    const wxString renamed = saveas_name(data_path(), call.args[0]);
    if (!pass_write_gate({{file_writer::data_file, renamed, target_naming::made_up}})) return false;
    // The new name has to be in the resource before OnFileSave, the same handler FILE_SAVE uses,
    // is called. The gate was asked earlier, so a refusal leaves the old name untouched.
    res->RES_ASCII_FILENAME->write_no_changeprocs(wxFileName(renamed));
    base_res_t::make_pending_writes_happen();
    frame.OnFileSave(none);
  } else if (label == "DICOM_CALIBRATE") {
    frame.OnDICOMCalibrate(none);
  } else if (label.StartsWith("THICKNESS_")) {
    // The prefix is tested before the argument kind, so a THICKNESS_ label goes to its page
    // whatever arguments it takes. Of the rest, those with an argument kind act on the views and
    // those without on the draw page.
    return act_on_thickness_page(call);
  } else if (script_arg_kind_of(label) != script_arg_kind::none) {
    return act_on_views(call);
  } else {
    return act_on_draw_page(call);
  }
  return true;
}

bool wx_script_host::act_on_draw_page(const script_call &call) {
  const wxString &label = call.label;
  wxCommandEvent none;
  if (label == "SURFACE_ALL") {
    frame.OnSurfaceAll(none);
  } else if (label == "SURFACE_RESOLUTION" || label == "SURFACE_SMOOTHING") {
    const int id = label == "SURFACE_RESOLUTION" ? ID_SURFACE_RESOLUTION : ID_SURFACE_SMOOTHING;
    wxChoice *choice = choice_of(frame, id);
    const auto at = script_find_entry(entries_of(choice), call.args[0]);
    // The comma expression sends the reply and then yields false, so the refusal and the return
    // stay one statement. The same form is used throughout.
    if (!at) return script_reply(entry_refusal(label, call.args[0])), false;
    // SetSelection changes the choice without sending an event, so the handler has to be called by
    // hand with an event that carries the chosen index.
    choice->SetSelection((int)*at);
    wxCommandEvent event(wxEVT_NULL, id);
    event.SetInt((int)*at);
    if (id == ID_SURFACE_RESOLUTION)
      frame.OnSurfaceResolution(event);
    else
      frame.OnSurfaceSmoothing(event);
  } else if (label == "CURRENT_OBJECT" || label == "OBJECT_OPACITY") {
    // The entries are the objects in order, so the index found serves as the object number. For
    // OBJECT_OPACITY it also picks the slider: entry 2 gives the id ID_OBJECT_OPACITY_FIRST + 2.
    const auto at = script_choice_entry(current_object(), call);
    if (!at) return script_reply(entry_refusal(label, call.args[0])), false;
    if (label == "CURRENT_OBJECT") {
      res->CURRENT_OBJECT->write((long)*at);
      return true;
    }
    const auto alpha = script_real(call.args[1]);
    if (!alpha) return script_reply(opacity_alpha_refusal(call.args[1])), false;
    wxCommandEvent event(wxEVT_NULL, ID_OBJECT_OPACITY_FIRST + (int)*at);
    event.SetInt(opacity_slider_value(*alpha));
    frame.OnObjectOpacity(event);
  } else if (label == "RENAME_CURRENT") {
    const long current = res->CURRENT_OBJECT->read(nullptr);
    // Without a valid current object nothing is renamed, and the function still counts as done.
    if (current < 0 || current >= user_objects) return true;
    // The name is changed in place in the object array, not through a resource write, so
    // updated_object and the flush must follow to pass the change on.
    res->RES_OBJECT->read(nullptr)[current].name = kept_object_name(current, call.args[0]);
    updated_object(true, false, false, current, -1, -1, true);
    base_res_t::make_pending_writes_happen();
  } else if (label == "SURFACE_CURRENT") {
    frame.OnSurfaceCurrent(none);
  } else if (label == "SAVE_CURRENT_SURFACE") {
    // Objects of one name are kept apart by a number, as Save all keeps them.
    const long current = res->CURRENT_OBJECT->read(nullptr);
    std::vector<wxString> names;
    for (long i = 0; i < user_objects; ++i)
      names.push_back(object_name(i));
    // A negative current object takes copy number 1, because cast to size_t it would become a huge
    // index into names.
    const wxString path = surface_file_name(data_path(), object_name(current), call.args, true,
                                            current < 0 ? 1 : surface_name_copy(names, (size_t)current));
    write_results_name(path);
    // Without a surface, or when the file could not be written, the save only
    // warns: the function failed, whatever an older file of that name holds.
    if (!frame.SaveCurrentSurfaceInScript()) return script_reply("ERROR " + label + " saved no file " + path), false;
  } else if (label == "IMPORT_SURFACE") {
    return import_surfaces(call);
  }
  return true;
}

// Imports one file or all files matching a pattern, file n into object n of the plan. The current
// object is switched as it goes and put back at the end.
bool wx_script_host::import_surfaces(const script_call &call) {
  const long remembered = res->CURRENT_OBJECT->read(nullptr);
  std::vector<wxString> files;
  // An existing file is taken as named. Otherwise the argument is a pattern looked for in the data
  // file's folder, and the first pattern with a match supplies the whole list.
  if (wxFileName::FileExists(call.args[0])) {
    files.push_back(wxFileName(call.args[0]).GetFullPath());
  } else {
    const wxString folder = res->RES_ASCII_FILENAME->read(nullptr).GetPath();
    for (const wxString &pattern : import_patterns(call.args[0])) {
      files = list_matching_files(folder, pattern);
      if (!files.empty()) break;
    }
  }
  if (files.empty()) return script_reply(no_surfaces_reply), false;
  const import_plan plan = plan_import((int)remembered, files.size());
  bool imported = true;
  for (size_t n = 0; imported && n < plan.objects.size(); ++n) {
    // The first file goes into the object that is already current, so only the later ones need a
    // switch.
    if (n > 0) res->CURRENT_OBJECT->write((long)plan.objects[n]);
    write_results_name(files[n]);
    // A file that could not be read, or an object that was not to be
    // replaced, fails the function: the files after it are not imported.
    imported = frame.ImportSurfaceInScript();
    script_reply(imported ? script_run_reply(call.label)
                          : "ERROR " + call.label + " imported no surface from " + files[n]);
  }
  if (imported && plan.refused) script_reply(too_many_surfaces_reply);
  // Reached after a failed import too, since failure ends the loop rather than returning. The
  // script thus finds its current object unchanged.
  res->CURRENT_OBJECT->write(remembered);
  // False when the plan refused files, even though those before them were imported and have had
  // their success replies.
  return imported && !plan.refused;
}

bool wx_script_host::act_on_thickness_page(const script_call &call) {
  const wxString &label = call.label;
  wxCommandEvent none;
  if (label == "THICKNESS_SURFACE" || label == "THICKNESS_ALTERNATE") {
    wxChoice *choice = !frame.thick                   ? nullptr
                       : label == "THICKNESS_SURFACE" ? frame.thick->current_surface
                                                      : frame.thick->alternate_surface;
    // The current surface is matched through a script_choice that knows each entry's object; the
    // alternate one is matched by its entries alone.
    const auto at = label == "THICKNESS_SURFACE" ? script_choice_entry(current_surface(), call)
                                                 : script_find_entry(entries_of(choice), call.args[0]);
    if (!at) return script_reply(entry_refusal(label, call.args[0])), false;
    choice->SetSelection((int)*at);
    frame.OnThicknessSurface(none);
    return true;
  }
  if (label == "THICKNESS_EST_DENSITY") {
    frame.OnThicknessEstDensity(none);
    return true;
  }
  if (label == "THICKNESS_SAVE_ALTERNATE") {
    const long remembered = res->CURRENT_OBJECT->read(nullptr);
    if (!frame.thick) return script_reply(disabled_reply(label)), false;
    // The file is named after the current object, not the alternate one: for an object called abc
    // the name is built from abc_alternate.
    const wxString path = surface_file_name(data_path(), object_name(remembered) + "_alternate", call.args, false);
    write_results_name(path);
    // The save works on the current object, so the alternate surface is made current for the
    // length of the call. The old one is restored before the result is tested, so a failed save
    // leaves it as it was too.
    res->CURRENT_OBJECT->write((long)frame.thick->alternate_surface->GetSelection());
    const bool saved = frame.SaveCurrentSurfaceInScript();
    res->CURRENT_OBJECT->write(remembered);
    if (!saved) return script_reply("ERROR " + label + " saved no file " + path), false;
    return true;
  }
  // The functions that get this far run the surface handler first and their own handler after it.
  frame.OnThicknessSurface(none);
  if (label == "THICKNESS_SURF_FIT")
    frame.OnThicknessSurfFit(none);
  else if (label == "THICKNESS_COMPARE")
    frame.OnThicknessFromSurface(none);
  else if (label == "THICKNESS_CREATE")
    frame.OnThicknessSurfCreate(none);
  else if (label == "THICKNESS_SURF_SAVE")
    frame.OnThicknessSurfSave(none);
  else if (label == "THICKNESS_SURF_LOAD")
    frame.OnThicknessSurfLoad(none);
  return true;
}

wxWindow *wx_script_host::key_target(const wxString &label) {
  // A label ending in _RESLICE_3D also ends in _3D, so it is excluded here to reach the reslice
  // trackball below.
  if (label.EndsWith("_3D") && !label.EndsWith("_RESLICE_3D")) return frame.outline_win;
  if (label == "ROTATE_RESLICE" || label == "TWIST_RESLICE") return frame.centre_win;
  if (label.EndsWith("_RESLICE_3D")) return frame.reslice_trackball;
  if (label == "MOVE_RESLICE") return frame.reslice_trackgrid;
  if (label == "MOVE_ORTHO_LEFT") return frame.ortho_left_trackgrid;
  if (label == "MOVE_ORTHO_RIGHT") return frame.ortho_right_trackgrid;
  if (label == "OFFSET_REVIEW") return frame.review_win;
  if (label == "OFFSET_RESLICE") return frame.reslice_trackzgrid;
  if (label == "OFFSET_ORTHO_LEFT") return frame.ortho_left_trackzgrid;
  if (label == "OFFSET_ORTHO_RIGHT") return frame.ortho_right_trackzgrid;
  return nullptr;
}

// Chosen by suffix alone. The reslice and the left ortho view share the centre canvas; an unknown
// suffix gives null, which act_on_views answers as an inactive window.
wxWindow *wx_script_host::wheel_target(const wxString &label) {
  if (label.EndsWith("_3D")) return frame.outline_win;
  if (label.EndsWith("_REVIEW")) return frame.review_win;
  if (label.EndsWith("_RESLICE") || label.EndsWith("_ORTHO_LEFT")) return frame.centre_win;
  if (label.EndsWith("_ORTHO_RIGHT")) return frame.corner_win;
  return nullptr;
}

bool wx_script_host::act_on_views(const script_call &call) {
  const wxString &label = call.label;
  const auto inactive = [&] { return script_reply("ERROR Window not currently active for " + label), false; };
  switch (script_arg_kind_of(label)) {
  case script_arg_kind::reals: {
    if (!frame.outline_win) return inactive();
    // The reals are indexed without a count here: ORIENT_3D needs six, LOCATE_3D three and the
    // remaining function two. ORIENT_3D passes its second triple first.
    const std::vector<double> &r = call.reals;
    if (label == "ORIENT_3D")
      frame.outline_win->set_viewpoint(vertex3d(r[3], r[4], r[5]), vertex3d(r[0], r[1], r[2]));
    else if (label == "LOCATE_3D")
      frame.outline_win->set_cg(vertex3d(r[0], r[1], r[2]));
    else
      frame.outline_win->set_focus(r[0], r[1]);
    frame.outline_win->Refresh(false);
    return true;
  }
  case script_arg_kind::key: {
    wxWindow *target = key_target(label);
    if (!target) return inactive();
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = call.key_code;
    key.m_shiftDown = call.shift;
    key.m_controlDown = call.control;
    deliver(target, key);
    return true;
  }
  case script_arg_kind::wheel: {
    wxWindow *target = wheel_target(label);
    if (!target) return inactive();
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = call.wheel_rotation;
    // With a delta of 100, a rotation of 100 is one wheel step and -300 is three steps the other
    // way.
    wheel.m_wheelDelta = 100;
    const wxSize size = target->GetClientSize();
    // Without a given point the wheel turns at the middle of the window: 400, 300 in a client area
    // of 800 by 600.
    wheel.m_x = call.at_point ? (int)call.x : size.x / 2;
    wheel.m_y = call.at_point ? (int)call.y : size.y / 2;
    deliver(target, wheel);
    return true;
  }
  case script_arg_kind::picture: {
    bool saved = false;
    // For SAVE_3D this falls through to the centre canvas but is not used; the test below looks at
    // the outline window instead.
    auto *view = label == "SAVE_ORTHO_RIGHT" ? static_cast<canvas_frame *>(frame.corner_win)
                 : label == "SAVE_REVIEW"    ? static_cast<canvas_frame *>(frame.review_win)
                                             : static_cast<canvas_frame *>(frame.centre_win);
    if (label == "SAVE_3D" ? !frame.outline_win : !view) return inactive();
    // A numbered name in the results folder, which may be the images' own.
    const write_pass pass = pass_write_gate({{file_writer::picture, call.picture_path, target_naming::made_up}});
    if (!pass) return false;
    if (label == "SAVE_3D")
      saved = frame.outline_win->dump_window(pass, call.picture_path, wxBITMAP_TYPE_PNG);
    else
      saved = view->dump_window(pass, call.picture_path, wxBITMAP_TYPE_PNG);
    if (!saved) return script_reply("ERROR " + label + " could not save " + call.picture_path), false;
    return true;
  }
  // act sends labels of this kind elsewhere; the case completes the switch.
  case script_arg_kind::none:
    break;
  }
  return true;
}

script_choice wx_script_host::current_surface() {
  // Without the thickness page there is one selected entry, (none), whose object is -1.
  if (!frame.thick) return {{"(none)"}, 0, {-1}};
  const wxChoice *choice = frame.thick->current_surface;
  script_choice c{entries_of(choice), choice->GetSelection(), {}};
  // Each entry carries its object.
  for (unsigned i = 0; i < choice->GetCount(); ++i) {
    // The client data points to the entry's object number. An entry without it gets -1, which
    // keeps objects parallel to entries.
    const auto *object = static_cast<const int *>(choice->GetClientData(i));
    c.objects.push_back(object ? *object : -1);
  }
  return c;
}

script_choice wx_script_host::current_object() {
  const wxChoice *choice = choice_of(frame, ID_CURRENT_OBJECT);
  // A missing choice gives no entries and the selection -1.
  script_choice c{entries_of(choice), choice ? choice->GetSelection() : -1, {}};
  // The entries are the objects in order.
  for (size_t i = 0; i < c.entries.size(); ++i)
    c.objects.push_back((long)i);
  return c;
}

bool wx_script_host::plane_shown(int plane) {
  const reslice_info *info = reslice_plane(plane);
  return info && info->engine;
}

// Any answer but OK keeps the document open.
bool wx_script_host::close_allowed(const wxString &question) { return ask_ignore_changes(&frame, question) == wxID_OK; }

void wx_script_host::let_events_through() { ui().let_events_through(); }

// A dialog left from an earlier begin is removed first. In a batch run none is made, and update
// then lets the work go on.
void wx_script_progress::begin(const wxString &title, const wxString &message, int maximum) {
  end();
  if (batch) return;
  dialog = new wxProgressDialog(title, message, maximum, dialog_parent(),
                                wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_CAN_ABORT | wxPD_ELAPSED_TIME);
}

// False only when a dialog is shown and the user has pressed its abort button.
bool wx_script_progress::update(int value) { return !dialog || dialog->Update(value); }

// May be called repeatedly: deleting null does nothing, and the pointer is cleared each time.
void wx_script_progress::end() {
  delete dialog;
  dialog = nullptr;
}
