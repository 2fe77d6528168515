#pragma once
// What the view canvases need of the main window above them. The main window
// implements it and installs itself while it exists; without one (tests, or
// start-up and exit) every view answers as if the window asked for nothing.

#include "core/geometry.h"

#include <vector>
#include <wx/string.h>

struct page_controls;
struct spine_alignment;

struct main_window_port {
  virtual ~main_window_port() = default;
  // The toolbar's tool switch (1 to 7, as the views' keys number the tools):
  // the previous tool plus one, or -1 when nothing changed.
  virtual long set_tool(long n) = 0;
  // The second field of the status bar, where the frame view reads out values.
  virtual void status_text(const wxString &text) = 0;
  // The analysis pages' controls that the 2D and 3D views read.
  virtual const page_controls &pages() const = 0;
  // The Spine page's alignment, drawn by the 3D view.
  virtual const spine_alignment &spine() const = 0;
  // The Volume page's stored-map choice back to its blank entry, after a view
  // edited the transfer function rows.
  virtual void reset_volume_map_choice() = 0;
  // The "Object deletion" choice for the objects the 3D view selected.
  virtual void object_operations(std::vector<int> *objects) = 0;
  // The 3D view's viewing transform, which the trackball widget turns with.
  virtual matrix16d view3d_matrix() const = 0;
};

// The installed main window; null while there is none.
main_window_port *main_window();
void set_main_window(main_window_port *port);
