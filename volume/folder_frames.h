#pragma once
// A document whose frames are read from a folder names each frame in its frame
// list by the place of the frame's file in the folder's sorted listing of
// every file (data files and exports included, name_rules.h). A file written
// into the folder moves the places of the files after it, so a write there
// keeps the frames on their files: a data file is written with the places its
// files have once the written files are in the folder, and the document's
// frame list follows the folder as the write leaves it.

#include <wx/string.h>

#include <string>
#include <vector>

// The document's frames as files of their folder.
struct folder_frames {
  std::string folder;              // empty when the frames are not read from a folder
  std::vector<std::string> listed; // the names the folder lists, sorted
  std::vector<long> indices;       // per frame: the index it is read with
  std::vector<std::string> files;  // per frame: the name at that index; empty when there is none
};

// After a load: the folder's listing as the document's frame list names its
// files. Files other writers put into the folder later move the places of the
// slices, not the files the frame list was read with.
void note_folder_frames();

// The document's frames, from the folder as it lists now: each frame's file is
// the one the document records it was read from, else the one its index named
// when the frame list was last read or followed.
folder_frames document_folder_frames();

// The place of each frame's file among `listed` (sorted names); a frame whose
// file is not among them keeps its index.
std::vector<long> folder_indices(const folder_frames &frames, const std::vector<std::string> &listed);

// The frames' indices once the files written at `written` are in the folder
// too: a path that leads to another folder, a hidden name or a name listed
// already moves nothing.
std::vector<long> indices_with(const folder_frames &frames, const std::vector<wxString> &written);

// After a write into the folder: the document's frame list names the frames'
// files as the folder lists them now, and that listing is noted. Whether the
// list changed.
bool follow_folder_frames(const folder_frames &frames);
