#pragma once
// Every file the program writes passes one gate, whatever writes it. A writer
// hands the gate (pass_write_gate, resources/write_gate.h) the files it is
// about to write, each with how its name came to be; the gate refuses or asks
// and gives back a pass naming the files it lets through. The only ways to
// write a file, atomic_file and appending_file, open a file only on a pass
// that names it, so no writer can go round the gate.

#include <wx/string.h>

#include <vector>

// The program's writers. Each file the program writes is written by one of
// them, and file_writers() lists every one.
enum class file_writer {
  data_file,       // the data file: Save, Save as, a script's FILE_SAVE and FILE_SAVEAS, frames exported as a data set
  frames_file,     // the raw frames file written with the data file
  resliced_data,   // Export resliced data: a data file and its frames file
  voxel_data,      // NIfTI and NRRD image data, masks and label volumes, and a detached NRRD data file
  frame_images,    // Export specific frames as images, numbered when there are several
  picture,         // screenshots of the views (menus and scripts), reslice and panorama images, the density chart
  surface,         // VRML and PLY surfaces
  thickness_files, // thickness results with their surfaces, and the normal blur file
  object_table,    // the objects' CSV or text table
  landmark_table,  // Export landmarks: a new table, or lines added to one
  spine_table,     // the Spine page's table
  settings_file,   // File > Save settings
  preset_file,     // material and volume-rendering files
  preferences,     // the configuration file
  script_text,     // the Script page's script and output saves
  script_output,   // the output of a script run from the command line
  script_results,  // a script's results file, added to run after run
};

struct file_writer_entry {
  file_writer writer;
  const char *name;
  bool appends; // adds to an existing file rather than replacing it
  bool own;     // a file the program writes for itself: its configuration, a run's output, a script's results
};

// The list of the writers, in the order of the enumeration.
const std::vector<file_writer_entry> &file_writers();
const file_writer_entry &file_writer_of(file_writer writer);

// How the name of a file came to be.
enum class target_naming {
  chosen,  // typed or chosen whole by the user, whose chooser asked before an existing file
  made_up, // made by the program: an added extension, a number, a detached data file, a frames file, a
           // prefix or suffix, a name a script function forms
  own,     // a file of the program's own that it writes over: the document's data file or frames file, the
           // configuration file, the output of a command-line run
};

struct write_target {
  file_writer writer;
  wxString path;
  target_naming naming;
};

// The files the gate let through for one save. Only the gate makes a pass
// that lets anything through.
class write_pass {
public:
  write_pass() = default;
  // Whether the gate let the save go on.
  explicit operator bool() const { return passed_; }
  // Whether the file at path (as it was given to the gate) may be written.
  bool lets(const wxString &path) const;
  const std::vector<write_target> &targets() const { return targets_; }

private:
  friend write_pass pass_write_gate(const std::vector<write_target> &targets, const wxString &caption);
  std::vector<write_target> targets_;
  bool passed_ = false;
};
