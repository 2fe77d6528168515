/*
 * Holds the fixed table of file writers, finds a writer's row in it, and tells whether a write
 * pass covers a path. The table is built on the first call and handed out by reference, so callers
 * share one copy.
 */
#include "core/write_gate.h"

#include <algorithm>

const std::vector<file_writer_entry> &file_writers() {
  static const std::vector<file_writer_entry> writers = {
      {file_writer::data_file, "data file", false, false},
      {file_writer::frames_file, "frames file", false, false},
      {file_writer::resliced_data, "resliced data set", false, false},
      {file_writer::voxel_data, "NIfTI or NRRD data", false, false},
      {file_writer::frame_images, "exported frame images", false, false},
      {file_writer::picture, "picture", false, false},
      {file_writer::surface, "surface", false, false},
      {file_writer::thickness_files, "thickness files", false, false},
      {file_writer::object_table, "object table", false, false},
      {file_writer::landmark_table, "landmark table", true, false},
      {file_writer::spine_table, "spine table", false, false},
      {file_writer::settings_file, "settings file", false, false},
      {file_writer::preset_file, "material or volume-rendering file", false, false},
      {file_writer::preferences, "configuration file", false, true},
      {file_writer::script_text, "script or script output", false, false},
      {file_writer::script_output, "script run output", false, true},
      {file_writer::script_results, "script results", true, true},
  };
  return writers;
}

const file_writer_entry &file_writer_of(file_writer writer) {
  const std::vector<file_writer_entry> &all = file_writers();
  // The match is dereferenced directly, so every enumerator must have a row in file_writers(). The
  // search goes by the writer field, not by position.
  return *std::find_if(all.begin(), all.end(), [&](const file_writer_entry &e) { return e.writer == writer; });
}

bool write_pass::lets(const wxString &path) const {
  // Paths are compared as plain text: a pass for "a/b.txt" does not cover "a/./b.txt". A
  // default-made pass already fails on passed_.
  return passed_ &&
         std::any_of(targets_.begin(), targets_.end(), [&](const write_target &t) { return t.path == path; });
}
