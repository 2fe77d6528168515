#pragma once
// The frames file of a document: loading the frames named by the
// RES_BIN_IM_FILENAME line (a raw frames file, or image files read again
// through the volume readers), and writing the raw frames file on save.
//
// A save writes the frames into a temporary file beside the target and
// finishes it (on disk, closed); the data file writer renames it over the old
// frames file only when the whole save has succeeded (pending_frames_file), or
// removes it (discard_frames_file).

#include <wx/string.h>

#include <memory>
#include <vector>

// One frame read in two halves, so that frames are decoded on several threads
// with the result of one.
struct image_frame_job {
  virtual ~image_frame_job() = default;
  // Any thread: reads the frame into the buffers.
  virtual void prepare(unsigned short *pixels16, unsigned char *pixels8) = 0;
  // The loading thread, in frame order: the result `read` would have given.
  virtual long commit() = 0;
};

// The volume readers, reached through hooks the volume library installs at
// start-up (this library does not link it).
struct image_frame_hooks {
  // Reads frame `frame` (file index `index`) of the image data at path into the
  // buffers; returns the pixels read (width x height), anything else on failure.
  long (*read)(const wxString &path, long frame, long index, unsigned short *pixels16,
               unsigned char *pixels8) = nullptr;
  // Whether the data read is 8-bit only, and its source text ("CT", ...).
  bool (*eight_bit)() = nullptr;
  wxString (*source)() = nullptr;
  // At most how many frames the image data at path can give, judged from
  // what lies on disk; nothing is sized from a larger count read from a file.
  long (*frames_held)(const wxString &path) = nullptr;
  // After frame 0 has been read: the job for a later frame, made on the
  // loading thread in frame order; null when it must be read through `read`.
  std::unique_ptr<image_frame_job> (*job)(const wxString &path, long frame, long index) = nullptr;
  // Before the image data at path is read for a data file: settles which file
  // each frame is read from, by the file the data file records for it, else
  // by the place the frame list names checked against what the frame lines
  // recorded, and takes frames found elsewhere into the list (*moved). False,
  // after the refusal, when the data file cannot be read.
  bool (*places)(const wxString &path, bool *moved) = nullptr;
  // Why frame `frame` (file index `index`) of the image data at path was not
  // read, naming its file, when the file can tell; empty when it cannot.
  wxString (*unread)(const wxString &path, long frame, long index) = nullptr;
  // The load has ended: the readers drop the file they kept open for it.
  void (*end)() = nullptr;
  // Every frame of the image data at path has been read into the frame buffer:
  // the readers bring what the frames hold to one description (frames read
  // with scales of their own to one scale).
  void (*settle)(const wxString &path) = nullptr;
};
void set_image_frame_hooks(const image_frame_hooks &hooks);
const image_frame_hooks &get_image_frame_hooks();

// Image data a data file's frames line names is read once the whole file has
// been read, so that what its frame lines recorded of each frame is known
// first (raw frames are read as the line is). Reads the image data waiting,
// once the readers have checked the places the frame list names (*moved: it
// names others now); true when none waits.
bool read_awaited_image_frames(bool *moved);
// A read that failed before the frames were read leaves none waiting.
void forget_awaited_image_frames();

// The frames file the data file writer writes for the document as it is: its
// frames' path when they changed or are not there yet; empty for image data
// and for unchanged frames that are there.
wxString frames_file_to_write();

class atomic_file;
// The finished frames file written by the last save, waiting to be renamed;
// null when the save wrote no frames.
atomic_file *pending_frames_file();

// The bytes of memory the frames of a document may take: the machine's
// physical memory (tests give less). A load reads no more frames than fit.
extern long long (*frames_memory_bytes)();

// Removes the frames written by the last save, leaving the old file.
void discard_frames_file();

// Keeps 95 % of the `read` frames when memory ran out before `frames` were read:
// warns, writes RES_BUF_FRAMES and trims the frame list to them. Returns the
// count kept.
long apply_memory_rule(long read, long frames, long width, long height);

// For tests of a save that breaks off: called after each frame written; a true
// result makes that frame's write fail.
extern bool (*frames_write_fault)(long frame);

// The places where the frames a data file names are looked for, first to last.
// A bare name, and a full path (whose folder part older versions never
// followed), lie beside the data file under their last component; "." is the
// data file's own folder. A way from
// the data file's folder (what a data file saved away from its images names)
// is followed from that folder as the system resolves it, and then, for a data
// file moved next to its images, its last component beside the data file.
std::vector<wxString> frames_file_places(const wxString &data_file, const wxString &name);

// The path of the frames a data file names: the first of their places that
// exists, else the first place.
wxString frames_file_path(const wxString &data_file, const wxString &name);

// Whether the name can be read back whole from its line, which ends at a line
// break.
bool frames_name_fits(const wxString &name);
// The name as the frames line holds it. The reader takes the name without the
// blanks at its ends: a name that begins or ends with one is written as the
// way to it from the data file's folder, "./ name" or "./name /.", which reads
// back as the same file.
wxString frames_line_name(const wxString &name);

// The name by which a data file at data_file finds the frames or image data at
// path: "." for the folder the data file lies in; its bare name when it lies
// beside the data file, so that older versions read it too; otherwise the way
// to it from the data file's folder, as the system resolves both, ending in
// its own name.
wxString frames_file_name(const wxString &data_file, const wxString &path);
