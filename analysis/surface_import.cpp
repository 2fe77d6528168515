// Import surface and Import from data files.

#include "analysis/surface_import.h"

#include "analysis/object_deletion.h"
#include "analysis/object_surfaces.h"
#include "core/contour.h"
#include "core/landmark.h"
#include "core/long_progress.h"
#include "core/objects.h"
#include "core/ui_port.h"
#include "resources/curve_names.h"
#include "resources/landmark_lines.h"
#include "resources/object_bookkeeping.h"
#include "resources/object_lines.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"
#include "surface/wrl_object.h"
#include "volume/dicom_utility.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <memory>

// The order of the four entries is part of the interface: the index the dialog returns is the
// filter number data_file_kind_of tests, so index 2 has to stay the surface entry.
const char *const data_files_wildcard =
    "NIfTI files|*.nii;*.nii.gz|Analyze file|*.hdr|Surface file|*.ply;*.wrl|All (inc DICOM) files|*";

namespace {

// Microseconds: the progress dialog opens only after a quarter of a second and is then renewed
// about every tenth of a second.
constexpr int64_t open_progress_us = 250999, renew_progress_us = 100999;

// The index is not checked here; import_surface tests the current object's number before its first
// call.
contour_object &object_record(long i) { return res->RES_OBJECT->read(nullptr)[i]; }

// A cut contour is kept when it has two points or more, all within one
// image size of the image on every side.
bool within_band(const contour &c, double w, double h) {
  // For an image 512 wide, x may run from -512 to 1024. One vertex outside the band rejects the
  // whole contour.
  if (c.vertices.size() < 2) return false;
  return std::all_of(c.vertices.begin(), c.vertices.end(),
                     [&](const vertex2d &v) { return v.x >= -w && v.x <= 2 * w && v.y >= -h && v.y <= 2 * h; });
}

// The mesh's curves and landmarks become the object's own; `where` names the
// file for the warning of a landmark or curve named anew.
void take_curves_and_landmarks(const wrl_object &mesh, int object, const wxString &where) {
  curve_set &curves = *res->RES_CURVE->read(nullptr);
  for (const wrl_curve_t &m : mesh.curves) {
    // A mesh curve may carry fewer normals than points; the points beyond them get a default
    // vector.
    curve c;
    for (size_t k = 0; k < m.points.size(); ++k)
      c.points.push_back({m.points[k], k < m.normals.size() ? m.normals[k] : vertex3d(), 0});
    c.closed = m.closed;
    c.name = m.name;
    c.object = object;
    // Works on c in place and may change its name, so it has to run before the copy goes into the
    // set. Curves added earlier from the same file are already in the set by then.
    name_new_curve(curves, &c, where);
    curves.push_back(c);
  }
  landmarks &marks = *res->RES_LANDMARKS->read(nullptr);
  for (const wrl_landmark_t &l : mesh.landmarks)
    add_new_landmark(marks, l.position, l.normal, object, l.name, where);
}

} // namespace

