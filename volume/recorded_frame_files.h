#pragma once
// A data file that records the file of each frame (resources/frame_file_lines.h)
// reads each frame from that file, whatever place the file has among the
// others of its folder, once the file still holds the image it was saved
// with. A frame whose file is gone, or holds another image, is looked for
// among the files of the folder by what tells its image from any other: found,
// it is read from there and said once; not found, the data file is refused,
// naming the frame, its file and what changed. A data file without records is
// checked by the places its frame list names (folder_places.h).

#include "resources/res_objects.h"

#include <wx/string.h>

#include <string>
#include <vector>

// Where each frame's image was found among the files of the folder.
struct recorded_files_check {
  bool refused = false;    // `message` says why
  std::vector<long> index; // per frame: the index its file is read with
  frame_file_list_t files; // per frame: the record of the file it is read from
  size_t moved = 0;        // frames found in other files than their records name
  wxString message;        // the refusal, or the warning when frames moved; else empty
};

// The check on the files as they lie now. `images`: the image data's path as
// the data file names it (a folder, a file of several frames, or the first
// file of a numbered run); `recorded`: one complete record per frame.
recorded_files_check check_recorded_files(const wxString &data_file, const wxString &images,
                                          const frame_file_list_t &recorded);

// The places hook of the data file's loader: before the image data at path is
// read, settles the index of each frame, from the records the data file holds
// when it holds one for every frame, else by the places its frame list names
// (settle_folder_places). *moved: frames are read from other files than the
// data file names. False, after the refusal, when it cannot be read.
bool settle_frame_files(const wxString &path, bool *moved);

// After the frames were read: whether each was read from the image its record
// named (the folder can change while it is read); false after saying which
// was not. True when the data file recorded nothing.
bool frames_read_as_recorded();
// A read that ended before its frames were read leaves nothing to look at.
void forget_recorded_check();

// Before a save of the document `data_file` whose frames are read from image
// data at `images`: a frame whose file was renamed or taken from the folder
// since it was read is looked for among the folder's files by what tells its
// image; found, the document's record names that file and its frame list the
// index it is read with. False, after the refusal naming the frame and the
// file that is gone, when one cannot be found.
bool settle_saved_frame_files(const wxString &data_file, const wxString &images);
