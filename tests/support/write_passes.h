#pragma once
// Files the tests write through the program's writers under names they chose
// themselves: each passes the write gate as the user's chooser would hand it
// over, so the gate still refuses what it refuses for the program.

#include "resources/write_gate.h"
#include "support/write_passes.h"

#include <wx/image.h>
#include <wx/string.h>

inline write_pass chosen_pass(const wxString &path, file_writer writer = file_writer::picture) {
  return pass_write_gate({{writer, path, target_naming::chosen}});
}

// A view's picture saved at a path the test chose.
template <class View> bool dump_picture(View &view, const wxString &path, wxBitmapType type) {
  return view.dump_window(chosen_pass(path), path, type);
}
template <class View> bool dump_picture(View *view, const wxString &path, wxBitmapType type) {
  return dump_picture(*view, path, type);
}
