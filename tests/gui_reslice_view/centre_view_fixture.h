#pragma once
// The reslice view in a window of its own over the document globals: a plane
// whose engine is stood in for by an analytic image, read back from the
// window; mouse events made as the toolkit makes them.

#include "analysis/thickness.h"
#include "app/logic/shell_logic.h"
#include "core/dynabuf.h"
#include "resources/ini_config.h"
#include "resources/res_catalogue.h"
#include "support/analytic_plane.h"
#include "view3d/qz_fonts.h"
#include "views/centre_canvas.h"
#include "views/logic/reslice_source.h"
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

inline void settle() { settle_toolkit(10); }

class centre_view_test : public ::testing::Test {
protected:
  wxString ini_path;
  ini_config *ini = nullptr;
  wxFrame *frame = nullptr;
  probe_centre *canvas = nullptr;
  std::vector<unsigned char> image;
  int anchor = 0;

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
    reslice_view_services &s = reslice_services();
    s.plane_image = [this](const reslice_info &p, long *w, long *h) { return analytic_plane_image(image, p, w, h); };
    // Frame lines run across the plane at row 10.
    s.frame_line = [](const reslice_info &p, long, vertex2d ends[2]) {
      ends[0] = vertex2d(0, 10);
      ends[1] = vertex2d(double(p.width), 10);
      return true;
    };
  }

  void TearDown() override {
    if (frame) {
      frame->Destroy();
      settle();
    }
    for (int i = 0; i < 4; ++i)
      res->RES_RESLICE->value[i].engine = nullptr;
    reset_reslice_services();
    delete_document_globals();
    base_res_t::reset_store();
    config = nullptr;
    delete ini;
    wxRemoveFile(ini_path);
  }

  void show(int w, int h) {
    frame = new wxFrame(nullptr, wxID_ANY, "reslice view");
    canvas = new probe_centre(frame, wxID_ANY, wxDefaultPosition, wxSize(w, h), wxWANTS_CHARS, "centre_canvas");
    frame->SetClientSize(w, h);
    frame->Show();
    for (int i = 0; i < 200 && !canvas->IsShownOnScreen(); ++i)
      settle_toolkit(1);
    settle();
    ASSERT_TRUE(canvas->IsShownOnScreen());
  }

  void give_plane(int k, long w, long h) {
    reslice_info &p = res->RES_RESLICE->value[k];
    p.width = w;
    p.height = h;
    p.located = true;
    p.engine = reinterpret_cast<reslice_internals *>(&anchor);
    res->RESLICE->write(k, -2, -2, -2);
    base_res_t::make_pending_writes_happen();
    settle();
  }

  // A mouse event of the view: window position (y down from the top) and
  // whether the left button is held afterwards.
  void mouse(wxEventType type, int x, int y, bool left_held) { send_mouse(*canvas, type, x, y, left_held); }
};
