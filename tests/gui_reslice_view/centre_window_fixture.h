#pragma once
// The reslice view in a window of its own over fresh globals, and its back
// buffer read after a draw.

#include "analysis/thickness.h"
#include "app/logic/shell_logic.h"
#include "core/dynabuf.h"
#include "resources/ini_config.h"
#include "resources/res_catalogue.h"
#include "view3d/qz_fonts.h"
#include "views/centre_canvas.h"
#include "volume/colour_tables.h"
#include "volume/volume_startup.h"

#include "window_read_back.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <vector>

class probe_centre : public centre_canvas {
public:
  using centre_canvas::centre_canvas;
  // RGB of the whole client area as just drawn, bottom row first.
  std::vector<unsigned char> window_pixels() {
    draw_now(false);
    return back_buffer_rgb(*this, *gl_context, view.window_width, view.window_height);
  }
  int font_size() const { return fonts ? fonts->size() : 0; }
};

class centre_window_fixture : public ::testing::Test {
protected:
  wxString ini_path;
  ini_config *ini = nullptr;
  wxFrame *frame = nullptr;
  probe_centre *canvas = nullptr;

  void SetUp() override {
    base_res_t::reset_store();
    ini_path = wxFileName::CreateTempFileName("kel_rv");
    ini = new ini_config(ini_path, wxCONFIG_USE_LOCAL_FILE);
    config = ini;
    install_thickness_record();
    res = new resource_t;
    res->RES_EXEC_DIR->write(executable_dir());
    bufp = new dynabuf(50);
    colourmap = new globcmap_t;
    install_volume_code();
  }

  void TearDown() override {
    if (frame) {
      frame->Destroy();
      settle_toolkit(10);
    }
    delete_document_globals();
    base_res_t::reset_store();
    config = nullptr;
    delete ini;
    wxRemoveFile(ini_path);
  }

  // Shows the view w × h in a frame and waits until it is on screen.
  void show(int w, int h) {
    frame = new wxFrame(nullptr, wxID_ANY, "reslice view");
    canvas = new probe_centre(frame, wxID_ANY, wxDefaultPosition, wxSize(w, h), wxWANTS_CHARS, "centre_canvas");
    frame->SetClientSize(w, h);
    frame->Show();
    for (int i = 0; i < 200 && !canvas->IsShownOnScreen(); ++i)
      settle_toolkit(1);
    settle_toolkit(10);
    ASSERT_TRUE(canvas->IsShownOnScreen());
  }
};
