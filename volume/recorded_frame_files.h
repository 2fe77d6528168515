#pragma once
// A data file that records the file of each frame (resources/frame_file_lines.h)
// reads each frame from that file, whatever place the file has among the
// others of its folder, once the file still holds the image it was saved
// with: its UID (or bytes), the frame within it, the position its frame line
// records where that is the slice's own, and what the frame holds (its
// pixels) where that was recorded. A frame whose file is gone, or holds
// another image, is looked for among the files of the folder by what tells
// its image from any other, through one index of the folder made once: found,
// it is read from there and said once; not found, the data file is refused,
// naming the frame, its file and what changed. A file written again holding
// the same image (a header field changed, an image encoded anew) is read and
// said once. A frame list that names one file and frame for two frames is
// refused, unless the data file records them as one image. A data file
// without records is checked by the places its frame list names
// (folder_places.h).

#include "resources/res_objects.h"

#include <wx/string.h>

#include <string>
#include <vector>

// How each frame's image was found among the files of the folder.
enum class frame_state {
  kept,      // in the file and frame its record names
  moved,     // in another file or frame, found by what tells its image
  rewritten, // in its file, written again since with the image it held
  unsure,    // in its file, written again since: what it holds, read, tells
};

struct recorded_files_check {
  bool refused = false;            // `message` says why
  std::vector<long> index;         // per frame: the index its file is read with
  frame_file_list_t files;         // per frame: the record of the file it is read from
  std::vector<frame_state> states; // per frame
  wxString message;                // the refusal; else empty
};

// The check on the files as they lie now. `images`: the image data's path as
// the data file names it (a folder, a file of several frames, or the first
// file of a numbered run); `recorded`: one complete record per frame; `poses`:
// the pose of each frame's line where those are the slices' own (else empty),
// held half a pixel (hx, hy cm) from the slice's.
recorded_files_check check_recorded_files(const wxString &data_file, const wxString &images,
                                          const frame_file_list_t &recorded, std::vector<const float *> poses,
                                          double hx, double hy);

// The places hook of the data file's loader: before the image data at path is
// read, settles the index of each frame, from the records the data file holds
// when it holds one for every frame, else by the places its frame list names
// (settle_folder_places). *moved: frames are read from other files than the
// data file names. False, after the refusal, when it cannot be read.
bool settle_frame_files(const wxString &path, bool *moved);

// After the frames were read: whether each was read from the image its record
// named (the folder can change while it is read) and, where its image is told
// by its bytes, holds what the data file recorded of it; false after saying
// which does not. True when the data file
// recorded nothing. Frames found in other files than the data file names, or
// in files written again since, are said once; *rewritten: how many of those.
bool frames_read_as_recorded(long *rewritten);
// A read that ended before its frames were read leaves nothing to look at.
void forget_recorded_check();

// Before a save of the document `data_file` whose frames are read from image
// data at `images`: a frame whose file was renamed or taken from the folder
// since it was read is looked for among the folder's files by what tells its
// image; found, the document's record names that file and its frame list the
// index it is read with. False, after the refusal naming the frame and the
// file that is gone, when one cannot be found.
bool settle_saved_frame_files(const wxString &data_file, const wxString &images);