// Everything that can refuse comes first: the object's number, the questions, the file and its
// parsing. Only then is the old content erased, the mesh's curves and landmarks taken over, the
// surface built, cut at every gap-th frame and stored.
surface_import_end import_surface(const surface_import_request &request) {
  resource_t &r = *res;
  const long current = r.CURRENT_OBJECT->read(nullptr);
  if (current < 0 || current >= user_objects) return surface_import_end::ended;
  const bool interactive_single = !request.script && !request.handed_over;
  // A file handed over by the data import is asked about as well; scripts skip this question.
  if (!request.script && !object_record(current).sets.empty()) {
    const wxString text = "The current object is not empty.\n" +
                          wxString::Format("Importing a surface will overwrite the contours, curves and landmarks in "
                                           "'%s'.\n",
                                           object_record(current).name) +
                          "Select OK to proceed and overwrite.";
    if (!ui().confirm(text, "Overwrite object")) return surface_import_end::backed_out;
  }
  // Also for a surface without contours, and in scripts: the import replaces it.
  if ((!object_record(current).sets.empty() || r.RES_SURFACE->read(nullptr)[current]) &&
      check_surface_taken((int)current))
    return surface_import_end::backed_out;

  wxString path = request.path;
  bool ply = path.Lower().EndsWith(".ply");
  if (interactive_single) {
    int filter = 1;
    path = ui().file_chooser("Open surface file", r.RES_ASCII_FILENAME->read(nullptr).GetPath(), wxString(),
                             "VRML file|*.wrl|PLY file|*.ply|All files|*.*", false, &filter);
    if (path.empty() || !wxFileName::FileExists(path)) return surface_import_end::ended;
    // In the dialog the chosen filter decides the format, index 1 being the PLY entry; for a given
    // path it is the extension, in either case of letters.
    ply = filter == 1;
  }
  wrl_object *mesh = r.RES_WRL_OBJECT->read(nullptr);
  // Parsing comes before any erasing, so a file that cannot be read leaves the object as it was.
  if (!mesh || !(ply ? mesh->parse_ply_file(path) : mesh->parse_wrl_file(path))) {
    wxLogWarning("Could not parse the surface file");
    return surface_import_end::ended;
  }

  // The old curves and landmarks have to go before the new ones are added, since both are held
  // under the same object number.
  erase_curves((int)current);
  erase_landmarks((int)current);
  clear_object(false, true, true, current, -1, -1);
  take_curves_and_landmarks(*mesh, (int)current, (ply ? "in ply file " : "in VRML file ") + path);

  int64_t watch = long_progress::clock_us();
  auto s = std::make_unique<surface_interp>(0, (int)r.RES_SURFACE_SMOOTHING->read(nullptr), 0, false, (int)current,
                                            nullptr, from_mesh, -1);
  // A setting of 0 would keep the loop below from advancing. With a gap of 5 and 12 frames, frames
  // 0, 5 and 10 are cut.
  const long gap = std::max(1L, r.RES_SEGMENT_FRAME->read(nullptr));
  if (interactive_single && gap > 1)
    wxLogWarning(_("Only creating cross-sections for every %li frames,\naccording to the value of the 'Every frames' "
                   "slider."),
                 gap);
  const long frames = r.RES_BUF_FRAMES->read(nullptr);
  const double w = r.RES_BUF_WIDTH->read(nullptr), h = r.RES_BUF_HEIGHT->read(nullptr);
  bool progress = false;
  long inserted = 0;
  for (long f = 0; f < frames; f += gap) {
    if (interactive_single) {
      const int64_t now = long_progress::clock_us();
      const wxString message = wxString::Format("Currently creating contour %li of %li.\n", f, frames);
      // No dialog is opened once a quarter of the frames is done: with 400 frames it can appear
      // only before frame 100.
      if (!progress && now - watch > open_progress_us && f < frames / 4) {
        ui().progress_begin("Creating cross-sections for imported surface", message, (int)frames, true);
        progress = true;
        watch = long_progress::clock_us();
      } else if (progress && now - watch > renew_progress_us) {
        // A cancel stops the cutting but not the import: the surface is still stored, with the
        // contours made so far.
        if (!ui().progress_update((int)f, message)) break;
        watch = long_progress::clock_us();
      }
    }
    std::unique_ptr<contour_set> cut = s->intersection_contour((int)f, nullptr, 1, 0.0, 0.1);
    if (!cut) continue;
    for (const contour &c : cut->contours)
      if (within_band(c, w, h)) {
        object_record(current).insert_at_frame((int)f, c);
        ++inserted;
      }
  }
  if (progress) ui().progress_end();

  // A surface the user opened from the dialog leaves the object's name alone; scripts and handed
  // over files offer the file's name to kept_object_name.
  if (!interactive_single) {
    object_record(current).name = kept_object_name(current, wxFileName(path).GetName());
    updated_object(true, false, false, current, -1, -1, false);
  }
  // Ownership passes to store_surface here, so s must not be used afterwards.
  store_surface(current, s.release());
  updated_object(false, true, true, current, -1, -1, true);
  r.LANDMARK->write_no_changeprocs(-1, -2, -2, -2);
  r.CURVE->write_no_changeprocs(-1, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
  // A surface that misses every frame is still a completed import; the user is only told why no
  // contours appear.
  if (inserted == 0) wxLogWarning("Surface does not intersect data - no contours generated");
  return surface_import_end::imported;
}

// Filters 0 and 1 win over the extension, so a .ply file chosen under them is read as a label
// volume. With filter 3 the extension decides: "scan.nii.gz" has extension "gz" and is a label
// volume, while an unknown or missing extension goes to DICOM.
data_file_kind data_file_kind_of(const wxString &path, int filter) {
  const wxString ext = wxFileName(path).GetExt().Lower();
  if (filter <= 1 || ext == "nii" || ext == "gz" || ext == "hdr") return data_file_kind::label_volume;
  if (filter == 2 || ext == "ply" || ext == "wrl") return data_file_kind::surface;
  return data_file_kind::dicom_objects;
}

// Each file is read into the current object and, where it holds several, those after it. The
// current object is moved on between files and, after a run over several files, put back to where
// it started.
void import_objects_from_files(const wxArrayString &paths, int filter) {
  resource_t &r = *res;
  if (paths.empty()) return;
  const long first = r.CURRENT_OBJECT->read(nullptr);
  const bool several = paths.size() > 1;
  if (several)
    ui().progress_begin("Importing objects from files",
                        wxString::Format("Currently importing objects from '%s'", paths[0]), (int)paths.size(), true);
  // Objects the last file filled, and so the step to the next target: with object 2 current and
  // three objects filled, the next file starts at object 5. After a file that filled none the
  // target stays.
  long filled = 0;
  bool backed_out = false;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (several && !ui().progress_update((int)i, wxString::Format("Currently importing objects from '%s'", paths[i])))
      break;
    if (i > 0 && filled > 0) {
      const long next = r.CURRENT_OBJECT->read(nullptr) + filled;
      if (next > user_objects - 1) {
        wxLogWarning("More files than available objects - discarding remaining files.");
        break;
      }
      r.CURRENT_OBJECT->write_no_changeprocs(next);
      // import_surface takes its target from CURRENT_OBJECT, so the new number must be in place
      // before the next file is read.
      base_res_t::make_pending_writes_happen();
    }
    // Cleared before the test for the file, so that skipping a missing one does not count the
    // previous file's objects twice.
    filled = 0;
    if (!wxFileName::FileExists(paths[i])) continue;
    const wxFileName file(paths[i]);
    switch (data_file_kind_of(paths[i], filter)) {
    case data_file_kind::label_volume:
      filled = dicom_utility::read_hdr_object_data(file);
      break;
    case data_file_kind::dicom_objects:
      // The result of the first call decides whether the second is made at all; the count of
      // objects is taken from the second.
      if (dicom_utility::read_dicom_object_data(file, true) >= 1)
        filled = dicom_utility::read_dicom_object_data(file, false);
      break;
    case data_file_kind::surface: {
      surface_import_request request;
      request.handed_over = true;
      request.path = file.GetFullPath();
      // Declining to overwrite one object ends the whole import, not just this file.
      backed_out = import_surface(request) == surface_import_end::backed_out;
      filled = 1;
      break;
    }
    }
    if (backed_out) break;
  }
  // A single file never moves the current object, so there is nothing to put back and no dialog to
  // close.
  if (several) {
    r.CURRENT_OBJECT->write_no_changeprocs(first);
    base_res_t::make_pending_writes_happen();
    ui().progress_end();
  }
}
