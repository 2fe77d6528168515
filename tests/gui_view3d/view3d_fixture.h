#pragma once
// A 3D view alone in a host frame at a fixed client size for each test, over a
// fresh catalogue, frame buffer and colour tables, with RES_EXEC_DIR beside this
// program (where the build copies the shader sources). What it offers the tests of
// the 3D view: the window read back from the back buffer before the swap, buffer
// uploads that report GL_OUT_OF_MEMORY on demand, a driver version string of the
// test's choosing, and a pass of the test's own drawn after the view's passes.

#include "analysis/thickness.h"
#include "app/logic/shell_logic.h"
#include "core/dynabuf.h"
#include "resources/ini_config.h"
#include "resources/res_catalogue.h"
#include "support/log_capture.h"
#include "support/posed_frames.h"
#include "view3d/outline_canvas.h"
#include "views/gl_globals.h"
#include "views/logic/screenshot_file.h"
#include "volume/colour_tables.h"
#include "volume/volume_startup.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <deque>
#include <functional>
#include <vector>

// The view with its paint reachable and its paints counted.
class probe_outline : public outline_canvas {
public:
  using outline_canvas::calculate_shadows;
  using outline_canvas::depth_peel;
  using outline_canvas::drop_kept_effects;
  using outline_canvas::make_screen_texture;
  using outline_canvas::outline_canvas;
  using outline_canvas::volume_render;
  // The whole window as a paint just drew it, read before any swap; top row first.
  screenshot_pixels window_pixels(bool alpha = false) {
    screenshot_pixels p;
    paint(false, &p, alpha);
    return p;
  }
};

// Buffer uploads through the context, except that each upload of the kinds chosen
// reports GL_OUT_OF_MEMORY, as a driver short of graphics memory does.
struct exhaustible_buffers {
  static inline bool data = false, sub_data = false;
  static inline std::deque<GLenum> errors;
  static const gl_buffer_calls &calls() {
    static const gl_buffer_calls table = {
        context_buffer_calls().bind_buffer,
        [](GLenum target, GLsizeiptr size, const void *p, GLenum usage) {
          context_buffer_calls().buffer_data(target, size, p, usage);
          if (data && size > 0) errors.push_back(GL_OUT_OF_MEMORY);
        },
        [](GLenum target, GLintptr offset, GLsizeiptr size, const void *p) {
          context_buffer_calls().buffer_sub_data(target, offset, size, p);
          if (sub_data && size > 0) errors.push_back(GL_OUT_OF_MEMORY);
        },
        [] {
          if (errors.empty()) return glGetError();
          const GLenum e = errors.front();
          errors.pop_front();
          return e;
        },
    };
    return table;
  }
};

class view3d_fixture : public ::testing::Test {
protected:
  log_capture log;
  wxString ini_path;
  ini_config *ini = nullptr;
  wxFrame *frame = nullptr;
  probe_outline *canvas = nullptr;
  wxString dir;
  static inline int paints = 0;
  static inline std::function<void(outline_canvas &)> drawing; // the test's own pass

  void SetUp() override {
    // The program's framebuffer: RGBA with 8-bit alpha, double-buffered, 16-bit depth.
    static int attributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 16, WX_GL_MIN_ALPHA, 8, 0};
    wxglcanvas_attrib_list = attributes;
    base_res_t::reset_store();
    ini_path = wxFileName::CreateTempFileName("kel_3d");
    ini = new ini_config(ini_path, wxCONFIG_USE_LOCAL_FILE);
    config = ini;
    install_thickness_record();
    res = new resource_t;
    res->RES_EXEC_DIR->write(executable_dir());
    bufp = new dynabuf(50);
    colourmap = new globcmap_t;
    install_volume_code();
    char tmpl[] = "/tmp/kel_3d_XXXXXX";
    dir = wxString::FromUTF8(mkdtemp(tmpl));
    paints = 0;
    drawing = nullptr;
    outline_canvas::test_pass = [](outline_canvas &c) {
      ++paints;
      if (drawing) drawing(c);
    };
    exhaustible_buffers::data = exhaustible_buffers::sub_data = false;
    exhaustible_buffers::errors.clear();
  }

  void TearDown() override {
    if (frame) {
      frame->Destroy();
      pump();
    }
    outline_canvas::test_pass = nullptr;
    outline_canvas::gl_version = real_version;
    outline_canvas::upload_texture = real_upload;
    wxglcanvas_attrib_list = nullptr;
    delete_document_globals();
    base_res_t::reset_store();
    config = nullptr;
    delete ini;
    wxRemoveFile(ini_path);
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
  }

  static inline const char *(*const real_version)() = outline_canvas::gl_version;
  static inline bool (*const real_upload)(int64_t, int64_t, const unsigned char *) = outline_canvas::upload_texture;

  // Lets the toolkit show, lay out, paint and delete what is pending.
  static void pump(int rounds = 10) {
    for (int i = 0; i < rounds; ++i) {
      wxTheApp->Yield(true);
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
      wxMilliSleep(5);
    }
  }

  // The view in a host frame of client size w x h, shown, sized and painted once.
  void show(int w, int h) {
    frame = new wxFrame(nullptr, wxID_ANY, "3D view");
    canvas = new probe_outline(frame, wxID_ANY, wxDefaultPosition, wxSize(w, h), wxHSCROLL | wxVSCROLL | wxWANTS_CHARS,
                               "outline_canvas");
    frame->SetClientSize(w, h);
    frame->Show();
    for (int i = 0; i < 200 && !canvas->IsShownOnScreen(); ++i)
      pump(1);
    pump();
    ASSERT_TRUE(canvas->IsShownOnScreen());
    ASSERT_EQ(canvas->GetClientSize(), wxSize(w, h));
    ASSERT_FALSE(canvas->need_init_gl);
  }

  // Pixels of a picture equal to one colour.
  static long count(const screenshot_pixels &p, wxColour c) {
    long n = 0;
    for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
      n += p.rgb[i] == c.Red() && p.rgb[i + 1] == c.Green() && p.rgb[i + 2] == c.Blue();
    return n;
  }
  static wxColour at(const screenshot_pixels &p, int x, int y) {
    const size_t i = 3 * (size_t(y) * p.width + x);
    return wxColour(p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]);
  }

  // A command's first line of output; "failed" when it fails.
  static wxString run(const wxString &command) {
    wxArrayString out, err;
    if (wxExecute(command, out, err, wxEXEC_SYNC) != 0 || out.empty()) return "failed";
    return out[0];
  }
};
