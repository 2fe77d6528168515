#pragma once
// The document objects that the catalogue's resources hold, and the types of
// the run-time values. The plain records come from the core library; the
// large objects belong to higher layers (thickness mapping, shape models,
// surface files, surface construction, reslicing), so the catalogue makes and
// releases them through procedures those layers install at start-up. While a
// procedure is not installed the resource holds a null pointer.

#include "core/calipers.h"
#include "core/contour.h"
#include "core/landmark.h"
#include "core/reslice_info.h"
#include "core/volume_object.h"

#include <cstdint>
#include <string>
#include <vector>
#include <wx/string.h>

class thickness;
class fit_model;
class wrl_object;
class surface_interp;
class panorama_internals;
class image_correlation;
class reslice_internals;

// The mouse tool, 0 Drag, 1 Select, 2 Mark, 3 Draw, 4 Measure, 5 Erase,
// 6 Drag zoom (tool id minus 7514).
enum tool_selection_t : int32_t {};
// The colour of the status read-out; 0 at start.
enum alert_t : int32_t {};

using frame_list_t = std::vector<long>;       // value of RES_DICOM_FRAME_LIST
using comment_list_t = std::vector<wxString>; // value of "#"

// The file a frame of image data is read from, and what tells the image it
// holds from any other: a DICOM image's SOP Instance UID, else the size and a
// hash of the file's bytes. A data file records one per frame, so that it
// reads each frame from the file it was saved with, wherever the file lies
// among the others of its folder.
struct frame_file {
  std::string name; // in the image data's folder (the data's own or the one its files lie in); empty: unknown
  long frame = 0;   // the frame's number within the file
  std::string uid;  // the SOP Instance UID; empty for files told by their bytes
  long long bytes = -1;
  uint32_t hash = 0; // CRC-32 of the bytes
  // What the frame holds: the CRC-32 of its pixels as a DICOM file stores them
  // (its part of the Pixel Data, or its fragments), or of its samples as read
  // from any other image; -1 where nothing recorded it.
  long long pixels = -1;
  bool known() const { return !name.empty() && (!uid.empty() || bytes >= 0); }
  // Whether two records tell the same image (their names aside).
  bool same_image(const frame_file &o) const {
    return frame == o.frame && uid == o.uid && (!uid.empty() || (bytes == o.bytes && hash == o.hash));
  }
  // Whether two records' pixels may be the same: they are, or one is unknown.
  bool same_pixels(const frame_file &o) const { return pixels < 0 || o.pixels < 0 || pixels == o.pixels; }
};
using frame_file_list_t = std::vector<frame_file>; // value of RES_FRAME_FILE: one per frame

constexpr int res_object_count = 201; // objects 0-199 and the shape model's 200
constexpr int res_volume_rows = 10;
constexpr int res_reslice_planes = 4;

// Makers and releasers of the objects of other layers. A releaser of a
// surface or an image builder is that object's destructor: it also unhooks
// what the object registered.
struct document_object_procs {
  thickness *(*make_thickness)() = nullptr;
  void (*free_thickness)(thickness *) = nullptr;
  // The fitter's operations that the surface files use: forgetting the last
  // single-point fit, and the model blur seen along a direction whose cosine
  // to the frame normal is given (width 1e10: the in-plane blur itself).
  void (*reset_thickness)(thickness *) = nullptr;
  double (*thickness_blur)(double cosine, double in_plane, double out_of_plane) = nullptr;
  fit_model *(*make_fit_model)() = nullptr;
  void (*free_fit_model)(fit_model *) = nullptr;
  wrl_object *(*make_wrl_object)() = nullptr;
  void (*free_wrl_object)(wrl_object *) = nullptr;
  void (*free_surface)(surface_interp *) = nullptr;
  // A surface's memory, roughly, for the undo history's limit.
  int64_t (*surface_bytes)(const surface_interp *) = nullptr;
  // An undo put the surface back in slot `object`: it follows, as a moved one does.
  void (*surface_moved)(surface_interp *, int object) = nullptr;
  // The surface holds measures mapped since they were last saved to or read
  // from a thickness file, which the data file does not keep.
  bool (*surface_results_unsaved)(const surface_interp *) = nullptr;
  void (*free_reslice_internals)(reslice_internals *) = nullptr;
  // A plane changed: the builder marks its image stale and, for one of the
  // four planes, rebuilds and (with announce) raises RESLICE. Null: planes
  // store their values and nothing is built.
  void (*reslice_from_current_info)(reslice_internals *, bool announce) = nullptr;
  // A data file's line for plane 0 was read with this size: the page that shows
  // the plane's size follows. Null: nobody shows it.
  void (*reslice_size_read)(long width, long height) = nullptr;
  // The panorama engine and a pending position correction, left held when
  // the catalogue goes.
  void (*free_panorama)(panorama_internals *) = nullptr;
  void (*free_correlation)(image_correlation *) = nullptr;
};
extern document_object_procs document_objects;
