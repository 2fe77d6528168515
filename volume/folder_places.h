#pragma once
// A data file made from a folder of images names each frame by the place of
// its file in the folder's listing of every file (name_rules.h); one written
// before the files of the frames were recorded (recorded_frame_files.h) knows
// them by nothing else. A file added to the folder or taken from it since
// moves those places, and the frames would then be read from other files
// without a word. Before the frames are read, each place is checked against
// what the data file recorded of its frame: for a DICOM slice its size, its
// series and, where the frame lines hold the positions the slices gave, its
// position and orientation; for other images that the file is an image at
// all. A slice without a position, or at another position among slices at
// theirs, is another slice. A slice found at another place is read from
// there; a frame whose image cannot be found refuses the data file, naming
// the folder, the frame and what changed. Where nothing recorded can tell a
// frame's image from an image of its kind and size after the frames' places,
// which a file added before them would have pushed there, that is said once.

#include <wx/string.h>

#include <vector>

struct folder_place_check {
  bool refused = false;     // the data file cannot be read: `message` says why
  bool moved = false;       // some frames were found at other places: `places` holds each frame's
  std::vector<long> places; // per frame, when moved
  wxString message;         // the refusal, or the warning to give; empty when there is nothing to say
  bool warning = false;     // `message` is a warning, not a refusal
};

// What a data file recorded of the frames it reads from a folder.
struct recorded_frames {
  long width = 0, height = 0;
  double xscale = 0, yscale = 0;    // the pixel size, cm
  std::vector<long> places;         // per frame, the place its index names
  std::vector<const float *> poses; // per frame, the pose of its frame line; empty when the lines hold no
                                    // positions the slices gave
};

// The check itself, on the folder as it lists now.
folder_place_check check_folder_places(const wxString &data_file, const wxString &folder,
                                       const recorded_frames &recorded);

// For the data file being read, before the image data at path is read: when
// path is a folder, checks the places its frame list names and takes the
// frames found at other places into the list (*moved). False, after the
// refusal, when the data file cannot be read.
bool settle_folder_places(const wxString &path, bool *moved);

// A slice's pose as its file gives it (cm and degrees, at its first pixel's
// centre) as the frame lines of several frames hold it: half a pixel (hx, hy
// cm) back, at the first pixel's corner.
void held_slice_pose(const float *pose, double hx, double hy, float held[6]);
// Whether the pose a frame line holds (read back with six decimals) is the
// slice's: as its file gives it, or held so.
bool slice_pose_recorded(const float *line, const float *pose, const float *held);
// How a slice (held at `held`) lies apart from the pose a frame line records:
// "at (x, y, z) mm where the data file records (x, y, z) mm", or turned so.
wxString slice_pose_change(const float *line, const float *held);
// The poses the frame lines of the data file being read hold, one per frame,
// where they are the slices' own (not placed by hand or corrected from the
// images); empty otherwise.
std::vector<const float *> recorded_slice_poses(long frames);

// Why frame `frame`, read with `index`, of the image data at path could not be
// read, naming its file, when the file can tell: an image of another size than
// the data file records, or in a folder no image at all. Empty when it cannot.
wxString unread_frame_reason(const wxString &path, long frame, long index);
