#pragma once
// A reslice or corner view in a window of its own for each test, over a fresh
// catalogue, frame buffer and colour tables; mouse events made as the toolkit
// makes them. The planes' images come from an
// analytic stand-in for the image builders, and every frame's line crosses a
// plane at row 10. The program runs a second time with
// MESA_GL_VERSION_OVERRIDE=2.1, where the views draw their pixels instead of
// blitting a texture.

#include "analysis/thickness.h"
#include "app/logic/shell_logic.h"
#include "core/dynabuf.h"
#include "resources/ini_config.h"
#include "resources/res_catalogue.h"
#include "resources/res_objects.h"
#include "support/analytic_plane.h"
#include "support/log_capture.h"
#include "support/write_passes.h"
#include "surface/surface_interp.h"
#include "view3d/qz_fonts.h"
#include "views/centre_canvas.h"
#include "views/corner_canvas.h"
#include "views/logic/reslice_source.h"
#include "volume/colour_tables.h"
#include "volume/volume_startup.h"

#include "window_read_back.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <cstdlib>
#include <ostream>
#include <vector>

// A view with a way to read its whole window back.
template <class View> class probe_view : public View {
public:
  using View::View;
  // RGB of the whole client area as just drawn, bottom row first.
  std::vector<unsigned char> window_pixels() {
    this->draw_now(false);
    return back_buffer_rgb(*this, *this->gl_context, this->view.window_width, this->view.window_height);
  }
  int font_size() const { return this->fonts ? this->fonts->size() : 0; }
};
using probe_centre = probe_view<centre_canvas>;
using probe_corner = probe_view<corner_canvas>;

inline void settle() { settle_toolkit(10); }

// Colours in test messages as #RRGGBB.
inline void PrintTo(const wxColour &c, std::ostream *os) { *os << c.GetAsString(wxC2S_HTML_SYNTAX); }

class reslice_window_fixture : public ::testing::Test {
protected:
  log_capture log;
  wxString ini_path;
  ini_config *ini = nullptr;
  wxFrame *frame = nullptr;
  probe_centre *canvas = nullptr; // the reslice view, after show()
  probe_corner *corner = nullptr; // the corner view, after show_corner()
  std::vector<unsigned char> image;
  int anchor = 0;

  static bool pixels_path() {
    const char *v = getenv("MESA_GL_VERSION_OVERRIDE");
    return v && v[0] == '2';
  }

  void SetUp() override {
    base_res_t::reset_store();
    ini_path = wxFileName::CreateTempFileName("kel_rv");
    ini = new ini_config(ini_path, wxCONFIG_USE_LOCAL_FILE);
    config = ini;
    install_surface_record();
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
    // Drawing reports nothing to the user.
    for (const captured_log &e : log.entries())
      if (e.level <= wxLOG_Warning) ADD_FAILURE() << "logged: " << e.text;
    if (frame) {
      frame->Destroy();
      settle();
    }
    for (int i = 0; i < 4; ++i)
      res->RES_RESLICE->value[i].engine = nullptr;
    reset_reslice_services();
    delete_document_globals();
    base_res_t::reset_store();
    document_objects = document_object_procs();
    config = nullptr;
    delete ini;
    wxRemoveFile(ini_path);
  }

  // The view in a window of client size w × h, shown and sized.
  template <class View> void open_view(View *&view, const char *name, int w, int h) {
    frame = new wxFrame(nullptr, wxID_ANY, name);
    view = new View(frame, wxID_ANY, wxDefaultPosition, wxSize(w, h), wxWANTS_CHARS, name);
    frame->SetClientSize(w, h);
    frame->Show();
    for (int i = 0; i < 200 && !view->IsShownOnScreen(); ++i)
      settle_toolkit(1);
    settle();
    ASSERT_TRUE(view->IsShownOnScreen());
  }
  void show(int w, int h) { open_view(canvas, "centre_canvas", w, h); }
  void show_corner(int w, int h) { open_view(corner, "corner_canvas", w, h); }

