#pragma once
// A document to map thickness over: a 20-slice CT folder of a tube (made by an
// independent script, pydicom), whose wall is 2 mm at 1800 HU round its axis,
// 12 mm out, in 64 x 64 slices of 0.5 mm; and the tube's outer surface drawn
// into an object on the middle frames, then updated into a surface.

#include "app/control_ids.h"
#include "app/main_frame.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "support/command_output.h"
#include "support/scripted_port.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

// Makes the tube's folder under `home` and opens it with File > Open
// directory; `settle` lets the toolkit catch up.
inline void open_tube_folder(const wxString &home, const std::function<void()> &settle) {
  const std::filesystem::path tube = std::filesystem::path(home.utf8_string()) / "tube";
  int status = 0;
  const std::string made = command_output(
      "/usr/bin/python3 " KEL_TEST_DATA "/make/make_thickness_tube.py '" + tube.string() + "' 2>&1", &status);
  ASSERT_EQ(status, 0) << made;
  scripted_port port;
  port_guard guard(&port);
  port.dirs.push_back(wxString::FromUTF8(tube.string()));
  wxCommandEvent open(wxEVT_MENU, ID_DIR_OPEN);
  main_win->GetEventHandler()->ProcessEvent(open);
  settle();
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 20);
}

// The tube's outer surface drawn into `object`, then Draw > Update.
inline void build_tube_surface(long object) {
  contour_object &o = res->RES_OBJECT->read(nullptr)[object];
  contour ring;
  ring.closed = true;
  for (int k = 0; k < 48; ++k)
    ring.vertices.push_back({32 + 24 * std::cos(k * M_PI / 24), 32 + 24 * std::sin(k * M_PI / 24)});
  for (int f = 4; f <= 14; ++f)
    o.insert_at_frame(f, ring);
  updated_object(false, true, false, object, -1, -1, true);
  base_res_t::make_pending_writes_happen();
  res->CURRENT_OBJECT->write(object);
  wxCommandEvent update(wxEVT_BUTTON, ID_SURFACE_CURRENT);
  main_win->GetEventHandler()->ProcessEvent(update);
  ASSERT_NE(res->RES_SURFACE->read(nullptr)[object], nullptr);
}
