#pragma once
// A frame view in a window of its own for each test, over a fresh catalogue,
// frame buffer and colour tables, with RES_EXEC_DIR beside this program (where
// the build copies the shader sources). Frames are put straight into the buffer.
// The same program runs a second time with MESA_GL_VERSION_OVERRIDE=2.1, where
// the view draws its pixels instead of blitting a texture.

#include "analysis/thickness.h"
#include "app/logic/shell_logic.h"
#include "core/dynabuf.h"
#include "resources/ini_config.h"
#include "resources/res_catalogue.h"
#include "support/log_capture.h"
#include "surface/fit_model.h"
#include "surface/surface_interp.h"
#include "views/review_canvas.h"
#include "volume/colour_tables.h"
#include "volume/dicom_utility.h"
#include "volume/volume_startup.h"

#include "window_read_back.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <cstdlib>
#include <vector>

// The view with a way to read its whole window back.
class probe_canvas : public review_canvas {
public:
  using review_canvas::review_canvas;
  // RGB of the whole client area as just drawn, bottom row first.
  std::vector<unsigned char> window_pixels() {
    draw_now(false);
    return back_buffer_rgb(*this, *gl_context, view.window_width, view.window_height);
  }
};

class frame_view_fixture : public ::testing::Test {
protected:
  log_capture log;
  wxString ini_path;
  ini_config *ini = nullptr;
  wxFrame *frame = nullptr;
  probe_canvas *canvas = nullptr;
  wxString dir;

  static bool pixels_path() {
    const char *v = getenv("MESA_GL_VERSION_OVERRIDE");
    return v && v[0] == '2';
  }

  void SetUp() override {
    base_res_t::reset_store();
    ini_path = wxFileName::CreateTempFileName("kel_fv");
    ini = new ini_config(ini_path, wxCONFIG_USE_LOCAL_FILE);
    config = ini;
    install_thickness_record();
    install_fit_model_record();
    install_surface_record();
    res = new resource_t;
    res->RES_EXEC_DIR->write(executable_dir());
    bufp = new dynabuf(50);
    colourmap = new globcmap_t;
    install_volume_code();
    char tmpl[] = "/tmp/kel_fv_XXXXXX";
    dir = wxString::FromUTF8(mkdtemp(tmpl));
  }

  void TearDown() override {
    if (frame) {
      frame->Destroy();
      settle();
    }
    dicom_utility::dicom = dicom_t();
    delete_document_globals();
    base_res_t::reset_store();
    document_objects = document_object_procs();
    set_window_dicom_proc(nullptr);
    config = nullptr;
    delete ini;
    wxRemoveFile(ini_path);
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
  }

  static void settle(int rounds = 10) { settle_toolkit(rounds); }

  // The view in a window of client size w × h, shown and sized.
  void show(int w, int h) {
    frame = new wxFrame(nullptr, wxID_ANY, "frame view");
    canvas = new probe_canvas(frame, wxID_ANY, wxDefaultPosition, wxSize(w, h), wxHSCROLL | wxVSCROLL | wxWANTS_CHARS,
                              "review_canvas");
    frame->SetClientSize(w, h);
    frame->Show();
    for (int i = 0; i < 200 && !canvas->IsShownOnScreen(); ++i)
      settle(1);
    settle();
    ASSERT_TRUE(canvas->IsShownOnScreen());
    ASSERT_EQ(canvas->GetClientSize(), wxSize(w, h));
  }

  // Frames of w × h put into the buffer and announced in one batch; 8-bit when
  // pixels16 is empty.
  static void load(int w, int h, const std::vector<std::vector<unsigned char>> &frames8,
                   const std::vector<std::vector<unsigned short>> &frames16 = {}) {
    const size_t n = size_t(w) * h;
    for (const auto &f : frames8) {
      auto *p = new unsigned char[n];
      std::copy(f.begin(), f.end(), p);
      bufp->images.push_back(cip_t(p, (unsigned short *)nullptr, (int64_t)n));
      bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, 0, 0, 0, 0}));
    }
    for (const auto &f : frames16) {
      auto *p = new unsigned short[n];
      std::copy(f.begin(), f.end(), p);
      bufp->images.push_back(cip_t(nullptr, p, (int64_t)n));
      bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, 0, 0, 0, 0}));
    }
    res->RES_BUF_WIDTH->write_no_changeprocs(w);
    res->RES_BUF_HEIGHT->write_no_changeprocs(h);
    res->RES_BUF_FRAMES->write_no_changeprocs((long)bufp->images.size());
    res->IM->write_no_changeprocs(-1, -2, -2, -2);
    base_res_t::make_pending_writes_happen();
  }

  // A test frame: diagonal ramps with a bright cross, so that any shift, flip or
  // scaling of the picture shows.
  static std::vector<unsigned char> pattern(int w, int h) {
    std::vector<unsigned char> p(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        p[size_t(y) * w + x] = (unsigned char)((x == w / 3 || y == h / 4) ? 250 : (x + 2 * y) % 200 + 20);
    return p;
  }

  // The converter's own picture of the top-left w × h of a frame at zoom 1, top row
  // first, as RGB.
  static wxImage converted(const unsigned char *pixels, int iw, int ih, int w, int h) {
    std::vector<unsigned char> rgba(size_t(w) * h * 4);
    colourmap->interp_to_rgba(pixels, iw, ih, rgba.data(), w, h, 0, 0, 1, 1, false, 1.0);
    wxImage image(w, h);
    for (size_t i = 0; i < size_t(w) * h; ++i)
      for (int k = 0; k < 3; ++k)
        image.GetData()[3 * i + k] = rgba[4 * i + k];
    return image;
  }

  // `compare -metric AE` of two image files: the number of differing pixels.
  static long differing_pixels(const wxString &a, const wxString &b) {
    wxArrayString out, err;
    wxExecute("compare -metric AE " + a + " " + b + " null:", out, err, wxEXEC_SYNC);
    long n = -1;
    if (err.empty() || !err[0].BeforeFirst(' ').ToLong(&n)) return -1;
    return n;
  }

  static wxString identify(const wxString &format, const wxString &file) {
    wxArrayString out, err;
    if (wxExecute("identify -format " + format + " " + file, out, err, wxEXEC_SYNC) != 0 || out.empty())
      return "failed";
    return out[0];
  }

  static void save_png(const wxImage &image, const wxString &file) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    ASSERT_TRUE(image.SaveFile(file, wxBITMAP_TYPE_PNG));
  }

  // A mouse event of the view as the toolkit makes it: window position (y down from
  // the top) and whether the left button is held afterwards.
  void mouse(wxEventType type, int x, int y, bool left_held) { send_mouse(*canvas, type, x, y, left_held); }

  // The pixel at window (x, y), y up from the bottom, of a window read-back.
  static wxColour at(const std::vector<unsigned char> &rgb, int width, int x, int y) {
    const size_t i = 3 * (size_t(y) * width + x);
    return wxColour(rgb[i], rgb[i + 1], rgb[i + 2]);
  }
};