  // A mouse event of the reslice view as the toolkit makes it: window position
  // (y down from the top), the buttons held afterwards and a wheel rotation.
  void mouse(wxEventType type, int x, int y, bool left_held = false, bool right_held = false, int wheel = 0) {
    send_mouse(*canvas, type, x, y, left_held, right_held, wheel);
    settle();
  }

  // Plane k of w × h pixels given an (unused) engine and announced. Its pixel
  // (x, y) lies at the world point (x, y, 0) × RES_XSCALE.
  void give_plane(int k, long w, long h, bool located = true) {
    reslice_info &p = res->RES_RESLICE->value[k];
    p.width = w;
    p.height = h;
    const double xs = res->RES_XSCALE->read(nullptr);
    p.centre = vertex3d(xs * double(w) / 2, xs * double(h) / 2, 0);
    p.located = located;
    p.engine = reinterpret_cast<reslice_internals *>(&anchor);
    res->RESLICE->write(k, -2, -2, -2);
    base_res_t::make_pending_writes_happen();
    settle();
  }

  // The pixel at window (x, y), y up from the bottom, of a window read-back.
  static wxColour at(const std::vector<unsigned char> &rgb, int width, int x, int y) {
    const size_t i = 3 * (size_t(y) * width + x);
    return wxColour(rgb[i], rgb[i + 1], rgb[i + 2]);
  }
  // Pixels of exactly colour c in the window rectangle [x0, x1) × [y0, y1), y up.
  static int count(const std::vector<unsigned char> &rgb, int width, int x0, int x1, int y0, int y1,
                   const wxColour &c) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        n += at(rgb, width, x, y) == c;
    return n;
  }

  // Image pixels [x0, x1) × [y0, y1) of the view's plane that lie in the window,
  // read back, against the converter's own colours for them (the view's
  // `rgba`); the number compared.
  template <class View>
  static long compare_with_converter(View &v, const std::vector<unsigned char> &rgb, int x0, int x1, int y0, int y1) {
    const image_to_window map = v.window_mapping();
    const int ww = v.view.window_width, vw = v.view.visible_width, vh = v.view.visible_height;
    const int bottom = v.view.shown_part_bottom();
    long compared = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; x += 3) {
        const vertex2d q = map(vertex2d(x + 0.5, y + 0.5));
        if (q.x < 0 || q.y < bottom) continue;
        const int wx = int(q.x), wy = int(q.y);
        if (wx >= vw || wy >= bottom + vh) continue;
        const unsigned char *got = &rgb[3 * (size_t(wy) * ww + wx)];
        const unsigned char *want = &v.rgba[4 * (size_t(wy - v.view.shown_part_bottom()) * vw + wx)];
        EXPECT_EQ(wxColour(got[0], got[1], got[2]), wxColour(want[0], want[1], want[2])) << x << "," << y;
        ++compared;
      }
    return compared;
  }

  static wxString shot_file(const wxString &stem) {
    const wxString file = wxFileName::GetTempDir() + "/" + stem + (pixels_path() ? "_gl2" : "") + ".png";
    if (wxFileExists(file)) wxRemoveFile(file);
    return file;
  }
  // A screenshot of the view in the temporary folder, "_gl2" added under OpenGL 2.
  template <class View> static wxString save_shot(View &v, const wxString &stem) {
    const wxString file = shot_file(stem);
    EXPECT_TRUE(dump_picture(v, file, wxBITMAP_TYPE_PNG));
    return file;
  }
  // The whole window as read back (w × h, bottom row first), saved the same way.
  static void save_read_back(const std::vector<unsigned char> &rgb, int w, int h, const wxString &stem) {
    wxImage shot(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const unsigned char *c = &rgb[3 * (size_t(h - 1 - y) * w + x)];
        shot.SetRGB(x, y, c[0], c[1], c[2]);
      }
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    EXPECT_TRUE(shot.SaveFile(shot_file(stem), wxBITMAP_TYPE_PNG));
  }
};
