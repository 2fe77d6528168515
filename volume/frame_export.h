#pragma once
// Exporting chosen frames: the frame list the user types, the names of the
// image files, the writing of one frame as an image, and the cut of the
// document down to the chosen frames for an export as a new data set.

#include "core/write_gate.h"

#include <wx/string.h>

#include <functional>
#include <vector>

// The frames a frame list chooses among `frames` loaded frames.
struct frame_selection {
  std::vector<bool> selected; // one flag per loaded frame
  long count = 0;             // flags set
  // The list held exactly one range item and no single frame; the clamped
  // first and last index of the last range item read.
  bool single_range = false;
  long range_first = 0, range_last = 0;
  // The chosen indices in ascending order.
  std::vector<long> list() const;
};

// Items are separated by blanks, tabs, line ends, ',' and ';'; each is one
// index "a", a range "a:b" or a stepped range "a:s:b" ('-' separates as ':'
// does), clamped to the loaded frames.
frame_selection parse_frame_list(const wxString &text, long frames);

// The file an image export writes frame `frame` to: the chosen path itself
// when one frame is exported; otherwise the path without its extension, the
// index as "%04li." and the chosen extension, or the extension of the image
// type (1 BMP, 2 PNG, 3 JPEG, 4 TIFF) when the name has none.
wxString frame_image_name(const wxString &chosen, long frame, int type, long count);

// Maps a w x h 8-bit image to packed RGB of the same size.
using colour_mapping = std::function<void(const unsigned char *grey, int w, int h, unsigned char *rgb)>;
// Grey levels as grey.
void grey_to_rgb(const unsigned char *grey, int w, int h, unsigned char *rgb);

// Writes the frame's 8-bit image (16-bit data windowed with the current
// window) through `map` as an image of that type, whole under a temporary name
// and then renamed over the target, which the pass must name. False when the
// frame or the write failed.
bool write_frame_image(const write_pass &pass, long frame, const wxString &path, int type, const colour_mapping &map);

// Writes every selected frame to its image file, with progress when more
// than one; false when any failed. The numbered names go through the write
// gate together before any is written: one question for those that are
// there, and none written over the document's own images.
bool export_frame_images(const frame_selection &selection, const wxString &chosen, int type, const colour_mapping &map);

// The manual positioning of an elevational sweep cut to `count` frames.
struct manual_positioning {
  bool recorded = false; // RES_POS_REC
  long translation = 0;  // RES_POS_MANUAL_TRAN: 1 elevational
  long rotation = 0;     // RES_POS_MANUAL_ROT: 0 none
  double span = 0;       // RES_POS_MANUAL_SPAN, mm
  double zscale = 0;     // RES_ZSCALE, cm
};
// A single range keeps the spacing of the frames it took; any other list
// leaves no regular spacing, so the manual translation is switched off.
manual_positioning cut_manual_positioning(const manual_positioning &m, const frame_selection &selection,
                                          long old_frames);

// Cuts the document down to the selected frames as pending values: the frame
// buffer, the image-file tables, every object's contours (renumbered; the
// surfaces go) and the manual positioning; then the current frame 0 and the
// new frame count, applied in one batch.
void cut_document_to_frames(const frame_selection &selection);

// Exports the selection as a new data set under `chosen` (".dq" added when the
// name has none): passes the write gate (its question headed "Export specific
// frames"), checks that the files can be written without emptying them, cuts
// the document, takes the new names, writes it and empties the undo history.
// False when nothing was done because the gate or a file refused, and when the
// write failed: the cut document then keeps its old names, unsaved.
bool export_frames_as_data_set(const frame_selection &selection, const wxString &chosen);
