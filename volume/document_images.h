#pragma once
// The files a document's frames are read from, so that no save writes over
// them: the user's images would be gone and a data file, naming itself as its
// images, could not open. The write gate (resources/write_gate.h) refuses
// them to every writer.

#include <wx/string.h>

#include <vector>

// The index each frame of image data is read with: the frame list's entry when
// it has one for every frame, else the frame's own number.
std::vector<long> document_frame_indices();

// Where the document's frames are read from: its frames file, or the image file
// or folder its frames line names.
wxString document_images_path();

// The files the document's frames are read from, as they lie now: a raw
// document's frames file; for image data the file named with the detached data
// file of a volume header (Analyze, MetaImage, NRRD), or the files of the folder
// or numbered run that hold its frames, as the readers name them by index.
std::vector<wxString> document_image_files();

// A volume file holds every frame itself, its pixels perhaps in a detached
// data file beside it (Analyze, MetaImage, NRRD): those files, the header
// first, or none when path is no volume file.
std::vector<wxString> volume_files(const wxString &path);

// After a load: notes what the files the frames were read from are (a volume,
// a DICOM file of several frames, a folder's listing), so that a save finds
// them again without opening any of them.
void note_document_images();

// Whether the file at path, or the file a link there leads to, is one of them.
bool is_document_image(const wxString &path);

// The document is closing: while a run lasts, the gate keeps its images and
// its data file guarded from what the run writes afterwards.
void keep_document_guarded();
