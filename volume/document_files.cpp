#include "volume/document_files.h"
#include "core/stage_times.h"

#include "core/atomic_file.h"
#include "core/calipers.h"
#include "core/dynabuf.h"
#include "core/geometry_limits.h"
#include "core/version.h"
#include "resources/frames_file.h"
#include "resources/res_catalogue.h"
#include "resources/write_gate.h"
#include "volume/data_file.h"
#include "volume/dicom_utility.h"
#include "volume/document_images.h"
#include "volume/document_reset.h"
#include "volume/geometry_rule.h"
#include "volume/load_checks.h"
#include "volume/volume_presets.h"
#include "volume/window_frames.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

// Opens the path for writing and closes it again, changing nothing: an existing
// file keeps its bytes, a file made for the test is removed. Why the path
// cannot be written; empty when it can.
wxString write_problem(const wxString &path) {
  const wxScopedCharBuffer name = path.fn_str();
  // Without blocking: a FIFO chosen as the target must not hang the program.
  int fd = ::open(name, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) return ::close(fd) == 0 ? wxString() : errno_reason(errno);
  if (errno != ENOENT) return errno_reason(errno);
  fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno_reason(errno);
  ::close(fd);
  ::unlink(name);
  return wxString();
}

// Whether both paths lead to one file that is there.
bool same_file(const wxString &a, const wxString &b) {
  struct stat sa, sb;
  return ::stat(a.fn_str(), &sa) == 0 && ::stat(b.fn_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The document as image data, or as raw frames, with the frame list that goes
// with that. No step of the history: undone on its own, the conversion would
// leave raw frames counted as image data, which a later save names as such and
// which then no longer open.
void mark_imported(bool imported, const frame_list_t &list) {
  const bool was_loading = base_res_t::loading_file;
  base_res_t::set_loading_file(true);
  *res->RES_DICOM_FRAME_LIST->value = list;
  res->RES_DICOM_FRAME_LIST->write_no_changeprocs(res->RES_DICOM_FRAME_LIST->value);
  res->RES_BUF_DICOM->write_no_changeprocs(imported);
  base_res_t::make_pending_writes_happen();
  base_res_t::set_loading_file(was_loading);
}

} // namespace

save_as_plan plan_save_as(const wxString &chosen, bool imported, int filter_index) {
  save_as_plan plan;
  plan.data_path = chosen;
  wxString name = wxFileName(chosen).GetFullName();
  if (!name.Contains(".")) {
    plan.data_path += ".dq";
    name += ".dq";
    plan.extended = true;
  }
  plan.convert = imported && filter_index == 1;
  if (imported && !plan.convert) return plan;
  const auto frames = [](const wxString &s) { return s.EndsWith(".dq") ? s.Left(s.length() - 1) + "xi" : s + "i"; };
  plan.frames_path = frames(plan.data_path);
  plan.frames_name = frames(name);
  return plan;
}

bool saved_frames_name(const save_as_plan &plan, wxString *name) {
  const wxString images = plan.frames_name.empty() ? document_images_path() : plan.frames_path;
  *name = plan.frames_name.empty() ? frames_file_name(plan.data_path, images) : plan.frames_name;
  if (frames_name_fits(*name)) return true;
  wxLogError("The images %s cannot be named in a data file: a name that holds a line break would not be read back "
             "whole.\n%s",
             images,
             plan.frames_name.empty() ? "Save them as a Dorvanix 8-bit data file instead, or rename them."
                                      : "Choose another name.");
  return false;
}

bool can_write_targets(const save_as_plan &plan) {
  for (const wxString &path : {plan.data_path, plan.frames_path}) {
    const wxString problem = path.empty() ? wxString() : write_problem(path);
    if (problem.empty()) continue;
    wxLogError("%s", file_error_text("Error opening file for writing", path, problem));
    return false;
  }
  return true;
}

std::vector<write_target> plan_targets(const save_as_plan &plan, file_writer data_writer) {
  // A save of the document writes its own data file, and its own frames (a raw
  // document's frames file, or the image data a conversion asks about), over
  // them freely; an export writes neither.
  const bool saves = data_writer == file_writer::data_file;
  const bool own_data = saves && same_file(plan.data_path, res->RES_ASCII_FILENAME->read(nullptr).GetFullPath());
  std::vector<write_target> targets = {{data_writer, plan.data_path,
                                        own_data        ? target_naming::own
                                        : plan.extended ? target_naming::made_up
                                                        : target_naming::chosen}};
  if (!plan.frames_path.empty()) {
    // A conversion writes over the image data only under the image file's very
    // name, after its own question; any other of the document's images, by
    // link or otherwise, is refused.
    const bool over_images = plan.convert && res->RES_BIN_IM_FILENAME->read(nullptr) == plan.frames_name;
    const bool own_frames = saves && (over_images || (!plan.convert && is_document_image(plan.frames_path)));
    targets.push_back(
        {file_writer::frames_file, plan.frames_path, own_frames ? target_naming::own : target_naming::made_up});
  }
  return targets;
}

write_pass plan_pass(const save_as_plan &plan, const wxString &caption) {
  return pass_write_gate(plan_targets(plan), caption);
}

bool overwrites_image_data(const save_as_plan &plan) {
  if (!plan.convert) return false;
  const wxString name = res->RES_BIN_IM_FILENAME->read(nullptr);
  if (name == plan.frames_name) return true;
  // Named by a way from another folder, the images are the frames file when
  // they lie beside it under its name; through a link or as a hard link, the
  // frames file is one of their files under a name of its own.
  return frames_file_name(plan.frames_path, document_images_path()) == plan.frames_name ||
         is_document_image(plan.frames_path);
}

bool first_frame_is_16_bit() { return !bufp->images.empty() && bufp->images[0].ptr && bufp->images[0].ptr->pixels16; }

bool save_document_as(const save_as_plan &plan) { return save_document_as(plan, plan_pass(plan, "Save file as")); }

bool save_document_as(const save_as_plan &plan, const write_pass &pass) {
  // A save that fails leaves the document as it was: its names, and imported
  // data still imported, so that nothing shows a file that was never written.
  const wxFileName old_data = res->RES_ASCII_FILENAME->read(nullptr);
  const wxString old_frames = res->RES_BIN_IM_FILENAME->read(nullptr);
  const bool old_imported = res->RES_BUF_DICOM->read(nullptr);
  wxString frames_name;
  if (!pass || !saved_frames_name(plan, &frames_name)) return false;
  const frame_list_t old_list = *res->RES_DICOM_FRAME_LIST->read(nullptr);
  if (plan.convert) {
    const long frames = std::min<long>(res->RES_BUF_FRAMES->read(nullptr), static_cast<long>(bufp->images.size()));
    window_frames(bufp->images.data(), static_cast<size_t>(std::max(0L, frames)));
    mark_imported(false, {});
  }
  res->RES_BIN_IM_FILENAME->write_no_changeprocs(frames_name);
  res->RES_ASCII_FILENAME->write_no_changeprocs(wxFileName(plan.data_path));
  base_res_t::make_pending_writes_happen();
  if (try_write_dorvanix_file(plan.data_path)) return true;
  if (plan.convert) mark_imported(old_imported, old_list);
  res->RES_BIN_IM_FILENAME->write_no_changeprocs(old_frames);
  res->RES_ASCII_FILENAME->write_no_changeprocs(old_data);
  base_res_t::make_pending_writes_happen();
  return false;
}

bool reads_as_data_file(const wxString &path, int filter_index) {
  return filter_index == 0 || wxFileName(path).GetExt().IsSameAs("dq", false);
}

wxString open_target_refusal(const wxString &path) {
  struct stat st;
  if (path.empty() || ::stat(path.fn_str(), &st) != 0) {
    if (path.empty() || errno == ENOENT || errno == ENOTDIR) return "The file or folder " + path + " does not exist.";
    return "The file or folder " + path + " cannot be reached: " + errno_reason(errno) + ".";
  }
  const bool folder = S_ISDIR(st.st_mode);
  if (::access(path.fn_str(), folder ? R_OK | X_OK : R_OK) != 0)
    return wxString(folder ? "The folder " : "The file ") + path + " cannot be read: " + errno_reason(errno) + ".";
  return wxString();
}

wxString open_failure_reply(const wxString &argument, bool data_file) {
  return wxString("ERROR") + (data_file ? " Failed to open dq file. " : " Failed to open file. ") + argument;
}

namespace {
// The frame poses and pixel sizes an image file gave: every reader's header
// fields end here, so one look covers them all.
bool loaded_geometry_ok() {
  for (const counted_array_ptr<float> &pose : bufp->positions)
    if (const float *p = pose.get())
      for (int k = 0; k < 6; ++k)
        if (!geometry_value_ok(p[k])) return false;
  return geometry_value_ok(res->RES_XSCALE->pending_value) && geometry_value_ok(res->RES_YSCALE->pending_value);
}
} // namespace

bool read_other_file(const wxString &name) {
  set_default_resources();
  base_res_t::set_postpone_writes(true);
  if (!dicom_utility::load_dicom_files(wxFileName(name))) {
    abandon_load();
    return false;
  }
  stage_mark("frames loaded");
  if (!loaded_geometry_ok()) {
    wxLogWarning("Could not load %s: its frame positions and pixel sizes must be " GEOMETRY_RULE_TEXT, name);
    abandon_load();
    return false;
  }
  // The readers refuse the pixel sizes their formats give that break the
  // rule; any other reader's end here.
  const double xsize = res->RES_XSCALE->pending_value * 10, ysize = res->RES_YSCALE->pending_value * 10;
  if (!spacing_usable(xsize) || !spacing_usable(ysize)) {
    wxLogWarning("Could not load %s: its pixel size, %s x %s mm, is not two " SPACING_RULE_TEXT ".", name,
                 number_text(xsize), number_text(ysize));
    abandon_load();
    return false;
  }
  dicom_utility::check_dicom_frames();
  check_frame_places(name);
  check_for_image_stack(true);
  // The default look's rows are made for its own window, not the scanner's.
  take_held_preset_window(res->RES_VOLUME->value);
  res->RES_VERSION->write_no_changeprocs(SVERSION);
  apply_load();
  note_document_images();
  base_res_t::clear_undo_and_redo();
  return true;
}

wxString unsaved_changes_text(const wxString &dropped, const wxString &kept, changes_end end, const wxString &results) {
  wxString text;
  if (!dropped.empty()) text = "There are unsaved changes for:\n\n" + dropped;
  if (!results.empty()) text += (text.empty() ? "" : "\n") + wxString(unsaved_results_heading) + ":\n\n" + results;
  const bool lost = !text.empty();
  if (!kept.empty())
    text += (text.empty() ? "" : "\n") +
            wxString("These changed settings are not saved in the data file, but are kept for the next ") +
            (end == changes_end::program ? "start" : "document") + ":\n\n" + kept;
  if (!lost) return text + "\nSelect OK to go on without saving them in the data file";
  return text + (kept.empty() ? "\nSelect OK to ignore these changes" : "\nSelect OK to ignore the unsaved changes");
}

wxString unsaved_results_lines() {
  std::vector<long> every(res_object_count);
  for (int k = 0; k < res_object_count; ++k)
    every[k] = k;
  return unsaved_results_lines(every);
}

wxString unsaved_results_lines(const std::vector<long> &objects) {
  wxString lines;
  surface_interp **surfaces = res->RES_SURFACE->read(nullptr);
  const contour_object *records = res->RES_OBJECT->read(nullptr);
  const auto unsaved = document_objects.surface_results_unsaved;
  if (!surfaces || !records || !unsaved) return lines;
  for (long k : objects)
    if (k >= 0 && k < res_object_count && surfaces[k] && unsaved(surfaces[k]))
      lines << " - " << records[k].name << "\n";
  return lines;
}

wxString unsaved_results_question(const wxString &lines) {
  return wxString(unsaved_results_heading) + ":\n\n" + lines +
         "\nThis step takes them out of the document; Undo gives them back until the document is closed.\n"
         "Select OK to go on without saving them";
}

wxString unsaved_changes_question(changes_end end) {
  wxString dropped, kept;
  const unsigned long kept_masks = end == changes_end::program ? MASK_PREFERENCES : MASK_PREFERENCES | MASK_SETTINGS;
  if (res->RES_BUF_FRAMES->read(nullptr) <= 0) return wxString();
  const wxString results = unsaved_results_lines();
  if (!base_res_t::file_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY, &dropped, kept_masks, &kept) && results.empty())
    return wxString();
  return unsaved_changes_text(dropped, kept, end, results);
}

void close_document(const wxString &data_path, const wxString &frames_name) {
  keep_document_guarded();
  // Nothing of the emptying counts as a change or enters the history.
  base_res_t::set_loading_file(true);
  res->RES_CORRECTED_POS->write_no_changeprocs(false);
  res->RES_CORRECTED_PRESSURE->write_no_changeprocs(false);
  clear_static_resources();
  res->RES_BUF_FRAMES->write_no_changeprocs(0);
  res->RES_BUF_CURRENT_FRAME->write_no_changeprocs(0);
  calipers_t calipers = res->RES_CALIPERS->read(nullptr);
  calipers.first_set = calipers.second_set = false;
  res->RES_CALIPERS->write_no_changeprocs(calipers);
  res->RES_ALERT_STRING->write_no_changeprocs(wxString());

  res->RES_ASCII_FILENAME->write_no_changeprocs(wxFileName(data_path));
  res->RES_BIN_IM_FILENAME->write_no_changeprocs(frames_name);

  base_res_t::restore_kept_values();
  base_res_t::make_pending_writes_happen();
  base_res_t::set_loading_file(false);
  base_res_t::clear_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY);
  base_res_t::clear_undo_and_redo();
}
